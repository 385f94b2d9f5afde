// binbrowse on a folder of pictures on a mapped drive: it ends once the picons in view are
// loaded, prints the item count and writes the window's picture; bad arguments are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "norv/desktop_test.h"
#include "norv/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string program(const char* name) { return (norv::test::bin_dir() / name).string(); }

std::string bmp(int width, int height, int shade) {
  const int stride = (width * 3 + 3) & ~3;
  std::string bytes(54 + std::size_t(stride) * std::size_t(height), char(shade));
  std::fill(bytes.begin(), bytes.begin() + 54, '\0');
  auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = char(value >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, std::uint32_t(bytes.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, std::uint32_t(width));
  put32(22, std::uint32_t(height));
  bytes[26] = 1;
  bytes[28] = 24;
  return bytes;
}

TEST(Binbrowse, ShowsAFolderUntilItsPiconsAreLoaded) {
  const auto drive = norv::test::fresh_dir("binbrowse_d");
  setenv("NORV_DRIVE_D", drive.c_str(), 1);
  for (int i = 0; i < 12; ++i) norv::test::write_file(drive / "pics" / ("p" + std::to_string(i) + ".bmp"), bmp(64, 48, 20 * i));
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
