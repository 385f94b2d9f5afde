// The storyboard's and the show tile's pictures in the program folder's Config, as the build
// draws them, checked with ImageMagick's identify: each cell at its size without alpha, the glows
// with alpha at their cell's size, and the default show icon.
#include <gtest/gtest.h>

#include <string>

#include "norv/test_support.h"
#include "storyboard/storyboard_ctrl.h"

namespace tellarion::app {
namespace {

std::string Identify(const std::string& file) {
  std::string output;
  const std::string path = (norv::test::bin_dir() / "Config" / file).string();
  EXPECT_EQ(norv::test::run_tool({"identify", "-format", "%wx%h %[channels] %z", path}, &output), 0) << file;
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
  return output;
}

TEST(StoryboardConfig, EveryCellGlowAndIconHasItsSizeAndAlpha) {
  if (!norv::test::have_tool("identify")) GTEST_SKIP() << "ImageMagick's identify is needed";
  for (bool tile : {false, true}) {
    const std::string picture = tile ? "64x48" : "96x72";
    const std::string audio = tile ? "64x11" : "96x11";
    for (int i = 0; i < kCellPictureCount; ++i) {
      std::string name = CellPictureFile(CellPicture(i), tile);
      name = name.substr(name.find('\\') + 1);
      EXPECT_EQ(Identify(name), (i < kImageEmptyDown ? audio : picture) + " srgb 8") << name;
    }
  }
  EXPECT_EQ(Identify("TLImageGlowDown.tga"), "96x72 srgba 8");
  EXPECT_EQ(Identify("ShowImageGlow.tga"), "64x48 srgba 8");
  EXPECT_EQ(Identify("ShowIcon.tga"), "64x48 srgb 8");
}

}  // namespace
}  // namespace tellarion::app
