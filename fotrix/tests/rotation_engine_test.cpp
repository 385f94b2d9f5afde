// The final picture's rotation: output sizes of the quarter turns and a custom angle, the pixels
// of quarter turns, black outside the turned picture, and every pixel against a plain per-pixel
// reference of the fixed-point arithmetic.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "pipeline/rotation_engine.h"

namespace {

using fotrix::RotationEngine;

// Bytes in a row of 24-bit pixels, rounded up to a multiple of 4: a width of 37 needs 111 bytes
// and takes 112.
std::int64_t Stride(std::int64_t width) { return (width * 3 + 3) / 4 * 4; }

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bytes;
  std::uint8_t at(int x, int y, int channel) const { return bytes[std::size_t(y * Stride(width) + x * 3 + channel)]; }
};

// The seed is fixed, so a failure can be repeated. The padding at the row ends is random too,
// which lets a plain byte comparison show whether whole rows were copied.
Picture RandomPicture(int width, int height, unsigned seed) {
  Picture p{width, height, std::vector<std::uint8_t>(std::size_t(Stride(width) * height))};
  std::mt19937 random(seed);
  for (auto& b : p.bytes) b = std::uint8_t(random());
  return p;
}

Picture Rotate(RotationEngine& engine, int rise, int run, const Picture& source) {
  // Setup has to come first, because the output size that the buffer is made for follows from the
  // angle and the source size.
  engine.Setup(rise, run, source.width, source.height);
  Picture out{engine.output_width(), engine.output_height(), {}};
  // Filled with a value other than black, so that a byte which Apply leaves unwritten shows up
  // against the reference, row padding included.
  out.bytes.assign(std::size_t(Stride(out.width) * out.height), 0xA5);
  EXPECT_TRUE(engine.Apply(out.bytes, source.bytes));
  return out;
}

// The arithmetic written out per output pixel: turn the pixel's place back about the centre with
// 16.16 cosine and sine, keep it when it falls inside the source, and weigh the four neighbours
// with 12-bit fractions.
Picture Reference(int rise, int run, const Picture& source) {
  const int w = source.width, h = source.height;
  const double angle = std::atan2(double(rise), double(run));
  // The source's corners relative to its centre, in the order top left, top right, bottom right,
  // bottom left. Distances run between pixel centres, hence w - 1 and h - 1.
  double xs[4], ys[4];
  for (int i = 0; i < 4; ++i) {
    const double dx = (i == 1 || i == 2 ? w - 1 : 0) - (w - 1) / 2.0;
    const double dy = (i >= 2 ? h - 1 : 0) - (h - 1) / 2.0;
    xs[i] = dx * std::cos(angle) - dy * std::sin(angle);
    ys[i] = dx * std::sin(angle) + dy * std::cos(angle);
  }
  const double min_x = std::min({xs[0], xs[1], xs[2], xs[3]}), min_y = std::min({ys[0], ys[1], ys[2], ys[3]});
  int big_x = 0, big_y = 0;
  for (int i = 0; i < 4; ++i) {
    // Rounds up, but lets a tiny floating-point excess pass: 639.0000001 stays 639. At 45 degrees
    // 640 x 480 spans (639 + 479) * 0.7071 = 790.55, which becomes 791 and with the last pixel a
    // width of 792.
    big_x = std::max(big_x, int(xs[i] - min_x + 0.999999));
    big_y = std::max(big_y, int(ys[i] - min_y + 0.999999));
  }
  Picture out{big_x + 1, big_y + 1, {}};
  out.bytes.assign(std::size_t(Stride(out.width) * out.height), 0);
  // Without a turn the bytes are taken as they are, so they don't go through the weights, which
  // would darken them slightly.
  if (angle == 0.0) {
    out.bytes = source.bytes;
    return out;
  }
  const std::int64_t c = std::lround(std::cos(angle) * 65536), s = std::lround(std::sin(angle) * 65536);
  const std::int64_t mx = std::llround(min_x * 65536), my = std::llround(min_y * 65536);
  // Rounds down for negative values too, where integer division would round towards zero.
  const auto floor_div = [](std::int64_t a) { return std::int64_t(std::floor(double(a) / 65536.0)); };
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const std::int64_t rx = std::int64_t(x) * 65536 + mx, ry = std::int64_t(y) * 65536 + my;
      // The product of two 16.16 numbers has 32 fraction bits, and the division brings it back to
      // 16. Adding (w - 1) * 32768, half the width in 16.16, moves the origin from the centre to
      // the source's first pixel.
      const std::int64_t u = floor_div(rx * c + ry * s) + std::int64_t(w - 1) * 32768;
      const std::int64_t v = floor_div(ry * c - rx * s) + std::int64_t(h - 1) * 32768;
      // Places exactly on the last row or column still count as inside. A skipped pixel keeps the
      // black that the buffer was filled with.
      if (u < 0 || v < 0 || u > std::int64_t(w - 1) * 65536 || v > std::int64_t(h - 1) * 65536) continue;
      const int ix = int(u / 65536), iy = int(v / 65536);
      // The lower 16 bits are the fraction; dividing by 16 leaves 12 bits, 0 to 4095.
      const std::uint64_t fx = std::uint64_t(u % 65536) / 16, fy = std::uint64_t(v % 65536) / 16;
      for (int ch = 0; ch < 3; ++ch) {
        const auto p = [&](int px, int py) -> std::uint64_t {
          // Beyond the right or bottom edge a neighbour counts as 0. That is reached only when the
          // place lies exactly on the last column or row, where the fraction is 0 and the
          // neighbour has no weight.
          return px < w && py < h ? source.at(px, py, ch) : 0;
        };
        const std::uint64_t sum = p(ix, iy) * (4095 - fx) * (4095 - fy) + p(ix + 1, iy) * fx * (4095 - fy) +
                                  p(ix, iy + 1) * (4095 - fx) * fy + p(ix + 1, iy + 1) * fx * fy;
        // The weights add up to 4095 * 4095 = 16769025, a little less than the divisor 16777216,
        // so a uniform area comes out slightly darker than it went in.
        out.bytes[std::size_t(y * Stride(out.width) + x * 3 + ch)] = std::uint8_t(sum / (1u << 24));
      }
    }
  }
  return out;
}

