// Binding the display to its window: the raster, the window handles, the display and clipped
// rectangles, the screen depth and the back buffer (one buffer of the display's size, or one
// 256 x 256 tile in tile mode).
#include <algorithm>
#include <new>

#include "zxr/kernels/rect_list.h"
#include "wmx_display.h"
#include "win/com.h"
#include "win/user.h"
#include "zxr/izxr.h"

namespace zxr {

namespace {

RECT client_rect(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return r;
}

// Intersects two rectangles. Without overlap the result collapses to zero size instead of turning
// inside out: 0 to 100 limited to 200 to 300 gives left 200 and right 200.
RECT limit(const RECT& r, const RECT& bounds) {
  RECT out{std::max(r.left, bounds.left), std::max(r.top, bounds.top), std::min(r.right, bounds.right),
           std::min(r.bottom, bounds.bottom)};
  if (out.right < out.left) out.right = out.left;
  if (out.bottom < out.top) out.bottom = out.top;
  return out;
}

// Three bytes per pixel, rounded up to a multiple of 4: width 5 needs 15 bytes and gets 16.
LONG stride_of(LONG width) { return (width * 3 + 3) & ~3; }

}  // namespace

// Each step tolerates what was never acquired, so this can undo an Initialize that stopped halfway
// as well as a complete binding.
void WmxDisplay::release_binding() {
  release_primary();
  if (directDraw_ != nullptr) {
    if (fullScreen_) {
      // The mode and cooperative level are put back while directDraw_ and topWindow_ are still at
      // hand; after the Release below there is nothing to call.
      directDraw_->RestoreDisplayMode();
      directDraw_->SetCooperativeLevel(topWindow_, DDSCL_NORMAL);
    }
    directDraw_->Release();
  }
  directDraw_ = nullptr;
  fullScreen_ = false;
  if (raster_ != nullptr) raster_->Release();
  raster_ = nullptr;
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  std::vector<BYTE>().swap(back_);
  backWidth_ = backHeight_ = backStride_ = 0;
  backArea_ = RECT{};
  tiles_.clear();
  window_ = nullptr;
}

// Drops any earlier binding first, and drops the new one again on failure. The lock is held
// throughout while UpdateWindowOrigin and SetDisplayRect take it again, so it must allow nested
// locking by one thread.
HRESULT WmxDisplay::Initialize(HWND window, DWORD flags, RECT* rect, LONG pixelType, LONG width, LONG height) {
  Lock lock(*this);
  if (window == nullptr) return WMX_E_NO_WINDOW;
  release_binding();
  auto fail = [this](HRESULT code) {
    release_binding();
    return code;
  };
  if (FAILED(CoCreateInstance(CLSID_ZXR, nullptr, CLSCTX_INPROC_SERVER, IID_IZXR, reinterpret_cast<void**>(&raster_))))
    return fail(WMX_E_RASTER);
  if (raster_->Initialize() != 0) return fail(WMX_E_RASTER_INIT);
  if (scratchRegion_ == nullptr) scratchRegion_ = CreateRectRgn(0, 0, 2048, 2048);
  if (scratchRegion_ == nullptr) return fail(WMX_E_REGION);

  tileMode_ = (flags & WMX_INIT_TILES) ? 1u : 0u;
  paletteForeground_ = (flags & WMX_INIT_PALETTE_BACKGROUND) == 0;
  // 0 matches neither mode that read_display_depth chooses, so its next call sees a change and
  // builds the back buffer.
  displayMode_ = 0;

  window_ = window;
  HWND parent = GetParent(window);
  HWND grandparent = parent != nullptr ? GetParent(parent) : nullptr;
  childStop_ = grandparent != nullptr ? parent : window;
  // Climbs at most two levels: the grandparent if there is one, else the parent, else the window
  // itself.
  topWindow_ = grandparent != nullptr ? grandparent : (parent != nullptr ? parent : window);

  const RECT client = client_rect(window);
  displayRect_ = client;
  if ((flags & WMX_INIT_RECT) && rect != nullptr) {
    // The caller's values are offsets from the matching client edges: 10, 20, -10, -20 in a 640 x
    // 480 client area give 10, 20, 630, 460, and that result is written back to the caller.
    RECT inset{client.left + rect->left, client.top + rect->top, client.right + rect->right,
               client.bottom + rect->bottom};
    inset = limit(inset, client);
    *rect = inset;
    if (inset.right - inset.left < 1 || inset.bottom - inset.top < 1) return fail(WMX_E_EMPTY_RECT);
    displayRect_ = inset;
  }
  clippedRect_ = limit(displayRect_, screen_in_client(window));
  for (WmxLayer& layer : layers_) {
    layer.clip = displayRect_;
    layer.originX = layer.originY = 0;
  }
  if (set_full_screen_locked(flags, pixelType, width, height) != 0) return fail(WMX_E_FULL_SCREEN);
  // This sets clippedRect_ from the whole client area, so SetDisplayRect has to follow to narrow
  // it to the display rectangle again.
  UpdateWindowOrigin();
  const RECT display = displayRect_;
  SetDisplayRect(&display);
  return 0;
}

HRESULT WmxDisplay::read_display_depth() {
  HDC dc = GetDC(window_);
  if (dc == nullptr) return WMX_E_SCREEN_DEPTH;
  screenBits_ = GetDeviceCaps(dc, BITSPIXEL);
  ReleaseDC(window_, dc);
  const LONG mode = screenBits_ == 8 ? 7 : 1;
  // Bit 1 is the caller's choice of tiles and bit 2 is set by an 8-bit screen; either one selects
  // tiles. When the depth changes back only bit 2 goes, so tiles asked for at Initialize stay.
  tileMode_ = mode == 7 ? (tileMode_ | 2u) : (tileMode_ & ~2u);
  if (mode == displayMode_) return 0;
  displayMode_ = mode;
  if (resize_back_buffer() != 0) return WMX_E_OUTOFMEMORY;
  if (mode == 7) CreateDisplayPalette(0);
  return 0;
}

void WmxDisplay::make_tiles() {
  // Adding a full side before dividing always gives at least one tile: with a side of 256, width
  // 600 gives 3 columns and width 0 gives 1. The last tiles may reach past the clipped rectangle.
  const LONG columns = (clippedRect_.right - clippedRect_.left + kTileSide) / kTileSide;
  const LONG rows = (clippedRect_.bottom - clippedRect_.top + kTileSide) / kTileSide;
  tiles_.clear();
  for (LONG row = 0; row < rows; ++row)
    for (LONG column = 0; column < columns; ++column) {
      const LONG left = clippedRect_.left + column * kTileSide, top = clippedRect_.top + row * kTileSide;
      tiles_.push_back(RECT{left, top, left + kTileSide, top + kTileSide});
    }
}

// Zeroes the buffer whenever it runs, so earlier picture content is lost. The tiles come from
// clippedRect_ and the plain buffer from displayRect_, so both must be current before the call.
HRESULT WmxDisplay::resize_back_buffer() {
  try {
    if (tileMode_ != 0) {
      make_tiles();
      back_.assign(kTileBytes, 0);
      backWidth_ = backHeight_ = kTileSide;
      backStride_ = kTileSide * 3;
      backOffsetX_ = backOffsetY_ = 0;
      backArea_ = RECT{};
    } else {
      // The buffer holds the display rectangle itself, wherever it starts in the client area.
      backWidth_ = std::max<LONG>(displayRect_.right - displayRect_.left, 0);
      backHeight_ = std::max<LONG>(displayRect_.bottom - displayRect_.top, 0);
      backStride_ = stride_of(backWidth_);
      back_.assign(static_cast<std::size_t>(backStride_) * static_cast<std::size_t>(backHeight_), 0);
      // The offsets turn client coordinates into buffer ones: with the display starting at x 10,
      // client x 10 becomes column 0.
      backOffsetX_ = -displayRect_.left;
      backOffsetY_ = -displayRect_.top;
      backArea_ = displayRect_;
    }
  } catch (const std::bad_alloc&) {
    // The sizes are cleared along with the buffer so that they do not describe memory that is not
    // there.
    back_.clear();
    backWidth_ = backHeight_ = backStride_ = 0;
    backArea_ = RECT{};
    return WMX_E_OUTOFMEMORY;
  }
  return 0;
}

HRESULT WmxDisplay::UpdateWindowOrigin() {
  Lock lock(*this);
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  clientOrigin_ = origin;
  clippedRect_ = limit(client_rect(window_), screen_in_client(window_));
  return 0;
}

HRESULT WmxDisplay::UpdateClientRect() {
  Lock lock(*this);
  displayRect_ = client_rect(window_);
  return resize_back_buffer();
}

HRESULT WmxDisplay::SetDisplayRect(const RECT* rect) {
  if (rect == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  displayRect_ = limit(*rect, client_rect(window_));
  clippedRect_ = limit(displayRect_, screen_in_client(window_));
  HRESULT hr = resize_back_buffer();
  // drop_rects_outside returns how many rectangles remain, and the list is cut to that count even
  // if the buffer could not be made.
  presentList_.resize(drop_rects_outside(presentList_, clippedRect_));
  return hr;
}

HRESULT WmxDisplay::Refresh() {
  Lock lock(*this);
  // Comes first because a changed depth replaces the back buffer with zeros; the whole display is
  // then invalidated and composed again.
  if (read_display_depth() != 0) return WMX_E_SCREEN_DEPTH;
  UpdateWindowOrigin();
  const RECT whole = displayRect_;
  InvalidateRect(&whole);
  return compose_locked();
}

}  // namespace zxr
