// Cubic resampling, textured spans, the blur and palette conversion of the bitmap surface, with
// both tables, against references written from their definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "surface_support.h"

namespace binsrv {
namespace {

using namespace test;

// The cubic weights from their definition, in double precision stored as floats.
std::array<float, 4> weights(int i) {
  // The weights come from t, the position between two samples in 256ths. At i = 0 they are 0, 1,
  // 0, 0, so a sample is reproduced exactly. At i = 128 they are -0.0625, 0.5625, 0.5625, -0.0625,
  // which sum to 1 but include negative parts, so a blend can leave the 0 to 255 range.
  const double t = i / 256.0;
  return {float(-t * (t - 1) * (t - 2) / 6), float((t + 1) * (t - 1) * (t - 2) / 2), float(-(t + 1) * t * (t - 2) / 2),
          float((t + 1) * t * (t - 1) / 6)};
}

// One resampler and the layout that cubic_reference needs to imitate it. srcFirst and dstFirst are
// byte offsets of the first resampled channel within a pixel, so 1 steps over a leading alpha
// byte. fractionBits is the precision of the fixed-point source positions.
struct CubicForm {
  const char* name;
  int srcBytes, srcFirst, dstBytes, dstFirst, channels, fractionBits;
  HRESULT (IBitmapSurface::*method)(const BYTE*, BYTE*, LONG, LONG, LONG, LONG, float, float, float, float);
};

// Output (x, y) of a cubic resampler as its definition computes it.
std::vector<std::uint8_t> cubic_reference(const CubicForm& f, const std::vector<std::uint8_t>& src, int srcStride,
                                          int width, int height, float sx, float sy, float ox, float oy) {
  // The source size is not passed in but derived from the output size and the scale: 650 columns
  // at scale 0.5 come from trunc(1300.5) = 1300.
  const int cols = int(std::trunc(float(width) / sx + 0.5f)), rows = int(std::trunc(float(height) / sy + 0.5f));
  const float one = float(std::int64_t{1} << f.fractionBits);
  // The steps are truncated to fixed point and then multiplied by the index, so the truncation
  // error grows along a row. The reference has to truncate the same way to match byte for byte.
  const auto xStep = std::int64_t(one / sx), yStep = std::int64_t(one / sy);
  const auto x0 = std::int64_t(ox * one), y0 = std::int64_t(oy);
  // Keeps the top 8 fraction bits as the index into the 256 weight sets: a shift of 20 for 28
  // fraction bits, 8 for 16.
  const int shift = f.fractionBits - 8;
  std::vector<std::uint8_t> out(std::size_t(width) * height * f.dstBytes);
  // At width 0 cols is 0 as well, and the padding below would read column cols - 1, before the
  // start of the working row.
  if (width == 0) return out;
  for (int j = 0; j < height; ++j) {
    const std::int64_t y = y0 + j * yStep, p = y >> f.fractionBits;
    const auto wy = weights(int((y >> shift) & 0xFF));
    // Rows outside the picture repeat the nearest edge row, so the tap at p - 1 reads row 0 again
    // when p is 0.
    auto row = [&](std::int64_t r) { return &src[std::size_t(std::clamp<std::int64_t>(r, 0, rows - 1)) * std::size_t(srcStride)]; };
    // The working row: column c of the vertical pass, then t[0] replaced by t[1] and the three
    // after the last copies of it.
    std::vector<float> t(std::size_t(cols + 3) * f.channels);
    for (int c = 0; c < cols; ++c)
      for (int ch = 0; ch < f.channels; ++ch) {
        const std::size_t at = std::size_t(c * f.srcBytes + f.srcFirst + ch);
        // The vertical result stays a float. Rounding happens once, after the horizontal pass,
        // because rounding here as well would change the final bytes.
        t[std::size_t(c * f.channels + ch)] =
            wy[0] * row(p - 1)[at] + wy[1] * row(p)[at] + wy[2] * row(p + 1)[at] + wy[3] * row(p + 2)[at];
      }
    for (int ch = 0; ch < f.channels; ++ch) {
      // Column 0 is overwritten by column 1, so with more than one column the first source column
      // has no influence on the output. Columns A B C D become B B C D D D D once the padding is
      // added.
      if (cols > 1) t[std::size_t(ch)] = t[std::size_t(f.channels + ch)];
      for (int k = 0; k < 3; ++k) t[std::size_t((cols + k) * f.channels + ch)] = t[std::size_t((cols - 1) * f.channels + ch)];
    }
    for (int i = 0; i < width; ++i) {
      // The horizontal taps begin at q, not q - 1 as the rows do, so the main weight wx[1] falls
      // on column q + 1. This is the shift by one column that CubicEdgeCases checks at scale 1.
      const std::int64_t x = x0 + i * xStep, q = x >> f.fractionBits;
      const auto wx = weights(int((x >> shift) & 0xFF));
      std::uint8_t* px = &out[std::size_t((j * width + i) * f.dstBytes)];
      // Output pixels with a byte not fed from the source get 255 there. That applies to the 24 to
      // 32 form, whose channels start at byte 1.
      if (f.dstBytes == 4 && f.channels == 3) px[0] = 255;
      for (int ch = 0; ch < f.channels; ++ch) {
        // The working row holds cols + 3 columns, so cols + 2 is the last valid index, and taps
        // beyond it reuse that last copy.
        auto tap = [&](std::int64_t k) { return t[std::size_t(std::min<std::int64_t>(k, cols + 2) * f.channels + ch)]; };
        // Adding 0.5 before truncating rounds to nearest: 99.6 becomes 100.1 and then 100. The
        // clamp then catches overshoot from the negative weights, such as 260 or -5.
        const float v = tap(q) * wx[0] + tap(q + 1) * wx[1] + tap(q + 2) * wx[2] + tap(q + 3) * wx[3] + 0.5f;
        px[f.dstFirst + ch] = std::uint8_t(std::clamp(std::trunc(v), 0.0f, 255.0f));
      }
    }
  }
  return out;
}

// The values follow the field order of CubicForm. ResampleCubic24 works with 28 fraction bits, the
// other three with 16, and the difference shows in the truncated steps.
const CubicForm kCubicForms[] = {
    {"ResampleCubic24", 3, 0, 3, 0, 3, 28, &IBitmapSurface::ResampleCubic24},
    {"ResampleCubic32To24", 4, 1, 3, 0, 3, 16, &IBitmapSurface::ResampleCubic32To24},
    {"ResampleCubic32", 4, 0, 4, 0, 4, 16, &IBitmapSurface::ResampleCubic32},
    {"ResampleCubic24To32", 3, 0, 4, 1, 3, 16, &IBitmapSurface::ResampleCubic24To32},
};

// Compares each method with cubic_reference byte for byte. Round 0 uses scale 1, round 1 random
// scales, and round 2 adds a fractional horizontal offset.
TEST(Resample, CubicResamplersFollowTheirDefinition) {
  std::mt19937 rng(23);
  for (KernelTable table : kTables)
    for (const CubicForm& f : kCubicForms)
      for (int width : kWidths)
        for (int round = 0; round < 3; ++round) {
          const int height = 1 + int(rng() % 7);
          // Scales that leave at least one source column and row.
          const float sx = round == 0 ? 1.0f : std::min(0.3f + float(rng() % 270) / 100.0f, float(std::max(width, 1)));
          const float sy = round == 0 ? 1.0f : std::min(0.3f + float(rng() % 270) / 100.0f, float(height));
          const float ox = round == 2 ? float(rng() % 100) / 100.0f : 0.0f;
          // Width 0 is treated as 1 here, so the source has at least one column even when no
          // output is expected.
          const int cols = std::max(1, int(std::trunc(float(std::max(width, 1)) / sx + 0.5f)));
          const int rows = std::max(1, int(std::trunc(float(height) / sy + 0.5f)));
          SCOPED_TRACE(::testing::Message() << table_name(table) << " " << f.name << " " << width << "x" << height
                                            << " from " << cols << "x" << rows << " scales " << sx << "," << sy);
          // Exactly the source columns and rows that take part, guarded.
          zxr::test::GuardedBuffer src(std::size_t(cols * f.srcBytes) * rows);
          zxr::test::fill_random(src.bytes(), rng);
          zxr::test::GuardedBuffer dst(std::size_t(width) * height * f.dstBytes);
          // Random content in the destination makes a byte that the method fails to write likely
          // to differ from the reference.
          zxr::test::fill_random(dst.bytes(), rng);
          Surface surface(table);
          EXPECT_EQ((surface.get()->*f.method)(src.data(), dst.data(), cols * f.srcBytes, width * f.dstBytes, width,
                                                height, sx, sy, ox, 0.0f),
                    S_OK);
          const std::vector<std::uint8_t> source(src.data(), src.data() + src.size());
          const auto expected = cubic_reference(f, source, cols * f.srcBytes, width, height, sx, sy, ox, 0.0f);
          EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dst.data()));
        }
}

