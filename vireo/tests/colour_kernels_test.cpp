// The fixed palette and the colour conversions, against plain per-pixel references that work
// from the formulas rather than from the engine's tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "base/colour_kernels.h"
#include "base/engine_palette.h"

namespace vireo {
namespace {

// ---- Reference model ----------------------------------------------------------------------

int Round(double factor, int x) { return static_cast<int>(std::floor(factor * x + 0.5)); }

// Brightness and two colour differences of a pixel, or the error of one handed on to a neighbour.
// The first difference grows with blue, the second with red, and luma is counted on a scale three
// times as wide as a channel's.
struct Sums {
  int luma, diff1, diff2;
};

Sums SumsOf(int red, int green, int blue) {
  // Each product is rounded before the adding, and that order matters: grey 2 gives a luma of 2 +
  // 4 + 1 = 7, where rounding the total would give 6. White comes to 229 + 449 + 87 = 765 with
  // both differences 0.
  return {Round(0.299, 3 * red) + Round(0.587, 3 * green) + Round(0.114, 3 * blue),
          Round(0.95, blue) - Round(0.3205984, red) - Round(0.6294016, green),
          Round(0.95, red) - Round(0.7955072, green) - Round(0.1544928, blue)};
}

// An error handed on stays within -64 to 63. Pure red needs the limit: its second difference is
// 242, and (242 - 109) / 2 = 66 becomes 63.
int Limit(int residual) { return std::clamp(residual, -64, 63); }

// Returns the index and leaves the three residuals in `residual`.
int Quantize(Sums sums, Sums& residual) {
  // One level is 765/14 of luma, and the 170 moves a value up only once it is 595/765 of the way
  // to the next level: luma 42 gives 758 / 765 = 0, luma 43 gives 772 / 765 = 1. The clamp takes
  // sums that diffused errors have pushed below 0 or above 765.
  const int level = std::clamp((14 * sums.luma + 170) / 765, 0, 14);
  // What the chosen level misses, halved because the diffusion adds two neighbours' errors to a
  // pixel. Divisions truncate towards zero: luma 100 takes level 2, so (1400 - 1530) / 14 = -9 and
  // -4 is kept.
  residual.luma = Limit(((14 * sums.luma - 765 * level) / 14) / 2);
  int cell1 = 2, centre1 = 0;
  // The cells are unevenly spaced, so each has its own bounds and its own centre, from which the
  // error is measured.
  if (sums.diff1 < -76.2) cell1 = 0, centre1 = -109;
  else if (sums.diff1 < -21.6) cell1 = 1, centre1 = -43;
  else if (sums.diff1 > 43.2) cell1 = 3, centre1 = 86;
  residual.diff1 = Limit((sums.diff1 - centre1) / 2);
  int cell2 = 2, centre2 = 0;
  // These cells are numbered from 1, which is why the index below subtracts one; the neutral cell
  // is 2 on both axes.
  if (sums.diff2 < -21.6) cell2 = 1, centre2 = -43;
  else if (sums.diff2 > 76.2) cell2 = 4, centre2 = 109;
  else if (sums.diff2 > 21.6) cell2 = 3, centre2 = 43;
  residual.diff2 = Limit((sums.diff2 - centre2) / 2);
  // Brightness runs fastest, then the first difference, then the second. The result lies between
  // 10 and 10 + 14 + 45 + 180 = 249. Pure red has level 4 and cells 0 and 4, hence 10 + 4 + 0 +
  // 180 = 194.
  return 10 + level + 15 * cell1 + 60 * (cell2 - 1);
}

Sums Plus(Sums a, Sums b) { return {a.luma + b.luma, a.diff1 + b.diff1, a.diff2 + b.diff2}; }

// Serpentine error diffusion: even rows run left to right, odd rows right to left, and each pixel
// takes the halved errors of the pixel before it in the run and of the one above. The result is
// packed at one byte a pixel, without the source's padding.
std::vector<std::uint8_t> DiffuseReference(const std::vector<std::uint8_t>& bgr, int width, int height, int pitch) {
  // One row of errors serves the whole picture: an entry holds the error from the row above until
  // the current row replaces it.
  std::vector<Sums> above(static_cast<std::size_t>(width), Sums{0, 0, 0});
  auto sumsAt = [&](int x, int y) {
    const std::uint8_t* p = &bgr[static_cast<std::size_t>(y * pitch + 3 * x)];
    return SumsOf(p[2], p[1], p[0]);
  };
  // The top row has nothing above it, so a first pass over it, whose indices are dropped, fills in
  // the errors. There the left neighbour's error counts twice, standing in for the missing one
  // above. The main loop then converts row 0 again from these errors.
  Sums previous{0, 0, 0};
  for (int x = 0; x < width; ++x) {
    Quantize(Plus(sumsAt(x, 0), Plus(previous, previous)), above[static_cast<std::size_t>(x)]);
    previous = above[static_cast<std::size_t>(x)];
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    const bool forward = y % 2 == 0;
    // The first pixel of a run has no predecessor and takes the error above it in that place too,
    // so that error counts twice.
    previous = above[static_cast<std::size_t>(forward ? 0 : width - 1)];
    for (int n = 0; n < width; ++n) {
      const int x = forward ? n : width - 1 - n;
      Sums& cell = above[static_cast<std::size_t>(x)];
      Sums next{};
      out[static_cast<std::size_t>(y * width + x)] =
          static_cast<std::uint8_t>(Quantize(Plus(sumsAt(x, y), Plus(previous, cell)), next));
      // Only now may the entry be replaced, since the sum above still needed the error of the row
      // before.
      cell = next;
      previous = next;
    }
  }
  return out;
}

// Row padding gets random bytes as well, so a conversion that took padding for pixels would
// disagree with its reference.
std::vector<std::uint8_t> RandomPicture(std::mt19937& random, std::size_t bytes) {
  std::vector<std::uint8_t> picture(bytes);
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& b : picture) b = static_cast<std::uint8_t>(byte(random));
  return picture;
}

// ---- Palette --------------------------------------------------------------------------------

TEST(EnginePalette, MatchesTheGridFormulas) {
  std::array<std::array<int, 3>, 256> expected{};
  const std::array<std::array<int, 3>, 10> low{{{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128},
                                                {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192},
                                                {164, 200, 240}}};
  const std::array<std::array<int, 3>, 6> high{{{0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {255, 0, 255},
                                                {0, 255, 255}, {255, 255, 255}}};
  // Ten fixed colours at the bottom and six at the top leave entries 10 to 249 for the grid of 16
  // colour cells with 15 levels each.
  for (int i = 0; i < 10; ++i) expected[static_cast<std::size_t>(i)] = low[static_cast<std::size_t>(i)];
  for (int i = 0; i < 6; ++i) expected[static_cast<std::size_t>(250 + i)] = high[static_cast<std::size_t>(i)];
  const int firsts[4] = {-91, -36, 0, 72};
  const int seconds[4] = {-36, 0, 36, 91};
  auto channel = [](double numerator) {
    return std::clamp(static_cast<int>(std::trunc(0.5 + numerator / 14.0)), 0, 255);
  };
  for (int k = 0; k < 16; ++k) {
    // The cast drops the fraction, so the offsets are -54, -21, 0 and 43 here and -21, 0, 21 and
    // 54 for the other axis. The order of the cells, k % 4 before k / 4, has to match the index
    // that Quantize builds.
    const int u = static_cast<int>(0.6 * firsts[k % 4]);
    const int v = static_cast<int>(0.6 * seconds[k / 4]);
    for (int l = 0; l < 15; ++l) {
      const double y = 255.0 * l;
      // Everything is scaled by 14 until the channel function divides once. Cell 3 at level 0 has
      // offsets 43 and -21: blue is 0.5 + 76.2, cut to 76, while red falls below zero and is
      // clamped to 0.
      expected[static_cast<std::size_t>(10 + 15 * k + l)] = {channel(y + 1.402 * 14 * v),
                                                             channel(y - 0.344136 * 14 * u - 0.714136 * 14 * v),
                                                             channel(y + 1.772 * 14 * u)};
    }
  }
  const PaletteTable& palette = EnginePalette();
  for (std::size_t i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(palette[i].red, expected[i][0]);
    EXPECT_EQ(palette[i].green, expected[i][1]);
    EXPECT_EQ(palette[i].blue, expected[i][2]);
    EXPECT_EQ(palette[i].flags, 0);
  }
  // The grey ramp of cell 6 runs from black to white.
  EXPECT_EQ(palette[100].red, 0);
  EXPECT_EQ(palette[114].green, 255);
}

// A single colour is quantized as in the diffusion but with no error added. Results stay within
// the grid, so the sixteen fixed entries are not chosen even where they hold the exact colour.
TEST(EnginePalette, NearestIndexFollowsTheFormulas) {
  EXPECT_EQ(NearestPaletteIndex(0x000000), kBlackIndex);
  EXPECT_EQ(NearestPaletteIndex(0xFFFFFF), kWhiteIndex);
  std::mt19937 random(7);
  std::uniform_int_distribution<std::uint32_t> colour(0, 0xFFFFFF);
  for (int i = 0; i < 20000; ++i) {
    const std::uint32_t rgb = colour(random);
    Sums residual{};
    const int expected = Quantize(SumsOf(static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
                                         static_cast<int>(rgb & 0xFF)), residual);
    ASSERT_EQ(NearestPaletteIndex(rgb), expected) << std::hex << rgb;
    ASSERT_GE(expected, 10);
    ASSERT_LE(expected, 249);
  }
}

// ---- Error diffusion ------------------------------------------------------------------------

TEST(Convert24To8Diffused, AgreesWithTheReferenceInPlaceAndNot) {
  std::mt19937 random(11);
  struct Case {
    int width, height, padding;
  };
  // Odd widths, a single row or column, and rows wider than the screen.
  const Case cases[] = {{1, 1, 0}, {1, 9, 1}, {7, 5, 3}, {33, 17, 0}, {640, 4, 2}, {1031, 3, 1}, {2000, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const int pitch = 3 * c.width + c.padding;
    const auto picture = RandomPicture(random, static_cast<std::size_t>(pitch * c.height));
    // Worked out before either conversion, because the second one overwrites its own source.
    const auto expected = DiffuseReference(picture, c.width, c.height, pitch);

    std::vector<std::uint8_t> out(static_cast<std::size_t>(c.width * c.height), 0xEE);
    ASSERT_TRUE(Convert24To8Diffused(picture, out, c.width, c.height, pitch, c.width));
    EXPECT_EQ(out, expected);

    std::vector<std::uint8_t> inPlace = picture;
    ASSERT_TRUE(Convert24To8Diffused(inPlace, inPlace, c.width, c.height, pitch, c.width));
    // The indices written in place fill only the front of the buffer, one byte a pixel; the rest
    // is left over from the source and is cut off before comparing.
    inPlace.resize(out.size());
    EXPECT_EQ(inPlace, expected);
  }
}

// Black and white meet their levels exactly: luma 0 at level 0, and 14 x 765 - 765 x 14 = 0 at
// level 14, with both differences 0. No error arises, so no pixel may stray to another index.
TEST(Convert24To8Diffused, UniformBlackAndWhiteStayPure) {
  for (std::uint8_t value : {std::uint8_t{0}, std::uint8_t{255}}) {
    std::vector<std::uint8_t> picture(3 * 13 * 6, value);
    std::vector<std::uint8_t> out(13 * 6);
    ASSERT_TRUE(Convert24To8Diffused(picture, out, 13, 6, 39, 13));
    for (std::uint8_t index : out) EXPECT_EQ(index, value == 0 ? kBlackIndex : kWhiteIndex);
  }
}

// Ten rows of ten pixels need 300 source bytes and 100 output bytes; the output here is one byte
// short.
TEST(Convert24To8Diffused, RefusesSpansTooSmall) {
  std::vector<std::uint8_t> picture(3 * 10 * 10);
  std::vector<std::uint8_t> out(99);
  EXPECT_FALSE(Convert24To8Diffused(picture, out, 10, 10, 30, 10));
  EXPECT_FALSE(Convert24To8Diffused(std::span(picture).first(299), std::span(out).first(99), 10, 10, 30, 10));
  EXPECT_FALSE(Convert24To8Diffused(picture, out, -1, 10, 30, 10));
}

// Along a run there is no row above, so a pixel receives only the halved error of its predecessor,
// added once and not doubled as in the first pass over a picture.
TEST(QuantizeRun8, CarriesTheResidualOnceAlongTheRun) {
  std::mt19937 random(5);
  std::vector<RgbTriple> run(257);
  std::uniform_int_distribution<int> five(0, 31), six(0, 63);
  for (auto& t : run)
    t = {static_cast<std::uint8_t>(five(random) << 3), static_cast<std::uint8_t>(six(random) << 2),
         static_cast<std::uint8_t>(five(random) << 3)};
  std::vector<std::uint8_t> out(run.size());
  QuantizeRun8(run, out);
  Sums previous{0, 0, 0};
  for (std::size_t i = 0; i < run.size(); ++i) {
    // The run holds values of five and six bits moved to the top of a byte, at most 248 and 252.
    // They are stretched to the full range first: 248 becomes 255 and 128 becomes 131.
    const Sums sums = SumsOf(run[i].red * 255 / 248, run[i].green * 255 / 252, run[i].blue * 255 / 248);
    Sums next{};
    ASSERT_EQ(out[i], Quantize(Plus(sums, previous), next)) << i;
    previous = next;
  }
  const std::uint32_t first = static_cast<std::uint32_t>(run[0].red * 255 / 248) << 16 |
                              static_cast<std::uint32_t>(run[0].green * 255 / 252) << 8 |
                              static_cast<std::uint32_t>(run[0].blue * 255 / 248);
  // The first pixel has no error to take in, so it must match the plain nearest index.
  EXPECT_EQ(out[0], NearestPaletteIndex(first));
}

// ---- Dithered 15/16-bit conversion ------------------------------------------------------------

// The generator written out from its description, independently of DitherGenerator.
struct ReferenceNoise {
  std::uint32_t s0 = 0x01234567, s1 = 0x89ABCDEF;
  // From the seed, s0 rotated by 3 is 0x091A2B38; less 7 and combined with s1 this gives
  // 0x80B1E6DE, whose low three bits add 6 to the first red value.
  std::uint32_t Next() {
    std::uint32_t t = ((s0 << 3) | (s0 >> 29)) - 7;
    t ^= s1;
    s0 = s1;
    s1 = t;
    return s1;
  }
};

std::vector<std::uint16_t> DitherReference(const std::vector<std::uint8_t>& bgr, int width, int height, int pitch,
                                           bool sixBitGreen, ReferenceNoise& noise) {
  std::vector<std::uint16_t> out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &bgr[static_cast<std::size_t>(y * pitch + 3 * x)];
      // Three draws a pixel, in the order red, green, blue, and none for padding; a channel that
      // saturates still uses its draw. The noise stays below one step of the reduced channel: red
      // 100 alone gives 12, but with 6 added 106 >> 3 = 13.
      const int r = p[2] + static_cast<int>(noise.Next() & 7);
      const int g = p[1] + static_cast<int>(noise.Next() & (sixBitGreen ? 3 : 7));
      const int b = p[0] + static_cast<int>(noise.Next() & 7);
      const int r5 = r > 255 ? 31 : r >> 3;
      const int b5 = b > 255 ? 31 : b >> 3;
      if (sixBitGreen)
        out.push_back(static_cast<std::uint16_t>(r5 << 11 | (g > 255 ? 63 : g >> 2) << 5 | b5));
      else
        out.push_back(static_cast<std::uint16_t>(r5 << 10 | (g > 255 ? 31 : g >> 3) << 5 | b5));
    }
  return out;
}

TEST(ConvertDithered, AgreesWithTheReferenceOverRandomRows) {
  std::mt19937 random(3);
  struct Case {
    int width, height, padding;
  };
  const Case cases[] = {{1, 1, 0}, {3, 7, 1}, {17, 5, 3}, {641, 3, 0}};
  for (bool sixBitGreen : {false, true}) {
    // One generator runs through all cases, as the library's does through all pictures.
    DitherGenerator generator;
    ReferenceNoise noise;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (sixBitGreen ? "16-bit " : "15-bit ") << c.width << "x" << c.height);
      const int pitch = 3 * c.width + c.padding;
      auto picture = RandomPicture(random, static_cast<std::size_t>(pitch * c.height));
      // The reference has to come first, as the conversion writes its 16-bit pixels over the
      // picture, packed from the front.
      const auto expected = DitherReference(picture, c.width, c.height, pitch, sixBitGreen, noise);
      const bool converted = sixBitGreen ? Convert24To16Dithered(picture, c.width, pitch, c.height, generator)
                                         : Convert24To15Dithered(picture, c.width, pitch, c.height, generator);
      ASSERT_TRUE(converted);
      std::vector<std::uint16_t> packed(expected.size());
      std::memcpy(packed.data(), picture.data(), 2 * packed.size());
      EXPECT_EQ(packed, expected);
    }
    // Equal states at the end show that both sides made the same number of draws over all the
    // pictures.
    EXPECT_EQ(generator.high(), noise.s1);
  }
}

