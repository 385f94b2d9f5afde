// Listing a folder on a mapped drive, the extension codes, the classification table and the five
// orders in both directions, on a generated folder whose sizes and times are set by the test.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "listing/extension_code.h"
#include "listing/folder_listing.h"
#include "listing/item_class.h"
#include "listing/item_sort.h"
#include "norv/test_support.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const rvx::ItemRecords& items) {
  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(item->name);
  return names;
}

// The names walked along the links from the first record, so the links are checked as well.
std::vector<std::string> LinkedNames(const rvx::ItemRecords& items) {
  std::vector<std::string> names;
  for (const BinItem* item = items.empty() ? nullptr : items.front().get(); item != nullptr; item = item->next) {
    names.push_back(item->name);
  }
  return names;
}

class Listing : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = norv::test::fresh_dir("rvx_listing");
    setenv("NORV_DRIVE_D", drive_.c_str(), 1);
  }
  void TearDown() override { unsetenv("NORV_DRIVE_D"); }

  // A file of `size` bytes (sparse above a few bytes) whose last write lies `minutes` after a
  // fixed time.
  void make_file(const std::string& name, std::uintmax_t size, int minutes) {
    const fs::path path = drive_ / "bin" / name;
    fs::create_directories(path.parent_path());
    norv::test::write_file(path, "");
    fs::resize_file(path, size);
    times_.push_back({path, minutes});
  }
  void make_folder(const std::string& name, int minutes) {
    fs::create_directories(drive_ / "bin" / name);
    times_.push_back({drive_ / "bin" / name, minutes});
  }
  // Times are set last: making a file inside a folder changes the folder's own time.
  rvx::FolderListing list() {
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const auto& [path, minutes] : times_) fs::last_write_time(path, base + std::chrono::minutes(minutes));
    rvx::FolderListing listing;
    EXPECT_EQ(rvx::ListFolder("D:\\bin\\", listing), S_OK);
    return listing;
  }

  fs::path drive_;
  std::vector<std::pair<fs::path, int>> times_;
};

TEST_F(Listing, AFolderOfOnlyDotEntriesListsNothing) {
  fs::create_directories(drive_ / "bin");
  rvx::FolderListing listing;
  ASSERT_EQ(rvx::ListFolder("D:\\bin\\", listing), S_OK);
  EXPECT_TRUE(listing.items.empty());
  EXPECT_EQ(listing.folderCount, 0);
}

TEST_F(Listing, AMissingFolderIsRefusedAndTheListingKept) {
  rvx::FolderListing listing;
  listing.folderCount = 7;
  EXPECT_EQ(rvx::ListFolder("D:\\missing\\", listing), BIN_E_LIST_FOLDER);
  EXPECT_EQ(listing.folderCount, 7);
}

TEST_F(Listing, EntriesCarryTheirSizeTimeAttributesAndCode) {
  make_file("photo.JPG", (std::uintmax_t(1) << 32) + 5, 1);
  make_folder("sub.jpg", 2);
  const rvx::FolderListing listing = list();
  ASSERT_EQ(listing.items.size(), 2u);
  EXPECT_EQ(listing.folderCount, 1);
  const BinItem& folder = *listing.items[0];
  const BinItem& photo = *listing.items[1];
  EXPECT_EQ(folder.name, "sub.jpg");
  EXPECT_TRUE(folder.attributes.folder);
  EXPECT_EQ(folder.extension, 0u) << "folders get no extension code";
  EXPECT_EQ(photo.size, (std::uint64_t(1) << 32) + 5) << "sizes are kept whole";
  EXPECT_FALSE(photo.attributes.folder);
  EXPECT_EQ(photo.extension, rvx::MakeExtensionCode("jpg"));
  EXPECT_LT(CompareFileTime(&photo.lastWrite, &folder.lastWrite), 0);
}

// Folders Zeta and alpha; files whose sizes and times cross their names.
class Orders : public Listing {
 protected:
  void SetUp() override {
    Listing::SetUp();
    make_folder("Zeta", 0);
    make_folder("alpha", 1);
    make_file("Beta.jpg", 30, 3);
    make_file("alpha.jpg", 10, 2);
    make_file("apple", 20, 1);
    make_file("avocado", 20, 4);
    make_file("cat.wav", 5, 0);
    // Low 32 bits of 1: sorted by the low word alone it would come first.
    make_file("big.bin", (std::uintmax_t(1) << 32) + 1, 5);
  }
};

struct OrderCase {
  LONG mode;
  bool reverse;
  bool resort;
  std::vector<std::string> expected;
};

