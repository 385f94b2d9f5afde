// Reading a file whole with a bound: the bytes of a file within the bound, nothing with a reason
// for a missing file, one past the bound, a read that fails part-way, and a file another holds
// without sharing.
#include "norv/whole_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/files/path_map.h"
#include "norv/file_fault_test.h"
#include "norv/test_support.h"
#include "win/errors.h"
#include "win/file.h"

namespace {

namespace fs = std::filesystem;

struct ReadCase {
  const char* name;
  std::string contents;
  bool exists;
  std::uint64_t limit;
  int failing_read;  // the n-th read fails (0: none)
  std::optional<std::string> expected;
  DWORD error;  // when nothing is read
};

TEST(WholeFile, ReadsWithinTheBoundAndSaysWhyNot) {
  const std::string big(70000, 'x');
  const ReadCase cases[] = {
      {"a small file", "k=v\n", true, 16, 0, "k=v\n", 0},
      {"exactly at the bound", "12345678", true, 8, 0, "12345678", 0},
      {"an empty file", "", true, 0, 0, "", 0},
      {"one byte past the bound", "123456789", true, 8, 0, std::nullopt, ERROR_INVALID_DATA},
      {"a missing file", "", false, 16, 0, std::nullopt, ERROR_FILE_NOT_FOUND},
      {"a read that fails", "k=v\n", true, 16, 1, std::nullopt, ERROR_CRC},
      {"a large file within its bound", big, true, big.size(), 0, big, 0},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = norv::test::fresh_dir("whole-file");
    if (c.exists) std::ofstream(folder / "list.txt", std::ios::binary) << c.contents;
    const std::string path = norv::platform::to_windows_path(folder / "list.txt");
    if (c.failing_read != 0) norv::files::fail_nth_read(c.failing_read);
    SetLastError(ERROR_SUCCESS);
    const std::optional<std::string> text = norv::read_whole_text(path, c.limit);
    const DWORD error = GetLastError();
    norv::files::clear_file_faults();
    EXPECT_EQ(text, c.expected);
    if (!c.expected) {
      EXPECT_EQ(error, c.error);
    }
    // The same file as bytes, with no read failing now.
    const auto bytes = norv::read_whole_file(path, c.limit);
    ASSERT_EQ(bytes.has_value(), c.exists && c.contents.size() <= c.limit);
    if (bytes) {
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.contents);
    }
  }
}

TEST(WholeFile, HonoursTheShareModes) {
  const fs::path folder = norv::test::fresh_dir("whole-file-share");
  std::ofstream(folder / "log.txt", std::ios::binary) << "line\n";
  const std::string path = norv::platform::to_windows_path(folder / "log.txt");
  HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // Open for writing elsewhere: only a read that shares writing may open it.
  EXPECT_FALSE(norv::read_whole_text(path, 64));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(norv::read_whole_text(path, 64, FILE_SHARE_READ | FILE_SHARE_WRITE), "line\n");
  CloseHandle(writer);
  EXPECT_EQ(norv::read_whole_text(path, 64), "line\n");
}

}  // namespace
