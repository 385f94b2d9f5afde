// The colour tables and the colour preview decoder: the tables' terms and output curves, and
// blocks that are all white, hold no sync, or carry lines of a known colour.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "process/colour_tables.h"
#include "transport/preview_buffer.h"
#include "transport/preview_decoder.h"

namespace fotrixp::test {
namespace {

FotrixColorTables PreviewTables() {
  FotrixColorTables tables;
  tables.Build(221, 64, 1.0, false, 1.0, 1.0, 1.0);
  return tables;
}

TEST(ColourTables, LevelsAndChromaTermsScaleFromTheWhiteLevel) {
  const FotrixColorTables tables = PreviewTables();
  EXPECT_EQ(tables.Y(64), 0);
  EXPECT_EQ(tables.Y(221), 16320);
  // (0 - 64) x 16320 / 157 divides to -6652 first; the half then truncates towards zero.
  EXPECT_EQ(tables.Y(0), -6651);
  EXPECT_EQ(tables.Rv(0), 0);
  EXPECT_EQ(tables.Bu(100), std::int16_t(std::trunc(0.5 + 2.032 * 100 * 16320 / 157.0)));
  EXPECT_EQ(tables.Gv(-100), std::int16_t(std::trunc(0.5 - 0.581 * -100 * 16320 / 157.0)));
  BYTE black[3], white[3];
  tables.Convert(64, 0, 0, black);
  tables.Convert(221, 0, 0, white);
  EXPECT_EQ(black[0], 0);
  EXPECT_EQ(white[1], tables.green()[1020]);
  EXPECT_GE(white[2], 253);
}

TEST(ColourTables, OutputTablesFollowTheirCurve) {
  const struct {
    double gain;
    double exponent;
    bool negative;
  } cases[] = {{1.0, 1.0, false}, {1.0, 1.0, true}, {0.6, 1.0, false}, {1.0, 0.1, false}, {1.5, 10.0, true}};
  for (const auto& c : cases) {
    std::array<BYTE, FotrixColorTables::kOutputEntries> table{};
    FotrixColorTables::BuildOutputTable(table, c.gain, c.exponent, c.negative);
    // The whole table runs between its fixed ends; inside, the halving stays within a level of
    // the curve where it drew a straight line.
    EXPECT_EQ(table[0], c.negative ? 255 : 0);
    EXPECT_EQ(table[1023], c.negative ? 0 : 255);
    int off = 0;
    for (int j = 1; j < 1023; ++j) {
      const int k = c.negative ? 1023 - j : j;
      const double curve = std::min(255.0, 255.0 * std::pow(c.gain * k / 1023.0, c.exponent));
      off = std::max(off, std::abs(int(table[std::size_t(j)]) - int(curve)));
    }
    EXPECT_LE(off, 2) << c.gain << " " << c.exponent << " " << c.negative;
  }
}

TEST(ColourPreviewDecoder, AWhiteBlockIsHotAndAFlatOneFillsEveryRow) {
  const FotrixColorTables tables = PreviewTables();
  FotrixPreviewDecoder decoder;
  std::vector<BYTE> bits(std::size_t(FotrixPreviewDecoder::kHeight) * FotrixPreviewDecoder::kStride);
  std::vector<BYTE> white(FotrixPreviewBuffer::kScratchBytes, 255);
  EXPECT_TRUE(decoder.Decode(white, bits.data(), tables));
  // No dark sample anywhere: the searches stop at their limits and every row is still drawn.
  std::vector<BYTE> flat(FotrixPreviewBuffer::kScratchBytes, 128);
  std::fill(bits.begin(), bits.end(), BYTE(0xAA));
  EXPECT_FALSE(decoder.Decode(flat, bits.data(), tables));
  for (int row = 0; row < FotrixPreviewDecoder::kHeight; ++row)
    EXPECT_NE(bits[std::size_t(row) * FotrixPreviewDecoder::kStride + 450], 0xAA) << row;
}

TEST(ColourPreviewDecoder, LinesOfOneLevelGiveThatGrey) {
  const FotrixColorTables tables = PreviewTables();
  // Lines of 378 samples: the sync, blanking, then the picture at one level, no colour.
  for (const int level : {221, 64}) {
    std::vector<BYTE> block(FotrixPreviewBuffer::kScratchBytes);
    for (std::size_t i = 0; i < block.size(); ++i) {
      const std::size_t t = i % 378;
      block[i] = BYTE(t < 28 ? 4 : t < 47 ? 64 : level);
    }
    std::vector<BYTE> bits(std::size_t(FotrixPreviewDecoder::kHeight) * FotrixPreviewDecoder::kStride);
    FotrixPreviewDecoder decoder;
    EXPECT_FALSE(decoder.Decode(block, bits.data(), tables));
    BYTE expected[3];
    tables.Convert(level, 0, 0, expected);
    for (int row : {1, 45, 88}) {
      const BYTE* pixel = bits.data() + std::size_t(row) * FotrixPreviewDecoder::kStride + 3 * 150;
      for (int channel = 0; channel < 3; ++channel) EXPECT_EQ(pixel[channel], expected[channel]) << level << " " << row;
    }
  }
}

}  // namespace
}  // namespace fotrixp::test
