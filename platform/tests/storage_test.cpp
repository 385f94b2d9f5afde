// Compound files through the public interfaces: round trips, element rules, modes, commit and
// revert, and the safe rewrite.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "norv/system_call_counts.h"
#include "storage/cfb_format.h"
#include "storage/element_names.h"
#include "storage_support.h"
#include "win/com.h"
#include "win/file.h"

using namespace storage_test;

namespace {

// The two identifiers differ only in their first field, so a test that uses both notices when one
// storage gets the class of another.
constexpr GUID kClassA{0xC5006007, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
constexpr GUID kClassB{0x8335E696, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kReadWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// The class and state bits keep their defaults, as read_tree leaves them for streams, so that
// built and read elements compare equal.
Element stream(std::string path, std::vector<std::uint8_t> bytes) {
  Element e;
  e.path = std::move(path);
  e.bytes = std::move(bytes);
  return e;
}
// With the path "" this describes the root, whose class and state write_tree sets without creating
// anything.
Element storage(std::string path, GUID clsid = GUID_NULL, DWORD state = 0) {
  Element e;
  e.path = std::move(path);
  e.storage = true;
  e.clsid = clsid;
  e.state_bits = state;
  return e;
}

// Must order exactly as read_tree does, because the lists are compared index by index.
std::vector<Element> sorted(std::vector<Element> elements) {
  std::sort(elements.begin(), elements.end(), [](const Element& a, const Element& b) { return a.path < b.path; });
  return elements;
}

// Writes a tree, lets the file be saved and compares what comes back. The list has to contain the
// root as "", since read_tree always reports it and the sizes would differ otherwise. Storages
// have to stand before their contents for write_tree.
void expect_round_trip(const std::vector<Element>& elements) {
  TestFile file = test_file("tree.cfb");
  {
    // There is no Commit here: the release at the end of this block saves the file, and it also
    // ends the exclusive hold that would stop open_file.
    ComRef<IStorage> root;
    ASSERT_EQ(create_file(file, &root), S_OK);
    write_tree(root.get(), elements);
  }
  ComRef<IStorage> root;
  ASSERT_EQ(open_file(file, &root), S_OK);
  std::vector<Element> read = read_tree(root.get());
  std::vector<Element> expected = sorted(elements);
  // Ends the comparison on a different count, so that the loop cannot index past the shorter list.
  ASSERT_EQ(read.size(), expected.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].path, expected[i].path);
    EXPECT_EQ(read[i].storage, expected[i].storage) << expected[i].path;
    // Compared inside EXPECT_TRUE so that a mismatch reports the path and the length instead of
    // the contents.
    EXPECT_TRUE(read[i].bytes == expected[i].bytes) << expected[i].path << ": " << read[i].bytes.size() << " bytes";
    EXPECT_EQ(guid_text(read[i].clsid), guid_text(expected[i].clsid)) << expected[i].path;
    EXPECT_EQ(read[i].state_bits, expected[i].state_bits) << expected[i].path;
  }
}

// Even a file without elements has a root, so one element is expected back.
TEST(CompoundFile, EmptyFileRoundTrips) { expect_round_trip({storage("")}); }

TEST(CompoundFile, MiniAndRegularStreamsRoundTrip) {
  // The sizes sit around the 4096-byte limit of the mini stream: 4095 bytes still go there, 4096
  // get regular sectors. 100 bytes need two mini sectors of 64 bytes, and 70001 bytes fill 136
  // sectors of 512 and leave 369 bytes for a last one. The nested storages check that class, state
  // and contents stay with the right parent.
  expect_round_trip({storage("", kClassA, 0x5A),
                     stream("empty", {}),
                     stream("one", {0x42}),
                     stream("mini", pattern(100, 1)),
                     stream("last mini", pattern(4095, 2)),
                     stream("first regular", pattern(4096, 3)),
                     stream("odd", pattern(70001, 4)),
                     storage("Sub", kClassB, 7),
                     stream("Sub/inner", pattern(300, 5)),
                     storage("Sub/Deeper"),
                     stream("Sub/Deeper/leaf", pattern(5000, 6))});
}

// 9 MiB and 123 bytes take 18433 sectors of 512 bytes. With 128 table entries to a sector that is
// 145 FAT sectors for this stream alone, more than the 109 that the header can list. The small
// stream checks that the mini stream is still found in such a file.
TEST(CompoundFile, LargeStreamNeedingDifatRoundTrips) {
  // Past 109 FAT sectors (about 7 MiB) the FAT is found through DIFAT sectors.
  expect_round_trip({storage(""), stream("large", pattern(9 * 1024 * 1024 + 123, 7)), stream("small", pattern(10, 8))});
}

// Storage "many" holds 400 streams, so with the root there are 402 directory entries, which fill
// 101 sectors at four to a sector. The sizes i * 37 % 5000 start with an empty stream and cross
// the mini stream limit, with 4070 bytes for item 110 and 4107 for item 111.
TEST(CompoundFile, ManyEntriesRoundTrip) {
  std::vector<Element> elements{storage(""), storage("many")};
  for (int i = 0; i < 400; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "many/item %03d", i);
    elements.push_back(stream(name, pattern(static_cast<std::size_t>(i * 37 % 5000), static_cast<std::uint32_t>(i))));
  }
  expect_round_trip(elements);
}

