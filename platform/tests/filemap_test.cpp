// Paging-file mappings: names within and across processes, views, lifetime, and a critical
// section that lives in shared memory.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "norv/test_support.h"
#include "win/file.h"
#include "win/filemap.h"
#include "win/sync.h"

namespace {

// Creates, opens, maps and releases file mappings, checking each result together with the last
// error, since that error is what tells a new mapping from an existing one. Named mappings are
// also exercised through the filemap_child program, whose path is built here and whose exit code
// reports what it found. Names are shared state that lives as long as a handle or view does, so a
// test must release both before it can expect a name to be gone.
std::string child() { return (norv::test::bin_dir().parent_path() / "tests" / "filemap_child").string(); }

TEST(FileMapping, SecondCreateOfANameOpensTheSameMemory) {
  HANDLE first = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4128, "ComUtils_Map_test");
  ASSERT_NE(first, nullptr);
  // Both creates return a usable handle, so only the last error shows which one made the memory.
  // It has to be read before another call can change it.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4128, "ComUtils_Map_test");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Length 0 maps from the offset to the end of the mapping, here all 4128 bytes, which is 1032
  // LONGs with 1031 as the last index.
  auto* a = static_cast<LONG*>(MapViewOfFile(first, FILE_MAP_WRITE, 0, 0, 0));
  auto* b = static_cast<LONG*>(MapViewOfFile(second, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);  // two views
  EXPECT_EQ(a[0], 0);  // new memory is zero
  a[1031] = 77;  // the last word of 4,128 bytes
  EXPECT_EQ(b[1031], 77);

  // A critical section in the block excludes through either view.
  auto* section = reinterpret_cast<CRITICAL_SECTION*>(a + 1);
  InitializeCriticalSection(section);
  EnterCriticalSection(section);
  BOOL other = TRUE;
  // The attempt needs another thread because a critical section lets its owner enter again. It
  // goes through b, so the section must work at an address other than the one it was initialized
  // at.
  std::thread([&] { other = TryEnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(b + 1)); }).join();
  EXPECT_FALSE(other);
  LeaveCriticalSection(section);

  // The memory outlives its handles while a view remains.
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_TRUE(CloseHandle(second));
  EXPECT_TRUE(UnmapViewOfFile(b));
  // Only view a holds the memory now, and the name can still be opened. The new handle is closed
  // at once so that unmapping a drops the last reference.
  HANDLE again = OpenFileMappingA(FILE_MAP_READ, FALSE, "ComUtils_Map_test");
  ASSERT_NE(again, nullptr);
  CloseHandle(again);
  EXPECT_TRUE(UnmapViewOfFile(a));
  SetLastError(0);
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "ComUtils_Map_test"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The address was unmapped above, so a second unmap finds no view there and fails.
  EXPECT_FALSE(UnmapViewOfFile(a));
}

TEST(FileMapping, NamesReachOtherProcesses) {
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "T98UnstagerContentList");
  ASSERT_NE(mapping, nullptr);
  // Volatile because the child process writes this memory, which the compiler cannot see
  // happening.
  auto* words = static_cast<volatile LONG*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(words, nullptr);
  // The child opens the name and stores 4242 in the first word. Exit code 2, expected further
  // down, is its answer once the name no longer exists.
  EXPECT_EQ(norv::test::run_tool({child(), "open", "T98UnstagerContentList", "4242"}), 0);
  EXPECT_EQ(words[0], 4242);
  UnmapViewOfFile(const_cast<LONG*>(words));
  CloseHandle(mapping);
  EXPECT_EQ(norv::test::run_tool({child(), "open", "T98UnstagerContentList", "1"}), 2);  // gone
}

TEST(FileMapping, NameLeftByADeadProcessStartsAfresh) {
  EXPECT_EQ(norv::test::run_tool({child(), "create", "Orphan"}), 0);
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Orphan");
  ASSERT_NE(mapping, nullptr);
  // ERROR_ALREADY_EXISTS here would mean the exited child's mapping was still attached to the
  // name.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(mapping);
}

TEST(FileMapping, ArgumentsAndAccess) {
  struct Case {
    const char* what;
    DWORD protect;
    DWORD size;
    DWORD error;
  } cases[] = {
      {"size 0", PAGE_READWRITE, 0, ERROR_INVALID_PARAMETER},
      {"no protection", PAGE_NOACCESS, 16, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, c.protect, 0, c.size, nullptr), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // 0x20000 bytes is two 64 KiB units, which leaves room for a view that starts at the second
  // unit.
  HANDLE read_only = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 0x20000, nullptr);
  ASSERT_NE(read_only, nullptr);
  EXPECT_EQ(MapViewOfFile(read_only, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // View offsets must be multiples of 64 KiB, so 100 is refused although it lies inside the
  // mapping.
  EXPECT_EQ(MapViewOfFile(read_only, FILE_MAP_READ, 0, 100, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MAPPED_ALIGNMENT);
  // 0x10000 + 0x10001 = 0x20001, one byte past the end. Length 0 at the same offset succeeds below
  // and covers the remaining 0x10000 bytes.
  EXPECT_EQ(MapViewOfFile(read_only, FILE_MAP_READ, 0, 0x10000, 0x10001), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  void* tail = MapViewOfFile(read_only, FILE_MAP_READ, 0, 0x10000, 0);
  EXPECT_NE(tail, nullptr);
  UnmapViewOfFile(tail);
  // Unnamed mappings are separate objects.
  HANDLE other = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, nullptr);
  // The last error was not cleared beforehand, so a successful create has to set ERROR_SUCCESS
  // itself.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(other);
  CloseHandle(read_only);
  EXPECT_EQ(CreateFileMappingA(reinterpret_cast<HANDLE>(0x40), nullptr, PAGE_READWRITE, 0, 16, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(FileMapping, OpenFilesMapTheirOwnBytes) {
  auto folder = norv::test::fresh_dir("mapped");
  std::string path = (folder / "IconSaver.tmp").string();
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  SetLastError(0);
  // Size 0 means the file's current size, and CREATE_ALWAYS has just left that at zero.
  EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);  // empty: nothing to map
  EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 308, "IconSaver");
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(GetFileSize(file, nullptr), 308u);  // grown to the mapping
  HANDLE same = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 308, "IconSaver");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(same);
  CloseHandle(file);  // the mapping keeps the file open
  auto* bytes = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(bytes, nullptr);
  std::memcpy(bytes, "desktop", 7);
  bytes[307] = 'Z';
  // The view and the mapping are both released before the file is read back. Bytes 0 to 6 and byte
  // 307 then show that both ends of the 308 bytes reached it.
  EXPECT_TRUE(UnmapViewOfFile(bytes));
  CloseHandle(mapping);
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(content.size(), 308u);
  EXPECT_EQ(content.substr(0, 7), "desktop");
  EXPECT_EQ(content[307], 'Z');

  HANDLE read_only = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(read_only, INVALID_HANDLE_VALUE);
  // The protection may not exceed the file handle's access, and this handle was opened for reading
  // only.
  EXPECT_EQ(CreateFileMappingA(read_only, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(CreateFileMappingA(read_only, nullptr, PAGE_READONLY, 0, 4096, nullptr), nullptr);  // cannot grow
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Size 0 takes the file's 308 bytes, so nothing has to grow and a read-only handle is enough.
  HANDLE whole = CreateFileMappingA(read_only, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(whole, nullptr);
  auto* view = static_cast<const char*>(MapViewOfFile(whole, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(view, 7), "desktop");
  UnmapViewOfFile(view);
  CloseHandle(whole);
  CloseHandle(read_only);
}

}  // namespace
