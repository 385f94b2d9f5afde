#pragma once
// Colours as pixels of the play depths, the noise the fade tests draw, and the conversion of
// 24-bit picture rows to the play depth.

#include <cstdint>
#include <span>

#include "win/ddraw.h"

namespace vireo {

// 0x00RRGGBB at 8 bits: the nearest engine palette index; 15: 5-5-5; 16: 5-6-5; others: itself.
DWORD ColourToPixel(std::uint32_t rgb, int depth);
DWORD ColourToPixelBgr(std::uint32_t bgr, int depth);
// At 8 bits also the palette entry's own colour (0x00RRGGBB); at other depths the colour given.
DWORD ColourToPixelWithEntry(std::uint32_t rgb, int depth, std::uint32_t& chosen);

// Row 0 gets pseudo-random pixels, rows up to half the height repeat it, the rest is 0. The seed
// is the process's, carried from call to call.
HRESULT NoiseFill(IDirectDrawSurface* surface);
void ResetNoiseSeedForTesting();

// Hands 24-bit rows to the depth's conversion (8, 15 or 16 bits); other depths are left alone.
// False when the rows do not fit the span.
bool ConvertPictureRows(std::span<std::uint8_t> picture, int width, int height, int pitch, int depth);

}  // namespace vireo
