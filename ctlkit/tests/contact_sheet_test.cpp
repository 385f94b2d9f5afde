// Lays every golden picture of the look engine side by side, twice their size, in one contact
// sheet in the build folder ("ctlkit_look_contact_sheet.png"), for people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/test_support.h"

namespace fs = std::filesystem;

namespace {

// Two passes are needed: the first loads every picture to find the largest scaled width and
// height, and the second places them in cells of that one size, so no picture can overlap its
// neighbour.
TEST(ContactSheet, HoldsEveryGoldenPicture) {
  std::vector<fs::path> goldens;
  for (const auto& entry : fs::directory_iterator(norv::test::source_dir() / "ctlkit" / "tests" / "data")) {
    if (entry.path().extension() == ".png") goldens.push_back(entry.path());
  }
  // A directory is listed in no fixed order; sorting keeps each picture's place the same from run
  // to run.
  std::sort(goldens.begin(), goldens.end());
  ASSERT_FALSE(goldens.empty());

  constexpr int kScale = 2, kGap = 6, kPerRow = 6;
  std::vector<norv::desktop::Image> pictures;
  int cell_width = 0, cell_height = 0;
  for (const auto& path : goldens) {
    norv::desktop::Image picture;
    ASSERT_TRUE(norv::desktop::load_png(path, &picture)) << path;
    cell_width = std::max(cell_width, picture.width * kScale);
    cell_height = std::max(cell_height, picture.height * kScale);
    pictures.push_back(std::move(picture));
  }
  // Rounds up so that a part-filled last row still gets its height: 12 pictures give 17 / 6 = 2
  // rows, 13 give 18 / 6 = 3.
  const int rows = (int(pictures.size()) + kPerRow - 1) / kPerRow;
  norv::desktop::Image sheet;
  sheet.width = kGap + kPerRow * (cell_width + kGap);
  sheet.height = kGap + rows * (cell_height + kGap);
  sheet.pixels.assign(std::size_t(sheet.width) * sheet.height, 0x303030);
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    const auto& picture = pictures[k];
    // With six in a row, picture 7 lands in column 1 of row 1.
    const int left = kGap + int(k % kPerRow) * (cell_width + kGap);
    const int top = kGap + int(k / kPerRow) * (cell_height + kGap);
    for (int y = 0; y < picture.height * kScale; ++y) {
      for (int x = 0; x < picture.width * kScale; ++x) {
        // Halving x and y repeats each source pixel as a 2 by 2 block; the mask drops the top
        // byte.
        sheet.pixels[std::size_t(top + y) * sheet.width + left + x] = picture.at(x / kScale, y / kScale) & 0xFFFFFF;
      }
    }
  }
  const fs::path out = norv::test::bin_dir().parent_path() / "ctlkit_look_contact_sheet.png";
  ASSERT_TRUE(norv::desktop::save_png(sheet, out));
  norv::desktop::Image back;
  ASSERT_TRUE(norv::desktop::load_png(out, &back));
  EXPECT_EQ(back.width, sheet.width);
  EXPECT_EQ(back.at(kGap, kGap), pictures[0].at(0, 0) & 0xFFFFFF);
}

}  // namespace
