// What the window displays share when they copy a back buffer to a window: the scan that cuts
// out of a present list what other windows cover, the pieces a rectangle is cut into for the
// 256 x 256 tile buffer, the DIB headers and window-DC offset of the copy, and the 8-bit screen's
// palette (the 224-entry grid the palette kernels aim at, its entries not to be collapsed).
#pragma once

#include <array>
#include <vector>

#include "win/gdi.h"
#include "win/types.h"

namespace zxr {

inline constexpr LONG kTileSide = 256;
inline constexpr LONG kTileBytes = kTileSide * kTileSide * 3;

// Subtracts from `list` (in `window`'s client coordinates) every visible window that covers part
// of it: top-level windows from the top of the Z order down to (not including) `topStop`, then
// `window`'s children down to (not including) `childStop`. Shaped windows (complex regions,
// asked into `scratch`) cover less than their rectangle and are passed over.
void subtract_covering_windows(HWND window, HWND topStop, HWND childStop, HRGN scratch, std::vector<RECT>& list);

// The size of the pieces a present rectangle is cut into: the whole rectangle when its rows
// (4-byte aligned) fit the tile buffer's bytes, 256 x 256 for rectangles at least 256 high, and
// otherwise rows of 65,536 / height pixels (one less when that is not a multiple of 4).
SIZE present_piece_size(const RECT& r);

// The screen (the desktop window's client area) in the window's client coordinates.
RECT screen_in_client(HWND window);

// Scrolls the window's pixels inside `area` by (dx, dy) and answers the rectangles the scroll
// uncovered, in the region's order (empty when the system gives none).
std::vector<RECT> scroll_window_area(HWND window, LONG dx, LONG dy, const RECT& area);

// Where client coordinates land in the window DC (whose origin is the window rectangle's corner).
POINT window_dc_offset(HWND window);

// A BITMAPINFO with room for a 256-entry colour table (16-bit indices for DIB_PAL_COLORS).
struct DibHeader {
  BITMAPINFOHEADER header;
  WORD indices[256];
};
// A top-down DIB of the size and depth.
BITMAPINFOHEADER dib_header(LONG width, LONG height, WORD bits);

// The 8-bit screen's palette: the display palette's colours, the grid entries marked
// PC_NOCOLLAPSE; and the GDI palette made of them (null when it cannot be made).
std::array<PALETTEENTRY, 256> display_palette_entries();
HPALETTE create_display_palette(const std::array<PALETTEENTRY, 256>& entries);

}  // namespace zxr
