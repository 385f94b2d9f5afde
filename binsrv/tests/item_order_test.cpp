// The order of a folder's items: the name hash, the first reading by buckets (upper case before
// lower case, folders first, reversed names per group), the keys by size, extension and time,
// equal priorities, and the manual order written to and read from the store's item streams
// (renamed files falling back to their list positions, one item never written, short and
// boastful streams).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser/item_order.h"
#include "support/picon_stream_store.h"
#include "support/view_support.h"

namespace binsrv {
namespace {

using test::ChildFacts;
using test::FakeFolder;
using test::StreamStore;

// Items over the fake folder's children 1, 2, ... in the order given.
class Items {
 public:
  Items(FakeFolder& folder, const std::vector<ChildFacts>& children) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      const BinChildId id = BinChildId(i + 1);
      folder.children[id] = children[i];
      auto item = std::make_unique<OrderedItem>();
      item->child = id;
      item->name = folder.children[id].name.c_str();
      item->folder = (children[i].flags & BIN_FLAG_FOLDER) != 0;
      items_.push_back(std::move(item));
    }
  }
  ItemList list() const {
    ItemList list;
    for (const auto& item : items_) list.push_back(item.get());
    return list;
  }
  NameBuckets buckets() const {
    NameBuckets buckets;
    for (const auto& item : items_) buckets[item->folder ? 0 : name_bucket(item->name)].push_back(item.get());
    return buckets;
  }

 private:
  std::vector<std::unique_ptr<OrderedItem>> items_;
};

std::string names(const ItemList& list) {
  std::string text;
  for (const OrderedItem* item : list) {
    if (!text.empty()) text += ' ';
    text += item->name;
  }
  return text;
}

ChildFacts named(const char* name, DWORD flags = 0) { return ChildFacts{name, BIN_INFO_NAME | BIN_INFO_TIMES | BIN_INFO_FLAGS, flags}; }

TEST(ItemOrder, NameHash) {
  EXPECT_EQ(name_hash("abc"), 19701u);
  EXPECT_EQ(name_hash(""), 1u);
  EXPECT_EQ(name_hash("a"), 1u);
}

TEST(ItemOrder, FirstReadingByKey) {
  struct Case {
    SortKey key;
    bool reverse;
    std::vector<const char*> enumerated;
    const char* expected;
  };
  const Case cases[] = {
      {SortKey::groups, false, {"b", "B", "a"}, "B a b"},
      {SortKey::name, false, {"c2", "a", "C1", "[dir]", "c3"}, "[dir] a C1 c2 c3"},
      {SortKey::name, true, {"c2", "a", "C1", "c3", "b"}, "a b c3 c2 C1"},
      {SortKey::extension, false, {"z.png", "a.jpg", "m.bmp", "noext", "b.JPG"}, "noext m.bmp a.jpg b.JPG z.png"},
      // Names beyond ASCII (Über, äpfel, Éclair, Ärger, éclat): a first letter is a bucket by its
      // whole character, its capital joins it for the name key, and letters sort after "zebra".
      {SortKey::groups, false, {"\xC3\x9C" "ber", "\xC3\xA4pfel", "\xC3\x89" "clair", "\xC3\x84rger"},
       "\xC3\x84rger \xC3\x89" "clair \xC3\x9C" "ber \xC3\xA4pfel"},
      {SortKey::name, false, {"\xC3\x9C" "ber", "zebra", "\xC3\xA4pfel", "\xC3\x84rger", "\xC3\xA9" "clat", "\xC3\x89" "clair"},
       "zebra \xC3\xA4pfel \xC3\x84rger \xC3\x89" "clair \xC3\xA9" "clat \xC3\x9C" "ber"},
      {SortKey::name, true, {"\xC3\x9C" "ber", "zebra", "\xC3\xA4pfel", "\xC3\x84rger", "\xC3\xA9" "clat", "\xC3\x89" "clair"},
       "zebra \xC3\x84rger \xC3\xA4pfel \xC3\xA9" "clat \xC3\x89" "clair \xC3\x9C" "ber"},
  };
  for (const Case& c : cases) {
    FakeFolder folder;
    std::vector<ChildFacts> children;
    for (const char* name : c.enumerated) children.push_back(named(name, name[0] == '[' ? BIN_FLAG_FOLDER : 0));
    Items items(folder, children);
    auto buckets = items.buckets();
    OrderState state;
    state.reverse = c.reverse;
    EXPECT_EQ(names(first_reading(buckets, c.key, state, {&folder, nullptr})), c.expected);
  }
}

