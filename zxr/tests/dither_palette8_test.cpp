// Dithering onto the 8-bit display palette against a plain per-pixel error diffusion written
// from the formulas, over whole rows of any width (well past 1,024), in guarded buffers and in
// place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "zxr/kernels/dither_palette8.h"
#include "picture.h"

namespace zxr {
namespace {

using test::Picture;

// Errors are kept signed here; the kernel stores them biased.
struct Error {
  int luma = 0, cb = 0, cr = 0;
};

int rounded(double x) { return static_cast<int>(x + 0.5); }

struct Cell {
  int level, centre;
};

Cell cb_cell(int v) {
  if (v < -172.8) return {0, -259};
  if (v < -43.2) return {1, -86};
  if (v <= 86.4) return {2, 0};
  return {3, 172};
}

Cell cr_cell(int v) {
  if (v < -43.2) return {0, -86};
  if (v <= 43.2) return {1, 0};
  if (v <= 151.2) return {2, 86};
  return {3, 218};
}

// One pixel given the sum of the errors it receives (a single neighbour counts twice).
std::uint8_t reference_pixel(Px24 p, Error received, Error& left) {
  const int y8 = rounded(0.299 * 8 * p.r) + rounded(0.587 * 8 * p.g) + rounded(0.114 * 8 * p.b);
  const int cb4 = 2 * p.b - rounded(0.168736 * 4 * p.r) - rounded(0.331264 * 4 * p.g);
  const int cr4 = 2 * p.r - rounded(0.418688 * 4 * p.g) - rounded(0.081312 * 4 * p.b);
  // 4 x luminance plus the mean of the two errors, offset by 128.
  const int lumaIndex = (y8 + received.luma + 256) / 2;
  const int level = std::clamp((13 * lumaIndex - 1664) / 1020, 0, 13);
  const int cb = cb4 + received.cb, cr = cr4 + received.cr;
  const Cell u = cb_cell(cb), v = cr_cell(cr);
  left = {std::clamp(lumaIndex - 128 - level * 1020 / 13, -127, 127), std::clamp((cb - u.centre) >> 1, -63, 63),
          std::clamp((cr - v.centre) >> 1, -63, 63)};
  return static_cast<std::uint8_t>(10 + level + 14 * u.level + 56 * v.level);
}

Error sum(Error a, Error b) { return {a.luma + b.luma, a.cb + b.cb, a.cr + b.cr}; }

// Serpentine diffusion: each pixel receives the errors of the pixel before it in the scan and
// of the pixel above; the first row is primed by a pass that feeds each pixel its left
// neighbour's error twice.
std::vector<Px8> reference_dither(const std::vector<Px24>& in, int width, int height) {
  std::vector<Px8> out(in.size());
  if (width <= 0) return out;
  std::vector<Error> above(static_cast<std::size_t>(width));
  Error carry;
  for (int x = 0; x < width; ++x) reference_pixel(in[std::size_t(x)], sum(carry, carry), carry), above[std::size_t(x)] = carry;
  for (int y = 0; y < height; ++y) {
    const bool forward = y % 2 == 0;
    carry = above[forward ? 0 : std::size_t(width - 1)];
    for (int i = 0; i < width; ++i) {
      const auto x = static_cast<std::size_t>(forward ? i : width - 1 - i);
      const std::size_t at = std::size_t(y) * std::size_t(width) + x;
      out[at].v = reference_pixel(in[at], sum(carry, above[x]), carry);
      above[x] = carry;
    }
  }
  return out;
}

std::vector<Px24> flat(Px24 colour, int width, int height) {
  return std::vector<Px24>(std::size_t(std::max(width, 0)) * std::size_t(height), colour);
}

TEST(DitherPalette8, MatchesThePerPixelDiffusionOverWholeRows) {
  std::mt19937 rng(11);
  std::vector<int> widths = test::test_widths(rng);
  widths.insert(widths.end(), {1024, 1025, 2049});
  for (int width : widths) {
    for (int height : {1, 2, 5}) {
      for (int padding : {0, 3}) {
        SCOPED_TRACE(::testing::Message() << width << "x" << height << " padding " << padding);
        Picture<Px24> src(width, height, padding);
        Picture<Px8> dst(width, height, padding + 1);
        src.randomize(rng);
        dst.randomize(rng);
        dither_to_palette8(src.cplane(), dst.plane());
        EXPECT_TRUE(test::same_pixels(dst.pixels(), reference_dither(src.pixels(), width, height), std::max(width, 1)));
      }
    }
  }
}

TEST(DitherPalette8, BlackWhiteAndGreyAreas) {
  struct Case {
    Px24 colour;
    std::uint8_t low, high;  // the indices allowed
  };
  const Case cases[] = {
      {{0, 0, 0}, 94, 94},             // luminance 0, neutral chroma cells
      {{255, 255, 255}, 107, 107},     // luminance 13
      {{128, 128, 128}, 94 + 6, 94 + 7},  // between luminance steps 6 and 7
  };
  for (const Case& c : cases) {
    for (int width : {1, 7, 1025, 2049}) {
      SCOPED_TRACE(::testing::Message() << int(c.colour.r) << " width " << width);
      const int height = 4;
      Picture<Px24> src(width, height);
      Picture<Px8> dst(width, height);
      src.assign(flat(c.colour, width, height));
      dither_to_palette8(src.cplane(), dst.plane());
      const std::vector<Px8> out = dst.pixels();
      long levels = 0;
      for (Px8 p : out) {
        ASSERT_GE(p.v, c.low);
        ASSERT_LE(p.v, c.high);
        levels += p.v - 94;
      }
      if (c.low != c.high && width > 1) {
        // Both steps appear in every row, up to its last pixel, and the mean matches the grey:
        // 128 of 255 is 6.525 of 13 steps.
        for (int y = 0; y < height; ++y) {
          const auto row = dst.plane().row(y);
          EXPECT_NE(std::find(row.begin(), row.end(), Px8{c.low}), row.end()) << y;
          EXPECT_NE(std::find(row.begin(), row.end(), Px8{c.high}), row.end()) << y;
        }
        if (width > 1000) {
          EXPECT_NEAR(double(levels) / double(out.size()), 128.0 * 13 / 255, 0.02);
        }
      }
    }
  }
}

// A display tile converted where it lies: 24-bit rows (stride a multiple of 4) become index
// rows (width rounded up to 4) in the same memory, every pixel of every row converted.
TEST(DitherPalette8, InPlaceConvertsTheWholeWidth) {
  std::mt19937 rng(5);
  for (int width : {1, 5, 1025, 1500}) {
    SCOPED_TRACE(width);
    const int height = 3;
    const int sourceStride = (3 * width + 3) / 4 * 4, indexStride = (width + 3) / 4 * 4;
    Picture<Px24> tile(width, height, sourceStride - 3 * width);
    tile.randomize(rng);
    const std::vector<Px8> expected = reference_dither(tile.pixels(), width, height);
    dither_to_palette8(tile.cplane(), plane<Px8>(tile.bits(), indexStride, width, height));
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = tile.bits() + std::size_t(y) * std::size_t(indexStride);
      ASSERT_EQ(std::memcmp(row, expected.data() + std::size_t(y) * std::size_t(width), std::size_t(width)), 0) << y;
    }
  }
}

}  // namespace
}  // namespace zxr
