// Gradients: exact corners and ramps, clipping that continues the unclipped values, and the
// two blending modes against per-pixel arithmetic.
#include <gtest/gtest.h>

#include <cmath>

#include "kernels/gradient.h"
#include "picture.h"
#include "reference.h"

namespace zxr {
namespace {

using test::Picture;

// A clip far larger than the pictures, so that records drawn with it are not cut.
constexpr RECT kEverything{-10000, -10000, 10000, 10000};

// Only the blending calls take the table; gradient_rect_24 works without it. The suite owns it
// through the raw pointer from the first test to the last.
class Gradient : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { table_ = BlendTable::create().release(); }
  static void TearDownTestSuite() { delete table_; }
  static inline BlendTable* table_ = nullptr;
};

// Byte 0 is the lowest. In a corner value it is the alpha or level, and blue, green and red follow
// as bytes 1 to 3, so 0x10203040 has blue 0x30.
std::uint8_t channel(DWORD v, int byte) { return static_cast<std::uint8_t>(v >> (8 * byte)); }

TEST_F(Gradient, HorizontalRampGivesTheColumnNumber) {
  Picture<Px24> p(256, 3);
  // 0xFF00 sets only blue to 255. Both right corners have it and both left ones are 0, so 256
  // columns make steps of exactly 1.
  gradient_rect_24(p.bits(), p.stride(), {0, 0, 256, 3, 0, 0xFF00, 0, 0xFF00}, kEverything);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 256; ++x) ASSERT_EQ(p.at(x, y), (Px24{std::uint8_t(x), 0, 0})) << x << "," << y;
  }
}

TEST_F(Gradient, CornersAreExactAndInsideFollowsTheBilinearBlend) {
  std::mt19937 rng(21);
  for (int round = 0; round < 40; ++round) {
    const int w = 1 + int(rng() % 70), h = 1 + int(rng() % 40);
    const ZxrGradientRecord r{0, 0, w, h, DWORD(rng()), DWORD(rng()), DWORD(rng()), DWORD(rng())};
    SCOPED_TRACE(::testing::Message() << w << "x" << h << " round " << round);
    Picture<Px24> p(w, h);
    gradient_rect_24(p.bits(), p.stride(), r, kEverything);
    // Byte c of a pixel belongs to byte c + 1 of a corner value, because the pixel has no alpha
    // byte.
    for (int c = 0; c < 3; ++c) {
      const auto at = [&](int x, int y) { return reinterpret_cast<const std::uint8_t*>(&p.at(x, y))[c]; };
      EXPECT_EQ(at(0, 0), channel(r.topLeft, c + 1));
      // With a single column the left corner's value wins, so the right corner can only be checked
      // from two columns on. The same holds for rows.
      if (w > 1) {
        EXPECT_EQ(at(w - 1, 0), channel(r.topRight, c + 1));
      }
      if (h > 1) {
        EXPECT_EQ(at(0, h - 1), channel(r.bottomLeft, c + 1));
      }
      if (w > 1 && h > 1) {
        EXPECT_EQ(at(w - 1, h - 1), channel(r.bottomRight, c + 1));
      }
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          // Dividing by w - 1 lets the last column reach the right corner exactly. A width or
          // height of 1 uses factor 0, which avoids a division by zero and takes the left or top
          // value.
          const double fx = w > 1 ? double(x) / (w - 1) : 0, fy = h > 1 ? double(y) / (h - 1) : 0;
          const double top = channel(r.topLeft, c + 1) * (1 - fx) + channel(r.topRight, c + 1) * fx;
          const double bottom = channel(r.bottomLeft, c + 1) * (1 - fx) + channel(r.bottomRight, c + 1) * fx;
          // Inside the rectangle a difference of one level is allowed for the kernel's rounding;
          // the corners above have to be exact.
          ASSERT_LE(std::abs(at(x, y) - (top * (1 - fy) + bottom * fy)), 1.0) << x << "," << y << " byte " << c;
        }
      }
    }
  }
}