TEST(ItemOrder, NameKeyKeepsEqualNamesTogether) {
  FakeFolder folder;
  Items items(folder, {named("b"), named("B"), named("a")});
  auto buckets = items.buckets();
  OrderState state;
  const std::string order = names(first_reading(buckets, SortKey::name, state, {&folder, nullptr}));
  EXPECT_TRUE(order == "a B b" || order == "a b B") << order;
}

TEST(ItemOrder, SizeAndTimeKeysWithFoldersFirst) {
  FakeFolder folder;
  ChildFacts big{"big", BIN_INFO_NAME | BIN_INFO_SIZE | BIN_INFO_TIMES | BIN_INFO_FLAGS, 0, 5000000000ull};
  ChildFacts small{"small", BIN_INFO_NAME | BIN_INFO_SIZE | BIN_INFO_TIMES | BIN_INFO_FLAGS, 0, 1};
  ChildFacts dir{"dir", BIN_INFO_NAME | BIN_INFO_TIMES | BIN_INFO_FLAGS, BIN_FLAG_FOLDER};
  big.written = {10, 0};
  small.written = {20, 0};
  Items items(folder, {big, small, dir});
  ItemList list = items.list();
  OrderState state;
  state.foldersFirstPending = true;
  resort(list, SortKey::size, state, {&folder, nullptr});
  EXPECT_EQ(names(list), "dir small big");
  EXPECT_FALSE(state.foldersFirstPending);
  resort(list, SortKey::time, state, {&folder, nullptr});
  EXPECT_EQ(names(list), "dir big small");
  state.reverse = true;
  resort(list, SortKey::time, state, {&folder, nullptr});
  EXPECT_EQ(names(list), "dir small big");
}

TEST(ItemOrder, EqualPrioritiesSortSafely) {
  std::vector<OrderedItem> many(1000);
  ItemList list;
  for (std::size_t i = 0; i < many.size(); ++i) {
    many[i].priority = float(i % 3);
    many[i].name = "x";
    list.push_back(&many[i]);
  }
  OrderState state;
  state.manualLoaded = true;
  resort(list, SortKey::manual, state, {});
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](auto* a, auto* b) { return a->priority < b->priority; }));
  EXPECT_TRUE(state.foldersFirstPending);
}

TEST(ItemOrder, ManualOrderRoundTripsThroughTheStore) {
  FakeFolder folder;
  StreamStore store;
  Items items(folder, {named("one"), named("two"), named("three")});
  ItemList list = items.list();
  // A hand-made order: three, one, two.
  list = {list[2], list[0], list[1]};
  write_manual_order(list, {&folder, &store});
  ASSERT_EQ(store.streams["PIC2_HEADER"].size(), 8u);
  EXPECT_EQ(store.streams["PIC2_HEADER"][4], 3);
  ASSERT_EQ(store.streams["PIC2_PRIORITYDATA"].size(), 96u);
  // Read back into the enumeration order and sorted by priority.
  ItemList again = items.list();
  OrderState state;
  resort(again, SortKey::manual, state, {&folder, &store});
  EXPECT_TRUE(state.manualLoaded);
  EXPECT_EQ(names(again), "three one two");
  // Another key writes the loaded order first.
  const int writes = store.writes;
  resort(again, SortKey::name, state, {&folder, &store});
  EXPECT_EQ(store.writes, writes + 2);
  EXPECT_FALSE(state.manualLoaded);
}

TEST(ItemOrder, RenamedFilesFallBackToTheirPlaces) {
  FakeFolder folder;
  StreamStore store;
  Items items(folder, {named("one"), named("two"), named("three")});
  ItemList list = items.list();
  write_manual_order({list[2], list[1], list[0]}, {&folder, &store});
  folder.children[3].name = "renamed";
  OrderState state;
  read_manual_order(list, state, {&folder, &store});
  EXPECT_EQ(list[0]->priority, 2.0f);
  EXPECT_EQ(list[1]->priority, 1.0f);
  EXPECT_EQ(list[2]->priority, 2.0f);  // its list position
}

