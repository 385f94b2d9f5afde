// Blur, brightness, tint and cross-fade against per-pixel references written from the
// formulas, in guarded pictures so that touching a byte past a row's end faults.
#include <gtest/gtest.h>

#include <algorithm>

#include "zxr/kernels/filters.h"
#include "picture.h"

namespace zxr {
namespace {

using test::Picture;

// The two boxes averaged directly, pixel by pixel, edge pixels standing in for those outside.
std::vector<Px32> blur_reference(Picture<Px32>& src, int horizontal, int vertical) {
  const int w = src.width(), h = src.height();
  // The window is half open: halfX = 1 takes columns x - 1 and x, so it reaches one pixel further
  // left and up than right and down. It holds 4 * halfX * halfY samples, and neither half may be
  // 0, because the count is a divisor below.
  const auto box = [&](int x, int y, int byte, int halfX, int halfY) {
    std::uint64_t sum = 0;
    for (int yy = y - halfY; yy < y + halfY; ++yy) {
      for (int xx = x - halfX; xx < x + halfX; ++xx) {
        const Px32& p = src.at(std::clamp(xx, 0, w - 1), std::clamp(yy, 0, h - 1));
        sum += reinterpret_cast<const std::uint8_t*>(&p)[byte];
      }
    }
    // The division is done by a rounded-down 24-bit fraction, which can lose one level: 12 samples
    // of 255 sum to 3060, k is 1398101, and the shifted product is 254 instead of 255. Counts that
    // are powers of two stay exact.
    const std::uint64_t k = (1u << 24) / (std::uint64_t(halfX) * halfY * 4);
    return unsigned((sum * k) >> 24);
  };
  std::vector<Px32> out(std::size_t(w) * h);
  // Bytes are averaged in groups of 8, and the last 1 to 8 bytes of a row are left out of the
  // groups. A row of 24 bytes has 16 grouped ones, a row of 8 has none.
  const std::size_t rowBytes = std::size_t(w) * 4, grouped = (rowBytes - 1) / 8 * 8;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(out.data() + std::size_t(y) * w);
    for (std::size_t i = 0; i < rowBytes; ++i) {
      const int x = int(i / 4), byte = int(i % 4);
      // One box is narrow and tall, the other wide and low. Sizes 4 and 6 give 4 x 12 samples for
      // a and 8 x 6 for b.
      const unsigned a = box(x, y, byte, horizontal / 2, vertical), b = box(x, y, byte, horizontal, vertical / 2);
      // Grouped bytes are halved before they are added, which drops both low bits: 255 and 255
      // give 127 + 127 = 254. The remaining bytes round up and give 255.
      row[i] = std::uint8_t(i < grouped ? (a >> 1) + (b >> 1) : (a + b + 1) >> 1);
    }
  }
  return out;
}

TEST(Filters, BlurMatchesTheDirectAverageOfBothBoxes) {
  std::mt19937 rng(31);
  // The cases include boxes larger than the picture, an odd vertical size whose half rounds down,
  // and a single pixel.
  const struct {
    int width, height, horizontal, vertical;
  } cases[] = {{1, 1, 2, 2}, {3, 5, 2, 2}, {7, 4, 4, 6}, {33, 9, 6, 3}, {2, 17, 8, 2}, {1100, 3, 3, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " H " << c.horizontal << " V " << c.vertical);
    Picture<Px32> src(c.width, c.height, 4);
    Picture<Px32> dst(c.width, c.height, 8);
    src.randomize(rng);
    // A random destination makes a pixel that the blur fails to write show up as a difference.
    dst.randomize(rng);
    ASSERT_EQ(box_blur_32(src.cplane(), dst.plane(), c.horizontal, c.vertical), 0);
    EXPECT_TRUE(test::same_pixels(dst.pixels(), blur_reference(src, c.horizontal, c.vertical), c.width));
  }
}

TEST(Filters, BlurOfUniformWhiteDropsTheLowBitInGroupedBytes) {
  Picture<Px32> src(6, 4), dst(6, 4);
  std::ranges::fill(std::span(src.bits(), std::size_t(src.stride()) * 4), 255);
  ASSERT_EQ(box_blur_32(src.cplane(), dst.plane(), 4, 4), 0);
  for (int y = 0; y < 4; ++y) {
    const auto* row = reinterpret_cast<const std::uint8_t*>(dst.plane().row(y).data());
    // Both boxes hold 32 samples, so each average is exactly 255 and only the way of joining them
    // decides between 254 and 255.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(row[i], i < 16 ? 254 : 255) << y << " byte " << i;
  }
}

TEST(Filters, BlurSizesDecideTheResult) {
  Picture<Px32> src(4, 4), dst(4, 4);
  std::mt19937 rng(32);
  src.randomize(rng);
  const std::vector<Px32> before = [&] {
    dst.randomize(rng);
    return dst.pixels();
  }();
  // A horizontal size of 0 gives 1 whatever the vertical size is, while a vertical size of 0
  // beside a usable horizontal one gives -1, like 1 and negative sizes. The destination has to
  // stay as it was in all six cases.
  const struct {
    int horizontal, vertical, result;
  } cases[] = {{0, 4, 1}, {0, 0, 1}, {1, 4, -1}, {4, 1, -1}, {-4, 4, -1}, {4, 0, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(box_blur_32(src.cplane(), dst.plane(), c.horizontal, c.vertical), c.result)
        << c.horizontal << " " << c.vertical;
  }
  EXPECT_TRUE(test::same_pixels(dst.pixels(), before, 4));
}

TEST(Filters, BrightnessShiftsAndClamps) {
  Picture<Px24> p(5, 1);
  p.assign({{0, 10, 250}, {100, 200, 255}, {1, 2, 3}, {250, 250, 250}, {128, 0, 64}});
  adjust_brightness_row_24(p.plane().row(0), 20);
  EXPECT_EQ(p.pixels(), (std::vector<Px24>{{20, 30, 255}, {120, 220, 255}, {21, 22, 23}, {255, 255, 255}, {148, 20, 84}}));
  // This works on the result of the first call. A shift larger than a byte's range must still stop
  // at 0 and not wrap.
  adjust_brightness_row_24(p.plane().row(0), -300);
  EXPECT_EQ(p.pixels(), std::vector<Px24>(5, {0, 0, 0}));
}

TEST(Filters, TintFollowsThePerPixelRule) {
  std::mt19937 rng(33);
  for (int width : test::test_widths(rng)) {
    for (unsigned level : {0u, 1u, 128u, 255u}) {
      SCOPED_TRACE(::testing::Message() << width << " level " << level);
      Picture<Px32> p(width, 1);
      p.randomize(rng);
      const Px24 tint{10, 20, 30};
      std::vector<Px32> expected = p.pixels();
      for (Px32& px : expected) {
        // The tint is added in full at every level; the level only sets how much of the old colour
        // is kept. At level 128, 200 keeps (200 * 127) >> 8 = 99, and a tint of 20 makes 119. Even
        // level 0 turns 200 into 199 before the tint is added.
        const unsigned keep = 255 - level;
        const auto c = [&](std::uint8_t v, std::uint8_t t) { return std::uint8_t(std::min(255u, ((v * keep) >> 8) + t)); };
        px = {std::uint8_t(255 - (((255 - px.a) * keep) >> 8)), c(px.b, tint.b), c(px.g, tint.g), c(px.r, tint.r)};
      }
      // At level 255 nothing of the source is kept, so the reference itself can be checked against
      // fixed values.
      if (level == 255) {
        for (const Px32& px : expected) ASSERT_EQ(px, (Px32{255, 10, 20, 30}));
      }
      if (!p.pixels().empty()) tint_row_32(p.plane().row(0), std::uint8_t(level), tint);
      EXPECT_TRUE(test::same_pixels(p.pixels(), expected, std::max(width, 1)));
    }
  }
}

TEST(Filters, CrossFadeMixesExactlyTheRowsBytes) {
  std::mt19937 rng(34);
  for (int width : test::test_widths(rng)) {
    for (unsigned level : {0u, 1u, 77u, 255u}) {
      SCOPED_TRACE(::testing::Message() << width << " level " << level);
      // Padding after each destination row must come out untouched.
      Picture<Px24> src(width, 3, 2), dst(width, 3, 5);
      src.randomize(rng);
      dst.randomize(rng);
      // The copy ends with the last row's pixels, so it holds the padding of the first two rows
      // only, and the check below stops there too.
      const std::vector<std::uint8_t> padding_before(dst.bits(), dst.bits() + (dst.stride() * 2 + width * 3));
      std::vector<Px24> expected = dst.pixels();
      const std::vector<Px24> s = src.pixels();
      for (std::size_t i = 0; i < expected.size(); ++i) {
        // The level is the destination's share. The weights add up to 255 but the sum is divided
        // by 256, so mixing 200 with 200 gives 51000 >> 8 = 199.
        const auto mix = [&](std::uint8_t d, std::uint8_t sv) { return std::uint8_t((d * level + sv * (255 - level)) >> 8); };
        expected[i] = {mix(expected[i].b, s[i].b), mix(expected[i].g, s[i].g), mix(expected[i].r, s[i].r)};
      }
      for (int y = 0; y < 3 && width > 0; ++y) cross_fade_row_24(src.cplane().row(y), dst.plane().row(y), std::uint8_t(level));
      EXPECT_TRUE(test::same_pixels(dst.pixels(), expected, std::max(width, 1)));
      for (int y = 0; y < 2; ++y) {
        for (int i = width * 3; i < dst.stride(); ++i) {
          ASSERT_EQ(dst.bits()[y * dst.stride() + i], padding_before[std::size_t(y * dst.stride() + i)]);
        }
      }
    }
  }
}

}  // namespace
}  // namespace zxr