// Opening a file reads its allocation table and its directory in runs of sectors, not with a
// call for each sector: a file of 200 streams of 64 KiB has 200 sectors of allocation table and
// 50 of directory, written each in one piece.
TEST(CompoundFile, OpeningReadsTheTablesInRunsOfSectors) {
  // The zero-padded names keep this list in sorted order from the start, which the direct
  // comparison with read_tree at the end relies on.
  std::vector<Element> elements{storage("")};
  for (int i = 0; i < 200; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "s%03d", i);
    elements.push_back(stream(name, pattern(64 * 1024, static_cast<std::uint32_t>(i))));
  }
  TestFile file = test_file("runs.cfb");
  {
    ComRef<IStorage> root;
    ASSERT_EQ(create_file(file, &root), S_OK);
    write_tree(root.get(), elements);
    // An explicit commit makes a failed save show up here. A save on release has no result that
    // the test could check.
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  // The two samples enclose the open alone. Stream contents are read after the second one, so they
  // do not count towards the limit.
  const norv::test::IoCalls before = norv::test::io_calls();
  ComRef<IStorage> root;
  ASSERT_EQ(open_file(file, &root), S_OK);
  const norv::test::IoCalls after = norv::test::io_calls();
  // A negative count means that the system gave no figures. The test is then skipped, as the
  // difference would say nothing.
  if (before.reads < 0 || after.reads < 0) GTEST_SKIP() << "/proc/self/io cannot be read";
  // The header, the allocation table's list and a few runs (and the reading of /proc/self/io).
  EXPECT_LT(after.reads - before.reads, 20);
  // The reads saved must not cost correctness: the tables read in runs still have to lead to every
  // stream.
  EXPECT_EQ(read_tree(root.get()), elements);
}

// Checks one storage's element tree in a raw directory: names in order, a black root, no red
// node with a red child, the same number of black nodes on every path. Returns the black height.
int check_red_black(const std::vector<norv::platform::cfb::DirEntry>& dir, std::uint32_t id, bool parent_red,
                    std::vector<std::u16string>* in_order) {
  namespace cfb = norv::platform::cfb;
  // A missing child counts as a black leaf of height 1. A black node without children therefore
  // returns 2 and a red one 1.
  if (id == cfb::kNoStream) return 1;
  // Access through at() turns a link outside the directory into an exception, which fails the test
  // instead of reading foreign memory.
  const cfb::DirEntry& e = dir.at(id);
  bool red = e.colour == cfb::Colour::kRed;
  EXPECT_FALSE(red && parent_red) << "red node with a red parent";
  // Left subtree, own name, right subtree: this order makes in_order come out sorted exactly when
  // the search tree is right.
  int left = check_red_black(dir, e.left, red, in_order);
  in_order->push_back(std::u16string(e.name.data()));
  int right = check_red_black(dir, e.right, red, in_order);
  EXPECT_EQ(left, right) << "black heights differ";
  // Red nodes add nothing. A black root with two red children gets 1 from each side and returns 2.
  // When the sides differ, the left height is passed up after the mismatch has been reported.
  return left + (red ? 0 : 1);
}

TEST(CompoundFile, EachStorageIsARedBlackTreeInNameOrder) {
  namespace cfb = norv::platform::cfb;
  TestFile file = test_file("tree.cfb");
  // Sizes 1, 3, 7 and 15 can fill a tree completely, and 2, 4, 8 and 16 are one more than that,
  // where a new level begins. Each count becomes a storage of its own.
  const std::vector<int> counts{1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 17, 40};
  {
    ComRef<IStorage> root;
    ASSERT_EQ(create_file(file, &root), S_OK);
    for (int n : counts) {
      ComRef<IStorage> sub;
      std::string storage_name = "n";
      storage_name += std::to_string(n);
      ASSERT_EQ(root->CreateStorage(wide(storage_name).c_str(), kCreate, 0, 0, sub.put()), S_OK);
      // Mixed lengths and cases, so that both parts of the order matter.
      for (int i = 0; i < n; ++i) {
        // Gives names such as "Y0", "xb1", "Ycc2" and "x5". The running number at the end follows
        // a letter, so no two names in a storage are the same.
        std::string name = i % 2 ? "x" : "Y";
        name.append(static_cast<std::size_t>(i % 5), char('a' + i % 3));
        name += std::to_string(i);
        // The streams are empty because only their directory entries matter here.
        ASSERT_EQ(write_stream(sub.get(), wide(name), {}), S_OK);
      }
    }
  }
  // From here the file is taken apart by hand, independently of the reading code, since the public
  // interfaces do not show colours or links. The writing references are gone, so the file has been
  // saved.
  std::vector<std::uint8_t> bytes = file_bytes(file.path);
  std::vector<std::uint32_t> fat;
  // Offset 0x2C holds the number of FAT sectors and the list from 0x4C their positions. Sector 0
  // starts after the 512-byte header, hence the + 1. This file is small enough for the list in the
  // header to cover the whole table.
  for (std::uint32_t i = 0; i < cfb::load32(bytes.data() + 0x2C); ++i) {
    std::size_t at = (std::size_t(cfb::load32(bytes.data() + 0x4C + 4 * i)) + 1) * 512;
    for (std::size_t k = 0; k < 128; ++k) fat.push_back(cfb::load32(bytes.data() + at + 4 * k));
  }
  std::vector<cfb::DirEntry> dir;
  // The directory is a chain of sectors that starts at the number in 0x30 and goes on through the
  // FAT. Each sector holds four entries of 128 bytes, and an entry's place in dir is the number
  // the tree links use.
  for (std::uint32_t s = cfb::load32(bytes.data() + 0x30); s != cfb::kEndOfChain; s = fat.at(s))
    for (std::size_t k = 0; k < 4; ++k)
      dir.push_back(cfb::decode_entry(std::span<const std::uint8_t, 128>(bytes.data() + (s + 1) * 512 + k * 128, 128)));
  std::size_t checked = 0;
  for (const cfb::DirEntry& storage : dir) {
    // Streams and unused entries have no tree of their own.
    if (storage.type != cfb::EntryType::kStorage && storage.type != cfb::EntryType::kRoot) continue;
    // Each storage was given at least one element, so an empty link would mean lost children.
    ASSERT_NE(storage.child, cfb::kNoStream);
    EXPECT_EQ(dir.at(storage.child).colour, cfb::Colour::kBlack);
    std::vector<std::u16string> names;
    // The colour of the root was checked just above, so the walk starts as if below a black
    // parent.
    check_red_black(dir, storage.child, false, &names);
    // Uses the element name order of the storage code, not that of std::u16string, which would put
    // shorter names and other cases elsewhere.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) {
      return norv::platform::storage::compare_names(a, b) < 0;
    })) << narrow(std::u16string(storage.name.data()));
    ++checked;
  }
  // The twelve storages and the root. Without this count a directory that lost storages would pass
  // unnoticed.
  EXPECT_EQ(checked, counts.size() + 1);
}

