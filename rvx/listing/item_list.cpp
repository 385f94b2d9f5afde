/*
 * Groups records by the first character of their names, joins the groups into one list and links
 * neighbours.
 */
#include "listing/item_list.h"

#include "norv/utf8_text.h"

namespace rvx {

char32_t NameGroup(std::string_view name) { return norv::platform::lower_case_char(norv::platform::char_at(name, 0).code); }

void ItemBuckets::Add(std::unique_ptr<BinItem> item, bool toFolderBucket) {
  // An empty name also gives 0 and shares the folders' bucket.
  const char32_t group = toFolderBucket ? 0 : NameGroup(item->name);
  buckets_[group].push_back(std::move(item));
}

ItemRecords ItemBuckets::Join() {
  ItemRecords joined;
  std::size_t total = 0;
  for (const auto& [group, bucket] : buckets_) total += bucket.size();
  joined.reserve(total);
  for (auto& [group, bucket] : buckets_) {
    // Walked backwards, so the newest comes first: adding b1, b2, a joins as a, b2, b1.
    for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) joined.push_back(std::move(*it));
  }
  buckets_.clear();
  return joined;
}

void LinkInOrder(ItemRecords& items) {
  BinItem* previous = nullptr;
  for (auto& item : items) {
    item->previous = previous;
    item->next = nullptr;
    if (previous != nullptr) previous->next = item.get();
    previous = item.get();
  }
}

}  // namespace rvx
