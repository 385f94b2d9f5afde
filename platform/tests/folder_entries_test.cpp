// A folder's entries by name and kind: in FindFirstFileA's order without "." and "..", folders
// and links told apart as FindFirstFileA's attributes tell them, and the errors it gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "norv/folder_entries.h"
#include "kernel/files/path_map.h"
#include "norv/test_support.h"
#include "win/file.h"

namespace {

namespace fs = std::filesystem;
using norv::platform::to_windows_path;

// Builds real folders and holds norv::list_folder_entries against the Win32 calls on the same
// folder, so expected names, order and kinds come from FindFirstFileA rather than a fixed list. A
// listing returns an optional: entries on success, nothing plus a last error on failure. Its
// optional second argument receives the folder's identity, which is compared with what an open
// handle reports.
TEST(FolderEntries, NamesAndKindsInTheOrderAndWithTheKindsFindFirstFileGives) {
  const fs::path folder = norv::test::fresh_dir("folder_entries");
  for (const char* name : {"b.txt", "A.jpg", ".hidden", "c.JPG"}) std::ofstream(folder / name) << "x";
  fs::create_directories(folder / "Sub");
  // One link each to a folder, to a file and to nothing, so the folder and link flags are checked
  // in combination and a missing target is covered.
  fs::create_directory_symlink(folder / "Sub", folder / "link to sub");
  fs::create_symlink(folder / "b.txt", folder / "link to file");
  fs::create_symlink(folder / "gone", folder / "dangling");

  const auto entries = norv::list_folder_entries(to_windows_path(folder));
  ASSERT_TRUE(entries.has_value());
  // What FindFirstFileA lists, in its order, less "." and "..".
  std::vector<std::string> names;
  std::vector<DWORD> attributes;
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA((to_windows_path(folder) + "\\*").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    // In a do-while, continue jumps to the condition, so FindNextFileA still advances. Skipping
    // before both pushes keeps names and attributes in step by index.
    if (std::string(found.cFileName) == "." || std::string(found.cFileName) == "..") continue;
    names.emplace_back(found.cFileName);
    attributes.push_back(found.dwFileAttributes);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  // The dangling link has no status FindFirstFileA could read beyond the link's own.
  ASSERT_EQ(entries->size(), 8u);
  // Four files, one folder and three links make the eight entries.
  std::vector<std::string> listed;
  for (const norv::FolderEntry& entry : *entries) listed.push_back(entry.name);
  EXPECT_EQ(listed, names);
  for (std::size_t i = 0; i < entries->size(); ++i) {
    SCOPED_TRACE((*entries)[i].name);
    EXPECT_EQ((*entries)[i].folder, (attributes[i] & FILE_ATTRIBUTE_DIRECTORY) != 0);
    EXPECT_EQ((*entries)[i].link, (attributes[i] & FILE_ATTRIBUTE_REPARSE_POINT) != 0);
  }
  EXPECT_TRUE((*entries)[0].name == ".hidden");
}

TEST(FolderEntries, FoldersThatCannotBeListedGiveFindFirstFilesErrors) {
  const fs::path folder = norv::test::fresh_dir("folder_entries_errors");
  SetLastError(0);
  EXPECT_FALSE(norv::list_folder_entries(to_windows_path(folder / "missing")).has_value());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  SetLastError(0);
  // "C:\" plus 257 characters is 260, and MAX_PATH's 260 must also hold the terminating NUL.
  EXPECT_FALSE(norv::list_folder_entries("C:\\" + std::string(257, 'x')).has_value());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
  // An empty folder is a success: the optional holds an empty vector, which callers can tell from
  // a failed listing.
  const auto empty = norv::list_folder_entries(to_windows_path(folder));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

}  // namespace

// The folder a listing read, named as GetFileInformationByHandle names it: the same folder
// reached through a link is known again, another folder is not.
TEST(FolderEntries, TheListingNamesTheFolderItReadAsAnOpenHandleWould) {
  const fs::path folder = norv::test::fresh_dir("folder_entries_identity");
  fs::create_directories(folder / "Sub");
  fs::create_directories(folder / "Other");
  fs::create_directory_symlink(folder / "Sub", folder / "way to sub");
  const std::string sub = to_windows_path(folder / "Sub");

  norv::FolderIdentity direct, through_link, other;
  ASSERT_TRUE(norv::list_folder_entries(sub, &direct).has_value());
  // Listing through the link must report the identity of the target folder, not of the link
  // itself.
  ASSERT_TRUE(norv::list_folder_entries(to_windows_path(folder / "way to sub"), &through_link).has_value());
  ASSERT_TRUE(norv::list_folder_entries(to_windows_path(folder / "Other"), &other).has_value());
  EXPECT_EQ(direct, through_link);
  EXPECT_NE(direct, other);

  // CreateFileA opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
  HANDLE handle = CreateFileA(sub.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION information{};
  ASSERT_TRUE(GetFileInformationByHandle(handle, &information));
  CloseHandle(handle);
  EXPECT_EQ(direct.volume, information.dwVolumeSerialNumber);
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  // High 1 and low 2 give 0x100000002.
  EXPECT_EQ(direct.index, (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow);
}