TEST_F(Orders, EachModeAndDirection) {
  const std::vector<OrderCase> cases{
      // Buckets in order, each bucket last-listed first (entries go to the front of their bucket).
      {BIN_SORT_GROUPS, false, false, {"Zeta", "alpha", "avocado", "apple", "alpha.jpg", "big.bin", "Beta.jpg", "cat.wav"}},
      {BIN_SORT_GROUPS, true, false, {"Zeta", "alpha", "avocado", "apple", "alpha.jpg", "big.bin", "Beta.jpg", "cat.wav"}},
      {BIN_SORT_NAME, false, false, {"alpha", "Zeta", "alpha.jpg", "apple", "avocado", "Beta.jpg", "big.bin", "cat.wav"}},
      // Reversed inside each first-character group only.
      {BIN_SORT_NAME, true, false, {"Zeta", "alpha", "avocado", "apple", "alpha.jpg", "big.bin", "Beta.jpg", "cat.wav"}},
      // Equal sizes fall back on the name; folders stay in front.
      {BIN_SORT_SIZE, false, false, {"alpha", "Zeta", "cat.wav", "alpha.jpg", "apple", "avocado", "Beta.jpg", "big.bin"}},
      {BIN_SORT_SIZE, true, false, {"Zeta", "alpha", "big.bin", "Beta.jpg", "avocado", "apple", "alpha.jpg", "cat.wav"}},
      // Extension then base name: ".binbig" < ".jpgalpha" < ".jpgbeta" < ".wavcat" < "apple".
      {BIN_SORT_TYPE, false, false, {"alpha", "Zeta", "big.bin", "alpha.jpg", "Beta.jpg", "cat.wav", "apple", "avocado"}},
      {BIN_SORT_TYPE, true, false, {"Zeta", "alpha", "avocado", "apple", "cat.wav", "Beta.jpg", "alpha.jpg", "big.bin"}},
      {BIN_SORT_DATE, false, false, {"Zeta", "alpha", "cat.wav", "apple", "alpha.jpg", "Beta.jpg", "avocado", "big.bin"}},
      {BIN_SORT_DATE, true, false, {"alpha", "Zeta", "big.bin", "avocado", "Beta.jpg", "alpha.jpg", "apple", "cat.wav"}},
      // A re-sort orders modes 0 and 1 by name over the whole list, folders and files apart.
      {BIN_SORT_GROUPS, false, true, {"alpha", "Zeta", "alpha.jpg", "apple", "avocado", "Beta.jpg", "big.bin", "cat.wav"}},
      {BIN_SORT_NAME, true, true, {"Zeta", "alpha", "cat.wav", "big.bin", "Beta.jpg", "avocado", "apple", "alpha.jpg"}},
      {BIN_SORT_SIZE, false, true, {"alpha", "Zeta", "cat.wav", "alpha.jpg", "apple", "avocado", "Beta.jpg", "big.bin"}},
  };
  for (const OrderCase& c : cases) {
    rvx::FolderListing listing = list();
    if (c.resort) {
      rvx::SortListing(listing.items, BIN_SORT_DATE, !c.reverse);  // some other order first
      rvx::ResortListing(listing.items, c.mode, c.reverse);
    } else {
      rvx::SortListing(listing.items, c.mode, c.reverse);
    }
    SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.reverse ? " reversed" : "") + (c.resort ? " re-sorted" : ""));
    EXPECT_EQ(Names(listing.items), c.expected);
    EXPECT_EQ(LinkedNames(listing.items), c.expected);
    EXPECT_EQ(listing.folderCount, 2);
  }
}

// Names beyond ASCII: each first letter is a group of its own whole character, Ä with ä, and
// the letters sort after the ASCII ones by their lower-cased characters.
TEST_F(Listing, NamesBeyondAsciiGroupAndSortByWholeCharacters) {
  for (const char* name : {"\xC3\x9C" "ber.jpg", "\xC3\xA4pfel.jpg", "\xC3\x84rger.jpg", "zebra.jpg", "apple.jpg",
                           "\xC3\x89" "clair.jpg", "\xC3\xA9" "clat.jpg"}) {
    make_file(name, 1, 0);
  }
  // Über, äpfel, Ärger, Éclair, éclat
  const std::string uber = "\xC3\x9C" "ber.jpg", apfel = "\xC3\xA4pfel.jpg", arger = "\xC3\x84rger.jpg";
  const std::string eclair = "\xC3\x89" "clair.jpg", eclat = "\xC3\xA9" "clat.jpg";
  const std::vector<OrderCase> cases{
      {BIN_SORT_NAME, false, false, {"apple.jpg", "zebra.jpg", apfel, arger, eclair, eclat, uber}},
      {BIN_SORT_NAME, true, false, {"apple.jpg", "zebra.jpg", arger, apfel, eclat, eclair, uber}},
      {BIN_SORT_NAME, true, true, {uber, eclat, eclair, arger, apfel, "zebra.jpg", "apple.jpg"}},
  };
  for (const OrderCase& c : cases) {
    rvx::FolderListing listing = list();
    if (c.resort) {
      rvx::ResortListing(listing.items, c.mode, c.reverse);
    } else {
      rvx::SortListing(listing.items, c.mode, c.reverse);
    }
    SCOPED_TRACE(std::string(c.reverse ? "reversed" : "forward") + (c.resort ? " re-sorted" : ""));
    EXPECT_EQ(Names(listing.items), c.expected);
    EXPECT_EQ(LinkedNames(listing.items), c.expected);
  }
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                          void (*onFree)(const volatile void*));
std::atomic<bool> watching{false};
std::atomic<std::size_t> allocations{0}, allocatedBytes{0};
void note_allocation(const volatile void*, std::size_t size) {
  if (!watching) return;
  ++allocations;
  allocatedBytes += size;
}
void note_free(const volatile void*) {}
#endif