// Rows converted one at a time, top row first or scattered, each from where a conversion of the
// whole picture meets it: the bytes of that conversion, and the generator left where it would be.
TEST(ConvertDithered, RowsOneAtATimeInAnyOrderMatchTheWholePicture) {
  std::mt19937 random(5);
  constexpr int kWidth = 37, kHeight = 9, kPitch = 3 * kWidth + 1;
  const std::vector<std::vector<int>> orders = {{8, 7, 6, 5, 4, 3, 2, 1, 0}, {4, 0, 8, 2, 7, 1, 6, 3, 5}};
  for (bool sixBitGreen : {false, true})
    for (const std::vector<int>& order : orders) {
      SCOPED_TRACE(testing::Message() << (sixBitGreen ? "16-bit, " : "15-bit, ") << "first row " << order.front());
      const auto picture = RandomPicture(random, static_cast<std::size_t>(kPitch * kHeight));
      // Both start a little past the seed, as a picture after the first does.
      DitherGenerator generator;
      ReferenceNoise noise;
      for (int i = 0; i < 5; ++i) generator.Step(), noise.Next();
      const auto expected = DitherReference(picture, kWidth, kHeight, kPitch, sixBitGreen, noise);
      // Constructing the rows already moves the generator past the whole picture, here 37 x 9 x 3
      // = 999 draws, which the next two checks confirm before any row is converted.
      const DitheredRows rows(kWidth, kHeight, sixBitGreen ? 16 : 15, generator);
      EXPECT_EQ(generator.low(), noise.s0);
      EXPECT_EQ(generator.high(), noise.s1);
      std::vector<std::uint8_t> out(2 * kWidth * kHeight);
      // Each row finds its own place in the noise, so the order of the calls must not show in the
      // output.
      for (int y : order)
        rows.Convert(y, picture.data() + static_cast<std::size_t>(y * kPitch), out.data() + 2 * kWidth * y);
      std::vector<std::uint16_t> packed(expected.size());
      std::memcpy(packed.data(), out.data(), out.size());
      EXPECT_EQ(packed, expected);
    }
}