// Small cases with results that can be worked out by hand, independent of cubic_reference.
TEST(Resample, CubicEdgeCases) {
  Surface surface(KernelTable::plain);
  // Scales 1: output column x takes source column x + 1, the last repeating; rows are rows.
  std::vector<Px24> src(5 * 2), dst(5 * 2);
  // The ten pixels all differ, so a result taken from the wrong column or row cannot compare
  // equal.
  for (int i = 0; i < 10; ++i) src[std::size_t(i)] = {std::uint8_t(10 * i), std::uint8_t(i), 0};
  surface->ResampleCubic24(&src[0].b, &dst[0].b, 15, 15, 5, 2, 1.0f, 1.0f, 0.0f, 0.0f);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(dst[std::size_t(y * 5 + x)], src[std::size_t(y * 5 + std::min(x + 1, 4))]) << x << "," << y;
  // 24 to 32 writes alpha 255; a uniform picture with alpha 128 keeps it.
  std::vector<Px32> out(4 * 3), grey(4 * 3, Px32{128, 100, 90, 80});
  // The source stride stays 15 although 4 columns are read, so the fifth pixel of each row is
  // skipped.
  surface->ResampleCubic24To32(&src[0].b, &out[0].a, 15, 16, 4, 2, 1.0f, 1.0f, 0.0f, 0.0f);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[std::size_t(i)].a, 255);
  // These scales derive trunc(3.57) = 3 source columns and trunc(2.5) = 2 rows, which fit inside
  // the 4 x 3 picture. Since the weights sum to 1, a constant channel comes back unchanged after
  // rounding.
  surface->ResampleCubic32(&grey[0].a, &out[0].a, 16, 16, 4, 3, 1.3f, 1.5f, 0.0f, 0.0f);
  for (const Px32& p : out) EXPECT_EQ(p.a, 128);
}

