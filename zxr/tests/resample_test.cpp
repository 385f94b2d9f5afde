// Cubic resampling and span scaling against per-pixel references.
#include <gtest/gtest.h>

#include <cmath>

#include "picture.h"
#include "zxr/kernels/resample_cubic.h"
#include "zxr/kernels/span_scale.h"

namespace zxr {
namespace {

using test::Picture;

// The cubic Lagrange weights for t = i / 256, written out as in the reference.
std::array<float, 4> weights(int i) {
  // For i = 0 the weights are 0, 1, 0, 0, so the sample is the pixel itself. For i = 128 they are
  // -0.0625, 0.5625, 0.5625, -0.0625: the sum is 1, but the negative ends can push a result
  // outside 0 to 255.
  const float t = static_cast<float>(i) / 256.0f;
  return {-t * (t - 1) * (t - 2) / 6, (t + 1) * (t - 1) * (t - 2) / 2, -(t + 1) * t * (t - 2) / 2,
          (t + 1) * t * (t - 1) / 6};
}

// One kernel with the pixel layout the reference needs to imitate it.
struct CubicCase {
  const char* name;
  void (*kernel)(const CubicJob&);
  // srcFirst and dstFirst are the byte offsets of the first channel within a pixel, and bits is
  // the number of fraction bits in a source position.
  int srcBytes, srcFirst, dstBytes, dstFirst, channels, bits;
};

TEST(ResampleCubic, MatchesTheSeparableReference) {
  const CubicCase cases[] = {{"24", resample_cubic_24, 3, 0, 3, 0, 3, 30},
                             {"24B", resample_cubic_24b, 3, 0, 4, 1, 3, 16},
                             {"32", resample_cubic_32, 4, 0, 4, 0, 4, 16},
                             {"24C", resample_cubic_24c, 4, 1, 3, 0, 3, 16}};
  std::mt19937 rng(31);
  for (const CubicCase& c : cases) {
    for (int width : {1, 3, 7, 64}) {
      for (float scale : {0.37f, 1.0f, 2.5f}) {
        const int height = 5;
        const int srcW = int(std::round(width / scale)), srcH = int(std::round(height / scale));
        // Width 1 at scale 2.5 rounds to a source of 0 pixels, which has nothing to sample.
        if (srcW < 1 || srcH < 1) continue;
        SCOPED_TRACE(::testing::Message() << c.name << " width " << width << " scale " << scale);
        std::vector<std::uint8_t> src(std::size_t(srcW * srcH * c.srcBytes));
        test::GuardedBuffer guardedSrc(src.size());
        test::fill_random(guardedSrc.bytes(), rng);
        test::GuardedBuffer dst(std::size_t(width * height * c.dstBytes));
        std::fill(dst.bytes().begin(), dst.bytes().end(), 0);
        const std::uint8_t* s = guardedSrc.data();
        std::vector<std::uint8_t> expected(dst.size(), 0);
        const float one = float(std::int64_t{1} << c.bits);
        // The step is truncated, as in 65536 / 2.5 = 26214. With 30 fraction bits and scale 0.37
        // it is about 2.9 billion, too large for a signed 32-bit integer, hence the 64-bit
        // positions.
        const auto step = std::int64_t(one / scale);
        for (int i = 0; i < height; ++i) {
          const std::int64_t y = i * step;
          // The top eight fraction bits choose the weights. With 16 bits and step 26214, row 1
          // gives 26214 >> 8 = 102, so t = 102 / 256 between source rows 0 and 1.
          const auto wy = weights(int((y >> (c.bits - 8)) & 0xFF));
          const int iy = int(y >> c.bits);
          for (int j = 0; j < width; ++j) {
            const std::int64_t x = j * step;
            const auto wx = weights(int((x >> (c.bits - 8)) & 0xFF));
            const int ix = int(x >> c.bits);
            std::uint8_t* out = &expected[std::size_t((i * width + j) * c.dstBytes)];
            // A four-byte result from a three-channel source gets 255 in byte 0, and its channels
            // start at byte 1.
            if (c.dstBytes == 4 && c.channels == 3) out[0] = 255;
            for (int ch = 0; ch < c.channels; ++ch) {
              auto column = [&](int col) {
                // Taps run from one pixel before the position to two after it, so at the borders
                // the edge pixel is repeated. In a source one pixel wide all four columns are the
                // same.
                col = std::clamp(col, 0, srcW - 1);
                auto at = [&](int row) {
                  row = std::clamp(row, 0, srcH - 1);
                  return s[(row * srcW + col) * c.srcBytes + c.srcFirst + ch];
                };
                // Each column is summed vertically first and the four sums are then combined
                // horizontally. Float addition is not associative, so another order could round
                // differently and break the exact comparison.
                return wy[0] * at(iy - 1) + wy[1] * at(iy) + wy[2] * at(iy + 1) + wy[3] * at(iy + 2);
              };
              const float v = wx[0] * column(ix - 1) + wx[1] * column(ix) + wx[2] * column(ix + 1) +
                              wx[3] * column(ix + 2) + 0.5f;
              // The 0.5 added above makes the truncation round to nearest; the limits catch the
              // overshoot caused by negative weights.
              out[c.dstFirst + ch] = std::uint8_t(v <= 0 ? 0 : v >= 255 ? 255 : int(v));
            }
          }
        }
        c.kernel({s, dst.data(), srcW * c.srcBytes, width * c.dstBytes, width, height, scale, scale, 0, 0});
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dst.data()));
        // At scale 1 the step is exactly one pixel, the fractions stay 0 and the weights are 0, 1,
        // 0, 0, so equal layouts must come out byte for byte.
        if (scale == 1.0f && c.srcBytes == c.dstBytes) {
          EXPECT_TRUE(std::equal(s, s + src.size(), dst.data())) << "identity scale is a copy";
        }
      }
    }
  }
}