// With no noise 255 >> 3 is already 31, and any noise takes the sum above 255, where the channel
// is set to its maximum. The second round repeats this from a later generator state.
TEST(ConvertDithered, WhiteSaturatesWhateverTheDither) {
  DitherGenerator generator;
  for (int round = 0; round < 2; ++round) {
    std::vector<std::uint8_t> white(3 * 64, 255);
    ASSERT_TRUE(Convert24To15Dithered(white, 64, 192, 1, generator));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(white[2 * i] | white[2 * i + 1] << 8, 0x7FFF);
    std::vector<std::uint8_t> white16(3 * 64, 255);
    ASSERT_TRUE(Convert24To16Dithered(white16, 64, 192, 1, generator));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(white16[2 * i] | white16[2 * i + 1] << 8, 0xFFFF);
  }
}

// The reference starts at the seed, so this holds only if nothing earlier in the process has drawn
// from the library's own generator.
TEST(ConvertDithered, LibraryGeneratorStartsFromItsSeedAndContinues) {
  // The library's own generator: two pictures in a row equal one reference sequence.
  ReferenceNoise noise;
  std::mt19937 random(9);
  for (int picture = 0; picture < 2; ++picture) {
    auto bgr = RandomPicture(random, 3 * 5 * 2);
    const auto expected = DitherReference(bgr, 5, 2, 15, false, noise);
    ASSERT_TRUE(Convert24To15Dithered(bgr, 5, 15, 2));
    std::vector<std::uint16_t> packed(expected.size());
    std::memcpy(packed.data(), bgr.data(), 2 * packed.size());
    EXPECT_EQ(packed, expected) << picture;
  }
  // One byte short of the 30 that two rows of five pixels take.
  std::vector<std::uint8_t> tooSmall(3 * 5 * 2 - 1);
  EXPECT_FALSE(Convert24To15Dithered(tooSmall, 5, 15, 2));
}

}  // namespace
}  // namespace vireo