TEST(Resample, PicturesBeyondTheOldWorkingRowsAreResampledWhole) {
  // 1300 source columns and rows: beyond the 1021 that a fixed working row held.
  std::mt19937 rng(5);
  Surface surface(KernelTable::mmx);
  zxr::test::GuardedBuffer src(std::size_t(1300) * 3 * 1300), dst(std::size_t(650) * 3 * 650);
  zxr::test::fill_random(src.bytes(), rng);
  // Checks completion and the returned code; the pixels are not compared here.
  EXPECT_EQ(surface->ResampleCubic24(src.data(), dst.data(), 1300 * 3, 650 * 3, 650, 650, 0.5f, 0.5f, 0.0f, 0.0f), S_OK);
}

// The plain span: back off by (step >> 8) * f, draw where u > 0 and v > 0 with 12-bit
// fractions; the MMX span: back off by (f16 * step) >> 16, draw every pixel with 8-bit weights.
void span_reference(KernelTable table, const BinSpanRecord& s, Picture<Px24>& texture, std::vector<Px24>& out, int outWidth) {
  // Edges and texture positions are 16.16 fixed point, held in 64 bits so that the products with
  // the fractions below cannot overflow.
  std::int64_t left = s.leftX, right = s.rightX, u0 = s.u, v0 = s.v;
  for (int r = 0; r < s.rows; ++r) {
    std::int64_t u, v;
    if (table == KernelTable::plain) {
      // Takes the top 8 bits of the edge's fraction. For left = 1.5 and a step of 1.0, f is 128
      // and u moves back by 256 * 128 = 0x8000, half a step. The other branch gives the same here,
      // but the two differ once the step or the fraction has low bits that this form drops.
      const std::int64_t f = (left >> 8) & 0xFF;
      u = u0 - (std::int64_t(s.uStepPixel) >> 8) * f;
      v = v0 - (std::int64_t(s.vStepPixel) >> 8) * f;
    } else {
      const std::int64_t f = left & 0xFFFF;
      u = u0 - ((f * s.uStepPixel) >> 16);
      v = v0 - ((f * s.vStepPixel) >> 16);
    }
    // The right edge is exclusive, and a right edge at or left of the left edge gives an empty
    // row.
    for (std::int64_t x = left >> 16; x < (right >> 16); ++x, u += s.uStepPixel, v += s.vStepPixel) {
      Px24& d = out[std::size_t(r * outWidth + x)];
      const int tx = int(u >> 16), ty = int(v >> 16);
      if (table == KernelTable::plain) {
        // The skipped pixel keeps its old content, while the loop header still advances u and v,
        // so a row can start undrawn and begin drawing once both are positive.
        if (u <= 0 || v <= 0) continue;
        const std::int64_t fx = (u >> 4) & 0xFFF, fy = (v >> 4) & 0xFFF;
        for (int c = 0; c < 3; ++c) {
          // A neighbour is read only when its weight is not zero, so a position exactly on the
          // last texel does not reach outside the texture. The weights sum to 4095 squared,
          // slightly under 2^24, so the shift darkens a little: 255 becomes 254.
          const std::int64_t sum = bytes(texture.at(tx, ty))[c] * (4095 - fx) * (4095 - fy) +
                                   (fx ? bytes(texture.at(tx + 1, ty))[c] * fx * (4095 - fy) : 0) +
                                   (fy ? bytes(texture.at(tx, ty + 1))[c] * (4095 - fx) * fy : 0) +
                                   (fx && fy ? bytes(texture.at(tx + 1, ty + 1))[c] * fx * fy : 0);
          bytes(d)[c] = std::uint8_t(sum >> 24);
        }
      } else {
        const unsigned fu = unsigned(u >> 8) & 0xFF, fv = unsigned(v >> 8) & 0xFF;
        // Each weight is truncated to 8 bits separately, so together they stay below 256. At fu =
        // fv = 0 only w00 remains, with 65025 >> 8 = 254.
        const unsigned w00 = ((255 - fu) * (255 - fv)) >> 8, w01 = (fu * (255 - fv)) >> 8, w10 = ((255 - fu) * fv) >> 8,
                       w11 = (fu * fv) >> 8;
        for (int c = 0; c < 3; ++c) {
          const unsigned sum = bytes(texture.at(tx, ty))[c] * w00 + (w01 ? bytes(texture.at(tx + 1, ty))[c] * w01 : 0) +
                               (w10 ? bytes(texture.at(tx, ty + 1))[c] * w10 : 0) +
                               (w11 ? bytes(texture.at(tx + 1, ty + 1))[c] * w11 : 0);
          bytes(d)[c] = std::uint8_t(std::min(255u, sum >> 8));
        }
      }
    }
    left += s.leftXStep;
    right += s.rightXStep;
    u0 += s.uStepRow;
    v0 += s.vStepRow;
  }
}

