// A picture played at 8 bits per pixel through the server on the headless display: the captured
// screen shows the picture's colours as near as the engine's fixed palette and its error
// diffusion can bring them. The palette's colour cells reach only moderate saturation, so a
// saturated colour is expected as the mean the diffusion reaches over that palette, worked out
// here from a block of the colour alone; greys lie on the palette's grey ramp and come out exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/ddraw_test.h"
#include "base/colour_kernels.h"
#include "base/engine_palette.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "support/engine_client.h"
#include "support/picture_library.h"
#include "win/file.h"

namespace vireo {
namespace {

namespace fs = std::filesystem;

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

struct Band {
  const char* name;
  std::uint32_t colour;  // 0x00RRGGBB
};

// Eight vertical bands, 80 pixels wide: saturated, mixed and grey colours.
constexpr Band kBands[] = {{"red", 0xE01010},  {"green", 0x10C010}, {"blue", 0x1010E0}, {"yellow", 0xE0D020},
                           {"cyan", 0x20C0D0}, {"purple", 0x9030B0}, {"grey", 0x808080}, {"orange", 0xF08020}};

int Channel(std::uint32_t colour, int shift) { return int((colour >> shift) & 0xFF); }

struct Mean {
  double channel[3] = {0, 0, 0};  // red, green, blue
};

// The mean colour of a block of one colour as the diffusion paints it with the palette, over the
// rows and columns clear of the block's edges.
Mean ReachableMean(std::uint32_t colour) {
  constexpr int kWidth = 60, kHeight = 400;
  std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 3);
  for (std::size_t i = 0; i < pixels.size(); i += 3) {
    pixels[i] = std::uint8_t(colour);
    pixels[i + 1] = std::uint8_t(colour >> 8);
    pixels[i + 2] = std::uint8_t(colour >> 16);
  }
  std::vector<std::uint8_t> indices(std::size_t(kWidth) * kHeight);
  EXPECT_TRUE(Convert24To8Diffused(pixels, indices, kWidth, kHeight, kWidth * 3, kWidth));
  const PaletteTable& palette = EnginePalette();
  Mean mean;
  double count = 0;
  for (int y = 40; y < kHeight; ++y)
    for (int x = 10; x < kWidth - 10; ++x, ++count) {
      const PaletteEntry& entry = palette[indices[std::size_t(y) * kWidth + std::size_t(x)]];
      mean.channel[0] += entry.red;
      mean.channel[1] += entry.green;
      mean.channel[2] += entry.blue;
    }
  for (double& channel : mean.channel) channel /= count;
  return mean;
}

// The picture as the screen shows it after a cut or a cross-fade to it at 8 bits: the last captured frame that is
// not all one colour (play mode ends on a cleared screen).
norv::desktop::Image ShownAtEightBits(const fs::path& folder, const std::string& picture, bool crossFade) {
  const fs::path frames = folder / (crossFade ? "cross-fade" : "cut");
  fs::create_directories(frames);
  EXPECT_TRUE(SetCurrentDirectoryA(folder.string().c_str()));
  EXPECT_EQ(setenv("NORV_CAPTURE", frames.string().c_str(), 1), 0);
  {
    test::EngineClient engine;
    EXPECT_NE(engine.get(), nullptr);
    if (!engine.get()) return {};
    EXPECT_EQ(engine->CommandLine("/dsc=1"), S_OK);
    EXPECT_TRUE(SUCCEEDED(engine->InitializeAll(engine.window())));
    int window = 0, graphic = 0;
    EXPECT_EQ(engine->_InitPlayMode(8, &window), S_OK);
    EXPECT_EQ(engine->cmdGraphicsLoadFile(picture.c_str(), 1, 0.5, 0.5, 0, &graphic), S_OK);
    EXPECT_EQ(crossFade ? engine->cmdEffectsCrossFade(graphic, 0.3) : engine->cmdEffectsCutToGraphic(graphic), S_OK);
    EXPECT_EQ(engine->StopPlayMode(1), S_OK);
    EXPECT_EQ(engine->UninitializeAll(), S_OK);
  }
  unsetenv("NORV_CAPTURE");

  norv::ddraw::wait_for_captured_frames();
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(frames)) names.push_back(entry.path());
  std::sort(names.begin(), names.end());
  norv::desktop::Image shown;
  for (const fs::path& name : names) {
    norv::desktop::Image image;
    if (!norv::desktop::load_png(name, &image) || image.pixels.empty()) continue;
    const bool uniform = std::all_of(image.pixels.begin(), image.pixels.end(),
                                     [&](std::uint32_t p) { return p == image.pixels.front(); });
    if (!uniform) shown = image;
  }
  return shown;
}

TEST(EngineDepth8Test, APictureShowsItsOwnColoursAtEightBits) {
  ASSERT_TRUE(norv::test::have_tool("convert"));
  ASSERT_TRUE(g_virtual);
  const fs::path folder = norv::test::fresh_dir("depth8");
  const std::string picture = (folder / "bands.png").string();
  std::vector<std::string> draw = {"convert", "-size", "640x480", "xc:black"};
  for (std::size_t i = 0; i < std::size(kBands); ++i) {
    char fill[16];
    std::snprintf(fill, sizeof fill, "#%06X", kBands[i].colour);
    draw.insert(draw.end(), {"-fill", fill, "-draw",
                             "rectangle " + std::to_string(80 * i) + ",0 " + std::to_string(80 * i + 79) + ",479"});
  }
  draw.push_back(picture);
  ASSERT_EQ(norv::test::run_tool(draw), 0);
  test::RegisterPictureLibrary();

  for (const bool crossFade : {false, true}) {
    SCOPED_TRACE(crossFade ? "cross-fade" : "cut");
    const norv::desktop::Image shown = ShownAtEightBits(folder, picture, crossFade);
    ASSERT_EQ(shown.width, 640) << "no captured frame shows the picture";
    ASSERT_EQ(shown.height, 480);
    // Each band's mean over its inside (the diffusion spreads a band's edge into its neighbour).
    for (std::size_t i = 0; i < std::size(kBands); ++i) {
      long sums[3] = {0, 0, 0};
      long count = 0;
      for (int y = 40; y < 440; ++y)
        for (int x = int(80 * i) + 10; x < int(80 * i) + 70; ++x, ++count) {
          const std::uint32_t p = shown.pixels[std::size_t(y) * 640 + std::size_t(x)];
          for (int c = 0; c < 3; ++c) sums[c] += Channel(p, 16 - 8 * c);
        }
      const Mean reachable = ReachableMean(kBands[i].colour);
      for (int c = 0; c < 3; ++c) {
        const double shownMean = double(sums[c]) / double(count);
        EXPECT_NEAR(shownMean, reachable.channel[c], 4.0) << kBands[i].name << " channel " << "RGB"[c];
        if (kBands[i].colour == 0x808080) {
          EXPECT_EQ(shownMean, 128.0) << "grey is on the palette";
        }
      }
    }
  }
}

}  // namespace
}  // namespace vireo
