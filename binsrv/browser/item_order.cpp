#include "browser/item_order.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "norv/utf8_text.h"

namespace binsrv {

namespace {

constexpr char kHeaderStream[] = "PIC2_HEADER";
constexpr char kRecordsStream[] = "PIC2_PRIORITYDATA";
constexpr std::size_t kMostRecords = 1 << 18;
// The records stream's first read: a folder of 128 items.
constexpr std::size_t kFirstRecordsRead = 128 * kPriorityRecordSize;

std::uint32_t read32(const std::uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | std::uint32_t(at[3]) << 24; }
void write32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(value >> (8 * i));
}

// What the comparators ask of the node, once per item.
struct ChildValues {
  ULONGLONG size = 0;
  ULONGLONG time = 0;
};

ChildValues values_of(const OrderSource& source, const OrderedItem& item) {
  ChildValues values;
  if (source.node == nullptr) return values;
  BinItemInfo supported{};
  if (source.node->GetChildInfo(item.child, &supported) != S_OK) return values;
  BinItemInfo info{};
  info.mask = supported.mask & (BIN_INFO_SIZE | BIN_INFO_TOTAL_BYTES | BIN_INFO_TIMES);
  if (info.mask == 0 || source.node->GetChildInfo(item.child, &info) != S_OK) return values;
  values.size = (info.mask & BIN_INFO_SIZE) != 0 ? info.size : info.totalBytes;
  values.time = ULONGLONG(info.written.dwHighDateTime) << 32 | info.written.dwLowDateTime;
  return values;
}

const char* extension_of(const char* name) { return std::strrchr(name, '.'); }

// Sorts with the key's comparator (a strict weak order).
void sort_by(ItemList& list, SortKey key, const OrderSource& source) {
  auto by_name = [](const OrderedItem* a, const OrderedItem* b) { return compare_names(a->name, b->name) < 0; };
  switch (key) {
    case SortKey::name: std::sort(list.begin(), list.end(), by_name); return;
    case SortKey::extension:
      // A name without extension counts as an empty extension: comparing it by name alone with
      // some and by extension with others would not be an order at all.
      std::sort(list.begin(), list.end(), [&](const OrderedItem* a, const OrderedItem* b) {
        const char* ea = extension_of(a->name);
        const char* eb = extension_of(b->name);
        const int order = compare_names(ea != nullptr ? ea : "", eb != nullptr ? eb : "");
        return order != 0 ? order < 0 : by_name(a, b);
      });
      return;
    case SortKey::size:
    case SortKey::time: {
      std::map<const OrderedItem*, ChildValues> values;
      for (const OrderedItem* item : list) values[item] = values_of(source, *item);
      const bool size = key == SortKey::size;
      std::sort(list.begin(), list.end(), [&](const OrderedItem* a, const OrderedItem* b) {
        const ULONGLONG va = size ? values[a].size : values[a].time;
        const ULONGLONG vb = size ? values[b].size : values[b].time;
        return va != vb ? va < vb : by_name(a, b);
      });
      return;
    }
    case SortKey::manual:
      // Equal priorities are equal: the comparison stays a strict weak order.
      std::sort(list.begin(), list.end(), [](const OrderedItem* a, const OrderedItem* b) { return a->priority < b->priority; });
      return;
    case SortKey::groups: return;
  }
}

void ordered_sort(ItemList& list, SortKey key, OrderState& state, const OrderSource& source) {
  const bool split = key != SortKey::manual;
  if (split && state.foldersFirstPending)
    std::stable_sort(list.begin(), list.end(), [](const OrderedItem* a, const OrderedItem* b) { return a->folder && !b->folder; });
  auto firstFile = list.begin();
  if (split) firstFile = std::find_if(list.begin(), list.end(), [](const OrderedItem* item) { return !item->folder; });
  else state.foldersFirstPending = true;
  ItemList folders(list.begin(), firstFile), files(firstFile, list.end());
  for (ItemList* part : {&folders, &files}) {
    sort_by(*part, key, source);
    if (state.reverse) std::reverse(part->begin(), part->end());
  }
  list = folders;
  list.insert(list.end(), files.begin(), files.end());
  if (split) state.foldersFirstPending = false;
}

ItemList concatenate(const NameBuckets& buckets) {
  ItemList list;
  for (const auto& [first, bucket] : buckets) list.insert(list.end(), bucket.begin(), bucket.end());
  return list;
}

// Each capital's bucket goes to the front of its small letter's bucket.
void join_cases(NameBuckets& buckets) {
  std::vector<char32_t> capitals;
  for (const auto& [first, bucket] : buckets) {
    if (norv::platform::lower_case_char(first) != first) capitals.push_back(first);
  }
  for (const char32_t capital : capitals) {
    const auto upper = buckets.find(capital);
    ItemList& lower = buckets[norv::platform::lower_case_char(capital)];
    lower.insert(lower.begin(), upper->second.begin(), upper->second.end());
    buckets.erase(upper);
  }
}

}  // namespace

std::uint64_t name_hash(const char* name) {
  std::uint64_t hash = 1;
  for (std::uint64_t i = 0; name[i] != '\0'; ++i) hash *= i * static_cast<unsigned char>(name[i]) + 1;
  return hash;
}

int compare_names(const char* a, const char* b) { return norv::platform::compare_case_folded(a, b); }

char32_t name_bucket(const char* name) { return norv::platform::char_at(name, 0).code; }

