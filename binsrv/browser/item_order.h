// The order of a folder's items: the first reading from buckets by the name's first character
// (folders in bucket 0), the six sort keys with their comparators, the ordered sort that keeps
// folders in front, and the manual order kept per folder in the picon store's item streams.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "binsrv/namespace_node.h"
#include "binsrv/picon_store.h"

namespace binsrv {

enum class SortKey : LONG { groups = 0, name = 1, size = 2, extension = 3, time = 4, manual = 5 };

// What ordering needs of an item.
struct OrderedItem {
  const char* name = "";
  bool folder = false;
  float priority = 0.0f;
  BinChildId child = BIN_NO_CHILD;
  POINT position{};  // the cell's position, stored with the manual order
};
using ItemList = std::vector<OrderedItem*>;

// A folder's order state (its folder flags).
struct OrderState {
  bool reverse = false;
  bool manualLoaded = false;
  bool foldersFirstPending = false;
};

// Where a folder's children and its manual order come from.
struct OrderSource {
  INamespaceFolder* node = nullptr;
  IPiconStore* store = nullptr;
};

// "abc" gives 1 x 1 x 99 x 199: each byte times its index, plus one, multiplied up modulo 2^64.
std::uint64_t name_hash(const char* name);
// Case-insensitive comparison of names by whole characters, as the list orders them: ASCII
// names as by their lower-cased bytes, and a letter beyond ASCII (Ä beside ä) after them.
int compare_names(const char* a, const char* b);

// The first reading's buckets in the order of their characters' codes.
using NameBuckets = std::map<char32_t, ItemList>;
// The bucket of a file's name: its first whole character as written (0 for an empty name).
char32_t name_bucket(const char* name);
// The first reading: `buckets` hold each bucket's items in enumeration order (0 for folder items).
ItemList first_reading(NameBuckets& buckets, SortKey key, OrderState& state, const OrderSource& source);
// A re-sort of an existing list by the folder's key (key 0 leaves it).
void resort(ItemList& list, SortKey key, OrderState& state, const OrderSource& source);

// The manual order: read (only while not loaded) gives each item its stored place or its list
// position; written (two items or more) stores the list's order.
void read_manual_order(ItemList& list, OrderState& state, const OrderSource& source);
void write_manual_order(const ItemList& list, const OrderSource& source);

// A stored record of the manual order.
struct PriorityRecord {
  std::uint64_t time;
  std::uint64_t hash;
  std::int32_t x, y;
};
inline constexpr std::size_t kPriorityRecordSize = 32;
inline constexpr std::size_t kPriorityHeaderSize = 8;
// The records a header announces, bounded so that a damaged header cannot ask for more than
// the store could hold.
std::size_t announced_records(std::span<const std::uint8_t> header);
// The whole records among the bytes read.
std::vector<PriorityRecord> parse_priority_records(std::span<const std::uint8_t> data);

}  // namespace binsrv
