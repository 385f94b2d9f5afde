/*
 * Builds the fixed palette and the lookup tables that map colours onto it, once, on first request.
 * Both sides must share one numbering: index = 10 + 15 * cell + level, with 15 brightness levels
 * in each of 16 colour cells, filling 10 to 249. The level tables split that sum into three parts,
 * which QuantizeWithCarry adds up again, so a change to one side needs the same change to the
 * other.
 */
#include "base/engine_palette.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/colour_tables.h"

namespace vireo {
namespace {

ColourTables g_tables;
PaletteTable g_palette;
std::once_flag g_built;

std::int16_t Scaled(double factor, int x) { return static_cast<std::int16_t>(std::floor(factor * x + 0.5)); }

// Two carried residuals thus add at most 126 and at least -128, which keeps the sums inside the
// 1024-entry tables: the highest luminance is 765 + 126 = 891, entry 1019.
std::int8_t LimitResidual(int residual) { return static_cast<std::int8_t>(std::clamp(residual, -64, 63)); }

// White sums to 229 + 449 + 87 = 765. In each difference the one added factor, 0.95, equals the
// two subtracted ones together, so greys come out near zero.
void InitColorSpaceTables(ColourSpaceTables& s) {
  for (int x = 0; x < 256; ++x) {
    s.lumRed[x] = Scaled(0.299, 3 * x);
    s.lumGreen[x] = Scaled(0.587, 3 * x);
    s.lumBlue[x] = Scaled(0.114, 3 * x);
    s.diff1Blue[x] = Scaled(0.95, x);
    s.diff1Red[x] = Scaled(0.3205984, x);
    s.diff1Green[x] = Scaled(0.6294016, x);
    s.diff2Red[x] = Scaled(0.95, x);
    s.diff2Green[x] = Scaled(0.7955072, x);
    s.diff2Blue[x] = Scaled(0.1544928, x);
  }
}

// The cell thresholds are 1.2 times the midpoints between the cells' colour-difference values,
// the centres 1.2 times the cell values.
void InitLevelTables(LevelTables& t) {
  for (int i = 0; i < kLevelTableSize; ++i) {
    const int luma = kLumaTableBase + i;
    // For luma 100, (1400 + 170) / 765 gives level 2, index part 12, and the residual is -130 / 14
    // / 2 = -4. It is halved because diffusion adds two neighbours' residuals.
    const int level = std::clamp((14 * luma + 170) / 765, 0, 14);
    t.luma[i] = {static_cast<std::uint8_t>(level + 10), LimitResidual(((14 * luma - 765 * level) / 14) / 2)};

    const int diff1 = kChromaTableBase + i;
    int level1 = 2, centre1 = 0;
    if (diff1 < -76.2) {
      level1 = 0, centre1 = -109;
    } else if (diff1 < -21.6) {
      level1 = 1, centre1 = -43;
    } else if (diff1 > 43.2) {
      level1 = 3, centre1 = 86;
    }
    // A difference of 50 falls in cell 3: part 45, residual (50 - 86) / 2 = -18.
    t.diff1[i] = {static_cast<std::uint8_t>(15 * level1), LimitResidual((diff1 - centre1) / 2)};

    const int diff2 = kChromaTableBase + i;
    int level2 = 2, centre2 = 0;
    if (diff2 < -21.6) {
      level2 = 1, centre2 = -43;
    } else if (diff2 > 76.2) {
      level2 = 4, centre2 = 109;
    } else if (diff2 > 21.6) {
      level2 = 3, centre2 = 43;
    }
    // Levels here run from 1 to 4, so 60 is taken off to make the parts 0, 60, 120 and 180.
    t.diff2[i] = {static_cast<std::uint8_t>(60 * level2 - 60), LimitResidual((diff2 - centre2) / 2)};
  }
}

std::uint8_t Channel(double value) {
  // 0.5 - x * (-1/14) rather than 0.5 + x / 14: the rounding of the colours depends on it.
  constexpr double kMinusOneFourteenth = -1.0 / 14.0;
  const double scaled = 0.5 - value * kMinusOneFourteenth;
  return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::trunc(scaled)), 0, 255));
}

// The system colours go in first because the grid must win at 246 to 249.
void BuildFixedPalette(PaletteTable& palette) {
  static constexpr PaletteEntry kSystemLow[10] = {
      {0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
      {128, 0, 128, 0},   {0, 128, 128, 0}, {192, 192, 192, 0}, {192, 220, 192, 0}, {164, 200, 240, 0}};
  // The upper system colours; the generated grid overwrites the first four of them.
  static constexpr PaletteEntry kSystemHigh[10] = {
      {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
      {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};
  std::copy(std::begin(kSystemLow), std::end(kSystemLow), palette.begin());
  std::copy(std::begin(kSystemHigh), std::end(kSystemHigh), palette.begin() + 246);

  static constexpr int kFirst[4] = {-91, -36, 0, 72};
  static constexpr int kSecond[4] = {-36, 0, 36, 91};
  for (int cell = 0; cell < 16; ++cell) {
    // The cell number modulo 4 follows the first difference and its quotient the second, matching
    // the steps of 15 and 60. Cell 6 has both at zero and is the grey ramp: its level 1, entry
    // 101, is 18 in all three channels.
    const double u = std::trunc(0.6 * kFirst[cell % 4]);
    const double v = std::trunc(0.6 * kSecond[cell / 4]);
    for (int level = 0; level < 15; ++level) {
      const double luma = 255.0 * level;
      PaletteEntry& entry = palette[10 + 15 * cell + level];
      entry.blue = Channel(luma + 1.772 * 14 * u);
      entry.green = Channel(luma - 0.344136 * 14 * u - 0.714136 * 14 * v);
      entry.red = Channel(luma + 1.402 * 14 * v);
      entry.flags = 0;
    }
  }
}

void BuildAll() {
  InitColorSpaceTables(g_tables.space);
  InitLevelTables(g_tables.levels);
  BuildFixedPalette(g_palette);
}

}  // namespace

// Threads arriving during the build wait for it to finish, so the getters never hand out
// half-filled tables.
void InitFixedPalette() { std::call_once(g_built, BuildAll); }

const ColourTables& GetColourTables() {
  InitFixedPalette();
  return g_tables;
}

const PaletteTable& EnginePalette() {
  InitFixedPalette();
  return g_palette;
}

// Picks by the cell thresholds, not by a search through the palette; the top byte of `rgb` is
// ignored. White gives 24 + 30 + 60 = 114.
std::uint8_t NearestPaletteIndex(std::uint32_t rgb) {
  Residuals unused;
  return QuantizeWithCarry(GetColourTables(), static_cast<int>((rgb >> 16) & 0xFF),
                           static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF), Residuals{}, unused);
}

}  // namespace vireo