// What a pixel becomes when it has the full weight alone: 255 turns into 254, 1 into 0, and 0
// stays 0. Every value above 0 loses exactly one.
std::uint8_t Weighed(std::uint8_t value) { return std::uint8_t(std::uint64_t(value) * 4095 * 4095 >> 24); }

// Only the direction counts, not the length of rise and run: 0/5 is no turn, just as 0/1. The
// direction 0/0 is taken as no turn as well. A half turn keeps the size but is not the identity.
TEST(RotationEngine, GivesTheBoundingBoxOfTheTurnedPicture) {
  const struct {
    int rise, run, width, height, out_width, out_height;
    bool identity;
  } cases[] = {
      {0, 1, 640, 480, 640, 480, true},    {1, 0, 640, 480, 480, 640, false}, {0, -1, 640, 480, 640, 480, false},
      {-1, 0, 640, 480, 480, 640, false},  {1, 1, 640, 480, 792, 792, false}, {0, 0, 640, 480, 640, 480, true},
      {0, 5, 31, 7, 31, 7, true},          {1, 0, 1, 1, 1, 1, false},
  };
  RotationEngine engine;
  // The state before any Setup: no turn, and an output width of 2.
  EXPECT_TRUE(engine.identity());
  EXPECT_EQ(engine.output_width(), 2);
  for (const auto& c : cases) {
    engine.Setup(c.rise, c.run, c.width, c.height);
    EXPECT_EQ(engine.output_width(), c.out_width) << c.rise << "/" << c.run;
    EXPECT_EQ(engine.output_height(), c.out_height) << c.rise << "/" << c.run;
    EXPECT_EQ(engine.identity(), c.identity) << c.rise << "/" << c.run;
  }
}

TEST(RotationEngine, OrdersTheCornersFromTheTop) {
  RotationEngine engine;
  engine.Setup(1, 1, 640, 480);
  const auto& corners = engine.corners();
  // The topmost corner first; the four are the source's corners, each once, going round.
  EXPECT_EQ(corners[0].y, 0);
  for (const auto& corner : corners) EXPECT_GE(corner.y, corners[0].y);
  int x_sum = 0, y_sum = 0;
  for (const auto& corner : corners) {
    // Source places are 16.16 numbers, so the shift gives whole pixels. Two corners lie at x = 0
    // and two at 639, which makes the sum 2 * 639; the same holds for y with 479.
    x_sum += corner.source_x >> 16;
    y_sum += corner.source_y >> 16;
  }
  EXPECT_EQ(x_sum, 2 * 639);
  EXPECT_EQ(y_sum, 2 * 479);
  for (int i = 0; i < 4; ++i) {
    const auto& a = corners[std::size_t(i)];
    const auto& b = corners[std::size_t((i + 1) % 4)];
    // Neighbours in the list must agree in one coordinate; a jump across the diagonal would change
    // both.
    EXPECT_TRUE(a.source_x == b.source_x || a.source_y == b.source_y) << "corners " << i << " and next share an edge";
  }
}

