#include "listing/item_list.h"

#include <cctype>

namespace rvx {

void ItemBuckets::Add(std::unique_ptr<BinItem> item, bool toFolderBucket) {
  unsigned char first = item->name.empty() ? 0 : static_cast<unsigned char>(item->name[0]);
  if (first >= 'A' && first <= 'Z') first = static_cast<unsigned char>(first - 'A' + 'a');
  buckets_[toFolderBucket ? 0 : first].push_back(std::move(item));
}

ItemRecords ItemBuckets::Join() {
  ItemRecords joined;
  std::size_t total = 0;
  for (const auto& bucket : buckets_) total += bucket.size();
  joined.reserve(total);
  for (auto& bucket : buckets_) {
    for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) joined.push_back(std::move(*it));
    bucket.clear();
  }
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
