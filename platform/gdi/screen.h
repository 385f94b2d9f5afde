// The simulated screen: its depth (NORV_SCREEN_DEPTH: 4, 8, 16, 24 or 32 [32]; 4 bits are the
// sixteen VGA colours), size and, at 8 bits, the system palette that logical palettes are
// realised into.
#pragma once

#include <memory>

#include "gdi/pixel_buffer.h"

namespace norv::gdi {

class Palette;

int screen_bits_per_pixel();
// The pixel format of bitmaps compatible with the screen (16 bits are 5-6-5).
const PixelFormat& screen_format();
// The desktop size the display backend announced (1024 x 768 until it does).
SIZE screen_size();
void set_screen_size(int width, int height);

// The 8-bit screen's system palette: 20 static colours at 0-9 and 246-255, the rest
// filled by realised logical palettes. The table is shared by every bitmap made for the screen.
std::shared_ptr<ColourTable> system_palette();
// Realises a logical palette: as foreground it takes over the free entries (identity for
// PC_NOCOLLAPSE and exact matches), as background it only fills entries still free.
// Returns the number of entries that changed in the system palette.
UINT realize_palette(const Palette& palette, bool background);
// The default palette's 20 static colours, in order.
const PALETTEENTRY* static_colours();

}  // namespace norv::gdi
