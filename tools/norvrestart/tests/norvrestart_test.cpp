// norvrestart over a machine with restart-time work of every kind: the work waits until the
// tool runs, then happens once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "norv/restart.h"
#include "norv/test_support.h"
#include "win/file.h"
#include "win/process.h"
#include "win/registry.h"
#include "win/security.h"
#include "win/shutdown.h"

namespace {

namespace fs = std::filesystem;

// C: is the host's root in the tests.
std::string to_windows_path(const fs::path& host) {
  // An absolute host path such as /tmp/x comes out as C:\tmp\x; the leading slash becomes the
  // backslash after the drive.
  std::string path = "C:" + host.string();
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

constexpr const char* kRunOnce = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// Returns void because gtest's ASSERT macros need it; a failed one leaves this helper, and the
// calling test runs on.
void set_run_once(HKEY root, const char* name, const std::string& command) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, kRunOnce, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  // The size counts the terminating null, which is part of the data of a REG_SZ value.
  ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                           DWORD(command.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// A key that cannot be opened counts as having no value, so the answer is the same whether the
// value or the whole key was removed.
bool has_run_once(HKEY root, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, kRunOnce, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  const bool found = RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

// ExitWindowsEx with EWX_REBOOT needs this privilege enabled in the process token, so this has to
// run before that call.
void enable_shutdown_privilege() {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
  TOKEN_PRIVILEGES wanted{1, {{{0, 0}, SE_PRIVILEGE_ENABLED}}};
  ASSERT_TRUE(LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &wanted.Privileges[0].Luid));
  ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &wanted, 0, nullptr, nullptr));
  CloseHandle(token);
}

std::string tool() { return (norv::test::bin_dir() / "norvrestart").string(); }

TEST(NorvRestart, AppliesTheWorkOfARestartOnceAndLeavesTheHostAloneUntilThen) {
  const fs::path folder = norv::test::fresh_dir("machine");
  const std::string win = to_windows_path(folder);
  // Each file holds its own name as text, so after a rename the content still tells which file it
  // was: renamed.dll must then read "old.dll".
  for (const char* name : {"old.dll", "gone.tmp", "new.dll", "in-use.dll", "wininit.tmp"})
    norv::test::write_file(folder / name, name);

  ASSERT_TRUE(MoveFileExA((win + "\\old.dll").c_str(), (win + "\\renamed.dll").c_str(), MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExA((win + "\\gone.tmp").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  // The target already exists, so the move needs MOVEFILE_REPLACE_EXISTING; the next test shows
  // error 183 for a move onto an existing file without it.
  ASSERT_TRUE(MoveFileExA((win + "\\new.dll").c_str(), (win + "\\in-use.dll").c_str(),
                          MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
  char windows[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryA(windows, MAX_PATH), 0u);
  // A null new name asks for a deletion, the WinInit.ini counterpart of the null target given to
  // MoveFileExA above.
  ASSERT_TRUE(norv::restart::add_wininit_line(windows, norv::restart::wininit_line(win + "\\wininit.tmp", nullptr),
                                              norv::restart::RepeatedLine::keep_one));
  const fs::path echoed = folder / "echoed.txt";
  const std::string child = to_windows_path(norv::test::bin_dir() / "kernel_test_child");
  set_run_once(HKEY_LOCAL_MACHINE, "register", child + " echo-args \"" + echoed.string() + "\" first second");
  // Ends with 3 on purpose: a program that was started counts as a step done whatever its exit
  // code, so the tool must still return 0.
  set_run_once(HKEY_CURRENT_USER, "!later", child + " exit-code 3");
  enable_shutdown_privilege();
  ASSERT_TRUE(ExitWindowsEx(EWX_REBOOT, 0));

  // Nothing has happened yet.
  for (const char* name : {"old.dll", "gone.tmp", "new.dll", "wininit.tmp"}) EXPECT_TRUE(fs::exists(folder / name));
  EXPECT_EQ(norv::test::file_text(folder / "in-use.dll"), "in-use.dll");
  EXPECT_FALSE(fs::exists(echoed));

  std::string output;
  ASSERT_EQ(norv::test::run_tool({tool()}, &output), 0) << output;
  // The order is part of the check: the restart request, the delayed moves as they were
  // registered, WinInit.ini, then the machine's RunOnce before the user's.
  const std::string expected =
      "restart asked for by " + to_windows_path(norv::test::bin_dir().parent_path() / "tests" /
                                                "tools_norvrestart_test") +
      " (flags reboot)\n"
      "renamed " + win + "\\old.dll to " + win + "\\renamed.dll\n"
      "deleted " + win + "\\gone.tmp\n"
      "renamed " + win + "\\new.dll to " + win + "\\in-use.dll\n"
      "deleted " + win + "\\wininit.tmp\n"
      "ran HKEY_LOCAL_MACHINE RunOnce \"register\": " + child + " echo-args \"" + echoed.string() +
      "\" first second (exit code 0)\n"
      "ran HKEY_CURRENT_USER RunOnce \"!later\": " + child + " exit-code 3 (exit code 3)\n";
  EXPECT_EQ(output, expected);

  EXPECT_EQ(norv::test::file_text(folder / "renamed.dll"), "old.dll");
  EXPECT_EQ(norv::test::file_text(folder / "in-use.dll"), "new.dll");
  for (const char* name : {"old.dll", "gone.tmp", "new.dll", "wininit.tmp"}) EXPECT_FALSE(fs::exists(folder / name));
  // The child joins its arguments with the unit separator 0x1F, so this also proves that the
  // quoted path and the two words arrived as separate arguments.
  EXPECT_EQ(norv::test::file_text(echoed), "first\x1fsecond");
  EXPECT_FALSE(has_run_once(HKEY_LOCAL_MACHINE, "register"));
  EXPECT_FALSE(has_run_once(HKEY_CURRENT_USER, "!later"));
  // The processed WinInit.ini is set aside under this name, so its lines are not applied again.
  EXPECT_TRUE(fs::exists(norv::test::root() / "Windows" / "WinInit.bak"));
  EXPECT_TRUE(norv::restart::recorded_exit_requests().empty());

  // A second restart finds nothing left to do.
  output.clear();
  EXPECT_EQ(norv::test::run_tool({tool()}, &output), 0);
  EXPECT_EQ(output, "");
}

// The first and the last of three steps fail and the one between must still be done; one failure
// is enough for exit status 1.
TEST(NorvRestart, ReportsWhatFailedAndStillDoesTheRest) {
  const fs::path folder = norv::test::fresh_dir("failing");
  const std::string win = to_windows_path(folder);
  norv::test::write_file(folder / "a.txt", "a");
  norv::test::write_file(folder / "b.txt", "b");
  norv::test::write_file(folder / "taken.txt", "taken");
  ASSERT_TRUE(MoveFileExA((win + "\\a.txt").c_str(), (win + "\\taken.txt").c_str(), MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExA((win + "\\b.txt").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  set_run_once(HKEY_LOCAL_MACHINE, "missing", win + "\\no-such-program.exe");

  std::string output;
  EXPECT_EQ(norv::test::run_tool({tool()}, &output), 1);
  // 183 is ERROR_ALREADY_EXISTS, because the move did not ask to replace, and 2 is
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(output, "could not rename " + win + "\\a.txt to " + win + "\\taken.txt (error 183)\n"
                    "deleted " + win + "\\b.txt\n"
                    "could not run HKEY_LOCAL_MACHINE RunOnce \"missing\": " + win + "\\no-such-program.exe (error 2)\n");
  EXPECT_EQ(norv::test::file_text(folder / "taken.txt"), "taken");
  EXPECT_TRUE(fs::exists(folder / "a.txt"));
  EXPECT_FALSE(fs::exists(folder / "b.txt"));
  // A command that could not be started loses its value too, so it is not tried again at the next
  // restart.
  EXPECT_FALSE(has_run_once(HKEY_LOCAL_MACHINE, "missing"));
  // An extra argument is refused before any restart work is looked at.
  EXPECT_EQ(norv::test::run_tool({tool(), "extra"}), 2);
}

}  // namespace
