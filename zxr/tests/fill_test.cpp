// Fills, the translucent fill, lines and the highlight frame against per-pixel expectations,
// in guarded pictures so that a write past a row's end faults.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "zxr/kernels/fill.h"
#include "picture.h"
#include "reference.h"

namespace zxr {
namespace {

using test::Picture;

// The tests share one blend table, built before the first of them runs and deleted after the last.
// release() ends the smart pointer's ownership, so the raw static pointer owns the table and
// TearDownTestSuite has to delete it.
class Fill : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { table_ = BlendTable::create().release(); }
  static void TearDownTestSuite() { delete table_; }
  static inline BlendTable* table_ = nullptr;
};

TEST_F(Fill, OpaqueFillsWriteTheColourBytesAndNothingElse) {
  std::mt19937 rng(3);
  for (int width : test::test_widths(rng)) {
    SCOPED_TRACE(width);
    Picture<Px24> p24(width, 3, 5);
    p24.randomize(rng);
    fill_24(p24.plane(), Px24{0x33, 0x22, 0x11});
    // std::max keeps the row length at 1 or more, even for a width of 0, where both pixel lists
    // are empty.
    EXPECT_TRUE(test::same_pixels(p24.pixels(), std::vector<Px24>(std::size_t(width) * 3, {0x33, 0x22, 0x11}),
                                  std::max(width, 1)));
    Picture<Px32> p32(width, 2, 3);
    p32.randomize(rng);
    // The value's low byte comes first in memory, so 0x44332211 has to read back as the bytes
    // 0x11, 0x22, 0x33, 0x44.
    fill_32(p32.plane(), 0x44332211);
    EXPECT_TRUE(test::same_pixels(p32.pixels(), std::vector<Px32>(std::size_t(width) * 2, {0x11, 0x22, 0x33, 0x44}),
                                  std::max(width, 1)));
  }
}

TEST_F(Fill, TranslucentFillBlendsEveryPixelAlike) {
  std::mt19937 rng(4);
  for (int width : test::test_widths(rng)) {
    for (unsigned alpha : {0u, 1u, 77u, 128u, 254u, 255u}) {
      SCOPED_TRACE(::testing::Message() << width << " alpha " << alpha);
      Picture<Px24> p(width, 2, 2);
      p.randomize(rng);
      const Px24 colour{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                        static_cast<std::uint8_t>(rng())};
      std::vector<Px24> expected = p.pixels();
      // The colour's share is rounded down before it is added: 200 at alpha 77 gives 15400 / 255 =
      // 60.
      const auto pre = [&](std::uint8_t c) { return unsigned(c * alpha / 255); };
      // Alpha 0 skips the loop, so the expected picture is then the random start itself.
      for (std::size_t i = 0; i < expected.size() && alpha != 0; ++i) {
        auto mix = [&](std::uint8_t& d, std::uint8_t c) { d = std::uint8_t(test::scale_by_alpha(alpha, d) + pre(c)); };
        mix(expected[i].b, colour.b);
        mix(expected[i].g, colour.g);
        mix(expected[i].r, colour.r);
      }
      blend_fill_24(*table_, p.plane(), colour, static_cast<std::uint8_t>(alpha));
      EXPECT_TRUE(test::same_pixels(p.pixels(), expected, std::max(width, 1)));
      // At full alpha nothing of the old pixels may remain. This compares with the plain colour
      // and so does not lean on scale_by_alpha, as the expectation above does.
      if (alpha == 255) {
        EXPECT_TRUE(test::same_pixels(p.pixels(), std::vector<Px24>(expected.size(), colour), std::max(width, 1)));
      }
    }
  }
}

// The pixels a line writes, read back from a picture painted white over black.
std::set<std::pair<int, int>> line_pixels(int x0, int y0, int x1, int y1) {
  Picture<Px24> p(12, 12);
  fill_24(p.plane(), {0, 0, 0});
  const int ox = 4, oy = 4;  // room on every side for lines that go up or left
  // The call passes no picture size, so the shifted ends must lie inside the 12 x 12 picture: with
  // the offset of 4, coordinates from -4 to 7 fit.
  draw_line_24(p.bits(), p.stride(), x0 + ox, y0 + oy, x1 + ox, y1 + oy, {255, 255, 255});
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      if (p.at(x, y).r == 255) out.insert({x - ox, y - oy});
    }
  }
  return out;
}

TEST_F(Fill, LinesStepTheirShortAxisByTheAccumulator) {
  using Pixels = std::set<std::pair<int, int>>;
  // The expected pixels fit a walk that stops once the short axis reaches its end value. From 0,0
  // to 4,2 the row grows by 1/2 per column and reaches 2 at column 4, so column 3 is the last
  // drawn. From 0,0 to 3,2 the step is just under 2/3, so column 3 is still short of row 2 and is
  // drawn in row 1. Level and upright lines have no short distance and draw nothing.
  const struct {
    int x0, y0, x1, y1;
    Pixels expected;
  } cases[] = {
      {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {4, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},  // ends swapped: drawn from the left end
      {0, 2, 4, 0, {{0, 2}, {1, 2}, {2, 1}, {3, 1}}},  // upwards
      {0, 0, 2, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},  // steep
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
      {0, 0, 3, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},  // the rounded-down increment lengthens a run
      {0, 0, 5, 0, {}},
      {2, -3, 2, 4, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1);
    EXPECT_EQ(line_pixels(c.x0, c.y0, c.x1, c.y1), c.expected);
  }
}

TEST_F(Fill, HighlightFrameIsGreenWithCyanWhereGreenWasFull) {
  Picture<Px24> p(6, 5);
  fill_24(p.plane(), {10, 20, 30});
  p.at(2, 1) = {1, 255, 1};  // top row of the frame below: already full green
  highlight_frame_24(p.bits(), p.stride(), 1, 1, 5, 4);
  const Px24 green{0, 255, 0}, cyan{255, 255, 0}, untouched{10, 20, 30};
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) {
      SCOPED_TRACE(::testing::Message() << x << "," << y);
      // Right and bottom are exclusive: the frame 1,1 to 5,4 covers columns 1 to 4 and rows 1 to
      // 3.
      const bool border = x >= 1 && x < 5 && y >= 1 && y < 4 && (x == 1 || x == 4 || y == 1 || y == 3);
      const bool corner = (x == 1 || x == 4) && (y == 1 || y == 3);
      // Both rows of column 2 turn cyan though only the top pixel was full green beforehand; the
      // bottom one started as 10, 20, 30.
      const bool column2 = x == 2 && (y == 1 || y == 3);
      const Px24 expected = !border ? untouched : (corner || column2) ? cyan : green;
      EXPECT_EQ(p.at(x, y), expected);
    }
  }
  const std::vector<Px24> before = p.pixels();
  // Left equals right here, so the frame is empty and no pixel may change.
  highlight_frame_24(p.bits(), p.stride(), 3, 1, 3, 4);
  EXPECT_TRUE(test::same_pixels(p.pixels(), before, 6));
}

}  // namespace
}  // namespace zxr
