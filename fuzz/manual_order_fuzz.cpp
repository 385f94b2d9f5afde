// Fuzz target for the manual order as the browser reads it from the picon store: the input is
// the "PIC2_HEADER" stream (its first 8 bytes) and the "PIC2_PRIORITYDATA" stream (the rest),
// kept by an in-memory store and read for the items of a small folder, as sorting a folder by
// hand does. Every item ends with its list position or the index of one record of its own,
// each record taken once; the order sorted by and written back reads again as itself.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "binsrv/namespace_leaf.h"
#include "browser/item_order.h"
#include "tests/support/picon_stream_store.h"

namespace {

struct Child {
  const char* name;
  DWORD flags;
  FILETIME written;
};

// "1.jpg" and "2.jpg" share their time, and their hash leaves out the first character: they
// share their records.
constexpr Child kChildren[] = {
    {"1.jpg", 0, {0x5A3C0000u, 0x01D2A1B0u}},    {"2.jpg", 0, {0x5A3C0000u, 0x01D2A1B0u}},
    {"one.jpg", 0, {0x11111111u, 0x01D30000u}},  {"two.jpg", 0, {0x22222222u, 0x01D30000u}},
    {"notes.txt", 0, {0x33333333u, 0x01D30001u}}, {"album", BIN_FLAG_FOLDER, {0, 0}},
};
constexpr std::size_t kChildCount = std::size(kChildren);

class Folder final : public binsrv::NamespaceLeaf {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetInfo(BinItemInfo*) override { return E_FAIL; }
  HRESULT GetChildInfo(BinChildId id, BinItemInfo* info) override {
    if (id < 1 || std::size_t(id) > kChildCount) return E_FAIL;
    const Child& child = kChildren[id - 1];
    if ((info->mask & BIN_INFO_NAME) != 0 && info->name != nullptr)
      std::snprintf(info->name, info->nameSize, "%s", child.name);
    info->flags = child.flags;
    info->written = child.written;
    return S_OK;
  }
};

// Each item's priority is its list position or the index of a record stored for its identity,
// no record serving two items.
void check_priorities(const binsrv::ItemList& list, const std::vector<binsrv::PriorityRecord>& records) {
  std::vector<bool> taken(records.size(), false);
  for (std::size_t position = 0; position < list.size(); ++position) {
    const float priority = list[position]->priority;
    if (priority == float(position)) continue;
    const std::size_t index = std::size_t(priority);
    if (priority < 0 || float(index) != priority || index >= records.size() || taken[index]) std::abort();
    const Child& child = kChildren[list[position]->child - 1];
    const std::uint64_t time = std::uint64_t(child.written.dwHighDateTime) << 32 | child.written.dwLowDateTime;
    if (records[index].hash != binsrv::name_hash(child.name) || records[index].time != time) std::abort();
    taken[index] = true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const std::span<const std::uint8_t> header = input.first(std::min(size, binsrv::kPriorityHeaderSize));
  const std::span<const std::uint8_t> rest = input.subspan(header.size());
  const std::size_t announced = binsrv::announced_records(header);
  const std::vector<binsrv::PriorityRecord> records =
      binsrv::parse_priority_records(rest.first(std::min(rest.size(), announced * binsrv::kPriorityRecordSize)));
  if (records.size() > announced) std::abort();

  Folder folder;
  binsrv::test::StreamStore store;
  store.streams["PIC2_HEADER"].assign(header.begin(), header.end());
  store.streams["PIC2_PRIORITYDATA"].assign(rest.begin(), rest.end());
  binsrv::OrderedItem items[kChildCount];
  binsrv::ItemList list;
  for (std::size_t i = 0; i < kChildCount; ++i) {
    items[i].name = kChildren[i].name;
    items[i].folder = (kChildren[i].flags & BIN_FLAG_FOLDER) != 0;
    items[i].child = BinChildId(i + 1);
    list.push_back(&items[i]);
  }
  const binsrv::OrderSource source{&folder, &store};
  binsrv::OrderState state;
  binsrv::read_manual_order(list, state, source);
  if (!state.manualLoaded) std::abort();
  check_priorities(list, header.size() == binsrv::kPriorityHeaderSize ? records : std::vector<binsrv::PriorityRecord>{});

  // Sorted by hand, then by name (which stores the hand order), the stored order reads back as
  // the places 0 to n-1.
  binsrv::resort(list, binsrv::SortKey::manual, state, source);
  binsrv::resort(list, binsrv::SortKey::name, state, source);
  binsrv::OrderState again;
  binsrv::read_manual_order(list, again, source);
  std::vector<bool> seen(kChildCount, false);
  for (const binsrv::OrderedItem* item : list) {
    const std::size_t place = std::size_t(item->priority);
    if (float(place) != item->priority || place >= kChildCount || seen[place]) std::abort();
    seen[place] = true;
  }
  return 0;
}
