// The items of one listing in list order. The list owns the records; their previous and next
// links follow the order and are renewed after every sort.
#pragma once

#include <memory>
#include <vector>

#include "listing/bin_item.h"

namespace rvx {

using ItemRecords = std::vector<std::unique_ptr<BinItem>>;

// Entries are put at the front of the bucket of their first character (letters folded to lower
// case); a file-system folder goes to bucket 0.
class ItemBuckets {
 public:
  void Add(std::unique_ptr<BinItem> item, bool toFolderBucket);
  // The buckets joined in order 0 to 255, each in its own order.
  ItemRecords Join();

 private:
  // Each bucket back to front: the front of a bucket is its last element here.
  std::vector<std::unique_ptr<BinItem>> buckets_[256];
};

// Sets every record's previous and next link from the order of `items`.
void LinkInOrder(ItemRecords& items);

}  // namespace rvx
