// The built help panel "Help.pnl" as another tool reads it: python3-olefile lists one child
// storage for each of the thirteen children the help server adds, and no more.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "norv/test_support.h"

namespace {

const char* const kPython = "/usr/bin/python3";

TEST(HelpPanelFile, OlefileListsThirteenChildren) {
  ASSERT_EQ(norv::test::run_tool({kPython, "-c", "import olefile, PIL"}), 0)
      << "install the Debian packages python3-olefile and python3-pil";
  const auto script = norv::test::source_dir() / "ctlkit/tests/panel_file_read.py";
  std::string listing;
  ASSERT_EQ(norv::test::run_tool({kPython, script.string(), NORV_HELP_PANEL}, &listing), 0) << listing;
  for (int child = 0; child < 13; ++child) {
    char name[32];
    std::snprintf(name, sizeof name, "storage Control%03d\n", child);
    EXPECT_NE(listing.find(name), std::string::npos) << name;
  }
  EXPECT_EQ(listing.find("storage Control013"), std::string::npos);
}

}  // namespace