TEST_F(Gradient, ClippedDrawingContinuesTheUnclippedValues) {
  std::mt19937 rng(22);
  const ZxrGradientRecord r{5, 3, 60, 30, 0x10203040, 0xF0E0D0C0, 0x80FF0011, 0x00123456};
  Picture<Px24> whole(80, 40);
  whole.randomize(rng);
  Picture<Px24> clipped(80, 40);
  // Both pictures start from the same random pixels, and the clip lies wholly inside the record,
  // which covers columns 5 to 64 and rows 3 to 32.
  clipped.assign(whole.pixels());
  gradient_rect_24(whole.bits(), whole.stride(), r, kEverything);
  const RECT clip{17, 11, 50, 29};
  gradient_rect_24(clipped.bits(), clipped.stride(), r, clip);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 80; ++x) {
      if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) {
        ASSERT_EQ(clipped.at(x, y), whole.at(x, y)) << x << "," << y;
      }
    }
  }
  // Outside the clip nothing moved: compare with a fresh copy of the random start.
  std::mt19937 again(22);
  // The first picture drew its pixels from a new generator with seed 22, so the same seed and size
  // bring back the same start.
  Picture<Px24> start(80, 40);
  start.randomize(again);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 80; ++x) {
      if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) {
        ASSERT_EQ(clipped.at(x, y), start.at(x, y)) << x << "," << y;
      }
    }
  }
}

TEST_F(Gradient, RecordsOutsideTheClipAreSkipped) {
  std::mt19937 rng(5);
  Picture<Px24> p(20, 20);
  p.randomize(rng);
  const std::vector<Px24> before = p.pixels();
  const RECT clip{5, 5, 15, 15};
  // The first record ends at column 3, before the clip begins at 5. The second starts at column
  // 16, past the clip's last column 14. The third ends at column 4, since its right edge 5 is
  // exclusive.
  for (const ZxrGradientRecord& r : {ZxrGradientRecord{0, 0, 4, 4, 1, 2, 3, 4}, ZxrGradientRecord{16, 6, 3, 3, 1, 2, 3, 4},
                                     ZxrGradientRecord{0, 0, 5, 5, 1, 2, 3, 4} /* touches: clipped to nothing */}) {
    gradient_rect_24(p.bits(), p.stride(), r, clip);
    blend_gradient_rect_24(*table_, p.bits(), p.stride(), r, clip);
  }
  EXPECT_TRUE(test::same_pixels(p.pixels(), before, 20));
}

TEST_F(Gradient, LevelsDarkenThroughTheBlendTable) {
  std::mt19937 rng(23);
  Picture<Px24> p(33, 9);
  p.randomize(rng);
  const std::vector<Px24> start = p.pixels();
  // Level 0 must change nothing, which is why the next expectation can be worked out from the same
  // start.
  blend_gradient_rect_24(*table_, p.bits(), p.stride(), {0, 0, 33, 9, 0, 0, 0, 0}, kEverything);
  EXPECT_TRUE(test::same_pixels(p.pixels(), start, 33));
  // Only the low byte is set here and the colour bytes are 0, so each channel is just scaled down
  // by level 90.
  blend_gradient_rect_24(*table_, p.bits(), p.stride(), {0, 0, 33, 9, 90, 90, 90, 90}, kEverything);
  std::vector<Px24> expected = start;
  for (Px24& px : expected) px = {test::scale_by_alpha(90, px.b), test::scale_by_alpha(90, px.g), test::scale_by_alpha(90, px.r)};
  EXPECT_TRUE(test::same_pixels(p.pixels(), expected, 33));
  blend_gradient_rect_24(*table_, p.bits(), p.stride(), {0, 0, 33, 9, 255, 255, 255, 255}, kEverything);
  EXPECT_TRUE(test::same_pixels(p.pixels(), std::vector<Px24>(start.size(), {0, 0, 0}), 33));
}

TEST_F(Gradient, ColourWithAlphaMovesEachChannelTowardsTheColour) {
  std::mt19937 rng(24);
  for (DWORD alpha : {0u, 1u, 100u, 255u}) {
    SCOPED_TRACE(alpha);
    Picture<Px24> p(17, 5);
    p.randomize(rng);
    const DWORD v = 0x40C01000u | alpha;  // red 0x40, green 0xC0, blue 0x10
    std::vector<Px24> expected = p.pixels();
    const auto mix = [&](std::uint8_t& d, int colour) {
      // The shift rounds towards minus infinity, so moves down and up differ. At alpha 1 and
      // colour 16, a channel of 17 drops to 16, but 15 stays 15. At alpha 255, 0 rises only to 15.
      // The product can pass 31 bits, hence the 64-bit arithmetic.
      d = std::uint8_t(d + ((std::int64_t(colour - d) * std::int64_t(alpha << 16)) >> 24));
    };
    for (Px24& px : expected) mix(px.b, 0x10), mix(px.g, 0xC0), mix(px.r, 0x40);
    blend_gradient_rect_24(*table_, p.bits(), p.stride(), {0, 0, 17, 5, v, v, v, v}, kEverything);
    EXPECT_TRUE(test::same_pixels(p.pixels(), expected, 17));
  }
}

}  // namespace
}  // namespace zxr
