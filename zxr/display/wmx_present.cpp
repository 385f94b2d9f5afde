// Presentation: the present list, less what the suite's own windows cover, is copied to the
// window with SetDIBitsToDevice, straight from the back buffer (full mode) or composed and, on
// a palette screen, dithered tile by tile (tile mode); in full screen also onto the primary
// surface. Also scrolling a layer's window area.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "zxr/kernels/rect_list.h"
#include "zxr/kernels/window_present.h"
#include "wmx_display.h"
#include "win/user.h"
#include "zxr/izxr.h"

namespace zxr {

// Narrows presentList_ to what the suite's own windows leave uncovered. It can end up empty, which
// is why Present tests the list again afterwards.
void WmxDisplay::subtract_covering_windows() {
  zxr::subtract_covering_windows(window_, topWindow_, childStop_, scratchRegion_, presentList_);
}

// Needs the whole back buffer already composed, as it only copies. The list is in client
// coordinates: offset moves a rectangle into the window DC, backOffsetX_ and backOffsetY_ move it
// into the back buffer.
void WmxDisplay::present_full() {
  HDC dc = GetWindowDC(window_);
  if (dc == nullptr) return;
  const POINT offset = window_dc_offset(window_);
  BITMAPINFO info{};
  info.bmiHeader = dib_header(backWidth_, backHeight_, 24);
  for (const RECT& r : presentList_) {
    // Only what the back buffer holds (the present list may reach past the display rectangle).
    const RECT part{std::max(r.left, backArea_.left), std::max(r.top, backArea_.top),
                    std::min(r.right, backArea_.right), std::min(r.bottom, backArea_.bottom)};
    if (part.left >= part.right || part.top >= part.bottom) continue;
    // The source y is counted from the bottom of the picture. With a back buffer 480 rows high, no
    // offset and part.bottom at 100, it is 480 - 100 = 380.
    SetDIBitsToDevice(dc, part.left + offset.x, part.top + offset.y, static_cast<DWORD>(part.right - part.left),
                      static_cast<DWORD>(part.bottom - part.top), part.left + backOffsetX_,
                      backHeight_ - (part.bottom + backOffsetY_), 0, static_cast<UINT>(backHeight_), back_.data(),
                      &info, DIB_RGB_COLORS);
    put_on_primary(back_.data() + static_cast<std::ptrdiff_t>(part.top + backOffsetY_) * backStride_ +
                       static_cast<std::ptrdiff_t>(part.left + backOffsetX_) * 3,
                   backStride_, part);
  }
  // One flip after all rectangles, so the full-screen picture changes in a single step. Outside
  // full screen both this and put_on_primary return at once.
  flip_primary();
  ReleaseDC(window_, dc);
}

// Borrows the back buffer members for one tile at a time, so they describe the current tile only
// until the loop ends and must be put back afterwards.
void WmxDisplay::present_tiles() {
  const bool paletteScreen = displayMode_ == 7;
  HDC dc = nullptr;
  HPALETTE oldPalette = nullptr;
  DibHeader info{};
  const POINT offset = window_dc_offset(window_);
  // One tile: composed alone into the tile buffer, dithered on a palette screen, copied out.
  // False when the window has no DC.
  auto present_tile = [&](const RECT& tile) {
    const LONG columns = tile.right - tile.left, rows = tile.bottom - tile.top;
    // Rows are padded to 4 bytes, as a DIB requires: 5 columns take 15 bytes and get a stride of
    // 16.
    backStride_ = (columns * 3 + 3) & ~3;
    // Negative offsets bring the tile's top left corner to the first byte of the buffer.
    backOffsetX_ = -tile.left;
    backOffsetY_ = -tile.top;
    backArea_ = tile;
    composeList_.assign(1, tile);
    compose_locked();
    rebuild_ = false;
    // The DC is fetched once, at the first tile, and kept for the rest.
    if (dc == nullptr) {
      dc = GetWindowDC(window_);
      if (dc == nullptr) return false;
      if (paletteScreen && palette_ != nullptr) {
        // The palette is realized as a foreground one only for the first present after a palette
        // change; later presents select it as a background palette.
        oldPalette = SelectPalette(dc, palette_, !(paletteForeground_ && paletteChanged_));
        paletteChanged_ = false;
        RealizePalette(dc);
      }
    }
    // Must come before the dithering, which overwrites the 24-bit pixels in back_ with 8-bit
    // indices.
    put_on_primary(back_.data(), backStride_, tile);
    UINT usage = DIB_RGB_COLORS;
    if (paletteScreen) {
      const LONG indexStride = (columns + 3) & ~3;
      raster_->DitherToPalette8(back_.data(), back_.data(), columns, rows, backStride_, indexStride);
      info.header = dib_header(columns, rows, 8);
      info.header.biClrUsed = 256;
      // With DIB_PAL_COLORS the colour table holds 16-bit indices into the palette selected in the
      // DC, not colours.
      std::copy(paletteIndices_.begin(), paletteIndices_.end(), info.indices);
      usage = DIB_PAL_COLORS;
    } else {
      info.header = dib_header(columns, rows, 24);
    }
    SetDIBitsToDevice(dc, tile.left + offset.x, tile.top + offset.y, static_cast<DWORD>(columns),
                      static_cast<DWORD>(rows), 0, 0, 0, static_cast<UINT>(rows), back_.data(),
                      reinterpret_cast<const BITMAPINFO*>(&info), usage);
    return true;
  };

  bool going = true;
  for (std::size_t i = 0; going && i < presentList_.size(); ++i) {
    const RECT r = presentList_[i];
    const SIZE piece = present_piece_size(r);
    const LONG tileWidth = piece.cx, tileHeight = piece.cy;
    // Tiles at the right and bottom edges are cut to the rectangle: a width of 300 with pieces of
    // 128 gives 128, 128 and 44.
    for (LONG top = r.top; going && top < r.bottom; top += tileHeight)
      for (LONG left = r.left; going && left < r.right; left += tileWidth)
        going = present_tile(RECT{left, top, std::min(left + tileWidth, r.right), std::min(top + tileHeight, r.bottom)});
  }
  flip_primary();
  // Back to the resting state between presents: no offset, an empty area, the stride of a full
  // tile.
  backOffsetX_ = backOffsetY_ = 0;
  backArea_ = RECT{};
  backStride_ = kTileSide * 3;
  composeList_.clear();
  rebuild_ = true;
  if (dc != nullptr) {
    // The DC must get its old palette back before it is released.
    if (oldPalette != nullptr) SelectPalette(dc, oldPalette, TRUE);
    ReleaseDC(window_, dc);
  }
}

HRESULT WmxDisplay::Present() {
  Lock lock(*this);
  if (presentList_.empty()) return 0;
  if (window_ == nullptr || !IsWindowVisible(window_)) {
    presentList_.clear();
    return 0;
  }
  try {
    presentList_ = merge_rect_list(std::move(presentList_));
    if (!presentList_.empty()) {
      subtract_covering_windows();
      if (!presentList_.empty()) {
        if (tileMode_ != 0)
          present_tiles();
        else
          present_full();
      }
    }
  } catch (const std::bad_alloc&) {
  }
  presentList_.clear();
  return 0;
}

// Moves the pixels already on the window and redraws only the pieces that scroll_window_area
// returns. Present takes the lock again, so the lock has to be re-entrant.
HRESULT WmxDisplay::ScrollLayer(LONG layer, LONG x, LONG y) {
  if (!valid_layer(layer)) return E_INVALIDARG;
  Lock lock(*this);
  WmxLayer& target = layers_[layer];
  if (x == target.originX && y == target.originY) return 0;
  // Pending changes are drawn with the old origin first, so that the pixels about to be moved are
  // up to date.
  compose_locked();
  Present();
  for (const RECT& piece : scroll_window_area(window_, x - target.originX, y - target.originY, target.clip)) {
    InvalidateRect(&piece);
    InvalidateWindowRect(&piece);
  }
  target.originX = x;
  target.originY = y;
  return 0;
}

}  // namespace zxr
