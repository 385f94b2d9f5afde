#pragma once
// The lookup tables behind the fixed palette: each colour component's share of luminance (three
// times the usual weights) and of the two colour differences, and for each of the three sums the
// palette index part and the residual that error diffusion carries on.

#include <array>
#include <cstdint>

namespace vireo {

struct ColourSpaceTables {
  std::array<std::int16_t, 256> lumRed, lumGreen, lumBlue;
  std::array<std::int16_t, 256> diff1Blue, diff1Red, diff1Green;
  std::array<std::int16_t, 256> diff2Red, diff2Green, diff2Blue;
};

struct LevelEntry {
  std::uint8_t indexPart;
  std::int8_t residual;  // -64..63
};

// Luminance sums run from -128 to 895, colour differences from -383 to 640.
inline constexpr int kLumaTableBase = -128;
inline constexpr int kChromaTableBase = -383;
inline constexpr int kLevelTableSize = 1024;

struct LevelTables {
  std::array<LevelEntry, kLevelTableSize> luma;
  std::array<LevelEntry, kLevelTableSize> diff1;
  std::array<LevelEntry, kLevelTableSize> diff2;
};

struct ColourTables {
  ColourSpaceTables space;
  LevelTables levels;
};

// Built once by InitFixedPalette.
const ColourTables& GetColourTables();

// The three residuals carried from one pixel to its neighbours.
struct Residuals {
  int luma = 0;
  int diff1 = 0;
  int diff2 = 0;
};

// Looks up the palette index of a colour (bytes red, green, blue) with `carry` added to its
// three sums, and leaves the new residuals in `out`.
inline std::uint8_t QuantizeWithCarry(const ColourTables& tables, int red, int green, int blue,
                                      const Residuals& carry, Residuals& out) {
  const ColourSpaceTables& s = tables.space;
  const int luma = s.lumRed[red] + s.lumGreen[green] + s.lumBlue[blue] + carry.luma;
  const int diff1 = s.diff1Blue[blue] - s.diff1Red[red] - s.diff1Green[green] + carry.diff1;
  const int diff2 = s.diff2Red[red] - s.diff2Green[green] - s.diff2Blue[blue] + carry.diff2;
  const LevelEntry& l = tables.levels.luma[luma - kLumaTableBase];
  const LevelEntry& c1 = tables.levels.diff1[diff1 - kChromaTableBase];
  const LevelEntry& c2 = tables.levels.diff2[diff2 - kChromaTableBase];
  out.luma = l.residual;
  out.diff1 = c1.residual;
  out.diff2 = c2.residual;
  return static_cast<std::uint8_t>(l.indexPart + c1.indexPart + c2.indexPart);
}

}  // namespace vireo
