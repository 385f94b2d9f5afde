// Restart-time deletions and renames: through the machine's pending operations on Windows NT,
// through WinInit.ini on Windows 95/98 (one copy of each line for the engine, the installers'
// lines added again); a restart applies both.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/restart_schedule.h"
#include "norv/restart.h"
#include "norv/test_support.h"
#include "norv/version_test.h"

namespace norv::foundation {
namespace {

// Puts "C:" before the host's absolute path and turns each slash, so /tmp/restart/a.dat becomes
// C:\tmp\restart\a.dat.
std::string WindowsPath(const std::filesystem::path& host) {
  std::string path = "C:" + host.string();
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

class RestartScheduleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each file holds its own name as text, so reading a file after the restart tells which of the
    // three ended up under that name.
    folder_ = norv::test::fresh_dir("restart");
    for (const char* name : {"a.dat", "b.dat", "c.dat"}) std::ofstream(folder_ / name) << name;
  }
  // The version answer set by the WinInit.ini tests lives outside the fixture. Without this reset
  // a later Windows NT test would run under it.
  void TearDown() override { norv::sysinfo::answer_own_version(); }
  std::string Path(const char* name) const { return WindowsPath(folder_ / name); }
  std::filesystem::path folder_;
};

TEST_F(RestartScheduleTest, WindowsNtRenamesAndDeletesAtTheNextRestart) {
  ASSERT_TRUE(ScheduleAtRestart(Path("a.dat"), nullptr));
  ASSERT_TRUE(ScheduleAtRestart(Path("b.dat"), Path("c.dat").c_str()));
  // A source that does not exist is refused when it is scheduled, not at the restart.
  EXPECT_FALSE(ScheduleAtRestart(Path("missing.dat"), nullptr));
  // Scheduling alone must leave the files as they were; c.dat still holds its own text.
  EXPECT_TRUE(std::filesystem::exists(folder_ / "a.dat"));
  EXPECT_EQ(norv::test::file_text(folder_ / "c.dat"), "c.dat");

  EXPECT_TRUE(norv::restart::restart_machine().complete);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "a.dat"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "b.dat"));
  EXPECT_EQ(norv::test::file_text(folder_ / "c.dat"), "b.dat");
}

TEST_F(RestartScheduleTest, Windows98KeepsOneWinInitLineForEachFile) {
  norv::sysinfo::answer_version_as(norv::sysinfo::TestSystem::windows_98);
  ASSERT_TRUE(ScheduleAtRestart(Path("a.dat"), nullptr));
  // The same deletion a second time succeeds too, yet the expected text below holds its NUL line
  // once.
  ASSERT_TRUE(ScheduleAtRestart(Path("a.dat"), nullptr));
  ASSERT_TRUE(ScheduleAtRestart(Path("b.dat"), Path("c.dat").c_str()));
  EXPECT_FALSE(ScheduleAtRestart(Path("missing.dat"), nullptr));
  const auto windows = norv::test::root() / "Windows";
  // The target stands left of the equals sign and the source right; NUL as target means deletion.
  EXPECT_EQ(norv::test::file_text(windows / "WinInit.ini"),
            "[Rename]\r\nNUL=" + Path("a.dat") + "\r\n" + Path("c.dat") + "=" + Path("b.dat") + "\r\n");

  EXPECT_TRUE(norv::restart::restart_machine().complete);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "a.dat"));
  EXPECT_EQ(norv::test::file_text(folder_ / "c.dat"), "b.dat");
  // The restart uses the file up, so its lines cannot be applied a second time.
  EXPECT_FALSE(std::filesystem::exists(windows / "WinInit.ini"));
}

TEST_F(RestartScheduleTest, Windows98AddsTheInstallersLineAgain) {
  norv::sysinfo::answer_version_as(norv::sysinfo::TestSystem::windows_95);
  // With RepeatedLine::add the same rename twice gives two equal lines, where the default call
  // keeps one.
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(ScheduleAtRestart(Path("b.dat"), Path("c.dat").c_str(), norv::restart::RepeatedLine::add));
  const std::string line = Path("c.dat") + "=" + Path("b.dat") + "\r\n";
  EXPECT_EQ(norv::test::file_text(norv::test::root() / "Windows" / "WinInit.ini"), "[Rename]\r\n" + line + line);
}

}  // namespace
}  // namespace norv::foundation
