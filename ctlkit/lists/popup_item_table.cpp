// Putting items into the popup list box's buckets and finding them by index or value.
#include "lists/popup_item_table.h"

#include <iterator>

#include "win/crt.h"

namespace ctlkit {

// Stores items in 256 lists and finds them by counting through these in order. No index is stored,
// so adding or removing an item shifts those behind it, while pointers to the other items stay
// valid.
bool PopupItemTable::Put(PopupListItem item, long value) {
  if (sorted) {
    auto& bucket = buckets_[static_cast<unsigned char>(item.text.empty() ? 0 : item.text[0])];
    auto place = bucket.begin();
    while (place != bucket.end() && _stricmp(place->text.c_str(), item.text.c_str()) < 0) ++place;
    // Only one bucket is searched, so "Apple" and "APPLE" are equal but "Apple" and "apple" are
    // not.
    if (place != bucket.end() && _stricmp(place->text.c_str(), item.text.c_str()) == 0) {
      if (unique) return false;
      ++place;  // directly after its equal
    }
    bucket.insert(place, std::move(item));
  } else {
    auto& bucket = buckets_[0];
    auto place = bucket.end();
    // count_ covers all buckets, so the position is also limited to bucket 0's size, which is
    // smaller if items were added while sorted. A negative value appends.
    if (value >= 0 && value <= count_) place = std::next(bucket.begin(), std::min<long>(value, long(bucket.size())));
    bucket.insert(place, std::move(item));
  }
  ++count_;
  return true;
}

PopupListItem* PopupItemTable::At(long index) {
  PopupListItem* found = nullptr;
  ForEach([&](PopupListItem& item, long i) {
    if (i != index) return true;
    found = &item;
    return false;
  });
  return found;
}

PopupListItem* PopupItemTable::WithValue(long value, long* index) {
  PopupListItem* found = nullptr;
  ForEach([&](PopupListItem& item, long i) {
    if (item.value != value) return true;
    found = &item;
    if (index != nullptr) *index = i;
    return false;
  });
  return found;
}

bool PopupItemTable::RemoveAt(long index) {
  if (index < 0) return false;
  for (auto& bucket : buckets_) {
    if (index < long(bucket.size())) {
      bucket.erase(std::next(bucket.begin(), index));
      --count_;
      return true;
    }
    // Skips a whole bucket: with sizes 2 and 3, index 4 becomes 2 in the second.
    index -= long(bucket.size());
  }
  return false;
}

}  // namespace ctlkit
