// The items of one listing in list order. The list owns the records; their previous and next
// links follow the order and are renewed after every sort.
#pragma once

#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "listing/bin_item.h"

namespace rvx {

using ItemRecords = std::vector<std::unique_ptr<BinItem>>;

// The first-character group of a name: its first whole character, lower-cased (0 when empty).
char32_t NameGroup(std::string_view name);

// Entries are put at the front of the bucket of their name's group; a file-system folder goes
// to bucket 0.
class ItemBuckets {
 public:
  void Add(std::unique_ptr<BinItem> item, bool toFolderBucket);
  // The buckets joined in the order of their groups' codes, each in its own order.
  ItemRecords Join();

 private:
  // Each bucket back to front: the front of a bucket is its last element here.
  std::map<char32_t, std::vector<std::unique_ptr<BinItem>>> buckets_;
};

// Sets every record's previous and next link from the order of `items`.
void LinkInOrder(ItemRecords& items);

}  // namespace rvx
