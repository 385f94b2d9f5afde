// The system calls the file layer makes for its common work, counted by tracing a child process
// that does the work: a status read, an open and a lock call are cheap alone but add up over the
// thousands of files a program unpacks or searches.
#include <gtest/gtest.h>

#include <sys/syscall.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kernel/files/path_map.h"
#include "norv/system_call_counts.h"
#include "norv/test_support.h"
#include "win/com.h"
#include "win/file.h"
#include "win/shlobj.h"
#include "win/storage.h"

namespace {

namespace fs = std::filesystem;
using norv::platform::to_windows_path;

struct Counts {
  int opens = 0;
  int statuses = 0;
  int lock_calls = 0;  // fcntl: share-mode locks, descriptor flags
  int folder_reads = 0;
  int current_folder = 0;  // getcwd
};

void tally(Counts& counts, long number) {
  switch (number) {
#ifdef SYS_open
    case SYS_open:
#endif
    case SYS_openat: ++counts.opens; break;
#ifdef SYS_stat
    case SYS_stat:
#endif
#ifdef SYS_lstat
    case SYS_lstat:
#endif
#ifdef SYS_newfstatat
    case SYS_newfstatat:
#endif
    case SYS_fstat:
    case SYS_statx: ++counts.statuses; break;
    case SYS_fcntl: ++counts.lock_calls; break;
    case SYS_getdents64: ++counts.folder_reads; break;
    case SYS_getcwd: ++counts.current_folder; break;
    default: break;
  }
}

// The system calls `work` makes, counted in a forked child that the test traces; nullopt when
// this machine refuses tracing. `succeeded` is what the work said of itself.
std::optional<Counts> count_system_calls(const std::function<bool()>& work, bool& succeeded) {
  const auto traced = norv::test::count_system_calls(work);
  if (!traced) return std::nullopt;
  Counts counts;
  for (const auto& [number, times] : traced->by_number)
    for (long time = 0; time < times; ++time) tally(counts, number);
  succeeded = traced->succeeded;
  return counts;
}

void expect_within(const Counts& counts, const Counts& most, const char* what) {
  EXPECT_LE(counts.opens, most.opens) << what;
  EXPECT_LE(counts.statuses, most.statuses) << what;
  EXPECT_LE(counts.lock_calls, most.lock_calls) << what;
  EXPECT_LE(counts.folder_reads, most.folder_reads) << what;
  EXPECT_LE(counts.current_folder, most.current_folder) << what;
}

bool read_file(const std::string& name) {
  HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[64];
  DWORD got = 0;
  const bool read = ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0;
  return CloseHandle(file) && read;
}

bool make_file(const std::string& name) {
  HANDLE file = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool wrote = WriteFile(file, "bytes", 5, &written, nullptr) && written == 5;
  return CloseHandle(file) && wrote;
}

// Asks for `count` names that do not exist yet in one folder, as a program does that looks for a
// free name before it makes each file.
bool look_for_new_names(const fs::path& folder, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string name = to_windows_path(folder) + "\\Staged-" + std::to_string(i) + ".tmp";
    if (GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES || GetLastError() != ERROR_FILE_NOT_FOUND)
      return false;
  }
  return true;
}

// Moves `count` files one after another from `from` into `to` under their own names, as a
// program does that spreads its files into sub-folders.
bool move_files(const fs::path& from, const fs::path& to, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string name = "\\Moved-" + std::to_string(i) + ".txt";
    if (!MoveFileA((to_windows_path(from) + name).c_str(), (to_windows_path(to) + name).c_str())) return false;
  }
  return true;
}

bool delete_files(const fs::path& folder, int count) {
  for (int i = 0; i < count; ++i)
    if (!DeleteFileA((to_windows_path(folder) + "\\Moved-" + std::to_string(i) + ".txt").c_str())) return false;
  return true;
}