TEST(CompoundFile, NamesAreCaseInsensitiveAndMissingOnesAreNotFound) {
  TestFile file = test_file("names.cfb");
  ComRef<IStorage> root;
  ASSERT_EQ(create_file(file, &root), S_OK);
  ASSERT_EQ(write_stream(root.get(), u"Properties", pattern(20, 1)), S_OK);
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(read_stream(root.get(), u"PROPERTIES", &bytes), S_OK);
  EXPECT_EQ(bytes, pattern(20, 1));
  // One letter short: a prefix of an existing name must not match.
  EXPECT_EQ(read_stream(root.get(), u"Propertie", &bytes), STG_E_FILENOTFOUND);
  ComRef<IStorage> sub;
  // The name exists, but as a stream. Asking for a storage answers the same as for a missing name.
  EXPECT_EQ(root->OpenStorage(u"properties", nullptr, kRead, nullptr, 0, sub.put()), STG_E_FILENOTFOUND);
  ComRef<IStream> s;
  // Without STGM_CREATE an existing name is refused, even in another case, and no stream is handed
  // out. The earlier reads have closed the stream, so this is not a refusal because of an open
  // element.
  EXPECT_EQ(root->CreateStream(u"properties", kReadWrite, 0, 0, s.put()), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(s.get(), nullptr);
}

TEST(CompoundFile, ElementNameRules) {
  TestFile file = test_file("rules.cfb");
  ComRef<IStorage> root;
  ASSERT_EQ(create_file(file, &root), S_OK);
  struct Case {
    const char16_t* name;
    HRESULT expected;
  } cases[] = {
      {u"a", S_OK},
      {u"1234567890123456789012345678901", S_OK},  // 31 characters
      {u"12345678901234567890123456789012", STG_E_INVALIDNAME},
      {u"", STG_E_INVALIDNAME},
      {nullptr, STG_E_INVALIDNAME},
      {u"a/b", STG_E_INVALIDNAME},
      {u"a\\b", STG_E_INVALIDNAME},
      {u"a:b", STG_E_INVALIDNAME},
      {u"a!b", STG_E_INVALIDNAME},
      {u"\u0005SummaryInformation", S_OK},
      {u"\u00e9t\u00e9", S_OK},
  };
  for (const Case& c : cases) {
    ComRef<IStream> s;
    EXPECT_EQ(root->CreateStream(c.name, kCreate, 0, 0, s.put()), c.expected) << (c.name ? narrow(c.name) : "null");
  }
  // Upper-casing reaches beyond ASCII: these name one element.
  ComRef<IStream> s;
  // The stream was created in lower case and is opened in upper case, so the match needs case
  // folding for letters outside ASCII.
  EXPECT_EQ(root->OpenStream(u"\u00c9T\u00c9", nullptr, kRead, 0, s.put()), S_OK);
}

TEST(CompoundFile, StreamReadWriteSeekAndSize) {
  TestFile file = test_file("stream.cfb");
  ComRef<IStorage> root;
  ASSERT_EQ(create_file(file, &root), S_OK);
  ComRef<IStream> s;
  ASSERT_EQ(root->CreateStream(u"data", kCreate, 0, 0, s.put()), S_OK);
  ULONG n = 0;
  ASSERT_EQ(s->Write("hello world", 11, &n), S_OK);
  EXPECT_EQ(n, 11u);

  // A read past the end is short and still succeeds.
  ULARGE_INTEGER pos{};
  // The text has 11 bytes, so 5 back from the end is position 6, and a read of 32 bytes finds only
  // the 5 of "world".
  ASSERT_EQ(s->Seek(LARGE_INTEGER{.QuadPart = -5}, STREAM_SEEK_END, &pos), S_OK);
  EXPECT_EQ(pos.QuadPart, 6u);
  char buf[32] = {};
  ASSERT_EQ(s->Read(buf, sizeof buf, &n), S_OK);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(std::string(buf, 5), "world");
  // At the end a read gives zero bytes and still S_OK. read_stream takes this as its sign to stop.
  ASSERT_EQ(s->Read(buf, sizeof buf, &n), S_OK);
  EXPECT_EQ(n, 0u);

  // Negative positions are refused and leave the position alone.
  EXPECT_EQ(s->Seek(LARGE_INTEGER{.QuadPart = -12}, STREAM_SEEK_END, &pos), STG_E_INVALIDFUNCTION);
  // The origins are 0, 1 and 2, so 3 is not a valid one.
  EXPECT_EQ(s->Seek(LARGE_INTEGER{.QuadPart = 0}, 3, &pos), STG_E_INVALIDFUNCTION);
  // Position 11 is where the last read ended, so neither refused seek moved it.
  ASSERT_EQ(s->Seek(LARGE_INTEGER{.QuadPart = 0}, STREAM_SEEK_CUR, &pos), S_OK);
  EXPECT_EQ(pos.QuadPart, 11u);

  // 64-bit positions; writing beyond the end fills the gap with zeros.
  ASSERT_EQ(s->Seek(LARGE_INTEGER{.QuadPart = 0x100000000LL}, STREAM_SEEK_SET, &pos), S_OK);
  EXPECT_EQ(pos.QuadPart, 0x100000000ull);
  ASSERT_EQ(s->Read(buf, 4, &n), S_OK);
  EXPECT_EQ(n, 0u);
  // The stream ends at 11 and the write goes to 20, so the size becomes 21 and bytes 11 to 19 are
  // a gap of nine zeros. The read of ten bytes from 11 sees those and the "!".
  ASSERT_EQ(s->Seek(LARGE_INTEGER{.QuadPart = 20}, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(s->Write("!", 1, &n), S_OK);
  STATSTG stat{};
  ASSERT_EQ(s->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 21u);
  EXPECT_EQ(stat.type, STGTY_STREAM);
  EXPECT_EQ(narrow(stat.pwcsName), "data");
  // Stat with STATFLAG_DEFAULT allocates the name for the caller. With STATFLAG_NONAME, used
  // further down, there is no name to free.
  CoTaskMemFree(stat.pwcsName);
  ASSERT_EQ(s->Seek(LARGE_INTEGER{.QuadPart = 11}, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(s->Read(buf, 10, &n), S_OK);
  EXPECT_EQ(std::string(buf, 10), std::string(9, '\0') + "!");

  // SetSize cuts and extends.
  ASSERT_EQ(s->SetSize(ULARGE_INTEGER{.QuadPart = 5}), S_OK);
  ASSERT_EQ(s->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 5u);
  EXPECT_EQ(stat.pwcsName, nullptr);
  // Growing again must fill with zeros and not bring back the old " world". The new size also
  // passes the 4096-byte limit of the mini stream.
  ASSERT_EQ(s->SetSize(ULARGE_INTEGER{.QuadPart = 5000}), S_OK);
  // Both references have to go before the file is opened again: that saves the contents and ends
  // the exclusive hold.
  s = {};
  root = {};

  ASSERT_EQ(open_file(file, &root), S_OK);
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(read_stream(root.get(), u"data", &bytes), S_OK);
  std::vector<std::uint8_t> expected(5000, 0);
  std::copy_n("hello", 5, expected.begin());
  EXPECT_EQ(bytes, expected);
}

TEST(CompoundFile, CopyToAndCloneShareTheStream) {
  TestFile file = test_file("copy.cfb");
  ComRef<IStorage> root;
  ASSERT_EQ(create_file(file, &root), S_OK);
  auto source_bytes = pattern(200000, 9);
  ASSERT_EQ(write_stream(root.get(), u"source", source_bytes), S_OK);
  ComRef<IStream> source;
  ComRef<IStream> target;
  ASSERT_EQ(root->OpenStream(u"source", nullptr, kRead, 0, source.put()), S_OK);
  ASSERT_EQ(root->CreateStream(u"target", kCreate, 0, 0, target.put()), S_OK);
  // Starting at 1000 shows that CopyTo copies from the current position and not from the
  // beginning.
  ASSERT_EQ(source->Seek(LARGE_INTEGER{.QuadPart = 1000}, STREAM_SEEK_SET, nullptr), S_OK);
  ULARGE_INTEGER read{};
  ULARGE_INTEGER written{};
  ASSERT_EQ(source->CopyTo(target.get(), ULARGE_INTEGER{.QuadPart = 150000}, &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 150000u);
  EXPECT_EQ(written.QuadPart, 150000u);
  // Asking for more than is left copies the rest.
  ASSERT_EQ(source->CopyTo(target.get(), ULARGE_INTEGER{.QuadPart = 1u << 30}, &read, &written), S_OK);
  // 200000 - 1000 - 150000 = 49000 bytes are left. Both calls append to the target, which then has
  // 199000 bytes.
  EXPECT_EQ(read.QuadPart, 49000u);

  ComRef<IStream> clone;
  ASSERT_EQ(target->Clone(clone.put()), S_OK);
  ULARGE_INTEGER pos{};
  ASSERT_EQ(clone->Seek(LARGE_INTEGER{.QuadPart = 0}, STREAM_SEEK_CUR, &pos), S_OK);
  // A clone begins at the position of its original, here the end of what was copied. After that it
  // moves on its own.
  EXPECT_EQ(pos.QuadPart, 199000u);
  ASSERT_EQ(clone->Seek(LARGE_INTEGER{.QuadPart = 0}, STREAM_SEEK_SET, nullptr), S_OK);
  std::vector<std::uint8_t> copy(199000);
  ULONG n = 0;
  ASSERT_EQ(clone->Read(copy.data(), static_cast<ULONG>(copy.size()), &n), S_OK);
  // Compared with an offset of 1000, where copying began in the source.
  EXPECT_TRUE(std::equal(copy.begin(), copy.end(), source_bytes.begin() + 1000));
  // The clone keeps the stream open after the original goes.
  target = {};
  ComRef<IStream> again;
  // The refusal is the proof: the element still counts as open although only the clone refers to
  // it.
  EXPECT_EQ(root->OpenStream(u"target", nullptr, kRead, 0, again.put()), STG_E_ACCESSDENIED);
}

TEST(CompoundFile, EnumerationDestroyAndRename) {
  TestFile file = test_file("enum.cfb");
  ComRef<IStorage> root;
  ASSERT_EQ(create_file(file, &root), S_OK);
  // The names mix lengths and cases and are created out of order, so that the enumeration below
  // has something to sort.
  for (const char16_t* name : {u"bb", u"a", u"C", u"ddd"}) ASSERT_EQ(write_stream(root.get(), name, pattern(5, 1)), S_OK);
  ComRef<IStorage> sub;
  ASSERT_EQ(root->CreateStorage(u"sub", kCreate, 0, 0, sub.put()), S_OK);
  sub = {};

  ASSERT_EQ(root->DestroyElement(u"bb"), S_OK);
  EXPECT_EQ(root->DestroyElement(u"bb"), STG_E_FILENOTFOUND);
  ASSERT_EQ(root->RenameElement(u"ddd", u"e"), S_OK);
  // "A" and "a" are one name, so this rename would collide with the first stream.
  EXPECT_EQ(root->RenameElement(u"e", u"A"), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(root->RenameElement(u"missing", u"x"), STG_E_FILENOTFOUND);
  EXPECT_EQ(root->RenameElement(u"e", u"x/y"), STG_E_INVALIDNAME);

  // Directory order: shorter names first, then without regard to case.
  ComRef<IEnumSTATSTG> items;
  ASSERT_EQ(root->EnumElements(0, nullptr, 0, items.put()), S_OK);
  STATSTG stats[8] = {};
  ULONG fetched = 0;
  // Eight are asked for and four are there, so the answer is S_FALSE with the real number in
  // fetched. Those four entries are valid all the same, and their names belong to the caller.
  EXPECT_EQ(items->Next(8, stats, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 4u);
  std::vector<std::string> names;
  for (ULONG i = 0; i < fetched; ++i) {
    names.push_back(narrow(stats[i].pwcsName));
    CoTaskMemFree(stats[i].pwcsName);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a", "C", "e", "sub"}));
  EXPECT_EQ(stats[3].type, STGTY_STORAGE);
  EXPECT_EQ(stats[0].cbSize.QuadPart, 5u);

  ASSERT_EQ(items->Reset(), S_OK);
  // Skipping three of the four leaves "sub" as the next element, and the clone takes over that
  // position.
  EXPECT_EQ(items->Skip(3), S_OK);
  ComRef<IEnumSTATSTG> copy;
  ASSERT_EQ(items->Clone(copy.put()), S_OK);
  ASSERT_EQ(copy->Next(1, stats, nullptr), S_OK);
  EXPECT_EQ(narrow(stats[0].pwcsName), "sub");
  CoTaskMemFree(stats[0].pwcsName);
  // Reading from the copy has not moved the original, which still has one element left. Skipping
  // two therefore falls short.
  EXPECT_EQ(items->Skip(2), S_FALSE);
  // The count may be left out only when one element is asked for; with more, the caller could not
  // tell how many came.
  EXPECT_EQ(items->Next(2, stats, nullptr), STG_E_INVALIDPARAMETER);
  items = {};
  copy = {};
  root = {};

  ASSERT_EQ(open_file(file, &root), S_OK);
  std::vector<Element> tree = read_tree(root.get());
  std::vector<std::string> paths;
  for (const Element& e : tree) paths.push_back(e.path);
  // "C" stands before "a" here because read_tree sorts by bytes, unlike the directory order
  // checked above.
  EXPECT_EQ(paths, (std::vector<std::string>{"", "C", "a", "e", "sub"}));
}

TEST(CompoundFile, DestroyedOrReplacedElementsAnswerReverted) {
  TestFile file = test_file("revoke.cfb");
  ComRef<IStorage> root;
  ASSERT_EQ(create_file(file, &root), S_OK);
  ComRef<IStorage> sub;
  ASSERT_EQ(root->CreateStorage(u"sub", kCreate, 0, 0, sub.put()), S_OK);
  ComRef<IStream> inner;
  ASSERT_EQ(sub->CreateStream(u"inner", kCreate, 0, 0, inner.put()), S_OK);
  // An open element cannot be replaced, but can be destroyed.
  ComRef<IStorage> other;
  // STGM_CREATE would replace the storage, but sub still holds it open.
  EXPECT_EQ(root->CreateStorage(u"sub", kCreate, 0, 0, other.put()), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->OpenStorage(u"sub", nullptr, kRead, nullptr, 0, other.put()), STG_E_ACCESSDENIED);
  ASSERT_EQ(root->DestroyElement(u"sub"), S_OK);
  ULONG n = 0;
  // The stream was open inside the destroyed storage, so destroying reaches down to nested
  // elements. The references stay valid to call and to release; they only answer STG_E_REVERTED.
  EXPECT_EQ(inner->Write("x", 1, &n), STG_E_REVERTED);
  STATSTG stat{};
  EXPECT_EQ(sub->Stat(&stat, STATFLAG_NONAME), STG_E_REVERTED);
  ComRef<IStream> s;
  EXPECT_EQ(sub->CreateStream(u"more", kCreate, 0, 0, s.put()), STG_E_REVERTED);
}

TEST(CompoundFile, ClassIdsStateBitsAndTimes) {
  TestFile file = test_file("class.cfb");
  FILETIME created{};
  {
    ComRef<IStorage> root;
    ASSERT_EQ(create_file(file, &root), S_OK);
    ASSERT_EQ(WriteClassStg(root.get(), kClassA), S_OK);
    ComRef<IStorage> sub;
    ASSERT_EQ(root->CreateStorage(u"sub", kCreate, 0, 0, sub.put()), S_OK);
    ASSERT_EQ(WriteClassStg(sub.get(), kClassB), S_OK);
    // Only bits inside the mask change: 0xF0F0 under 0xFF00 sets 0xF000, and the next call sets
    // 0x000F without touching them. Together they give the 0xF00F expected after reopening.
    ASSERT_EQ(sub->SetStateBits(0xF0F0, 0xFF00), S_OK);
    ASSERT_EQ(sub->SetStateBits(0x000F, 0x000F), S_OK);
    STATSTG stat{};
    ASSERT_EQ(sub->Stat(&stat, STATFLAG_NONAME), S_OK);
    // Kept outside the block to check that the creation time is stored in the file and not made
    // anew when it is opened.
    created = stat.ctime;
    EXPECT_NE(created.dwHighDateTime, 0u);
    ComRef<IStream> s;
    ASSERT_EQ(sub->CreateStream(u"clsid", kCreate, 0, 0, s.put()), S_OK);
    ASSERT_EQ(WriteClassStm(s.get(), kClassA), S_OK);
  }
  ComRef<IStorage> root;
  ASSERT_EQ(open_file(file, &root), S_OK);
  CLSID clsid{};
  ASSERT_EQ(ReadClassStg(root.get(), &clsid), S_OK);
  EXPECT_EQ(clsid, kClassA);
  ComRef<IStorage> sub;
  ASSERT_EQ(root->OpenStorage(u"sub", nullptr, kRead, nullptr, 0, sub.put()), S_OK);
  STATSTG stat{};
  ASSERT_EQ(sub->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(stat.clsid, kClassB);
  EXPECT_EQ(stat.grfStateBits, 0xF00Fu);
  EXPECT_EQ(stat.ctime.dwLowDateTime, created.dwLowDateTime);
  EXPECT_EQ(stat.ctime.dwHighDateTime, created.dwHighDateTime);
  // Only the high halves are compared. One step there is about seven minutes, so this is a coarse
  // check that the change time is not earlier than the creation.
  EXPECT_GE(stat.mtime.dwHighDateTime, created.dwHighDateTime);
  EXPECT_EQ(stat.type, STGTY_STORAGE);
  EXPECT_EQ(narrow(stat.pwcsName), "sub");
  CoTaskMemFree(stat.pwcsName);
  ComRef<IStream> s;
  ASSERT_EQ(sub->OpenStream(u"clsid", nullptr, kRead, 0, s.put()), S_OK);
  // Reads the 16 bytes that WriteClassStm stored and leaves the position at the end, which the
  // next call depends on.
  ASSERT_EQ(ReadClassStm(s.get(), &clsid), S_OK);
  EXPECT_EQ(clsid, kClassA);
  // Nothing left: a short class identifier is a read fault.
  EXPECT_EQ(ReadClassStm(s.get(), &clsid), STG_E_READFAULT);
  // The root's Stat names the file.
  ASSERT_EQ(root->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(std::u16string(stat.pwcsName), file.name);
  CoTaskMemFree(stat.pwcsName);
}

TEST(CompoundFile, AccessModesAreEnforced) {
  TestFile file = test_file("modes.cfb");
  {
    ComRef<IStorage> root;
    ASSERT_EQ(create_file(file, &root), S_OK);
    ASSERT_EQ(write_stream(root.get(), u"s", pattern(10, 1)), S_OK);
    ComRef<IStorage> sub;
    ASSERT_EQ(root->CreateStorage(u"sub", kCreate, 0, 0, sub.put()), S_OK);
  }
  ComRef<IStorage> root;
  // The modes of elements are bounded by that of the root. With a root opened for reading,
  // creating, destroying, setting a class and opening for writing must all be refused.
  ASSERT_EQ(open_file(file, &root, kRead), S_OK);
  ComRef<IStream> s;
  EXPECT_EQ(root->CreateStream(u"t", kCreate, 0, 0, s.put()), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->OpenStream(u"s", nullptr, kReadWrite, 0, s.put()), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->DestroyElement(u"s"), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->SetClass(kClassA), STG_E_ACCESSDENIED);
  ASSERT_EQ(root->OpenStream(u"s", nullptr, kRead, 0, s.put()), S_OK);
  ULONG n = 0;
  // The stream itself opened without trouble for reading, so the refusal has to come from each
  // writing call.
  EXPECT_EQ(s->Write("x", 1, &n), STG_E_ACCESSDENIED);
  EXPECT_EQ(s->SetSize(ULARGE_INTEGER{.QuadPart = 1}), STG_E_ACCESSDENIED);
  // Elements open exclusively, once.
  ComRef<IStream> twice;
  EXPECT_EQ(root->OpenStream(u"s", nullptr, kRead, 0, twice.put()), STG_E_ACCESSDENIED);
  // Elements inside a file accept no sharing mode but the exclusive one. The flag is rejected
  // before the question whether the stream is already open.
  EXPECT_EQ(root->OpenStream(u"s", nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, 0, twice.put()), STG_E_INVALIDFLAG);
  // The second argument is reserved and has to be null.
  EXPECT_EQ(root->OpenStream(u"s", reinterpret_cast<void*>(1), kRead, 0, twice.put()), STG_E_INVALIDPARAMETER);
  // Asking for the wrong kind of element.
  ComRef<IStorage> sub;
  EXPECT_EQ(root->OpenStorage(u"s", nullptr, kRead, nullptr, 0, sub.put()), STG_E_FILENOTFOUND);
  EXPECT_EQ(root->OpenStream(u"sub", nullptr, kRead, 0, twice.put()), STG_E_FILENOTFOUND);
  // Transactions are offered for the root only; a storage inside it cannot be opened with
  // STGM_TRANSACTED.
  EXPECT_EQ(root->OpenStorage(u"sub", nullptr, kRead | STGM_TRANSACTED, nullptr, 0, sub.put()), STG_E_INVALIDFUNCTION);
}

TEST(CompoundFile, RootOpenAndCreateRules) {
  TestFile file = test_file("root.cfb");
  ComRef<IStorage> root;
  // test_file prepares the folder but not the file, so nothing is there to open yet.
  EXPECT_EQ(open_file(file, &root), STG_E_FILENOTFOUND);
  EXPECT_EQ(StgIsStorageFile(file.name.c_str()), STG_E_FILENOTFOUND);
  // A new file has to be written, so a mode that only reads makes no sense for creating one.
  EXPECT_EQ(create_file(file, &root, STGM_READ | STGM_SHARE_EXCLUSIVE | STGM_CREATE), STG_E_INVALIDFLAG);
  // Without STGM_CREATE this succeeds just because the file does not exist; the same call further
  // down fails.
  ASSERT_EQ(create_file(file, &root, STGM_READWRITE | STGM_SHARE_EXCLUSIVE), S_OK);
  EXPECT_EQ(StgIsStorageFile(file.name.c_str()), S_OK);
  root = {};
  // Without STGM_CREATE an existing file is left alone.
  EXPECT_EQ(create_file(file, &root, STGM_READWRITE | STGM_SHARE_EXCLUSIVE), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(StgOpenStorage(file.name.c_str(), nullptr, kRead | STGM_CREATE, nullptr, 0, root.put()), STG_E_INVALIDFLAG);
  EXPECT_EQ(StgOpenStorage(file.name.c_str(), nullptr, kReadWrite | STGM_PRIORITY, nullptr, 0, root.put()), STG_E_INVALIDFLAG);
  // The access values are 0 for reading, 1 for writing and 2 for both, which leaves 3 without a
  // meaning.
  EXPECT_EQ(StgOpenStorage(file.name.c_str(), nullptr, 3, nullptr, 0, root.put()), STG_E_INVALIDFLAG);
  EXPECT_EQ(StgOpenStorage(file.name.c_str(), nullptr, kRead, nullptr, 0, nullptr), STG_E_INVALIDPOINTER);
  EXPECT_EQ(StgOpenStorage(nullptr, nullptr, kRead, nullptr, 0, root.put()), STG_E_INVALIDNAME);
  // The modes the suite uses.
  for (DWORD mode : {0x10u, 0x12u, 0x40010u, 0x40020u, 0x20u}) {
    EXPECT_EQ(StgOpenStorage(file.name.c_str(), nullptr, mode, nullptr, 0, root.put()), S_OK) << std::hex << mode;
    // Released in each pass, so that the next mode meets a file that nobody holds.
    root = {};
  }
  for (DWORD mode : {0x1012u, 0x1011u}) {
    EXPECT_EQ(StgCreateDocfile(file.name.c_str(), mode, 0, root.put()), S_OK) << std::hex << mode;
    root = {};
  }

  // A file that is not a compound file.
  TestFile text = test_file("plain.txt");
  // 600 bytes are more than the 512 of a header, so the file is turned down for its contents and
  // not for being short. The empty file below covers the other case.
  put_file_bytes(text.path, std::vector<std::uint8_t>(600, 'x'));
  EXPECT_EQ(StgIsStorageFile(text.name.c_str()), S_FALSE);
  EXPECT_EQ(open_file(text, &root), STG_E_FILEALREADYEXISTS);
  put_file_bytes(text.path, {});
  EXPECT_EQ(open_file(text, &root), STG_E_FILEALREADYEXISTS);
}

TEST(CompoundFile, WindowsPathsReachTheFile) {
  TestFile file = test_file("win.cfb");
  // Builds the Windows spelling of the path for creating the file. It is then looked up under its
  // host path, which shows that both lead to the same place.
  std::string windows = "C:" + file.path.string();
  std::replace(windows.begin(), windows.end(), '/', '\\');
  ComRef<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(wide(windows).c_str(), kCreate, 0, root.put()), S_OK);
  root = {};
  EXPECT_EQ(StgIsStorageFile(file.name.c_str()), S_OK);
}

TEST(CompoundFile, ShareModesBetweenOpens) {
  TestFile file = test_file("share.cfb");
  ComRef<IStorage> first;
  ASSERT_EQ(create_file(file, &first), S_OK);
  ComRef<IStorage> second;
  // create_file opens exclusively by default, so even a reader is kept out until the first
  // reference goes.
  EXPECT_EQ(open_file(file, &second, kRead), STG_E_SHAREVIOLATION);
  first = {};

  // Two opens agree only if neither denies what the other one uses. In the second row the newcomer
  // wants the file alone while a reader is there; in the third it wants to write, which the first
  // open denies, although it shares everything itself.
  struct Case {
    DWORD first;
    DWORD second;
    HRESULT expected;
  } cases[] = {
      {STGM_READ | STGM_SHARE_DENY_WRITE, STGM_READ | STGM_SHARE_DENY_WRITE, S_OK},
      {STGM_READ | STGM_SHARE_DENY_WRITE, STGM_READ | STGM_SHARE_EXCLUSIVE, STG_E_SHAREVIOLATION},
      {STGM_READ | STGM_SHARE_DENY_WRITE, STGM_READWRITE | STGM_SHARE_DENY_NONE, STG_E_SHAREVIOLATION},
      {STGM_READ | STGM_SHARE_EXCLUSIVE | STGM_PRIORITY, STGM_READ | STGM_SHARE_DENY_NONE, STG_E_SHAREVIOLATION},
      {STGM_READ | STGM_SHARE_DENY_NONE, STGM_READ | STGM_SHARE_DENY_NONE, S_OK},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(open_file(file, &first, c.first), S_OK);
    EXPECT_EQ(open_file(file, &second, c.second), c.expected) << std::hex << c.first << " then " << c.second;
    // Both are released after each row, since a hold left over would decide the next one.
    first = {};
    second = {};
  }
}

TEST(CompoundFile, ShareModesMeetTheKernelsFileOpens) {
  TestFile file = test_file("kernel.cfb");
  ComRef<IStorage> root;
  ASSERT_EQ(create_file(file, &root), S_OK);
  const std::string path = file.path.string();
  // Clears the error code, so that the value checked below must come from this CreateFileA call.
  SetLastError(0);
  // The call shares both reading and writing, so the refusal can only come from the exclusive hold
  // of the storage. Storage opens and ordinary file opens therefore obey the same sharing rules.
  EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  root = {};

  // A reader that shares reading only: compound file readers that share it may join, writers not.
  HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_EQ(open_file(file, &root, STGM_READ | STGM_SHARE_DENY_WRITE), S_OK);
  root = {};
  // Refused because the handle does not share writing. The next one only reads, but asks for the
  // file alone while the handle is reading.
  EXPECT_EQ(open_file(file, &root, kReadWrite), STG_E_SHAREVIOLATION);
  EXPECT_EQ(open_file(file, &root, kRead), STG_E_SHAREVIOLATION);
  CloseHandle(reader);
  // The same mode that failed before succeeds now, so the handle was the only obstacle.
  EXPECT_EQ(open_file(file, &root, kReadWrite), S_OK);
}

TEST(CompoundFile, DirectModeSavesWhenTheLastElementGoes) {
  TestFile file = test_file("direct.cfb");
  ComRef<IStorage> root;
  ASSERT_EQ(create_file(file, &root), S_OK);
  ComRef<IStream> s;
  ASSERT_EQ(root->CreateStream(u"late", kCreate, 0, 0, s.put()), S_OK);
  // The stream keeps the file behind it alive, so letting go of the root does not save or close it
  // yet.
  root = {};
  // The stream outlives its root and still reaches the file.
  ULONG n = 0;
  ASSERT_EQ(s->Write("late bytes", 10, &n), S_OK);
  // The last reference. Its release saves the file and ends the hold on it, so the next line can
  // open it.
  s = {};
  ASSERT_EQ(open_file(file, &root), S_OK);
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(read_stream(root.get(), u"late", &bytes), S_OK);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "late bytes");
}

TEST(CompoundFile, CommitSavesAndTheFileStaysUsable) {
  TestFile file = test_file("commit.cfb");
  ComRef<IStorage> root;
  ASSERT_EQ(create_file(file, &root), S_OK);
  ASSERT_EQ(write_stream(root.get(), u"first", pattern(9000, 1)), S_OK);
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  // After the commit the stream is read from the new file, and can change again.
  ComRef<IStream> s;
  ASSERT_EQ(root->OpenStream(u"first", nullptr, kReadWrite, 0, s.put()), S_OK);
  // Three bytes written at 8998 replace the last two of the 9000 and add one, so the stream ends
  // with 9001 bytes. This changes old contents and grows the stream in one step.
  ASSERT_EQ(s->Seek(LARGE_INTEGER{.QuadPart = 8998}, STREAM_SEEK_SET, nullptr), S_OK);
  ULONG n = 0;
  ASSERT_EQ(s->Write("xyz", 3, &n), S_OK);
  s = {};
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  root = {};
  ASSERT_EQ(open_file(file, &root), S_OK);
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(read_stream(root.get(), u"first", &bytes), S_OK);
  auto expected = pattern(9000, 1);
  expected.resize(8998);
  expected.insert(expected.end(), {'x', 'y', 'z'});
  EXPECT_EQ(bytes, expected);
  // No temporary files are left beside it.
  int files = 0;
  // Adds 1 for each regular file. The folder belongs to this test alone, so any file besides the
  // compound file would be a leftover.
  for (const auto& entry : std::filesystem::directory_iterator(file.path.parent_path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(CompoundFile, TransactedChangesNeedCommitAndRevertDropsThem) {
  TestFile file = test_file("transacted.cfb");
  {
    ComRef<IStorage> root;
    ASSERT_EQ(create_file(file, &root), S_OK);
    // Written in direct mode and saved on release, so "kept" is already in the file before the
    // transaction starts.
    ASSERT_EQ(write_stream(root.get(), u"kept", pattern(10, 1)), S_OK);
  }
  constexpr DWORD kTransacted = kReadWrite | STGM_TRANSACTED;
  {
    ComRef<IStorage> root;
    ASSERT_EQ(open_file(file, &root, kTransacted), S_OK);
    ASSERT_EQ(write_stream(root.get(), u"dropped", pattern(10, 2)), S_OK);
    ComRef<IStream> open;
    ASSERT_EQ(root->OpenStream(u"kept", nullptr, kRead, 0, open.put()), S_OK);
    ASSERT_EQ(root->Revert(), S_OK);
    ULONG n = 0;
    char c;
    // Revert also cuts off the streams that were open, even those whose contents had not changed.
    // The root itself stays usable, as the calls below show.
    EXPECT_EQ(open->Read(&c, 1, &n), STG_E_REVERTED);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(read_stream(root.get(), u"dropped", &bytes), STG_E_FILENOTFOUND);
    EXPECT_EQ(read_stream(root.get(), u"kept", &bytes), S_OK);
    ASSERT_EQ(write_stream(root.get(), u"committed", pattern(10, 3)), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    // Written after the commit and not committed again. In a transacted root the release drops it,
    // where a direct one would have saved it.
    ASSERT_EQ(write_stream(root.get(), u"never", pattern(10, 4)), S_OK);
  }
  ComRef<IStorage> root;
  ASSERT_EQ(open_file(file, &root), S_OK);
  std::vector<std::string> paths;
  for (const Element& e : read_tree(root.get())) paths.push_back(e.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"", "committed", "kept"}));
}

TEST(CompoundFile, FailedSaveLeavesThePreviousFileReadable) {
  TestFile file = test_file("safe.cfb");
  {
    ComRef<IStorage> root;
    ASSERT_EQ(create_file(file, &root), S_OK);
    ASSERT_EQ(write_stream(root.get(), u"old", pattern(50000, 1)), S_OK);
  }
  // The exact bytes on disk, to be compared after the failed save.
  auto before = file_bytes(file.path);
  {
    ComRef<IStorage> root;
    ASSERT_EQ(open_file(file, &root, kReadWrite), S_OK);
    // Written before the limit is set, so that the failure hits the commit and not this write.
    ASSERT_EQ(write_stream(root.get(), u"new", pattern(400000, 2)), S_OK);
    // The disk "fills up" half-way through writing the new file.
    std::signal(SIGXFSZ, SIG_IGN);
    // 200000 bytes are too few for a file with streams of 50000 and 400000. With SIGXFSZ ignored,
    // a write past the limit fails with an error instead of ending the process. Only the soft
    // limit is lowered, so it can be raised again.
    rlimit limit{200000, RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    EXPECT_EQ(root->Commit(STGC_DEFAULT), STG_E_MEDIUMFULL);
    limit.rlim_cur = RLIM_INFINITY;
    // The limit holds for the whole process, so it is lifted before the release at the end of the
    // block saves again.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    ASSERT_EQ(root->Revert(), S_OK);  // direct mode: nothing to drop; the release saves
    // Still inside the block, because the release writes the new contents and changes the file. At
    // this point the failed commit must have left every byte as it was.
    EXPECT_EQ(file_bytes(file.path), before);
  }
  // The stream written before the failure is kept for the next save, and once that has
  // happened no working file is left beside the compound file.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(file.path.parent_path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
  ComRef<IStorage> root;
  ASSERT_EQ(open_file(file, &root), S_OK);
  std::vector<std::uint8_t> bytes;
  // No commit succeeded, so this stream can only have come from the save on release.
  ASSERT_EQ(read_stream(root.get(), u"new", &bytes), S_OK);
  EXPECT_EQ(bytes, pattern(400000, 2));
}

}  // namespace