// Follows single pixels to their new place. The source pixel (5, 7) must be at (634, 472) after
// the half turn, at (472, 5) after the left turn and at (7, 634) after the right one. Each arrives
// unblended, changed only by the full weight.
TEST(RotationEngine, QuarterTurnsMovePixelsWhole) {
  const Picture source = RandomPicture(640, 480, 1);
  RotationEngine engine;
  const Picture invert = Rotate(engine, 0, -1, source);
  const Picture left = Rotate(engine, 1, 0, source);
  const Picture right = Rotate(engine, -1, 0, source);
  // Steps of 7 and 5 take a sample spread over the picture, which keeps the test short.
  for (int y = 0; y < 480; y += 7) {
    for (int x = 0; x < 640; x += 5) {
      for (int ch = 0; ch < 3; ++ch) {
        const std::uint8_t expected = Weighed(source.at(x, y, ch));
        ASSERT_EQ(invert.at(639 - x, 479 - y, ch), expected) << x << "," << y;
        ASSERT_EQ(left.at(479 - y, x, ch), expected) << x << "," << y;
        ASSERT_EQ(right.at(y, 639 - x, ch), expected) << x << "," << y;
      }
    }
  }
}

TEST(RotationEngine, NoTurnCopiesTheRows) {
  const Picture source = RandomPicture(33, 9, 2);
  RotationEngine engine;
  // Compares whole rows: 33 pixels fill 99 of 100 bytes, so the padding byte has to be copied too.
  EXPECT_EQ(Rotate(engine, 0, 1, source).bytes, source.bytes);
}

TEST(RotationEngine, BlackOutsideTheTurnedPicture) {
  Picture white{640, 480, std::vector<std::uint8_t>(std::size_t(Stride(640) * 480), 255)};
  RotationEngine engine;
  const Picture out = Rotate(engine, 1, 1, white);
  ASSERT_EQ(out.width, 792);
  // The four corners of the square output and two places near its edges, all outside the picture,
  // which stands on its tip.
  for (const auto& [x, y] : {std::pair{0, 0}, {791, 0}, {0, 791}, {791, 791}, {100, 20}, {20, 700}})
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(out.at(x, y, ch), 0) << x << "," << y;
  // Inside, the white source comes out as the weights give it; the lit area is the picture's.
  int lit = 0;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      if (out.at(x, y, 0) != 0) {
        ++lit;
        ASSERT_EQ(out.at(x, y, 1), Weighed(255));
      }
  // A turn keeps the area, so about 307200 pixels must be lit. Along the slanted edges a pixel may
  // fall on either side, so the picture's perimeter of 2240 pixels is allowed as the difference.
  EXPECT_NEAR(lit, 640 * 480, 2 * (640 + 480));
}

TEST(RotationEngine, MatchesThePerPixelArithmetic) {
  const struct {
    int rise, run, width, height;
  } cases[] = {
      {1, 1, 640, 480}, {1, 0, 640, 480}, {0, -1, 640, 480}, {-1, 0, 640, 480}, {3, 7, 37, 23},
      {-5, 2, 16, 9},   {2, -9, 64, 48},  {-1, -1, 3, 2},    {7, 1, 1, 5},      {1, 1, 1, 1},
  };
  // One engine serves all cases, so sizes and angles that change from large to small also show
  // whether Setup leaves anything behind from the turn before.
  RotationEngine engine;
  for (const auto& c : cases) {
    const Picture source = RandomPicture(c.width, c.height, unsigned(c.width * 31 + c.rise));
    const Picture expected = Reference(c.rise, c.run, source);
    const Picture actual = Rotate(engine, c.rise, c.run, source);
    ASSERT_EQ(actual.width, expected.width) << c.rise << "/" << c.run;
    ASSERT_EQ(actual.height, expected.height) << c.rise << "/" << c.run;
    std::size_t differing = 0, first = 0;
    // The comparison covers every byte, so the engine must also write the row padding as 0. The
    // position is noted only at the first difference.
    for (std::size_t i = 0; i < expected.bytes.size(); ++i)
      if (actual.bytes[i] != expected.bytes[i] && differing++ == 0) first = i;
    EXPECT_EQ(differing, 0u) << c.rise << "/" << c.run << " " << c.width << "x" << c.height << ": first at byte "
                             << first;
  }
}

// Each buffer in turn is one byte short. Apply must refuse before it writes anything, which the
// last check shows: the output still holds only its filling of 7.
TEST(RotationEngine, RefusesBuffersTooSmall) {
  RotationEngine engine;
  engine.Setup(1, 1, 8, 8);
  std::vector<std::uint8_t> source(std::size_t(Stride(8) * 8), 9), out(std::size_t(Stride(engine.output_width()) * engine.output_height()), 7);
  EXPECT_FALSE(engine.Apply(std::span(out).first(out.size() - 1), source));
  EXPECT_FALSE(engine.Apply(out, std::span<const std::uint8_t>(source).first(source.size() - 1)));
  EXPECT_EQ(out, std::vector<std::uint8_t>(out.size(), 7));
}

}  // namespace
