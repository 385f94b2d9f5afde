// A listing large enough that its entries' statuses are read on several threads: every entry
// once, in name order ignoring case, each with its own size, times and stored attributes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/files/find_files.h"
#include "kernel/files/path_map.h"
#include "norv/test_support.h"
#include "win/file.h"

namespace {

namespace fs = std::filesystem;
using norv::platform::to_windows_path;

struct Listed {
  std::string name;
  DWORD attributes;
  DWORD size;
  FILETIME written;
};

std::vector<Listed> List(const fs::path& folder) {
  std::vector<Listed> listed;
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA((to_windows_path(folder) + "\\*").c_str(), &found);
  EXPECT_NE(find, INVALID_HANDLE_VALUE);
  if (find == INVALID_HANDLE_VALUE) return listed;
  do {
    if (std::string(found.cFileName) != "." && std::string(found.cFileName) != "..")
      listed.push_back({found.cFileName, found.dwFileAttributes, found.nFileSizeLow, found.ftLastWriteTime});
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return listed;
}

TEST(LargeListingThreads, EveryEntryOnceInOrderWithItsOwnStatus) {
  const fs::path folder = norv::test::fresh_dir("large_listing");
  constexpr int kEntries = 12000;
  // Names in a mixed order and case; sizes and attributes that tell the entries apart.
  for (int i = 0; i < kEntries; ++i) {
    const int n = (i * 7919) % kEntries;
    std::string name(1, n % 2 ? 'F' : 'f');
    name += std::to_string(100000 + n);
    name += ".txt";
    std::ofstream(folder / name) << std::string(std::size_t(n % 97), 'x');
    if (n % 1000 == 7) setxattr((folder / name).c_str(), "user.norv.attributes", "2", 1, 0);  // hidden
  }
  fs::create_directories(folder / "m100500.dir");
  const std::vector<Listed> listed = List(folder);
  ASSERT_EQ(listed.size(), std::size_t(kEntries + 1));
  for (std::size_t i = 0; i + 1 < listed.size(); ++i) {
    std::string a = listed[i].name, b = listed[i + 1].name;
    for (char& c : a) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : b) c = char(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_LT(a, b) << i;
  }
  for (const Listed& entry : listed) {
    SCOPED_TRACE(entry.name);
    if (entry.name == "m100500.dir") {
      EXPECT_EQ(entry.attributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
      continue;
    }
    const int n = std::stoi(entry.name.substr(1, 6)) - 100000;
    ASSERT_EQ(entry.size, DWORD(n % 97));
    ASSERT_EQ(entry.attributes, DWORD(n % 1000 == 7 ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_ARCHIVE));
    struct stat info {};
    ASSERT_EQ(stat((folder / entry.name).c_str(), &info), 0);
    const std::uint64_t written = (std::uint64_t(entry.written.dwHighDateTime) << 32) | entry.written.dwLowDateTime;
    EXPECT_EQ(written, std::uint64_t(info.st_mtim.tv_sec) * 10'000'000 + std::uint64_t(info.st_mtim.tv_nsec) / 100 +
                           116444736000000000ull);
  }
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                          void (*onFree)(const volatile void*));
std::atomic<bool> watching{false};
std::atomic<std::size_t> largeBlocks{0}, largeFrom{0};
void note_allocation(const volatile void*, std::size_t size) {
  if (watching && size >= largeFrom) ++largeBlocks;
}
void note_free(const volatile void*) {}
#endif

// A large listing makes its entries (each with its status) once, in one block of their number:
// the names are read and put in order first, so the entries are neither grown into nor copied
// into a second, sorted list, each of which would fault fresh memory of the listing's size.
TEST(LargeListingMemory, TheEntriesAreMadeOnceInOneBlock) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "allocations are watched through the address sanitizer's hooks";
#else
  const fs::path folder = norv::test::fresh_dir("large_listing_memory");
  constexpr std::size_t kEntries = 6000;
  for (std::size_t i = 0; i < kEntries; ++i) std::ofstream(folder / ("f" + std::to_string(i * 7919 % 100003) + ".txt"));
  static const int installed = __sanitizer_install_malloc_and_free_hooks(note_allocation, note_free);
  (void)installed;
  largeBlocks = 0;
  largeFrom = kEntries * sizeof(norv::platform::FoundEntry) / 2;
  watching = true;
  const std::vector<Listed> listed = List(folder);
  watching = false;
  ASSERT_EQ(listed.size(), kEntries);
  EXPECT_EQ(largeBlocks.load(), 1u);
#endif
}

}  // namespace