// Fields not set here are zero, so a test only fills in the edges and steps it needs. The span
// holds the bare pointers, and both buffers must outlive it.
ZxrSpan span_over(const std::uint8_t* texture, int textureStride, std::uint8_t* dst, int dstStride) {
  ZxrSpan s{};
  s.source = texture;
  s.sourceStride = textureStride;
  s.destinationRow = dst;
  s.destinationStride = dstStride;
  return s;
}

TEST(SpanScale, BilinearMatchesTheReference) {
  std::mt19937 rng(5);
  const int tw = 9, th = 7;
  test::GuardedBuffer texture(tw * th * 4);
  test::fill_random(texture.bytes(), rng);
  for (int bytes : {3, 4}) {
    test::GuardedBuffer dst(8 * 6 * bytes);
    // expected starts as a copy of these random bytes, so a write outside the drawn columns shows
    // up as a difference.
    test::fill_random(dst.bytes(), rng);
    std::vector<std::uint8_t> expected(dst.bytes().begin(), dst.bytes().end());
    ZxrSpan s = span_over(texture.data(), tw * bytes, dst.data(), 8 * bytes);
    // Positions have 16 fraction bits. The left edge runs from 1.25 in steps of 0.5 and the right
    // from 7 in steps of -0.25, so row 0 draws columns 1 to 6 and row 4 only 3 to 5.
    s.leftX = (1 << 16) + 0x4000;
    s.rightX = 7 << 16;
    s.leftXStep = 1 << 15;
    s.rightXStep = -(1 << 14);
    s.u = 0x18000;
    s.v = 0x08000;
    s.uStepRow = 0x3000;
    s.vStepRow = 0x10000;
    s.uStepPixel = 0x9000;
    s.vStepPixel = 0x1000;
    s.rows = 5;
    for (int r = 0; r < s.rows; ++r) {
      const std::int64_t left = s.leftX + std::int64_t(r) * s.leftXStep, right = s.rightX + std::int64_t(r) * s.rightXStep;
      // u and v belong to the exact edge, but drawing starts at the whole column to its left, so
      // both are moved back by the edge's fraction. In row 0 that is 64 / 256: u becomes 0x18000 -
      // 0x2400 = 0x15C00.
      const std::int64_t back = (left >> 8) & 0xFF;
      std::int64_t u = s.u + std::int64_t(r) * s.uStepRow - ((back * s.uStepPixel) >> 8);
      std::int64_t v = s.v + std::int64_t(r) * s.vStepRow - ((back * s.vStepPixel) >> 8);
      // The right column is excluded, so a right edge at 7 ends the row at column 6.
      for (std::int64_t x = left >> 16; x < (right >> 16); ++x, u += s.uStepPixel, v += s.vStepPixel) {
        // Twelve fraction bits are kept, so 0x15C00 gives 0x5C0. XOR with 0xFFF is 4095 minus the
        // fraction, which makes the four weights add up to 4095 squared and not 4096 squared.
        const unsigned fx = unsigned(u >> 4) & 0xFFF, fy = unsigned(v >> 4) & 0xFFF;
        const std::uint64_t w[4] = {std::uint64_t(fx ^ 0xFFF) * (fy ^ 0xFFF), std::uint64_t(fx) * (fy ^ 0xFFF),
                                    std::uint64_t(fx ^ 0xFFF) * fy, std::uint64_t(fx) * fy};
        // The taps also read the texel to the right and the row below, so u and v must stay short
        // of the last column and row. Here u peaks near 4.17 and v near 4.61 in a 9 x 7 texture.
        const std::uint8_t* t = texture.data() + (v >> 16) * tw * bytes + (u >> 16) * bytes;
        const std::uint8_t* taps[4] = {t, t + bytes, t + tw * bytes, t + tw * bytes + bytes};
        std::uint8_t* out = &expected[std::size_t(r * 8 * bytes + x * bytes)];
        for (int ch = 0; ch < bytes; ++ch) {
          std::uint64_t sum = 0;
          for (int k = 0; k < 4; ++k) sum += w[k] * taps[k][ch];
          out[ch] = std::uint8_t(sum >> 24);
        }
      }
    }
    if (bytes == 3) {
      scale_span_bilinear_24(s);
    } else {
      // Laid over an empty destination the sample is stored as it is, except where its alpha
      // is 0 and nothing changes.
      std::fill(dst.bytes().begin(), dst.bytes().end(), 0);
      for (std::size_t i = 0; i < expected.size(); i += 4) {
        // Alpha is byte 0 of the four.
        if (expected[i] == 0) {
          std::fill(&expected[i], &expected[i] + 4, 0);
        }
      }
      // Pixels outside the span keep the destination's (now zero) bytes.
      std::vector<std::uint8_t> drawnOnly(expected.size(), 0);
      for (int r = 0; r < s.rows; ++r) {
        const std::int64_t left = s.leftX + std::int64_t(r) * s.leftXStep, right = s.rightX + std::int64_t(r) * s.rightXStep;
        for (std::int64_t x = left >> 16; x < (right >> 16); ++x) {
          std::copy_n(&expected[std::size_t((r * 8 + x) * 4)], 4, &drawnOnly[std::size_t((r * 8 + x) * 4)]);
        }
      }
      expected = drawnOnly;
      scale_span_bilinear_32(s);
    }
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dst.data())) << bytes;
  }
}