// Sorting a large listing takes memory for the order of its records, not for each name: a short
// name's key needs no block of its own, and the records are put in order where they are rather
// than through a second list of them.
TEST(LargeListingSort, TakesNoMemoryForEachNameNorASecondList) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "allocations are watched through the address sanitizer's hooks";
#else
  constexpr std::size_t kItems = 20000;
  rvx::ItemRecords items;
  for (std::size_t i = 0; i < kItems; ++i) {
    auto item = std::make_unique<BinItem>();
    item->name = std::string(1, char('a' + i * 7 % 26)) + std::to_string(i * 7919 % 100003) + ".jpg";
    item->size = i * 31 % 1000;
    items.push_back(std::move(item));
  }
  static const int installed = __sanitizer_install_malloc_and_free_hooks(note_allocation, note_free);
  (void)installed;
  allocations = 0;
  allocatedBytes = 0;
  watching = true;
  rvx::SortListing(items, BIN_SORT_SIZE, false);
  watching = false;
  for (std::size_t i = 1; i < kItems; ++i) ASSERT_LE(items[i - 1]->size, items[i]->size) << i;
  EXPECT_LT(allocations.load(), kItems / 100);
  // The records' pointers with their keys, the names' keys and the order: about 100 bytes a record.
  EXPECT_LT(allocatedBytes.load(), kItems * 120) << allocations.load() << " blocks";
#endif
}

TEST(ExtensionCode, UsesOnlyTheCharactersThatExist) {
  struct Case {
    const char* name;
    bool shell;
    const char* letters;
  };
  const Case cases[] = {
      {"photo.JPG", false, "jpg"}, {"photo.jpeg", false, "jpeg"}, {"README", false, "adme"},
      {"abc", false, "abc"},       {"ab", false, "ab"},           {"A", false, "a"},
      {"", false, ""},             {"x.tlv", false, "tlv"},       {"photo.jpeg", true, "peg"},
      {"C:", true, "c:"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rvx::ExtensionCode(c.name, c.shell), rvx::MakeExtensionCode(c.letters)) << c.name;
  }
  EXPECT_EQ(rvx::MakeExtensionCode("jpg"), 0x0067706Au) << "first letter low, zero top byte";
}

TEST(Classification, TableOfClassesAndPicturesOnly) {
  struct Case {
    const char* name;
    bool folder;
    bool shell;
    const char* itemClass;
    bool piconWanted;
    bool keptWhenPicturesOnly;
  };
  const Case cases[] = {
      {"photo.JPG", false, false, "image", true, true},      {"scan.tiff", false, false, "image", true, true},
      {"x.jpeg", false, false, "image", true, true},         {"notes.txt", false, false, "system", true, false},
      {"link.lnk", false, false, "system", true, false},     {"tune.mid", false, false, "music", false, false},
      {"song.wav", false, false, "audio", false, false},     {"demo.shw", false, false, "show", false, false},
      {"demo.tlv", false, false, "showfile", true, false},   {"look.rjv", false, false, "container", true, false},
      {"data.xyz", false, false, "other", false, false},     {"README", false, false, "other", false, false},
      {"photos.jpg", true, false, "folder", false, true},    {"Local Disk (C:)", false, true, "shell", true, true},
  };
  for (const Case& c : cases) {
    BinItem item;
    item.name = c.name;
    item.attributes.folder = c.folder;
    item.shellItem = c.shell;
    if (!c.folder) item.extension = rvx::ExtensionCode(item.name, c.shell);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rvx::ClassName(rvx::ClassOf(item)), c.itemClass);
    rvx::ClassifyItem(item, false, {});
    EXPECT_TRUE(item.visible);
    EXPECT_EQ(item.piconWanted, c.piconWanted);
    EXPECT_TRUE(item.nameBandWanted);
    rvx::ClassifyItem(item, true, {});
    EXPECT_EQ(item.visible, c.keptWhenPicturesOnly);
  }
}

TEST(Classification, AFilterHidesFilesButNoFolder) {
  const rvx::ItemFilter hideAll{[](BinItem*, LONG_PTR value) -> LONG { return value == 42 ? 1 : 0; }, 42};
  BinItem file;
  file.name = "photo.jpg";
  file.extension = rvx::ExtensionCode(file.name, false);
  BinItem folder;
  folder.name = "sub";
  folder.attributes.folder = true;
  rvx::ClassifyItem(file, false, hideAll);
  rvx::ClassifyItem(folder, false, hideAll);
  EXPECT_FALSE(file.visible);
  EXPECT_TRUE(folder.visible);
}

}  // namespace