ItemList first_reading(NameBuckets& buckets, SortKey key, OrderState& state, const OrderSource& source) {
  if (key == SortKey::name) {
    join_cases(buckets);
    for (auto& [first, bucket] : buckets) {
      std::sort(bucket.begin(), bucket.end(), [](const OrderedItem* a, const OrderedItem* b) { return compare_names(a->name, b->name) < 0; });
      if (state.reverse) std::reverse(bucket.begin(), bucket.end());
    }
  }
  ItemList list = concatenate(buckets);
  switch (key) {
    case SortKey::size:
    case SortKey::extension:
    case SortKey::time: ordered_sort(list, key, state, source); break;
    case SortKey::manual:
      read_manual_order(list, state, source);
      ordered_sort(list, key, state, source);
      break;
    default: break;
  }
  return list;
}

void resort(ItemList& list, SortKey key, OrderState& state, const OrderSource& source) {
  if (key == SortKey::groups) return;
  if (key == SortKey::manual) {
    if (!state.manualLoaded) read_manual_order(list, state, source);
  } else if (state.manualLoaded) {
    write_manual_order(list, source);
    state.manualLoaded = false;
  }
  ordered_sort(list, key, state, source);
}

std::size_t announced_records(std::span<const std::uint8_t> header) {
  if (header.size() < kPriorityHeaderSize) return 0;
  return std::min<std::size_t>(read32(header.data() + 4), kMostRecords);
}

std::vector<PriorityRecord> parse_priority_records(std::span<const std::uint8_t> data) {
  std::vector<PriorityRecord> records;
  for (std::size_t at = 0; at + kPriorityRecordSize <= data.size(); at += kPriorityRecordSize) {
    const std::uint8_t* record = data.data() + at;
    records.push_back({std::uint64_t(read32(record + 4)) << 32 | read32(record),
                       std::uint64_t(read32(record + 12)) << 32 | read32(record + 8),
                       std::int32_t(read32(record + 16)), std::int32_t(read32(record + 20))});
  }
  return records;
}

namespace {

// The name and time of an item as the manual order keeps them.
bool stored_identity(const OrderSource& source, const OrderedItem& item, std::uint64_t* time, std::uint64_t* hash) {
  if (source.node == nullptr) return false;
  char name[256] = {};
  BinItemInfo info{};
  info.mask = BIN_INFO_NAME | BIN_INFO_TIMES;
  info.name = name;
  info.nameSize = sizeof name;
  if (source.node->GetChildInfo(item.child, &info) != S_OK) return false;
  *time = std::uint64_t(info.written.dwHighDateTime) << 32 | info.written.dwLowDateTime;
  *hash = name_hash(name);
  return true;
}

// Up to `wanted` bytes of the records stream. The store reads a stream only from its start and
// tells no size, and a damaged header may announce far more records than the stream holds: the
// buffer starts small and doubles only while the stream fills it, so what is set aside stays
// within twice what the stream really holds.
std::vector<std::uint8_t> read_records_stream(const OrderSource& source, std::size_t wanted) {
  std::vector<std::uint8_t> data;
  std::size_t room = std::min(wanted, kFirstRecordsRead);
  while (room != 0) {
    data.resize(room);
    DWORD read = DWORD(room);
    if (source.store->GetItemStream(source.node, kRecordsStream, data.data(), &read) != S_OK) return {};
    data.resize(std::min<std::size_t>(read, room));
    if (data.size() < room || room == wanted) break;
    room = std::min(wanted, room * 2);
  }
  return data;
}

}  // namespace

void read_manual_order(ItemList& list, OrderState& state, const OrderSource& source) {
  if (state.manualLoaded) return;
  state.manualLoaded = true;
  for (std::size_t i = 0; i < list.size(); ++i) list[i]->priority = float(i);
  if (source.store == nullptr || source.node == nullptr) return;
  std::uint8_t header[kPriorityHeaderSize] = {};
  DWORD size = sizeof header;
  if (source.store->GetItemStream(source.node, kHeaderStream, header, &size) != S_OK || size < sizeof header) return;
  const std::vector<std::uint8_t> data =
      read_records_stream(source, announced_records(header) * kPriorityRecordSize);
  const std::vector<PriorityRecord> records = parse_priority_records(data);
  // The hash leaves out a name's first character, so files of one time whose names differ only
  // there ("1.jpg", "2.jpg" unpacked together) share their records. Each record is taken once:
  // those files keep every place saved for them instead of all piling onto the first.
  std::vector<bool> taken(records.size(), false);
  for (OrderedItem* item : list) {
    std::uint64_t time = 0, hash = 0;
    if (!stored_identity(source, *item, &time, &hash)) continue;
    for (std::size_t index = 0; index < records.size(); ++index) {
      if (taken[index] || records[index].time != time || records[index].hash != hash) continue;
      taken[index] = true;
      item->priority = float(index);
      break;
    }
  }
}

void write_manual_order(const ItemList& list, const OrderSource& source) {
  if (list.size() < 2 || source.store == nullptr || source.node == nullptr) return;
  std::uint8_t header[kPriorityHeaderSize] = {};
  write32(header + 4, std::uint32_t(list.size()));
  DWORD size = sizeof header;
  if (source.store->PutItemStream(source.node, kHeaderStream, header, &size) != S_OK) return;
  std::vector<std::uint8_t> data(list.size() * kPriorityRecordSize, 0);
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::uint64_t time = 0, hash = 0;
    stored_identity(source, *list[i], &time, &hash);
    std::uint8_t* record = &data[i * kPriorityRecordSize];
    write32(record, std::uint32_t(time));
    write32(record + 4, std::uint32_t(time >> 32));
    write32(record + 8, std::uint32_t(hash));
    write32(record + 12, std::uint32_t(hash >> 32));
    write32(record + 16, std::uint32_t(list[i]->position.x));
    write32(record + 20, std::uint32_t(list[i]->position.y));
  }
  DWORD written = DWORD(data.size());
  source.store->PutItemStream(source.node, kRecordsStream, data.data(), &written);
}

}  // namespace binsrv
