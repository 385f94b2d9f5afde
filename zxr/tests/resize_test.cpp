// Picture resizing: the plans of the worked examples, the results of mixed and one-sided
// resizes, and photographs against `vips resize` with a linear kernel.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "zxr/kernels/box_reduce.h"
#include "kernels/buffers.h"
#include "norv/test_support.h"
#include "picture.h"
#include "ppm.h"
#include "kernels/resize.h"
#include "zxr/kernels/scale.h"

namespace zxr {
namespace {

using test::Picture;

struct Owned {
  std::unique_ptr<std::uint8_t, decltype(&free_buffer)> bits;
  explicit Owned(std::uint8_t* p) : bits(p, &free_buffer) {}
};

std::vector<Px24> pixels_of(const std::uint8_t* bits, int w, int h) {
  const auto* p = reinterpret_cast<const Px24*>(bits);
  return {p, p + std::size_t(w) * std::size_t(h)};
}

TEST(Resize, PlansOfTheWorkedExamples) {
  ResizePlan p = plan_resize(640, 480, 64, 48, false);
  EXPECT_EQ(p.boxFactor, 10);
  EXPECT_TRUE(p.boxIntoResult);

  p = plan_resize(640, 480, 100, 75, false);
  EXPECT_EQ(p.boxFactor, 6);
  EXPECT_EQ(p.boxWidth, 106);
  EXPECT_EQ(p.boxHeight, 80);
  EXPECT_FALSE(p.boxIntoResult);
  EXPECT_EQ(p.x, AxisScale::reduce);
  EXPECT_EQ(p.y, AxisScale::reduce);

  p = plan_resize(600, 700, 100, 100, false);
  EXPECT_EQ(p.boxFactor, 6);
  EXPECT_EQ(p.boxWidth, 100);
  EXPECT_EQ(p.boxHeight, 116);
  EXPECT_EQ(p.x, AxisScale::same);
  EXPECT_EQ(p.y, AxisScale::reduce);

  p = plan_resize(100, 100, 200, 200, false);
  EXPECT_EQ(p.boxFactor, 1);
  EXPECT_EQ(p.x, AxisScale::enlarge);
  EXPECT_EQ(p.stepX, std::uint32_t(99.0 / 200.0 * 4294967296.0));
  EXPECT_EQ(p.stepY, p.stepX);
}

TEST(Resize, ResultsFollowThePlan) {
  std::mt19937 rng(21);
  Picture<Px24> src(640, 480);
  src.randomize(rng);

  // Straight into the result by a 10 x 10 box.
  Owned small(resize_image_24(src.cplane(), 64, 48, false));
  std::vector<Px24> boxed(64 * 48);
  reduce_box_24(src.cplane(), plane<Px24>(boxed.data(), 64 * 3, 64, 48), 10);
  EXPECT_TRUE(test::same_pixels(pixels_of(small.bits.get(), 64, 48), boxed, 64));

  // A 6 x 6 box into a 106 x 80 picture, then the smooth reduction of both axes.
  Owned medium(resize_image_24(src.cplane(), 100, 75, false));
  std::vector<Px24> box6(106 * 80), expected(100 * 75);
  reduce_box_24(src.cplane(), plane<Px24>(box6.data(), 106 * 3, 106, 80), 6);
  const ResizePlan p = plan_resize(640, 480, 100, 75, false);
  shrink_smooth_24(cplane<Px24>(box6.data(), 106 * 3, 106, 80), plane<Px24>(expected.data(), 300, 100, 75),
                   {0, 0, p.stepX, p.stepY});
  EXPECT_TRUE(test::same_pixels(pixels_of(medium.bits.get(), 100, 75), expected, 100));

  // Bottom-up: the same rows, last first.
  Owned flipped(resize_image_24(src.cplane(), 100, 75, true));
  std::vector<Px24> reversed;
  for (int y = 74; y >= 0; --y) reversed.insert(reversed.end(), expected.begin() + y * 100, expected.begin() + y * 100 + 100);
  EXPECT_TRUE(test::same_pixels(pixels_of(flipped.bits.get(), 100, 75), reversed, 100));
}

// Every shape of resize gives a picture of the asked size, and a flat picture stays flat
// (within the one or two levels the weight-table arithmetic loses).
TEST(Resize, EveryAxisCombinationScales) {
  const int sizes[][4] = {{40, 30, 40, 30}, {40, 30, 20, 30}, {40, 30, 40, 12}, {40, 30, 90, 30}, {40, 30, 40, 70},
                          {40, 30, 80, 10}, {40, 30, 13, 70}, {1, 1, 5, 4},    {1, 30, 9, 30},  {40, 30, 1, 1},
                          {7, 5, 0, 3}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(::testing::Message() << s[0] << "x" << s[1] << " to " << s[2] << "x" << s[3]);
    Picture<Px24> src(s[0], s[1], 2);
    for (int y = 0; y < s[1]; ++y)
      for (int x = 0; x < s[0]; ++x) src.at(x, y) = {90, 160, 230};
    Owned out(resize_image_24(src.cplane(), s[2], s[3], false));
    ASSERT_NE(out.bits, nullptr);
    for (const Px24& p : pixels_of(out.bits.get(), s[2], s[3])) {
      ASSERT_NEAR(p.b, 90, 2);
      ASSERT_NEAR(p.g, 160, 2);
      ASSERT_NEAR(p.r, 230, 2);
    }
  }
  Picture<Px24> src(6, 4);
  std::mt19937 rng(2);
  src.randomize(rng);
  Owned same(resize_image_24(src.cplane(), 6, 4, false));
  EXPECT_TRUE(test::same_pixels(pixels_of(same.bits.get(), 6, 4), src.pixels(), 6));
  EXPECT_EQ(resize_image_24(src.cplane(), -1, 4, false), nullptr);
}

TEST(Resize, ThirtyTwoBitPicturesKeepTheirAlpha) {
  const int sizes[][4] = {{48, 36, 16, 12}, {48, 36, 30, 20}, {20, 10, 45, 33}, {20, 10, 20, 5}, {20, 10, 60, 4}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(::testing::Message() << s[0] << "x" << s[1] << " to " << s[2] << "x" << s[3]);
    Picture<Px32> src(s[0], s[1]);
    for (int y = 0; y < s[1]; ++y)
      for (int x = 0; x < s[0]; ++x) src.at(x, y) = {255, 10, 120, 240};
    BlendTable* table = BlendTable::create().release();
    Owned out(resize_image_32(*table, src.cplane(), s[2], s[3], false));
    delete table;
    ASSERT_NE(out.bits, nullptr);
    const auto* p = reinterpret_cast<const Px32*>(out.bits.get());
    for (int i = 0; i < s[2] * s[3]; ++i) {
      ASSERT_EQ(p[i].a, 255) << i;
      ASSERT_NEAR(p[i].g, 120, 1) << i;
    }
  }
}

// ---- Photographs against vips ------------------------------------------------------------

using test::Photo;
using test::psnr;
using test::read_ppm;

TEST(ResizePhotographs, AgreeWithVipsLinearResize) {
  const std::filesystem::path photos = "/usr/lib/python3/dist-packages/skimage/data";
  ASSERT_TRUE(norv::test::have_tool("vips"));
  ASSERT_TRUE(std::filesystem::exists(photos / "coffee.png"))
      << "the photographs are missing: install the Debian package python3-skimage";
  // Both are two-tap filters after whole-number box reduction; they differ in where they put
  // pixel centres (our box grid starts at the picture's corner), which costs a few dB on fine
  // detail: the astronaut at 100 x 100 scores 27.9 dB, the others 36 to 39 dB. Nearest-pixel
  // reduction of the astronaut scores only 23.5 dB against the same reference, so 26 dB still
  // tells a smooth two-tap result from a nearest pick, a swapped channel or a shifted row.
  constexpr double kMinimumPsnr = 26.0;
  const std::filesystem::path dir = norv::test::fresh_dir("photos");
  const struct {
    const char* file;
    int width, height;
  } cases[] = {{"coffee.png", 120, 80}, {"coffee.png", 257, 171}, {"astronaut.png", 100, 100},
               {"chelsea.png", 150, 100}, {"chelsea.png", 700, 466}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.file << " to " << c.width << "x" << c.height);
    const std::filesystem::path source = dir / "source.ppm", theirs = dir / "theirs.ppm";
    ASSERT_EQ(norv::test::run_tool({"vips", "copy", (photos / c.file).string(), source.string()}), 0);
    const Photo photo = read_ppm(source);
    const double hscale = double(c.width) / photo.width, vscale = double(c.height) / photo.height;
    ASSERT_EQ(norv::test::run_tool({"vips", "resize", source.string(), theirs.string(), std::to_string(hscale),
                                    "--vscale", std::to_string(vscale), "--kernel", "linear"}),
              0);
    const Photo reference = read_ppm(theirs);
    ASSERT_EQ(reference.width, c.width);
    ASSERT_EQ(reference.height, c.height);
    Owned ours(resize_image_24(cplane<Px24>(photo.pixels.data(), photo.width * 3, photo.width, photo.height), c.width,
                               c.height, false));
    const double score = psnr(pixels_of(ours.bits.get(), c.width, c.height), reference.pixels);
    RecordProperty(std::string(c.file) + "_" + std::to_string(c.width), std::to_string(score));
    EXPECT_GE(score, kMinimumPsnr);
  }
}

}  // namespace
}  // namespace zxr