TEST(SpanScale, UniformWhiteGives254AndNearestPicksTexels) {
  std::vector<std::uint8_t> white(4 * 4 * 3, 255);
  std::vector<std::uint8_t> out(3 * 3, 0);
  ZxrSpan s = span_over(white.data(), 12, out.data(), 9);
  s.leftX = 0;
  s.rightX = 3 << 16;
  s.u = 0x8000;
  s.v = 0x8000;
  s.uStepPixel = 0x8000;
  s.rows = 1;
  scale_span_bilinear_24(s);
  // The weights total 4095 squared but the shift divides by 4096 squared: 255 becomes 254.87,
  // truncated to 254.
  for (std::uint8_t b : out) EXPECT_EQ(b, 254);

  std::vector<std::uint8_t> ramp(4 * 3);
  // Integer division gives the three bytes of a texel one value: 0, 10, 20, 30.
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = std::uint8_t(i / 3 * 10);
  std::fill(out.begin(), out.end(), 0);
  // Starting from a fresh span clears the half-texel u and v of the bilinear call.
  s = span_over(ramp.data(), 12, out.data(), 9);
  s.rightX = 3 << 16;
  s.uStepPixel = 0x18000;  // 1.5 texels a pixel: texels 0, 1, 3
  s.rows = 1;
  scale_span_nearest_24(s);
  EXPECT_EQ(out[0], 0);
  // Position 1.5 is truncated to texel 1; rounding up would give 20.
  EXPECT_EQ(out[3], 10);
  EXPECT_EQ(out[6], 30);
}

TEST(SpanScale, AlphaMembersLayTheSampleOver) {
  // An opaque texture replaces the destination; a transparent one leaves it.
  std::vector<std::uint8_t> opaque(3 * 3 * 4);
  for (std::size_t i = 0; i < opaque.size(); i += 4) {
    opaque[i] = 255;
    opaque[i + 1] = 10;
    opaque[i + 2] = 20;
    opaque[i + 3] = 30;
  }
  std::vector<std::uint8_t> d24(2 * 3, 200);
  ZxrSpan s = span_over(opaque.data(), 12, d24.data(), 6);
  // Two pixels are drawn from a texture three texels wide, so the right-hand tap of the second, at
  // column 2, is still inside.
  s.rightX = 2 << 16;
  s.uStepPixel = 0x10000;
  s.rows = 1;
  scale_span_bilinear_24b(s);
  // The weights sum to 4095 squared, so the sample is (254, 9, 19, 29); then
  // ((255 - 254) * 200 + 256 * 9) / 256 = 9.
  EXPECT_EQ(d24[0], 9);
  // (1 * 200 + 256 * 19) / 256 = 19.78, truncated to 19.
  EXPECT_EQ(d24[1], 19);
  std::vector<std::uint8_t> d32(2 * 4, 0);
  s = span_over(opaque.data(), 12, d32.data(), 8);
  s.rightX = 2 << 16;
  s.uStepPixel = 0x10000;
  s.rows = 1;
  scale_span_bilinear_32(s);
  // Over zero bytes the sample is stored as it is. Widening to int makes a failure print numbers
  // instead of characters.
  EXPECT_EQ(std::vector<int>(d32.begin(), d32.begin() + 4), (std::vector<int>{254, 9, 19, 29}));
  std::vector<std::uint8_t> clear(3 * 3 * 4, 0), kept{90, 1, 2, 3, 90, 1, 2, 3};
  s = span_over(clear.data(), 12, kept.data(), 8);
  s.rightX = 2 << 16;
  s.uStepPixel = 0x10000;
  s.rows = 1;
  scale_span_bilinear_32(s);
  // A transparent sample keeps the colours; the alpha becomes 0 + 90 * 255 / 256 = 89.
  EXPECT_EQ(kept, (std::vector<std::uint8_t>{89, 1, 2, 3, 89, 1, 2, 3}));
}

}  // namespace
}  // namespace zxr
