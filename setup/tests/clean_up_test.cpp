// The clean-up program after a complete removal: the uninstaller folders (both layouts), the
// maker's helpers in the system folder, its own deletion at the next restart on Windows NT and
// through WinInit.ini on Windows 98, a stranger file that keeps its folders, paths too long for
// its buffers, and the program itself with the wrong number of arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norv/test_support.h"
#include "norv/version_test.h"
#include "norv/whole_file.h"
#include "setup/clean_up.h"
#include "setup/install_paths.h"
#include "support/windows_path.h"
#include "win/file.h"

namespace {

namespace fs = std::filesystem;
using setup::test::WindowsPath;

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Touch(const std::string& path) {
  // Replaces any earlier file with an empty one. A failed assertion leaves only this helper, so
  // the calling test goes on.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  CloseHandle(file);
}

std::string WindowsFolder() {
  char folder[MAX_PATH] = {};
  GetWindowsDirectoryA(folder, sizeof folder);
  return folder;
}
std::string SystemFolder() {
  char folder[MAX_PATH] = {};
  GetSystemDirectoryA(folder, sizeof folder);
  return folder;
}

// Windows names, laid out in both uninstaller folders; they pass through HostFileName before each
// use, so the files carry the names of the running system.
const std::vector<std::string> kLeftovers = {
    "setupapi.dll", "cfgmgr32.dll", "_stager.exe", "regerror.txt", "tt0009m_.ttf", "time",         "setup.pnl",
    "logfile.ini",  "data.inf",     "cursor.dll",  "pixvert2.dll", "pixvert2r.dll", "unstager.exe", "ctlkit2.dll",
};

class CleanUp : public ::testing::Test {
 protected:
  // Parents come first, as CreateDirectoryA makes one level at a time. Both layouts get the full
  // set of leftovers, the system folder gets three helpers, and an empty unstager file takes the
  // place of the running program.
  void SetUp() override {
    root_ = WindowsPath(norv::test::fresh_dir("install")) + "\\Norv";
    CreateDirectoryA(root_.c_str(), nullptr);
    for (const char* parent : {"\\Fotrix", "\\Wexlo"}) {
      CreateDirectoryA((root_ + parent).c_str(), nullptr);
      CreateDirectoryA((root_ + parent + "\\Uninstaller").c_str(), nullptr);
      for (const std::string& name : kLeftovers) Touch(root_ + parent + "\\Uninstaller\\" + setup::HostFileName(name));
    }
    helpers_ = SystemFolder() + "\\norv";
    CreateDirectoryA(helpers_.c_str(), nullptr);
    for (const char* name : {"vardex98.dll", "kestx98.dll", "vardo98.dll"}) Touch(helpers_ + "\\" + setup::HostFileName(name));
    CreateDirectoryA((WindowsFolder() + "\\temp").c_str(), nullptr);
    // This file and the pending list lie outside the install folder, so entries from an earlier
    // test would otherwise still be found.
    DeleteFileA((WindowsFolder() + "\\WinInit.ini").c_str());
    // Each test starts from a machine without restart-time work.
    DeleteFileA(PendingOperations().c_str());
    self_ = WindowsFolder() + "\\temp\\" + setup::HostFileName("unstager.exe");
    Touch(self_);
  }
  // Takes back the Windows 98 answer that one test asks for, whether or not that test passed.
  void TearDown() override { norv::sysinfo::answer_own_version(); }

  // True while every leftover in both folders and the vardo98 helper exist and nothing is
  // scheduled; the other two helpers are not looked at.
  bool Untouched() {
    for (const char* parent : {"\\Fotrix", "\\Wexlo"})
      for (const std::string& name : kLeftovers)
        if (!Exists(root_ + parent + "\\Uninstaller\\" + setup::HostFileName(name))) return false;
    return Exists(helpers_ + "\\" + setup::HostFileName("vardo98.dll")) && !ScheduledSelf();
  }
  static std::string PendingOperations() { return WindowsPath(norv::test::root()) + "\\PendingFileRenameOperations"; }
  bool ScheduledSelf() {
    const auto pending = norv::read_whole_text(PendingOperations(), 1 << 20);
    return pending && pending->find("unstager") != std::string::npos;
  }

  std::string root_, helpers_, self_;
};

TEST_F(CleanUp, WrongArgumentCountsChangeNothing) {
  // No argument, then two arguments, once with the root repeated and once with an unrelated second
  // one. The cases share one set of files, so damage done by one would also fail the next.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {root_, root_}, {root_, "x"}}) {
    setup::RunCleanUp(arguments);
    EXPECT_TRUE(Untouched()) << arguments.size();
  }
}

TEST_F(CleanUp, RemovesTheLeftoversAndSchedulesItself) {
  setup::RunCleanUp({root_});
  for (const char* folder : {"\\Fotrix\\Uninstaller", "\\Fotrix", "\\Wexlo\\Uninstaller", "\\Wexlo"})
    EXPECT_FALSE(Exists(root_ + folder)) << folder;
  EXPECT_TRUE(Exists(root_));
  EXPECT_FALSE(Exists(helpers_));
  // The running program stays until the restart after.
  EXPECT_TRUE(Exists(self_));
  EXPECT_TRUE(ScheduledSelf());
}