// Draws random spans with both tables and compares the whole output picture with span_reference,
// then checks what the call did to the record.
TEST(Resample, TexturedSpansFollowEachTablesRule) {
  std::mt19937 rng(31);
  constexpr int kTexture = 64, kOut = 48, kRows = 6;
  for (KernelTable table : kTables)
    for (int trial = 0; trial < 40; ++trial) {
      SCOPED_TRACE(::testing::Message() << table_name(table) << " trial " << trial);
      Picture<Px24> texture(kTexture, kTexture, 1), out(kOut, kRows, 0);
      texture.randomize(rng);
      out.randomize(rng);
      // Texture positions stay one pixel inside; the plain table also meets u or v at or below 0.
      const bool nonPositive = table == KernelTable::plain && trial % 4 == 0;
      BinSpanRecord s{};
      s.leftX = LONG(rng() % (10 << 16));
      // Every seventh trial moves the right edge at least 10 pixels left of the left edge. The
      // edge steps can close at most 5 of that over the rows, so these spans stay empty.
      s.rightX = s.leftX + LONG(rng() % (30 << 16)) - (trial % 7 == 0 ? (40 << 16) : 0);
      s.leftXStep = LONG(rng() % (1 << 16)) - (1 << 15);
      s.rightXStep = LONG(rng() % (1 << 16)) - (1 << 15);
      // Ordinary trials start between 2 and 10 texels. Five row steps and about 35 pixel steps,
      // each under one texel, keep them inside the 64 texels. Widening the ranges needs a larger
      // texture.
      s.u = nonPositive ? -LONG(rng() % (3 << 16)) : LONG((2 << 16) + rng() % (8 << 16));
      s.v = nonPositive && trial % 8 == 0 ? 0 : LONG((2 << 16) + rng() % (8 << 16));
      s.uStepRow = LONG(rng() % (1 << 16));
      s.vStepRow = LONG(rng() % (1 << 16));
      s.uStepPixel = LONG(rng() % (1 << 16));
      s.vStepPixel = LONG(rng() % (1 << 16));
      s.source = texture.bits();
      s.destinationRow = out.bits();
      s.sourceStride = texture.stride();
      s.destinationStride = out.stride();
      s.rows = kRows;
      // The expected picture starts from the same random content, so pixels outside the spans must
      // also be unchanged.
      std::vector<Px24> expected = out.pixels();
      span_reference(table, s, texture, expected, kOut);
      // The call gets a copy because the plain table advances the record as it draws; s keeps the
      // starting values for the checks below.
      BinSpanRecord record = s;
      Surface surface(table);
      EXPECT_EQ(surface->DrawTexturedSpans24(&record), S_OK);
      EXPECT_TRUE(same_pixels(out.pixels(), expected, kOut));
      // The plain table uses the record as its running state and leaves it one step past the last
      // row, with rows counted down to 0. The MMX table must leave it byte for byte as it was, so
      // a caller cannot rely on either behaviour for both.
      if (table == KernelTable::plain) {
        EXPECT_EQ(record.rows, 0);
        EXPECT_EQ(record.leftX, s.leftX + kRows * s.leftXStep);
        EXPECT_EQ(record.u, s.u + kRows * s.uStepRow);
        EXPECT_EQ(record.destinationRow, s.destinationRow + kRows * s.destinationStride);
      } else {
        EXPECT_EQ(std::memcmp(&record, &s, sizeof s), 0);
      }
    }
}

