// The fixed-factor kernels and the box reducers against per-pixel references.
#include <gtest/gtest.h>

#include "zxr/kernels/box_reduce.h"
#include "picture.h"
#include "zxr/kernels/scale.h"

namespace zxr {
namespace {

using test::Picture;

// Compares the scaling kernels that use whole-number factors with references worked out one pixel
// at a time. The randomized tests fill a source, compute the expected pixels with plain integer
// arithmetic, run the kernel and compare the whole destination. The references copy the rounding
// as well as the geometry: halving and doubling drop low bits at each step, while box reduction
// rounds its mean to nearest. Small examples with fixed numbers pin down the same rules without
// the reference code.
std::uint8_t half_sum(std::uint8_t a, std::uint8_t b) { return std::uint8_t(a / 2 + b / 2); }
// Each input loses its low bit before the sum, so 255 with 255 gives 254 and 1 with 1 gives 0. A
// true mean would not match the doubling kernel.
Px24 average(Px24 a, Px24 b) { return {half_sum(a.b, b.b), half_sum(a.g, b.g), half_sum(a.r, b.r)}; }

TEST(ScaleFixed, HalveAveragesFieldsDroppingLowBits) {
  std::mt19937 rng(3);
  for (int width : test::test_widths(rng)) {
    for (int height : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << width << "x" << height);
      Picture<Px16> src(2 * width, 2 * height, 2);
      Picture<Px24> dst(width, height, 1);
      src.randomize(rng);
      std::vector<Px24> expected;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          // Field by field: halve each pixel's fields, add vertically, halve again, add across.
          unsigned fields[3] = {0, 0, 0};
          // Blue, green and red of a 565 pixel, lowest bits first; green has the extra bit.
          const int shifts[3] = {0, 5, 11}, masks[3] = {31, 63, 31};
          for (int f = 0; f < 3; ++f) {
            unsigned across[2];
            for (int dx = 0; dx < 2; ++dx) {
              const unsigned top = (src.at(2 * x + dx, 2 * y).value() >> shifts[f]) & masks[f];
              const unsigned bottom = (src.at(2 * x + dx, 2 * y + 1).value() >> shifts[f]) & masks[f];
              across[dx] = top / 2 + bottom / 2;
            }
            fields[f] = across[0] / 2 + across[1] / 2;
          }
          expected.push_back(expand565(std::uint16_t(fields[0] | fields[1] << 5 | fields[2] << 11)));
        }
      }
      halve_565_to_24(src.cplane(), dst.plane());
      EXPECT_TRUE(test::same_pixels(dst.pixels(), expected, std::max(width, 1)));
    }
  }
  Px16 white[4] = {Px16::of(0xFFFF), Px16::of(0xFFFF), Px16::of(0xFFFF), Px16::of(0xFFFF)};
  Px24 out{};
  halve_565_to_24(cplane<Px16>(white, 4, 2, 2), plane<Px24>(&out, 3, 1, 1));
  // White field 31 becomes 15 + 15 = 30 in both passes and widens to 240; the six-bit 63 becomes
  // 62 and widens to 248.
  EXPECT_EQ(out, (Px24{240, 248, 240}));
}

TEST(ScaleFixed, DoubleInterpolatesBetweenPixelsAndRows) {
  std::mt19937 rng(4);
  for (int width : {9, 10, 11, 17, 640}) {
    for (int height : {2, 3, 6}) {
      SCOPED_TRACE(::testing::Message() << width << "x" << height);
      Picture<Px24> src(width / 2, height / 2, 3);
      Picture<Px24> dst(width, height, 0);
      src.randomize(rng);
      dst.randomize(rng);
      // Starting from the destination's own random pixels makes untouched ones count: width 9
      // gives sw = 4, so columns 0 to 7 are written and column 8 must keep its old value. An odd
      // height leaves its last row in the same way.
      std::vector<Px24> expected = dst.pixels();
      const int sw = width / 2, sh = height / 2;
      auto even = [&](int j, int x) {
        const int k = x / 2;
        // The last source column has no right neighbour and is averaged with itself, which still
        // costs an odd value its low bit.
        return x % 2 == 0 ? src.at(k, j) : average(src.at(k, j), src.at(std::min(k + 1, sw - 1), j));
      };
      for (int j = 0; j < sh; ++j) {
        for (int x = 0; x < 2 * sw; ++x) {
          expected[std::size_t(2 * j * width + x)] = even(j, x);
          expected[std::size_t((2 * j + 1) * width + x)] = average(even(j, x), even(std::min(j + 1, sh - 1), x));
        }
      }
      double_24(src.cplane(), dst.plane());
      EXPECT_TRUE(test::same_pixels(dst.pixels(), expected, width));
    }
  }
}