TEST_F(CleanUp, StrangerFileKeepsItsFolders) {
  // One extra file at each level: in an uninstaller folder, in a parent folder and among the
  // helpers. Each keeps the folders above it, while the listed files around it are still deleted.
  Touch(root_ + "\\Wexlo\\Uninstaller\\notes.txt");
  Touch(root_ + "\\Fotrix\\camera.ini");
  Touch(helpers_ + "\\other.dll");
  setup::RunCleanUp({root_});
  EXPECT_TRUE(Exists(root_ + "\\Wexlo\\Uninstaller\\notes.txt"));
  EXPECT_FALSE(Exists(root_ + "\\Wexlo\\Uninstaller\\" + setup::HostFileName("ctlkit2.dll")));
  EXPECT_FALSE(Exists(root_ + "\\Fotrix\\Uninstaller"));
  EXPECT_TRUE(Exists(root_ + "\\Fotrix\\camera.ini"));
  EXPECT_TRUE(Exists(helpers_ + "\\other.dll"));
  EXPECT_FALSE(Exists(helpers_ + "\\" + setup::HostFileName("vardo98.dll")));
}

TEST_F(CleanUp, Windows98SchedulesThroughWinInit) {
  norv::sysinfo::answer_version_as(norv::sysinfo::TestSystem::windows_98);
  setup::RunCleanUp({root_});
  const auto wininit = norv::read_whole_text(WindowsFolder() + "\\WinInit.ini", 1 << 20);
  ASSERT_TRUE(wininit);
  // A NUL target under [Rename] is how Windows 98 deletes a file at restart; the pending list must
  // then stay without the program.
  EXPECT_NE(wininit->find("[Rename]"), std::string::npos) << *wininit;
  EXPECT_NE(wininit->find("NUL=" + self_), std::string::npos) << *wininit;
  EXPECT_FALSE(ScheduledSelf());
}

TEST_F(CleanUp, PathsPastItsBuffersAreSkippedNotCut) {
  // A root whose leftovers' paths pass 199 characters, and a file where a cut path would land.
  std::string deep = WindowsPath(norv::test::fresh_dir("deep"));
  // Each turn adds 11 characters, so a loop that runs leaves deep 40 to 50 characters below the
  // buffer size, with room for the slash and the padding.
  while (deep.size() < setup::kCleanUpPathBuffer - 50) {
    deep += "\\abcdefghij";
    CreateDirectoryA(deep.c_str(), nullptr);
  }
  // Room for "\Wexlo\Uninstaller\time" but not for "\Wexlo\Uninstaller\pixvert2r.so".
  deep += '\\';
  // Pads deep to B - 28, with B the buffer size. The uninstaller folder adds 18 and "\time" 5
  // more, giving B - 5, which fits; "\pixvert2r.so" adds 13 instead, giving B + 3, which does not.
  deep.append(setup::kCleanUpPathBuffer - 28 - deep.size(), 'x');
  CreateDirectoryA(deep.c_str(), nullptr);
  const std::string uninstaller = deep + "\\Wexlo\\Uninstaller";
  CreateDirectoryA((deep + "\\Wexlo").c_str(), nullptr);
  CreateDirectoryA(uninstaller.c_str(), nullptr);
  const std::string short_name = uninstaller + "\\" + setup::HostFileName("time");
  const std::string long_name = uninstaller + "\\" + setup::HostFileName("pixvert2r.dll");
  ASSERT_LT(short_name.size(), setup::kCleanUpPathBuffer);
  ASSERT_GE(long_name.size(), setup::kCleanUpPathBuffer);
  Touch(short_name);
  Touch(long_name);
  // The first B - 1 characters, all that a buffer of that size can hold beside its zero, end in
  // "pixvert2", a different file. Its loss would show that the path had been cut.
  const std::string cut = long_name.substr(0, setup::kCleanUpPathBuffer - 1);
  Touch(cut);
  setup::RunCleanUp({deep});
  EXPECT_FALSE(Exists(short_name));
  EXPECT_TRUE(Exists(long_name));
  EXPECT_TRUE(Exists(cut));
  EXPECT_TRUE(Exists(uninstaller));
}

TEST_F(CleanUp, ProgramDoesNothingWithoutExactlyOneArgument) {
  const std::string program = (norv::test::bin_dir() / "unstager").string();
  // A wrong count still exits with 0, so the untouched files are the evidence, not the exit code.
  EXPECT_EQ(norv::test::run_tool({program}), 0);
  EXPECT_EQ(norv::test::run_tool({program, root_, root_}), 0);
  EXPECT_TRUE(Untouched());
  std::string output;
  EXPECT_EQ(norv::test::run_tool({program, root_}, &output), 0);
  EXPECT_EQ(output, "");
  EXPECT_FALSE(Exists(root_ + "\\Wexlo"));
  EXPECT_FALSE(Exists(root_ + "\\Fotrix"));
  EXPECT_TRUE(ScheduledSelf());
}

}  // namespace