TEST(Resample, SpanEdgeCases) {
  Picture<Px24> white(4, 4), out(4, 1);
  std::memset(white.bits(), 255, std::size_t(white.stride()) * 4);
  for (KernelTable table : kTables) {
    Surface surface(table);
    const auto draw = [&](LONG u, LONG v) {
      std::memset(out.bits(), 7, 12);
      // One row of one pixel, from x = 0 to 1.0 with zero steps, so u and v alone decide the
      // result.
      BinSpanRecord s{0, 1 << 16, 0, 0, u, v, 0, 0, white.bits(), out.bits(), white.stride(), out.stride(), 0, 0, 1};
      surface->DrawTexturedSpans24(&s);
      return out.at(0, 0).b;
    };
    if (table == KernelTable::plain) {
      EXPECT_EQ(draw(0, 1 << 16), 7);  // u at 0: left as it is
      EXPECT_EQ(draw(1 << 16, 0), 7);
      EXPECT_EQ(draw(1 << 16, 1 << 16), 254);  // the weights sum to 4095 squared
    } else {
      EXPECT_EQ(draw(0, 0), 253);  // drawn: (255 * 254) >> 8
    }
    // A right edge left of the left edge draws nothing.
    std::memset(out.bits(), 7, 12);
    BinSpanRecord s{3 << 16, 1 << 16, 0, 0, 1 << 16, 1 << 16, 0, 0, white.bits(), out.bits(), white.stride(),
                    out.stride(), 0, 0, 1};
    surface->DrawTexturedSpans24(&s);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out.at(x, 0).b, 7);
  }
}