TEST(FileSystemCalls, CommonFileWorkMakesTheCallsItNeedsAndNoMore) {
  const fs::path folder = norv::test::fresh_dir("file_system_calls");
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) norv::test::write_file(folder / name, "text");
  const std::string windows_folder = to_windows_path(folder);
  // One of each first, so that what a process does once (settings, the layer's tables) is not
  // counted: the counted child inherits it.
  ASSERT_TRUE(read_file(windows_folder + "\\e.txt"));
  ASSERT_TRUE(make_file(windows_folder + "\\warm.bin"));

  const int kNewNames = 8;
  const int kMoved = 8;
  fs::create_directories(folder / "spread" / "More");
  fs::create_directories(folder / "doomed");
  for (int i = 0; i < kMoved; ++i) {
    const std::string name = "Moved-" + std::to_string(i) + ".txt";
    norv::test::write_file(folder / "spread" / name, "x");
    norv::test::write_file(folder / "doomed" / name, "x");
  }
  struct Case {
    const char* what;
    std::function<bool()> work;
    Counts most;  // opens, statuses, lock calls, folder reads, current folder
  };
  const std::vector<Case> cases = {
      // One status from the mapping, one open; the share markers placed in one lock call and
      // looked at in one more; nothing per read.
      {"open, read and close a file by its exact name", [&] { return read_file(windows_folder + "\\a.txt"); },
       {1, 1, 2, 0, 0}},
      // The name's and its folder's status, one read of the folder for the name in another case,
      // one open; a file shared with no one takes one lock call.
      {"make, write and close a file shared with no one", [&] { return make_file(windows_folder + "\\New.bin"); },
       {2, 2, 1, 2, 0}},
      // The folder's status, and the free name's and its folder's as the file is made there.
      {"make a temporary file",
       [&] {
         char name[MAX_PATH];
         return GetTempFileNameA(windows_folder.c_str(), "lnk", 0, name) != 0 && DeleteFileA(name);
       },
       {3, 5, 2, 2, 0}},
      // Each name's and its folder's status; after a few reads the folder's names are kept, so
      // that later names cost no read of it.
      {"look for new names one after another in one folder", [&] { return look_for_new_names(folder, kNewNames); },
       {3, 2 * kNewNames + 1, 0, 6, 0}},
      // Each file's status and, once its new folder's names are kept (after three reads of it),
      // only that folder's status for the new name; one lock test for the sharing of each file.
      // The side records of file attributes are not asked on a file system that keeps them with
      // the files.
      {"move files one after another into a folder",
       [&] { return move_files(folder / "spread", folder / "spread" / "More", kMoved); },
       {kMoved + 4, 2 * kMoved + 4, kMoved, 6, 0}},
      // Each file's status and one lock test for its sharing.
      {"delete files one after another", [&] { return delete_files(folder / "doomed", kMoved); },
       {kMoved, kMoved, kMoved, 0, 0}},
  };
  for (const Case& test : cases) {
    bool succeeded = false;
    const auto counts = count_system_calls(test.work, succeeded);
    if (!counts) GTEST_SKIP() << "this machine does not let a test trace its child";
    ASSERT_TRUE(succeeded) << test.what;
    expect_within(*counts, test.most, test.what);
  }
}

// A shell link saved is written under a temporary name and renamed into place with the host's
// calls: the name's and its folder's status, one read of the folder for the name in another case,
// one open of the temporary file and no lock call on it; over a link already there, that link's
// status and one lock test for its sharing.
TEST(FileSystemCalls, ASavedShellLinkMakesTheCallsItNeedsAndNoMore) {
  const fs::path folder = norv::test::fresh_dir("file_system_calls_link");
  norv::test::write_file(folder / "Picture.jpg", "picture");
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                             reinterpret_cast<void**>(&link)), S_OK);
  ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  ASSERT_EQ(link->SetPath((to_windows_path(folder) + "\\Picture.jpg").c_str()), S_OK);
  const std::string saved = to_windows_path(folder) + "\\Picture.lnk";
  const std::u16string wide(saved.begin(), saved.end());
  auto save = [&] { return file->Save(reinterpret_cast<LPCOLESTR>(wide.c_str()), FALSE) == S_OK; };

  struct Case {
    const char* what;
    Counts most;  // opens, statuses, lock calls, folder reads, current folder
  };
  for (const Case& test : {Case{"save a new link", {2, 2, 0, 2, 0}}, Case{"save over a link", {2, 1, 1, 0, 0}}}) {
    bool succeeded = false;
    const auto counts = count_system_calls(save, succeeded);
    if (!counts) GTEST_SKIP() << "this machine does not let a test trace its child";
    ASSERT_TRUE(succeeded) << test.what;
    expect_within(*counts, test.most, test.what);
  }
  // Nothing but the picture and its link is left.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Picture.jpg", "Picture.lnk"}));
  file->Release();
  link->Release();
  CoUninitialize();
}

}  // namespace
