// Composing the dirty rectangles into the back buffer (each sprite's visible pieces, less the
// opaque sprites above it) and presenting the present list to the window, whole or piece by
// piece through the tile buffer, converted to palette indices on 8-bit screens.
#include <algorithm>
#include <cstdint>

#include "display/display_window_object.h"
#include "display/rect_math.h"
#include "win/user.h"
#include "zxr/kernels/rect_list.h"
#include "zxr/kernels/window_present.h"

namespace binsrv {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

RECT moved(const RECT& r, LONG dx, LONG dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Palette pieces are converted at most 1024 columns at a time by the palette kernel.
constexpr LONG kPaletteRowLimit = 1024;

}  // namespace

// Flattens the layers into one list in drawing order, so a higher index lies nearer the front.
// Occluders store their clipped rectangle by value, so a sprite that moves or changes flags while
// listsValid_ stays set would go on covering its old area.
void DisplayWindow::rebuild_lists() {
  if (listsValid_) return;
  drawList_.clear();
  occluders_.clear();
  for (const Layer& layer : layers_) {
    for (DisplaySprite* s : layer.sprites) {
      if ((s->flags & BIN_SPRITE_VISIBLE) == 0) continue;
      drawList_.push_back(s);
      // A hidden sprite is not drawn, so it must not cut away what lies beneath it.
      if ((s->flags & BIN_SPRITE_OPAQUE) != 0 && (s->flags & BIN_SPRITE_HIDDEN) == 0) {
        occluders_.push_back({intersect(display_rect(*s), layer.clip), drawList_.size() - 1});
      }
    }
  }
  listsValid_ = true;
}

// Draws descendants depth first, each over its parent. They share the top sprite's surface and
// clip, and a child's own rect is not consulted here. A hidden child takes its whole subtree with
// it.
void DisplayWindow::draw_children(const DisplaySprite& sprite, const BinSurfaceDescriptor& surface, const RECT& clip) {
  for (const DisplaySprite* child : sprite.children) {
    if ((child->flags & BIN_SPRITE_HIDDEN) != 0) continue;
    draw_->DrawElementList(&child->elements, &surface, &clip);
    draw_children(*child, surface, clip);
  }
}

void DisplayWindow::draw_sprite(const DisplaySprite& sprite, const RECT& piece) {
  const RECT at = display_rect(sprite);
  // The sprite's origin in the buffer; only the piece (inside the buffer) is ever drawn, so the
  // origin is worked out as an address without touching memory.
  const std::intptr_t origin = reinterpret_cast<std::intptr_t>(back_.data()) +
                               static_cast<std::intptr_t>(at.top + composeOrigin_.y) * buffer_.stride +
                               static_cast<std::intptr_t>(at.left + composeOrigin_.x) * 3;
  // The surface gives the whole buffer's size although its bits start at the sprite's origin, so
  // the clip is what keeps the drawing inside the buffer.
  const BinSurfaceDescriptor surface{0, static_cast<SHORT>(buffer_.width), static_cast<SHORT>(buffer_.height),
                                     reinterpret_cast<BYTE*>(origin), buffer_.stride};
  // The clip is in the sprite's own coordinates: for a sprite at (100, 50) the piece {110, 60,
  // 150, 90} becomes {10, 10, 50, 40}.
  const RECT clip = moved(piece, -at.left, -at.top);
  if (sprite.elements.count != 0) draw_->DrawElementList(&sprite.elements, &surface, &clip);
  draw_children(sprite, surface, clip);
}

// Needs the mutex held by the caller. It always leaves compose_ empty; without a draw_ the dirty
// areas are dropped, not kept for later.
void DisplayWindow::compose_locked() {
  if (compose_.empty() || draw_ == nullptr) {
    compose_.clear();
    return;
  }
  rebuild_lists();
  compose_ = zxr::merge_rect_list(std::move(compose_));
  // The area the buffer covers, in display coordinates: an origin of (-300, -200) with a 64 x 64
  // buffer gives {300, 200, 364, 264}.
  const RECT buffer{-composeOrigin_.x, -composeOrigin_.y, buffer_.width - composeOrigin_.x,
                    buffer_.height - composeOrigin_.y};
  std::vector<RECT> pieces;
  for (const RECT& dirty : compose_) {
    const RECT d = intersect(dirty, buffer);
    if (empty(d)) continue;
    for (std::size_t i = 0; i < drawList_.size(); ++i) {
      const DisplaySprite& s = *drawList_[i];
      if ((s.flags & BIN_SPRITE_HIDDEN) != 0) continue;
      const RECT part = intersect(intersect(display_rect(s), layer_clip(s.layer)), d);
      if (empty(part)) continue;
      pieces.assign(1, part);
      for (const Occluder& o : occluders_) {
        // Only sprites drawn later can cover this one; the test also keeps an opaque sprite from
        // cutting itself away.
        if (o.drawIndex <= i) continue;
        zxr::subtract_rect_from_list(pieces, o.rect);
        if (pieces.empty()) break;
      }
      for (const RECT& piece : pieces) draw_sprite(s, piece);
    }
  }
  compose_.clear();
}

HRESULT DisplayWindow::Compose() {
  Guard guard(mutex_);
  compose_locked();
  return S_OK;
}

HRESULT DisplayWindow::Present() {
  Guard guard(mutex_);
  return present_locked();
}

// Both steps run under one hold of the mutex, so no other thread that takes it can get in between
// composing and presenting.
HRESULT DisplayWindow::Update() {
  Guard guard(mutex_);
  compose_locked();
  return present_locked();
}

void DisplayWindow::present_whole(HDC dc, POINT offset) {
  BITMAPINFO info{};
  info.bmiHeader = zxr::dib_header(buffer_.width, buffer_.height, 24);
  for (const RECT& r : present_) {
    const RECT part = intersect(r, RECT{0, 0, buffer_.width, buffer_.height});
    if (empty(part)) continue;
    // The source row is counted from the buffer's bottom: in a buffer 600 high, a part ending at
    // 200 starts at 400.
    SetDIBitsToDevice(dc, part.left + offset.x, part.top + offset.y, static_cast<DWORD>(part.right - part.left),
                      static_cast<DWORD>(part.bottom - part.top), part.left, buffer_.height - part.bottom, 0,
                      static_cast<UINT>(buffer_.height), back_.data(), &info, DIB_RGB_COLORS);
  }
}

// Composes each piece afresh at the start of back_ and sends it to the window at once. For this it
// borrows buffer_, composeOrigin_ and compose_, so the mutex must stay held until the first two
// are restored at the end.
void DisplayWindow::present_pieces(HDC dc, POINT offset) {
  HPALETTE previous = nullptr;
  if (paletteMode_ && palette_ != nullptr) {
    // FALSE asks for the palette as a foreground one. The flag is used up here, so later presents
    // select it as a background palette until the flag is set again.
    previous = SelectPalette(dc, palette_, paletteForeground_ ? FALSE : TRUE);
    paletteForeground_ = false;
    RealizePalette(dc);
  }
  const BufferView whole = buffer_;
  zxr::DibHeader info{};
  for (const RECT& r : present_) {
    SIZE size = zxr::present_piece_size(r);
    if (paletteMode_) size.cx = std::min(size.cx, kPaletteRowLimit);
    for (LONG top = r.top; top < r.bottom; top += size.cy) {
      for (LONG left = r.left; left < r.right; left += size.cx) {
        // The last piece of a row or column is trimmed: a width of 150 in steps of 64 gives 64, 64
        // and 22.
        const RECT piece{left, top, std::min(left + size.cx, r.right), std::min(top + size.cy, r.bottom)};
        const LONG columns = piece.right - piece.left, rows = piece.bottom - piece.top;
        // DIB rows are padded to 4 bytes: 21 columns take 63 bytes and get a stride of 64.
        buffer_ = {columns, rows, (columns * 3 + 3) & ~3};
        composeOrigin_ = {-piece.left, -piece.top};
        compose_.assign(1, piece);
        compose_locked();
        UINT usage = DIB_RGB_COLORS;
        if (paletteMode_) {
          const LONG indexStride = (columns + 3) & ~3;
          // Converts in place. The index stride is never larger than the RGB stride: 21 columns
          // need 24 bytes against 64.
          bitmap_->ConvertRgb24ToPalette8(back_.data(), back_.data(), columns, rows, buffer_.stride, indexStride);
          info.header = zxr::dib_header(columns, rows, 8);
          info.header.biClrUsed = 256;
          std::copy(paletteIndices_.begin(), paletteIndices_.end(), info.indices);
          // With DIB_PAL_COLORS the colour table holds indices into the palette selected in the
          // DC, not colours, so the palette has to be selected before this.
          usage = DIB_PAL_COLORS;
        } else {
          info.header = zxr::dib_header(columns, rows, 24);
        }
        SetDIBitsToDevice(dc, piece.left + offset.x, piece.top + offset.y, static_cast<DWORD>(columns),
                          static_cast<DWORD>(rows), 0, 0, 0, static_cast<UINT>(rows), back_.data(),
                          reinterpret_cast<const BITMAPINFO*>(&info), usage);
      }
    }
  }
  composeOrigin_ = {0, 0};
  buffer_ = whole;
  if (previous != nullptr) SelectPalette(dc, previous, TRUE);
}

// Needs the mutex held by the caller. Every path leaves present_ empty, also when the window is
// invisible or gives no DC, so those areas are not tried again.
HRESULT DisplayWindow::present_locked() {
  if (present_.empty()) return S_OK;
  if (window_ == nullptr || !IsWindowVisible(window_)) {
    present_.clear();
    return S_OK;
  }
  present_ = zxr::merge_rect_list(std::move(present_));
  zxr::subtract_covering_windows(window_, stopTopLevel_, stopChildren_, region_, present_);
  if (present_.empty()) return S_OK;
  HDC dc = GetWindowDC(window_);
  if (dc == nullptr) {
    present_.clear();
    return BINSRV_E_WINDOW_DC;
  }
  // A window DC starts at the window's corner, not at its client area, so display coordinates need
  // this offset.
  const POINT offset = zxr::window_dc_offset(window_);
  if (tiled_ || paletteMode_) {
    present_pieces(dc, offset);
  } else {
    present_whole(dc, offset);
  }
  ReleaseDC(window_, dc);
  present_.clear();
  return S_OK;
}

}  // namespace binsrv