TEST(ItemOrder, FilesTheStoreCannotTellApartKeepEveryPlaceSavedForThem) {
  // One time (the fake folder's) and names that differ only in the first character, which the
  // hash leaves out: the three pictures share one identity.
  ASSERT_EQ(name_hash("a.bmp"), name_hash("c.bmp"));
  FakeFolder folder;
  StreamStore store;
  Items items(folder, {named("a.bmp"), named("b.bmp"), named("c.bmp"), named("notes.txt")});
  ItemList list = items.list();
  write_manual_order({list[0], list[3], list[2], list[1]}, {&folder, &store});
  OrderState state;
  read_manual_order(list, state, {&folder, &store});
  // Records 0, 2 and 3 were saved for the pictures; in list order each takes the next of them.
  EXPECT_EQ(list[0]->priority, 0.0f);
  EXPECT_EQ(list[1]->priority, 2.0f);
  EXPECT_EQ(list[2]->priority, 3.0f);
  EXPECT_EQ(list[3]->priority, 1.0f);
}

TEST(ItemOrder, OneItemIsNeverWritten) {
  FakeFolder folder;
  StreamStore store;
  Items items(folder, {named("only")});
  write_manual_order(items.list(), {&folder, &store});
  EXPECT_EQ(store.writes, 0);
}

TEST(ItemOrder, StreamsAreReadForWhatTheyHold) {
  std::vector<std::uint8_t> header{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(announced_records(header), std::size_t(1) << 18);
  EXPECT_EQ(announced_records(std::span(header.data(), 4)), 0u);
  std::vector<std::uint8_t> data(70, 0);
  data[0] = 7;
  data[32 + 8] = 9;
  const auto records = parse_priority_records(data);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].time, 7u);
  EXPECT_EQ(records[1].hash, 9u);
  // A header that promises more records than the stream holds.
  FakeFolder folder;
  StreamStore store;
  Items items(folder, {named("one"), named("two")});
  ItemList list = items.list();
  write_manual_order({list[1], list[0]}, {&folder, &store});
  store.streams["PIC2_HEADER"][4] = 200;
  store.streams["PIC2_PRIORITYDATA"].resize(40);
  OrderState state;
  read_manual_order(list, state, {&folder, &store});
  EXPECT_EQ(list[0]->priority, 0.0f);  // no whole record for it
  EXPECT_EQ(list[1]->priority, 0.0f);  // the first record is "two"
}

TEST(ItemOrder, RecordsAreReadIntoRoomForWhatTheStreamHolds) {
  // 1,000 items whose order was saved backwards: item k's record is record 999 - k. The header
  // is then made to announce `announced` records.
  struct Case {
    std::uint32_t announced;
    float firstPriority;  // item 0's record is the stream's last
    float middlePriority;  // item 400's record is the 600th
    DWORD mostAsked;       // the largest read of the records stream may ask for no more
  };
  const Case cases[] = {
      {0xFFFFFFFFu, 999.0f, 599.0f, 2 * 32000},
      {1000, 999.0f, 599.0f, 32000},
      {600, 0.0f, 599.0f, 600 * 32},
      {1, 0.0f, 400.0f, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.announced);
    FakeFolder folder;
    StreamStore store;
    std::vector<ChildFacts> children;
    for (int i = 0; i < 1000; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "p%04d.jpg", i);
      children.push_back(named(name));
    }
    Items items(folder, children);
    ItemList backwards = items.list();
    std::reverse(backwards.begin(), backwards.end());
    write_manual_order(backwards, {&folder, &store});
    for (int i = 0; i < 4; ++i) store.streams["PIC2_HEADER"][4 + i] = BYTE(c.announced >> (8 * i));
    ItemList list = items.list();
    OrderState state;
    read_manual_order(list, state, {&folder, &store});
    EXPECT_EQ(list[0]->priority, c.firstPriority);
    EXPECT_EQ(list[400]->priority, c.middlePriority);
    EXPECT_LE(store.largestRead["PIC2_PRIORITYDATA"], c.mostAsked);
  }
}

TEST(ItemOrder, AHeaderAnnouncingMillionsOfRecordsOverATinyStreamSetsLittleAside) {
  FakeFolder folder;
  StreamStore store;
  Items items(folder, {named("one"), named("two")});
  ItemList list = items.list();
  write_manual_order({list[1], list[0]}, {&folder, &store});
  for (int i = 4; i < 8; ++i) store.streams["PIC2_HEADER"][i] = 0xFF;
  OrderState state;
  read_manual_order(list, state, {&folder, &store});
  EXPECT_EQ(list[0]->priority, 1.0f);
  EXPECT_EQ(list[1]->priority, 0.0f);
  // Not the 8 MiB that 2^18 records would take: one small first read.
  EXPECT_LE(store.largestRead["PIC2_PRIORITYDATA"], 4096u);
}

}  // namespace
}  // namespace binsrv
