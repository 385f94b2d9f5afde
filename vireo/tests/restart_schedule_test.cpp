/*
 * Checks how a pending rename or deletion gets into the [Rename] section of WinInit.ini. The first
 * test covers the pure text step, from old contents to new; the second goes through the real file,
 * where repeated calls build on each other's result.
 */
#include <gtest/gtest.h>

#include "base/restart_schedule.h"
#include "log_test_support.h"

namespace vireo {
namespace {

TEST(AddWinInitEntry, Table) {
  const std::string entry = "NUL=C:\\VIREOS~1.DAT";
  struct Case {
    const char* name;
    const char* before;
    const char* after;
  };
  // Line ends come out as CR LF whatever went in. Section names and existing entries match
  // regardless of case, and a new entry goes at the end of its section, before the next heading.
  const Case cases[] = {
      {"empty file", "", "[Rename]\r\nNUL=C:\\VIREOS~1.DAT\r\n"},
      {"no section", "[Other]\nx=1\n", "[Other]\r\nx=1\r\n\r\n[Rename]\r\nNUL=C:\\VIREOS~1.DAT\r\n"},
      {"section last", "[rename]\r\nNUL=C:\\A.TMP\r\n", "[rename]\r\nNUL=C:\\A.TMP\r\nNUL=C:\\VIREOS~1.DAT\r\n"},
      {"section before another", "  [Rename]\nNUL=C:\\A.TMP\n[Next]\ny=2\n",
       "  [Rename]\r\nNUL=C:\\A.TMP\r\nNUL=C:\\VIREOS~1.DAT\r\n[Next]\r\ny=2\r\n"},
      {"entry already there", "[Rename]\r\nnul=c:\\vireos~1.dat\r\n[Next]\r\n",
       "[Rename]\r\nnul=c:\\vireos~1.dat\r\n[Next]\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(AddWinInitEntry(c.before, entry), c.after) << c.name;
  EXPECT_EQ(WinInitEntry("C:\\A.DAT", nullptr), "NUL=C:\\A.DAT");
  EXPECT_EQ(WinInitEntry("C:\\A.DAT", "C:\\B.DAT"), "C:\\B.DAT=C:\\A.DAT");
}

TEST(ScheduleWinInitEntry, KeepsExactlyOneCopyOfAnEntry) {
  const auto folder = norv::test::fresh_dir("wininit");
  const std::string windows = test::WindowsPath(folder);
  ASSERT_TRUE(ScheduleWinInitEntry(windows, "NUL=C:\\X.DAT"));
  ASSERT_TRUE(ScheduleWinInitEntry(windows, "NUL=C:\\X.DAT"));
  ASSERT_TRUE(ScheduleWinInitEntry(windows, "NUL=C:\\Y.DAT"));
  EXPECT_EQ(test::FileText(folder / "WinInit.ini"), "[Rename]\r\nNUL=C:\\X.DAT\r\nNUL=C:\\Y.DAT\r\n");
  // Neither success nor a repeated entry may leave the temporary file behind.
  EXPECT_FALSE(std::filesystem::exists(folder / "WinInit.tmp"));
  EXPECT_FALSE(ScheduleWinInitEntry(test::WindowsPath(folder / "missing"), "NUL=C:\\X.DAT"));
}

}  // namespace
}  // namespace vireo
