// binbrowse on a folder of pictures on a mapped drive: it ends once the picons in view are
// loaded, prints the item count and writes the window's picture; bad arguments are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "support/bmp_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string program(const char* name) { return (norv::test::bin_dir() / name).string(); }

TEST(Binbrowse, ShowsAFolderUntilItsPiconsAreLoaded) {
  const auto drive = norv::test::fresh_dir("binbrowse_d");
  setenv("NORV_DRIVE_D", drive.c_str(), 1);
  for (int i = 0; i < 12; ++i)
    norv::test::write_file(drive / "pics" / ("p" + std::to_string(i) + ".bmp"),
                           binsrv::test::bmp_file(64, 48, std::uint8_t(20 * i)));
  const fs::path shot = drive / "shot.png";
  std::string output;
  ASSERT_EQ(norv::test::run_tool({program("binbrowse"), "D:\\pics", "--flags", "40", "--exit-when-loaded", "--shot",
                                  shot.string()},
                                 &output),
            0)
      << output;
  EXPECT_EQ(output, "12\n");
  norv::desktop::Image image;
  ASSERT_TRUE(norv::desktop::load_png(shot, &image));
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 480);
}

TEST(Binbrowse, RefusesBadArgumentsAndMissingFolders) {
  EXPECT_EQ(norv::test::run_tool({program("binbrowse")}), 2);
  EXPECT_EQ(norv::test::run_tool({program("binbrowse"), "D:\\x", "--picon", "0x5"}), 2);
  EXPECT_EQ(norv::test::run_tool({program("binbrowse"), "Q:\\nowhere"}), 1);
}

}  // namespace
