#pragma once
// The engine's one fixed palette for 8-bit play and the nearest-colour search over it. The 240
// generated colours sit on a grid of luminance and two colour-difference axes, so the nearest
// colour of any RGB value is three table lookups and an addition.

#include <array>
#include <cstdint>

namespace vireo {

struct PaletteEntry {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  std::uint8_t flags;
};
static_assert(sizeof(PaletteEntry) == 4);

using PaletteTable = std::array<PaletteEntry, 256>;

// Builds the colour-space tables and the palette; safe to call from any thread, any number of
// times (the work is done once).
void InitFixedPalette();

// The palette (built on first use when InitFixedPalette has not run yet).
const PaletteTable& EnginePalette();

// Palette index 10..249 nearest to a colour 0x00RRGGBB.
std::uint8_t NearestPaletteIndex(std::uint32_t rgb);

// Grey ramp ends of the generated colours.
inline constexpr std::uint8_t kBlackIndex = 100;
inline constexpr std::uint8_t kWhiteIndex = 114;

}  // namespace vireo
