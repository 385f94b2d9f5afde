/*
 * Checks MatchPaletteColour against the squared distances to the 256 entries of FixedPalette. A
 * few named colours pin exact indices, and the last test goes through all 16.7 million colours,
 * comparing each match with a minimum computed without the lookup.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "foundation/nearest_colour.h"

namespace {

using norv::foundation::FixedPalette;

// The lookup takes its bytes in the order blue, green, red.
unsigned match(int red, int green, int blue) {
  const std::uint8_t bgr[3] = {std::uint8_t(blue), std::uint8_t(green), std::uint8_t(red)};
  return MatchPaletteColour(bgr);
}

int distance_to(unsigned index, int red, int green, int blue) {
  const auto& e = FixedPalette()[index];
  return (e.red - red) * (e.red - red) + (e.green - green) * (e.green - green) + (e.blue - blue) * (e.blue - blue);
}

TEST(NearestColour, NamedColours) {
  struct Case {
    int red, green, blue;
    unsigned index;
  } cases[] = {
      {0, 0, 0, 0},       {255, 255, 255, 255}, {255, 0, 0, 249},
      {0, 0, 255, 252},   {164, 200, 240, 9},   {166, 202, 240, 9},
  };
  for (const auto& c : cases)
    EXPECT_EQ(match(c.red, c.green, c.blue), c.index) << c.red << "," << c.green << "," << c.blue;
}

// The answer must not depend on the colour asked for just before.
TEST(NearestColour, RepeatedAndInterleavedColoursAgree) {
  unsigned first = match(10, 200, 30);
  EXPECT_EQ(match(10, 200, 30), first);
  unsigned other = match(200, 10, 30);
  EXPECT_NE(other, first);
  EXPECT_EQ(match(10, 200, 30), first);
}

// For every colour of the cube the lookup must find the smallest distance over all 256 entries.
// The exhaustive minimum is computed per (red, green) line as the lower envelope of the entries'
// parabolas along blue, which is exact and visits every entry.
TEST(NearestColour, SmallestDistanceForEveryColour) {
  const auto& palette = FixedPalette();
  // A quarter of the limit, so that sums with it cannot overflow.
  constexpr long long kInf = std::numeric_limits<long long>::max() / 4;
  std::array<long long, 256> base{};
  std::array<long long, 256> best{};
  std::array<int, 256> hull{};
  std::array<double, 257> bounds{};
  long long mismatches = 0;
  for (int red = 0; red < 256; ++red) {
    for (int green = 0; green < 256; ++green) {
      base.fill(kInf);
      for (const auto& e : palette) {
        long long d = (e.red - red) * (e.red - red) + (e.green - green) * (e.green - green);
        // Among entries with the same blue, only the smallest red and green part can win.
        base[e.blue] = std::min(base[e.blue], d);
      }
      // 1-D squared distance transform (lower envelope of parabolas).
      int k = -1;
      for (int q = 0; q < 256; ++q) {
        if (base[q] >= kInf) continue;
        double s = -1e300;
        while (k >= 0) {
          int p = hull[k];
          // Where the two parabolas cross: with equal bases at 0 and 10 this is 5. If the new one
          // already wins at or before the start of the last one's stretch, that one is dropped.
          s = ((base[q] + double(q) * q) - (base[p] + double(p) * p)) / (2.0 * (q - p));
          if (s <= bounds[k]) {
            --k;
            continue;
          }
          break;
        }
        ++k;
        hull[k] = q;
        bounds[k] = k == 0 ? -1e300 : s;
        bounds[k + 1] = 1e300;
      }
      int h = 0;
      for (int q = 0; q < 256; ++q) {
        while (bounds[h + 1] < q) ++h;
        best[q] = base[hull[h]] + (long long)(q - hull[h]) * (q - hull[h]);
      }
      // Distances are compared, not indices, because several entries can be equally near.
      for (int blue = 0; blue < 256; ++blue)
        if (distance_to(match(red, green, blue), red, green, blue) != best[blue]) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
