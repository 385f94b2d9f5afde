// The installer application's system side of the components: programs run and waited for with
// their arguments, the driver set-up remembering a needed restart, and registration of the
// register list with its report.
#include <gtest/gtest.h>

#include <string>

#include "norv/test_support.h"
#include "norv/version_test.h"
#include "setup/installer_context.h"
#include "support/windows_path.h"
#include "win/file.h"

namespace {

namespace fs = std::filesystem;
using setup::test::WindowsPath;

TEST(SystemInstallerContext, RunsProgramsAndWaits) {
  setup::SystemInstallerContext context("C:\\Norv", 312);
  const fs::path out = norv::test::fresh_dir("runs") / "args.txt";
  const std::string child = WindowsPath(norv::test::bin_dir() / "kernel_test_child");
  EXPECT_TRUE(context.RunAndWait(child, "echo-args " + out.string() + " /I C:\\Norv\\Wexlo"));
  // Waited for: the child's output is complete when the call returns.
  EXPECT_EQ(norv::test::file_text(out), "/I\x1f" "C:\\Norv\\Wexlo");
  EXPECT_FALSE(context.RunAndWait("C:\\no\\such\\program.exe", "/U"));
  EXPECT_FALSE(context.ProgramsFolder().empty());
}

TEST(SystemInstallerContext, DriverSetUpKeepsTheRestartItNeeds) {
  const fs::path medium = norv::test::fresh_dir("medium");
  norv::test::write_file(medium / "Data.inf",
                         "[Version]\r\nSignature=\"$Chicago$\"\r\n[Fotrix95Install]\r\n[FotrixPAL]\r\n"
                         "[FotrixNTInstall]\r\n[FotrixNTPALInstall]\r\n");
  char previous[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof previous, previous);
  ASSERT_TRUE(SetCurrentDirectoryA(WindowsPath(medium).c_str()));
  setup::SystemInstallerContext context("C:\\Norv", 312);
  EXPECT_TRUE(context.DriverAndSystemSetUp("C:\\Norv\\Fotrix"));
  EXPECT_FALSE(context.reboot_needed());
  norv::sysinfo::answer_version_as(norv::sysinfo::TestSystem::windows_98);
  EXPECT_TRUE(context.DriverAndSystemSetUp("C:\\Norv\\Fotrix"));
  norv::sysinfo::answer_own_version();
  EXPECT_TRUE(context.reboot_needed());
  setup::RemoveDriverEntries();

  std::vector<std::string> shown;
  setup::SystemInstallerContext reporting("C:\\Norv", 312, [&](const char* text) { shown.push_back(text ? text : ""); });
  EXPECT_TRUE(reporting.RegisterServers());
  EXPECT_EQ(shown, (std::vector<std::string>{"Now registering Fotrix system dlls...", ""}));
  EXPECT_TRUE(fs::exists(medium / "regerror.txt"));
  SetCurrentDirectoryA(previous);
}

}  // namespace
