// Private folders and owner-startable files: the modes they get, fresh names that never reuse
// what exists, and the refusals.
#include "norv/file_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "kernel/files/path_map.h"
#include "norv/test_support.h"
#include "win/errors.h"

namespace {

namespace fs = std::filesystem;

// The mask keeps the set-user-ID, set-group-ID and sticky bits beside the nine permission bits, so
// a stray special bit fails a comparison too. A failed stat is recorded without ending the test,
// and the zeroed info then yields 0.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// A path that cannot be mapped is recorded as a failure and comes back empty, so the caller goes
// on to failing checks instead of reading an optional without a value.
fs::path host(const std::string& windows) {
  DWORD error = 0;
  const auto path = norv::platform::to_host_path(windows, &error);
  EXPECT_TRUE(path.has_value()) << windows;
  return path.value_or(fs::path());
}

TEST(PrivateFolder, OnlyItsOwnerMayEnterItAndEachNameIsNew) {
  const fs::path parent = norv::test::fresh_dir("private-parent");
  const std::string parent_text = norv::platform::to_windows_path(parent);
  const mode_t old_mask = umask(0);  // even a permissive mask gives nothing away
  std::set<std::string> made;
  for (int i = 0; i < 20; ++i) {
    const std::string folder = norv::create_private_folder(parent_text, "Opener-");
    ASSERT_FALSE(folder.empty());
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the name begins with the parent and the prefix.
    EXPECT_EQ(folder.rfind(parent_text + "\\Opener-", 0), 0u) << folder;
    EXPECT_TRUE(fs::is_directory(host(folder)));
    EXPECT_EQ(mode_of(host(folder)), mode_t(0700)) << folder;
    made.insert(folder);
  }
  umask(old_mask);
  // The set merges equal names, so 20 entries mean that no call returned a name twice; the
  // directory count after it shows that nothing else was left in the parent.
  EXPECT_EQ(made.size(), 20u);
  EXPECT_EQ(std::distance(fs::directory_iterator(parent), fs::directory_iterator()), 20);
}

TEST(PrivateFolder, RefusesAPrefixThatNamesAnotherFolderAndAMissingParent) {
  const fs::path parent = norv::test::fresh_dir("private-refusals");
  const std::string parent_text = norv::platform::to_windows_path(parent);
  // The first three prefixes hold a backslash, a slash and a colon, and are refused as names
  // although their parent exists. The last has a plain prefix, so its error comes from the parent
  // alone.
  const struct {
    std::string parent, prefix;
    DWORD error;
  } cases[] = {
      {parent_text, "..\\escape-", ERROR_INVALID_NAME},
      {parent_text, "a/b-", ERROR_INVALID_NAME},
      {parent_text, "C:x-", ERROR_INVALID_NAME},
      {parent_text + "\\missing", "x-", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    // Cleared for each row, since three rows expect the same error and a code left by the row
    // before would otherwise pass.
    SetLastError(0);
    EXPECT_EQ(norv::create_private_folder(c.parent, c.prefix), "") << c.prefix;
    EXPECT_EQ(GetLastError(), c.error) << c.parent << " " << c.prefix;
  }
  EXPECT_TRUE(fs::is_empty(parent));
}

TEST(OwnerToRun, AddsTheOwnersStartBitOnlyAndRefusesWhatIsNoFile) {
  const fs::path folder = norv::test::fresh_dir("owner-run");
  const struct {
    const char* name;
    mode_t before, after;
  } files[] = {
      {"data.exe", 0644, 0744},  // group and others gain nothing
      {"private.exe", 0600, 0700},
      {"already.exe", 0755, 0755},
  };
  for (const auto& f : files) {
    std::ofstream(folder / f.name) << "#!/bin/sh\n";
    // The mode a new file gets depends on the process mask, so chmod sets the exact starting
    // point.
    ASSERT_EQ(chmod((folder / f.name).c_str(), f.before), 0);
    // Asked before the change: 0644 has no 0100 bit, so the answer must be false, while 0755
    // already answers true.
    EXPECT_EQ(norv::owner_may_run(norv::platform::to_windows_path(folder / f.name)), (f.before & S_IXUSR) != 0);
    EXPECT_TRUE(norv::allow_owner_to_run(norv::platform::to_windows_path(folder / f.name))) << f.name;
    EXPECT_EQ(mode_of(folder / f.name), f.after) << f.name;
    EXPECT_TRUE(norv::owner_may_run(norv::platform::to_windows_path(folder / f.name))) << f.name;
  }
  EXPECT_FALSE(norv::owner_may_run(norv::platform::to_windows_path(folder / "missing.exe")));
  fs::create_directories(folder / "sub");
  const mode_t folder_mode = mode_of(folder / "sub");
  SetLastError(0);
  EXPECT_FALSE(norv::allow_owner_to_run(norv::platform::to_windows_path(folder / "sub")));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(mode_of(folder / "sub"), folder_mode);
  // A folder normally has the owner's x bit, as its search permission, so the answer has to depend
  // on the kind of path as well as on the bit.
  EXPECT_FALSE(norv::owner_may_run(norv::platform::to_windows_path(folder / "sub")));
  SetLastError(0);
  EXPECT_FALSE(norv::allow_owner_to_run(norv::platform::to_windows_path(folder / "missing.exe")));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(EveryoneToRun, GivesEveryUserReadAndStartAndKeepsTheOwnersWrite) {
  const fs::path folder = norv::test::fresh_dir("everyone-run");
  // Each result is the old mode with 0555 added: 0600 becomes 0755, and 0444 becomes 0555 because
  // write permission is kept but never granted.
  const struct {
    const char* name;
    mode_t before, after;
  } files[] = {
      {"data.exe", 0644, 0755},
      {"private.exe", 0600, 0755},
      {"owner-only.exe", 0700, 0755},
      {"read-only.exe", 0444, 0555},
      {"already.exe", 0755, 0755},
  };
  for (const auto& f : files) {
    std::ofstream(folder / f.name) << "#!/bin/sh\n";
    ASSERT_EQ(chmod((folder / f.name).c_str(), f.before), 0);
    EXPECT_TRUE(norv::allow_everyone_to_run(norv::platform::to_windows_path(folder / f.name))) << f.name;
    EXPECT_EQ(mode_of(folder / f.name), f.after) << f.name;
  }
  fs::create_directories(folder / "sub");
  const mode_t folder_mode = mode_of(folder / "sub");
  SetLastError(0);
  EXPECT_FALSE(norv::allow_everyone_to_run(norv::platform::to_windows_path(folder / "sub")));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The refusal must come before any change to the mode; a folder altered and then reported as an
  // error would fail here.
  EXPECT_EQ(mode_of(folder / "sub"), folder_mode);
  SetLastError(0);
  EXPECT_FALSE(norv::allow_everyone_to_run(norv::platform::to_windows_path(folder / "missing.exe")));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