// The two boxes of the blur averaged directly from their definition.
std::vector<Px32> blur_reference(Picture<Px32>& src, int h, int v) {
  const int w = src.width(), ht = src.height();
  // Averages a window of 2 * halfX by 2 * halfY samples that includes x - halfX but not x + halfX,
  // repeating edge pixels outside the picture. Both halves must be non-zero, or the reciprocal
  // below divides by zero.
  const auto box = [&](int x, int y, int byte, int halfX, int halfY) {
    std::uint64_t sum = 0;
    for (int yy = y - halfY; yy < y + halfY; ++yy)
      for (int xx = x - halfX; xx < x + halfX; ++xx) sum += bytes(src.at(std::clamp(xx, 0, w - 1), std::clamp(yy, 0, ht - 1)))[byte];
    // The reciprocal is truncated, so areas that are not powers of two can lose one level. For 36
    // samples it is 466033, and a constant 255 averages to 254; for 8 samples 255 stays 255.
    return unsigned(sum * ((1u << 24) / (std::uint64_t(4) * halfX * halfY)) >> 24);
  };
  std::vector<Px32> out(std::size_t(w) * ht);
  // The largest multiple of 8 strictly below the row length: 24 for a row of 28 bytes, and 2552
  // for one of 2560, so a final full group counts as the tail.
  const std::size_t rowBytes = std::size_t(w) * 4, grouped = (rowBytes - 1) / 8 * 8;
  for (int y = 0; y < ht; ++y)
    for (std::size_t i = 0; i < rowBytes; ++i) {
      const int x = int(i / 4), byte = int(i % 4);
      const unsigned a = box(x, y, byte, h / 2, v), b = box(x, y, byte, h, v / 2);
      // The two averages are halved before adding in the grouped bytes but rounded together in the
      // tail. With both at 5, the first gives 2 + 2 = 4 and the second 11 >> 1 = 5.
      bytes(out[std::size_t(y * w + x)])[byte] = std::uint8_t(i < grouped ? (a >> 1) + (b >> 1) : (a + b + 1) >> 1);
    }
  return out;
}

