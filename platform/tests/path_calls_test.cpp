// The host calls that mapping a path costs: a path rooted on the current drive needs the current
// folder only when more than one drive could hold it. This program counts the host's getcwd
// calls by standing in for it (and passing each call on).
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "norv/test_support.h"
#include "win/file.h"

namespace {

std::atomic<int> g_getcwd_calls{0};

}  // namespace

extern "C" char* getcwd(char* buffer, size_t size) {
  using Getcwd = char* (*)(char*, size_t);
  static const auto next = reinterpret_cast<Getcwd>(dlsym(RTLD_NEXT, "getcwd"));
  ++g_getcwd_calls;
  return next(buffer, size);
}

namespace {

namespace fs = std::filesystem;

// The getcwd calls made while `path` is looked at through the layer, ten times.
int getcwd_calls_for(const std::string& path) {
  const int before = g_getcwd_calls;
  for (int i = 0; i < 10; ++i) GetFileAttributesA(path.c_str());
  return g_getcwd_calls - before;
}

TEST(PathCalls, RootedPathsOnTheOnlyDriveAskForNoCurrentFolder) {
  const fs::path folder = norv::test::fresh_dir("rooted");
  norv::test::write_file(folder / "name.txt", "x");
  ASSERT_EQ(chdir(folder.c_str()), 0);
  struct Case {
    std::string path;
    bool needs_current_folder;
  };
  const Case cases[] = {
      {folder.string() + "/name.txt", false},
      {folder.string() + "/missing.txt", false},
      {"\\" + fs::relative(folder / "name.txt", "/").string(), false},
      {"C:\\" + fs::relative(folder / "name.txt", "/").string(), false},
      {"name.txt", true},  // relative: the current folder is the path's start
  };
  for (const Case& c : cases) {
    const int calls = getcwd_calls_for(c.path);
    if (c.needs_current_folder)
      EXPECT_GT(calls, 0) << c.path;
    else
      EXPECT_EQ(calls, 0) << c.path;
  }
  EXPECT_NE(GetFileAttributesA((folder.string() + "/name.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesA("name.txt"), INVALID_FILE_ATTRIBUTES);
}

// With a second drive, a rooted path is on the drive of the current folder.
TEST(PathCalls, RootedPathsFollowTheCurrentDriveWhenThereAreTwo) {
  const fs::path drive = norv::test::fresh_dir("drive-d");
  norv::test::write_file(drive / "only-on-d.txt", "x");
  setenv("NORV_DRIVE_D", drive.c_str(), 1);
  ASSERT_EQ(chdir(drive.c_str()), 0);
  char full[MAX_PATH] = "";
  EXPECT_GT(GetFullPathNameA("\\only-on-d.txt", MAX_PATH, full, nullptr), 0u);
  EXPECT_STREQ(full, "D:\\only-on-d.txt");
  EXPECT_NE(GetFileAttributesA("\\only-on-d.txt"), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_GT(GetFullPathNameA("\\only-on-d.txt", MAX_PATH, full, nullptr), 0u);
  EXPECT_STREQ(full, "C:\\only-on-d.txt");
  unsetenv("NORV_DRIVE_D");
}

}  // namespace
