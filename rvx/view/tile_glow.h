// The highlight of a tile: its picture enlarged by 9 pixels a side and 7 above and below, over a
// soft pale-yellow glow, in a 32-bit picture 66 pixels wider and 62 taller than the tile.
#pragma once

#include <vector>

#include "zxr/izxr.h"

namespace rvx {

inline constexpr LONG kGlowExtraWidth = 66;
inline constexpr LONG kGlowExtraHeight = 62;
inline constexpr LONG kEnlargedExtraWidth = 18;
inline constexpr LONG kEnlargedExtraHeight = 14;
inline constexpr LONG kEnlargedInset = 24;

// Fills `bits` and `glow` (a 32-bit record over them) from a 24- or 32-bit tile picture; -1 when
// the picture is of another kind or the raster cannot work it.
HRESULT BuildGlow(IZXR& raster, const ZxrSurface& tile, std::vector<BYTE>& bits, ZxrSurface& glow);

// The tint of step four: alpha kept, the colour bytes made from it.
inline void TintByAlpha(BYTE* pixel) {
  const unsigned a = pixel[0];
  pixel[1] = BYTE(a * 200 / 256);
  pixel[2] = BYTE(a * 255 / 256);
  pixel[3] = BYTE(a * 255 / 256);
}

// Cuts the glow out under the picture whose alpha is `p`: the glow's alpha a becomes
// (255 - p) x a / 255 and its colours are rescaled to that alpha.
inline void CutOut(BYTE* glowPixel, unsigned p) {
  const unsigned a = glowPixel[0];
  const unsigned kept = (255 - p) * a / 255;
  glowPixel[0] = BYTE(kept);
  for (int i = 1; i < 4; ++i) glowPixel[i] = BYTE(glowPixel[i] * 255u / (a + 1) * kept / 255);
}

// The curve of step seven over every byte.
inline BYTE Brighten(BYTE v) { return BYTE(std::min(255u, unsigned(v) * v / 60)); }

}  // namespace rvx