TEST(ScaleFixed, DoubleWorkedExamples) {
  std::vector<Px24> src(5, Px24{0, 0, 0});
  src[1] = {254, 254, 254};
  std::vector<Px24> dst(20, Px24{1, 1, 1});
  double_24(cplane<Px24>(src.data(), 15, 4, 1), plane<Px24>(dst.data(), 24, 8, 2));
  for (const Px24& p : dst) EXPECT_EQ(p, (Px24{1, 1, 1}));  // width 8: nothing happens
  double_24(cplane<Px24>(src.data(), 15, 5, 1), plane<Px24>(dst.data(), 30, 10, 2));
  EXPECT_EQ(dst[0], (Px24{0, 0, 0}));
  EXPECT_EQ(dst[1], (Px24{127, 127, 127}));
  EXPECT_EQ(dst[2], (Px24{254, 254, 254}));
}

template <class Px>
void check_box(int factor, std::mt19937& rng) {
  for (int width : {1, 3, 7, 64}) {
    for (int height : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << "factor " << factor << " " << width << "x" << height);
      Picture<Px> src(width * factor, height * factor, 1);
      Picture<Px> dst(width, height, 2);
      src.randomize(rng);
      std::vector<Px> expected(std::size_t(width * height));
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          for (std::size_t c = 0; c < sizeof(Px); ++c) {
            unsigned sum = 0;
            for (int dy = 0; dy < factor; ++dy) {
              for (int dx = 0; dx < factor; ++dx) {
                sum += reinterpret_cast<const std::uint8_t*>(&src.at(x * factor + dx, y * factor + dy))[c];
              }
            }
            const unsigned area = unsigned(factor * factor);
            // Adding half the area rounds to nearest: for factor 2, a sum of 2 gives (2 + 2) / 4 =
            // 1 and a sum of 1 gives 0.
            reinterpret_cast<std::uint8_t*>(&expected[std::size_t(y * width + x)])[c] =
                std::uint8_t((sum + area / 2) / area);
          }
        }
      }
      if constexpr (sizeof(Px) == 3) reduce_box_24(src.cplane(), dst.plane(), factor);
      else reduce_box_32(src.cplane(), dst.plane(), factor);
      EXPECT_TRUE(test::same_pixels(dst.pixels(), expected, width));
    }
  }
}

TEST(BoxReduce, MeansOfBlocks) {
  std::mt19937 rng(8);
  for (int factor : {1, 2, 3, 6, 7, 10, 11, 12}) {
    check_box<Px24>(factor, rng);
    check_box<Px32>(factor, rng);
  }
  const Px24 four[4] = {{0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  Px24 out{};
  reduce_box_24(cplane<Px24>(four, 6, 2, 2), plane<Px24>(&out, 3, 1, 1), 2);
  EXPECT_EQ(out, (Px24{1, 1, 1}));
}

TEST(BoxReduce, NegativeDestinationStrideWritesBottomUp) {
  const Px24 src[2] = {{10, 10, 10}, {50, 50, 50}};
  Px24 dst[2] = {};
  // The plane starts at the last pixel and steps back 3 bytes a row, so source row 0 lands in
  // dst[1] and row 1 in dst[0].
  reduce_box_24(cplane<Px24>(src, 3, 1, 2), plane<Px24>(&dst[1], -3, 1, 2), 1);
  EXPECT_EQ(dst[1], (Px24{10, 10, 10}));
  EXPECT_EQ(dst[0], (Px24{50, 50, 50}));
}

}  // namespace
}  // namespace zxr
