// The popup list box's items: 256 buckets walked in order, which defines every item's index.
// Sorted, an item goes to the bucket of its text's first byte, in case-insensitive order within
// it (so every text starting with a capital comes before every text starting with a small
// letter); unsorted, every item is in bucket 0 in the order the positions give.
#pragma once

#include <array>
#include <list>
#include <string>

#include "ctlkit/com_ref.h"
#include "ctlkit/text_renderer.h"
#include "win/types.h"

namespace ctlkit {

struct PopupListItem {
  std::string text;
  std::string display;  // shortened with "..." when too wide, and kept shortened
  ComRef<INorvTextRenderer> renderer;
  RECT row{0, 0, 0, 0};
  long value = 0;  // a negative value becomes the item's index when it is first reported
};

class PopupItemTable {
 public:
  // False (the table unchanged) for a duplicate in sorted, unique mode.
  bool Put(PopupListItem item, long value);
  PopupListItem* At(long index);
  // The first item in index order whose value is `value`, and its index.
  PopupListItem* WithValue(long value, long* index = nullptr);
  bool RemoveAt(long index);
  long count() const { return count_; }

  bool sorted = false;
  bool unique = false;

  template <class Visit>
  void ForEach(Visit visit) {
    long index = 0;
    for (auto& bucket : buckets_)
      for (PopupListItem& item : bucket)
        if (!visit(item, index++)) return;
  }

 private:
  std::array<std::list<PopupListItem>, 256> buckets_;
  long count_ = 0;
};

}  // namespace ctlkit
