// Drive kinds from the settings, short path names, and the failures tests inject into reads and
// writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "kernel/files/path_map.h"
#include "norv/file_fault_test.h"
#include "norv/test_support.h"
#include "win/file.h"

namespace {

namespace fs = std::filesystem;
using norv::platform::to_windows_path;

// Each row changes the type setting or the spelling of the root over the same mapped folder, then
// asks again in the same process. The answers have to follow the environment as it stands at each
// call, so a type remembered from an earlier row would fail the next one.
TEST(DriveTypes, FollowTheirSetting) {
  const fs::path d = norv::test::fresh_dir("drive-d");
  setenv("NORV_DRIVE_D", d.c_str(), 1);
  struct Case {
    const char* setting;
    const char* root;
    UINT type;
  };
  // The setting and the drive letter ignore case. "D:" does without its backslash, but "D" without
  // the colon is no root. An unknown word such as "floppy" answers DRIVE_UNKNOWN, while no setting
  // at all means fixed.
  const Case cases[] = {
      {nullptr, "D:\\", DRIVE_FIXED},     {"fixed", "D:\\", DRIVE_FIXED},
      {"cdrom", "D:\\", DRIVE_CDROM},     {"CDROM", "d:\\", DRIVE_CDROM},
      {"removable", "D:", DRIVE_REMOVABLE}, {"remote", "D:\\", DRIVE_REMOTE},
      {"floppy", "D:\\", DRIVE_UNKNOWN},  {"cdrom", "E:\\", DRIVE_NO_ROOT_DIR},  // E: is not mapped
      {"cdrom", "D", DRIVE_NO_ROOT_DIR},
  };
  for (const Case& c : cases) {
    // A null setting has to remove the variable, or the value from an earlier row or from the
    // caller's environment would decide the answer.
    if (c.setting) setenv("NORV_DRIVE_TYPE_D", c.setting, 1);
    else unsetenv("NORV_DRIVE_TYPE_D");
    // E: gets a type but no folder, which shows that a type alone does not make a drive.
    setenv("NORV_DRIVE_TYPE_E", "cdrom", 1);
    EXPECT_EQ(GetDriveTypeA(c.root), c.type) << (c.setting ? c.setting : "unset") << " " << c.root;
  }
  EXPECT_EQ(GetDriveTypeA("C:\\"), DRIVE_FIXED);
  setenv("NORV_DRIVE_TYPE_C", "remote", 1);
  EXPECT_EQ(GetDriveTypeA("C:\\"), DRIVE_REMOTE);
  // The environment belongs to the whole process, so settings left here would reach the tests that
  // run after this one.
  for (const char* name : {"NORV_DRIVE_D", "NORV_DRIVE_TYPE_C", "NORV_DRIVE_TYPE_D", "NORV_DRIVE_TYPE_E"}) unsetenv(name);
}

// The host folder behind D: is writable, as the setup shows by filling it. A refusal therefore has
// to come from the drive's type, and the switch to "removable" near the end confirms this with the
// folder unchanged.
TEST(DriveTypes, NothingOnACdRomChanges) {
  const fs::path d = norv::test::fresh_dir("cd");
  fs::create_directories(d / "Init");
  std::ofstream(d / "Init" / "logfile.ini") << "medium";
  setenv("NORV_DRIVE_D", d.c_str(), 1);
  setenv("NORV_DRIVE_TYPE_D", "cdrom", 1);
  const fs::path elsewhere = norv::test::fresh_dir("elsewhere");
  std::ofstream(elsewhere / "copy.txt") << "x";
  const std::string other = to_windows_path(elsewhere / "copy.txt");
  struct Case {
    const char* name;
    std::function<BOOL()> change;
  };
  // Closes what it opens at once, so no row holds a file against the next. On failure nothing runs
  // after CreateFileA, which leaves its last error for the loop to check.
  const auto open_for = [](const char* path, DWORD access, DWORD disposition) {
    HANDLE file = CreateFileA(path, access, 0, nullptr, disposition, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    CloseHandle(file);
    return TRUE;
  };
  // "create" asks for read access, so it is the making of a file that must be refused. The moves
  // and copies cross the drive border both ways: taking a file off the medium changes it as much
  // as putting one on. "remove a folder" names a folder that still holds a file, yet the expected
  // code is the drive's refusal and not ERROR_DIR_NOT_EMPTY.
  const Case cases[] = {
      {"open for writing", [&] { return open_for("D:\\Init\\logfile.ini", GENERIC_WRITE, OPEN_EXISTING); }},
      {"create", [&] { return open_for("D:\\new.txt", GENERIC_READ, CREATE_NEW); }},
      {"delete", [] { return DeleteFileA("D:\\Init\\logfile.ini"); }},
      {"rename", [] { return MoveFileA("D:\\Init\\logfile.ini", "D:\\Init\\x.ini"); }},
      {"move away", [&] { return MoveFileA("D:\\Init\\logfile.ini", (other + ".moved").c_str()); }},
      {"rename at restart", [] { return MoveFileExA("D:\\Init\\logfile.ini", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT); }},
      {"copy onto it", [&] { return CopyFileA(other.c_str(), "D:\\copy.txt", FALSE); }},
      {"make a folder", [] { return CreateDirectoryA("D:\\Folder", nullptr); }},
      {"remove a folder", [] { return RemoveDirectoryA("D:\\Init"); }},
      {"set attributes", [] { return SetFileAttributesA("D:\\Init\\logfile.ini", FILE_ATTRIBUTE_READONLY); }},
  };
  for (const Case& c : cases) {
    // Cleared for each row, because the rows expect the same code and one left by the row before
    // would pass for a new one.
    SetLastError(0);
    EXPECT_FALSE(c.change()) << c.name;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << c.name;
  }
  // Reading and copying away still work.
  EXPECT_TRUE(open_for("D:\\Init\\logfile.ini", GENERIC_READ, OPEN_EXISTING));
  EXPECT_TRUE(CopyFileA("D:\\Init\\logfile.ini", (other + ".from-cd").c_str(), FALSE));
  // "medium" is 6 bytes, so the size shows that the refused open, moves and delete left the file
  // whole.
  EXPECT_EQ(fs::file_size(d / "Init" / "logfile.ini"), 6u);
  EXPECT_FALSE(fs::exists(d / "new.txt"));
  setenv("NORV_DRIVE_TYPE_D", "removable", 1);
  EXPECT_TRUE(CreateDirectoryA("D:\\Folder", nullptr));
  unsetenv("NORV_DRIVE_TYPE_D");
  unsetenv("NORV_DRIVE_D");
}

TEST(ShortPathNames, AnswerTheLongNameOfAnExistingPath) {
  const fs::path folder = norv::test::fresh_dir("short names");
  std::ofstream(folder / "A Long File Name.text") << "x";
  // The relative rows are looked up from this folder.
  ASSERT_TRUE(SetCurrentDirectoryA(to_windows_path(folder).c_str()));
  const std::string full = to_windows_path(folder) + "\\A Long File Name.text";
  struct Case {
    std::string path;
    DWORD error;  // 0: answers the path as given
  };
  const Case cases[] = {
      {full, 0},
      {"a long file name.TEXT", 0},  // relative stays relative, case as given
      {to_windows_path(folder), 0},
      {"missing.txt", ERROR_FILE_NOT_FOUND},
      {"missing\\x.txt", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    char buffer[MAX_PATH] = {};
    SetLastError(0);
    // On success the length leaves out the terminator, and on failure it is 0 with the reason in
    // the last error.
    const DWORD length = GetShortPathNameA(c.path.c_str(), buffer, MAX_PATH);
    if (c.error == 0) {
      EXPECT_EQ(length, c.path.size()) << c.path;
      EXPECT_EQ(std::string(buffer), c.path) << c.path;
    } else {
      EXPECT_EQ(length, 0u) << c.path;
      EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
  }
  char small[4];
  // When the buffer is too small or null, the answer is the size needed, terminator included. A
  // name of n characters gives n on success and n + 1 here, so a caller compares the result with
  // its buffer size to tell them apart.
  EXPECT_EQ(GetShortPathNameA(full.c_str(), small, sizeof small), full.size() + 1);
  EXPECT_EQ(GetShortPathNameA(full.c_str(), nullptr, 0), full.size() + 1);
  char same[MAX_PATH];
  std::snprintf(same, sizeof same, "%s", full.c_str());
  EXPECT_EQ(GetShortPathNameA(same, same, MAX_PATH), full.size());  // in place
  EXPECT_EQ(std::string(same), full);
}

// Faults are set by free functions and not on a handle, so they could outlast the test that asked
// for them. TearDown clears them, and it runs even when an ASSERT has ended the test early.
class InjectedFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = norv::test::fresh_dir("faults");
    fs::create_directories(folder_ / "target");
    std::ofstream(folder_ / "target" / "in.bin") << "0123456789";
  }
  void TearDown() override { norv::files::clear_file_faults(); }
  HANDLE open(const char* relative, DWORD access, DWORD disposition) {
    const std::string name = to_windows_path(folder_ / relative);
    return CreateFileA(name.c_str(), access, 0, nullptr, disposition, 0, nullptr);
  }
  fs::path folder_;
};

TEST_F(InjectedFaults, TheChosenWriteFindsTheDiskFull) {
  // The folder is given in another case than on disk and must still match. The loop writes to
  // other.bin first in each round, so if those writes counted, the second one would be the first
  // write to out.bin and the fault would come a round early.
  norv::files::fail_nth_write(2, to_windows_path(folder_ / "TARGET"));
  HANDLE other = open("other.bin", GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE file = open("target/out.bin", GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  const char* outcomes[] = {"done", "disk full", "done"};
  for (const char* outcome : outcomes) {
    EXPECT_TRUE(WriteFile(other, "zz", 2, &written, nullptr));  // outside the folder: not counted
    const BOOL ok = WriteFile(file, "ab", 2, &written, nullptr);
    if (std::string(outcome) == "done") {
      EXPECT_TRUE(ok);
      EXPECT_EQ(written, 2u);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
      // The write to other.bin has just set this to 2, so 0 shows that the failed call stored its
      // own count.
      EXPECT_EQ(written, 0u);
    }
  }
  CloseHandle(file);
  CloseHandle(other);
  std::ifstream in(folder_ / "target" / "out.bin");
  // Three writes of "ab" with the middle one refused leave four bytes: the failure neither stored
  // anything nor moved the file pointer.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abab");
}

TEST_F(InjectedFaults, TheChosenReadFindsTheMediumDamaged) {
  norv::files::fail_nth_read(1);
  HANDLE file = open("target/in.bin", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char buffer[4] = {};
  // A read of 4 bytes cannot report 7, so the 0 expected below must have been stored by the
  // failing call.
  DWORD got = 7;
  EXPECT_FALSE(ReadFile(file, buffer, 4, &got, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CRC);
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(ReadFile(file, buffer, 4, &got, nullptr));  // the next read goes through, from the start
  EXPECT_EQ(std::string(buffer, got), "0123");
  // Setting a fault and clearing it at once leaves nothing pending, so the read below goes
  // through.
  norv::files::fail_nth_read(1);
  norv::files::clear_file_faults();
  EXPECT_TRUE(ReadFile(file, buffer, 4, &got, nullptr));
  CloseHandle(file);
}

}  // namespace
