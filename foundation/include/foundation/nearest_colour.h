// Nearest entry of the library's fixed 256-colour palette (system colours, grey ramps and a
// 6 x 6 x 6 colour cube) for a 24-bit pixel.
#pragma once

#include <array>
#include <cstdint>

namespace norv::foundation {

struct PaletteRgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

// The fixed palette, index 0-255.
const std::array<PaletteRgb, 256>& FixedPalette();

}  // namespace norv::foundation

// Index (0-255, in the low byte) of a palette entry at the smallest squared distance from the
// pixel, which points at three bytes in blue, green, red order. A repeated pixel is answered
// from a per-thread one-entry cache.
unsigned MatchPaletteColour(const std::uint8_t* bgr);
