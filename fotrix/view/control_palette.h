// The one 256-colour palette that the control's windows select on palette displays, made when
// the control's module starts and deleted when it unloads; and palettes made from a DIB's colours.
#pragma once

#include <array>
#include <cstdint>

#include "win/bitmap.h"
#include "win/gdi.h"

namespace fotrix {

// The halftone colours as 0xRRGGBB: the ten fixed colours of a palette display, greys and the
// colours whose channels step by 0x33, and the ten fixed colours at the top.
extern const std::array<std::uint32_t, 256> kControlPaletteColours;

// Makes the process's palette; false (with the error code in `error`) when it cannot be made, and
// the control then works without one.
bool CreateControlPalette(DWORD* error = nullptr);
void DeleteControlPalette();
// The palette, or null when it was not made.
HPALETTE GetControlPalette();

// A palette of the header's colour table (which follows the header): 2^bits entries for up to 8
// bits per pixel, whatever the header's colours-used count says; null with a count of 0 for
// deeper pictures.
HPALETTE CreateDIBPalette(const BITMAPINFOHEADER* header, int* entry_count);

}  // namespace fotrix