TEST(Resample, BlurAveragesItsTwoBoxesAndAnswersItsCodes) {
  std::mt19937 rng(41);
  // Covers blurs that run, including one with H wider than the picture, and sizes that are turned
  // down: H of 0 answers S_FALSE, while H of 1 or below 0 and V below 2 answer E_FAIL.
  const struct {
    int width, height, h, v;
    HRESULT result;
  } cases[] = {{7, 5, 2, 2, S_OK},   {33, 9, 6, 3, S_OK},   {640, 3, 4, 2, S_OK},   {3, 4, 8, 2, S_OK},
               {9, 9, 0, 4, S_FALSE}, {9, 9, 1, 4, E_FAIL}, {9, 9, 4, 1, E_FAIL}, {9, 9, 4, 0, E_FAIL},
               {9, 9, -2, 4, E_FAIL}};
  for (KernelTable table : kTables)
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << table_name(table) << " " << c.width << "x" << c.height << " H " << c.h
                                        << " V " << c.v);
      Picture<Px32> src(c.width, c.height, 4), dst(c.width, c.height, 8);
      src.randomize(rng);
      dst.randomize(rng);
      const std::vector<Px32> before = dst.pixels();
      const BinImageDescriptor from{2, SHORT(c.width), SHORT(c.height), src.bits(), src.stride()};
      const BinImageDescriptor to{2, SHORT(c.width), SHORT(c.height), dst.bits(), dst.stride()};
      Surface surface(table);
      EXPECT_EQ(surface->BoxBlur32(&from, &to, c.h, c.v), c.result);
      // The reference is evaluated only for S_OK, which matters because sizes such as H 1 would
      // make it divide by zero. For the other codes the destination must still hold its earlier
      // content.
      EXPECT_TRUE(same_pixels(dst.pixels(), c.result == S_OK ? blur_reference(src, c.h, c.v) : before, c.width));
    }
}

TEST(Resample, PaletteConversionEdgeCases) {
  for (KernelTable table : kTables) {
    SCOPED_TRACE(table_name(table));
    Surface surface(table);
    const auto uniform = [&](Px24 colour, int width, int height) {
      std::vector<Px24> src(std::size_t(width) * height, colour);
      // The 0xEE fill marks index bytes that the conversion did not write, which the 1100-column
      // case relies on.
      std::vector<BYTE> dst(std::size_t(width) * height, 0xEE);
      surface->ConvertRgb24ToPalette8(&src[0].b, dst.data(), width, height, width * 3, width);
      return dst;
    };
    for (BYTE index : uniform({0, 0, 0}, 9, 3)) EXPECT_EQ(index, 94);
    for (BYTE index : uniform({255, 255, 255}, 9, 3)) EXPECT_EQ(index, 107);
    // Mid-grey settles into two neighbouring levels.
    const std::vector<BYTE> grey = uniform({128, 128, 128}, 64, 8);
    // The first four rows are left out of the comparison, so the level need only be steady from
    // the fifth row on.
    const auto [low, high] = std::minmax_element(grey.begin() + 64 * 4, grey.end());
    EXPECT_LE(*high - *low, 1);
    // 1100 columns: the first 1024 converted, the rest left as they are.
    const std::vector<BYTE> wide = uniform({0, 0, 0}, 1100, 2);
    EXPECT_EQ(wide[1023], 94);
    EXPECT_EQ(wide[1024], 0xEE);
    EXPECT_EQ(wide[1100 + 1099], 0xEE);
    // In place, with the index rows no longer than the pixel rows, equals a separate buffer.
    std::mt19937 rng(3);
    // 37 pixels take 111 bytes, padded to a stride of 112, while the index rows below use 40.
    const int w = 37, h = 6, stride = (w * 3 + 3) & ~3;
    std::vector<BYTE> pixels(std::size_t(stride) * h);
    for (BYTE& b : pixels) b = BYTE(rng());
    std::vector<BYTE> separate(std::size_t(w) * h);
    // The separate conversion has to come first, because the in-place call overwrites the pixels
    // it reads.
    surface->ConvertRgb24ToPalette8(pixels.data(), separate.data(), w, h, stride, w);
    surface->ConvertRgb24ToPalette8(pixels.data(), pixels.data(), w, h, stride, (w + 3) & ~3);
    // Compares w bytes per row, as the rows are 40 bytes apart in one buffer and 37 in the other;
    // the padding is not checked.
    for (int y = 0; y < h; ++y)
      EXPECT_EQ(std::memcmp(&pixels[std::size_t(y * ((w + 3) & ~3))], &separate[std::size_t(y * w)], std::size_t(w)), 0) << y;
  }
}

}  // namespace
}  // namespace binsrv
