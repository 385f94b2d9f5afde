/*
 * Lays pictures out in wrapping rows and shows them as sprites of a display object (wmx_), with a
 * raster object (raster_) for rectangle and glow work. Attach creates both and comes first. Place
 * keeps the running position and the content bounds for AddTile and Reflow, and Clamp holds the
 * scroll against those bounds. A tile has its own sprite and, while highlighted, a second one that
 * shows in its stead. Changes are marked invalid and drawn by Compose and Present. Public methods
 * call one another while holding lock_, so it must let the same thread take it again.
 */
#include "view/tile_view_object.h"

#include <algorithm>
#include <new>

#include "view/tile_glow.h"
#include "win/com.h"
#include "win/user.h"
#include "zxr/server_frame.h"
#include "zxr/zxr_ids.h"

namespace rvx {

namespace {

constexpr HRESULT kFailed = -1;
constexpr DWORD kBackColour = 0x41414141;
constexpr LONG kBackSize = 2048;
// The layers whose rectangle SetViewRect sets to the view.
constexpr LONG kClippedLayers[] = {0, 1, 2, 3, BIN_LAYER_OVERLAY};

// A colour source carries the colour number itself in its bits field, so that pointer must not be
// read or freed.
BYTE* ColourBits(DWORD colour) { return reinterpret_cast<BYTE*>(static_cast<std::uintptr_t>(colour)); }

// Tells a pixel buffer from a colour number by the format; FreeBackground relies on this before it
// frees the bits.
bool OwnsBuffer(const ZxrSurface& source) {
  return (source.format == ZXR_FORMAT_RGB24 || source.format == ZXR_FORMAT_ARGB32) && source.bits != nullptr;
}

}  // namespace

IUnknown* BinTileViewObject::Make() { return new (std::nothrow) BinTileViewObject(); }

BinTileViewObject::BinTileViewObject() { ++zxr::ServerObjectCount; }

BinTileViewObject::~BinTileViewObject() {
  // Needs raster_ to free the buffer, so it has to run before raster_ is released.
  FreeBackground();
  tiles_.clear();
  if (wmx_ != nullptr) wmx_->Release();
  if (raster_ != nullptr) raster_->Release();
  --zxr::ServerObjectCount;
}

HRESULT BinTileViewObject::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IBinTileView) {
    *out = static_cast<IBinTileView*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG BinTileViewObject::AddRef() { return ++references_; }

ULONG BinTileViewObject::Release() {
  const ULONG left = --references_;
  // The count is copied to a local because the member is gone once the object deletes itself.
  if (left == 0) delete this;
  return left;
}

void BinTileViewObject::FreeBackground() {
  if (OwnsBuffer(backSource_) && raster_ != nullptr) raster_->FreeBuffer(backSource_.bits);
  // Emptying the record makes a second call free nothing.
  backSource_ = {};
}

HRESULT BinTileViewObject::Attach(HWND window, const RECT* rect, DWORD displayFlags) {
  Lock lock(lock_);
  // Works once: as soon as the raster exists, a further Attach is refused.
  if (window == nullptr || raster_ != nullptr) return kFailed;
  if (FAILED(CoCreateInstance(CLSID_ZXR, nullptr, CLSCTX_INPROC_SERVER, IID_IZXR, reinterpret_cast<void**>(&raster_)))) {
    raster_ = nullptr;
    return kFailed;
  }
  if (FAILED(CoCreateInstance(CLSID_WMX, nullptr, CLSCTX_INPROC_SERVER, IID_IWMX, reinterpret_cast<void**>(&wmx_)))) {
    wmx_ = nullptr;
    return kFailed;
  }
  raster_->Initialize();
  if (rect != nullptr) {
    view_ = *rect;
  } else {
    // Without a rectangle the view takes the window's size with its origin at zero: a window from
    // (100, 50) to (420, 290) gives {0, 0, 320, 240}.
    RECT windowRect{};
    GetWindowRect(window, &windowRect);
    view_ = {0, 0, windowRect.right - windowRect.left, windowRect.bottom - windowRect.top};
  }
  display_ = view_;
  RECT initRect = display_;
  const LONG width = display_.right - display_.left;
  const LONG height = display_.bottom - display_.top;
  if (wmx_->Initialize(window, displayFlags, &initRect, 0, width, height) != 0) {
    // The second try adds WMX_INIT_ACCEPTED and starts from a fresh copy of the rectangle,
    // whatever the first one left in it.
    initRect = display_;
    if (wmx_->Initialize(window, displayFlags | WMX_INIT_ACCEPTED, &initRect, 0, width, height) != 0) return kFailed;
  }
  window_ = window;
  backSource_ = {ColourBits(kBackColour), WMX_FORMAT_COLOUR, kBackSize * 3, kBackSize, kBackSize};
  wmx_->CreateSprite(&backSprite_, BIN_LAYER_BACK, 0, 0, kBackSize, kBackSize, 1.0f, 1.0f, backSource_.format,
                     backSource_.bits, backSource_.stride, 0);
  // Place adds the horizontal gap before it uses nextX_, so only the margin goes in here. It adds
  // the vertical gap on a wrap alone, so the first row needs it now.
  nextX_ = leftMargin_;
  nextY_ = topMargin_ + verticalGap_;
  return S_OK;
}

// The view takes over the pixels of a 24- or 32-bit source: they are freed through the raster when
// the background is replaced or the view destroyed. The caller must not free them.
HRESULT BinTileViewObject::SetBackground(const ZxrSurface* source) {
  Lock lock(lock_);
  if (source == nullptr || wmx_ == nullptr) return kFailed;
  wmx_->InvalidateSprite(backSprite_);
  FreeBackground();
  backSource_ = *source;
  wmx_->SetSpriteSource(backSprite_, &backSource_);
  wmx_->InvalidateSprite(backSprite_);
  return S_OK;
}

HRESULT BinTileViewObject::WindowMoved() {
  Lock lock(lock_);
  return wmx_ == nullptr ? kFailed : wmx_->UpdateWindowOrigin();
}

HRESULT BinTileViewObject::NotSupportedA(DWORD_PTR, DWORD_PTR) { return kFailed; }
HRESULT BinTileViewObject::NotSupportedB(DWORD_PTR, DWORD_PTR, DWORD_PTR) { return kFailed; }

HRESULT BinTileViewObject::SetFlags(DWORD bits) {
  Lock lock(lock_);
  // Other bits are ignored and still report S_OK. Setting the flag moves nothing by itself; the
  // next SetViewRect does.
  if (bits & BIN_VIEW_AUTO_REFLOW) autoReflow_ = true;
  return S_OK;
}

HRESULT BinTileViewObject::ClearFlags(DWORD bits) {
  Lock lock(lock_);
  if (bits & BIN_VIEW_AUTO_REFLOW) autoReflow_ = false;
  return S_OK;
}

HRESULT BinTileViewObject::SetDisplaySize(LONG width, LONG height) {
  Lock lock(lock_);
  if (wmx_ == nullptr) return kFailed;
  // Only the display rectangle changes here. The view used for wrapping and clamping stays as
  // SetViewRect or Attach left it.
  display_.right = display_.left + width;
  display_.bottom = display_.top + height;
  return wmx_->SetDisplayRect(&display_);
}

// The far edge is checked first and the near edge second, so the near edge wins when the content
// is smaller than the view. With content 0 to 134 in a view 0 to 320, x = 30 becomes 186 and then
// 0. With content 0 to 258 in a view 0 to 240, y = -1000 becomes -18.
void BinTileViewObject::Clamp(LONG& x, LONG& y) const {
  if (x + content_.right < view_.right) x = view_.right - content_.right;
  if (view_.left < content_.left + x) x = -content_.left;
  if (y + content_.bottom < view_.bottom) y = view_.bottom - content_.bottom;
  if (view_.top < content_.top + y) y = -content_.top;
}

void BinTileViewObject::ApplyScroll(LONG x, LONG y) {
  // The distances must be taken before the stored scroll is overwritten. The tile and highlight
  // layers get the absolute scroll, the overlay only the difference: from -10 to -18 it moves by
  // -8.
  const LONG dx = x - scrollX_;
  const LONG dy = y - scrollY_;
  scrollX_ = x;
  scrollY_ = y;
  wmx_->ScrollLayer(BIN_LAYER_TILES, x, y);
  for (LONG layer = 1; layer <= BIN_LAYER_HIGHLIGHTS; ++layer) wmx_->SetLayerScroll(layer, x, y);
  // The overlay (menu, rename box) moves as far as the tiles did.
  wmx_->OffsetLayer(BIN_LAYER_OVERLAY, dx, dy);
}

HRESULT BinTileViewObject::ScrollTo(LONG x, LONG y) {
  Lock lock(lock_);
  if (wmx_ == nullptr) return kFailed;
  Clamp(x, y);
  ApplyScroll(x, y);
  return S_OK;
}

HRESULT BinTileViewObject::SetViewRect(const RECT* rect) {
  Lock lock(lock_);
  if (rect == nullptr || wmx_ == nullptr) return kFailed;
  RECT uncovered[8]{*rect};
  LONG count = 1;
  // Leaves in the list the parts of the new view that the old one did not cover, so view_ must
  // still hold the old rectangle. Taking one rectangle from another leaves at most four pieces,
  // which fit the eight places.
  raster_->SubtractRectFromList(uncovered, &count, &view_);
  view_ = *rect;
  // Has to come before the clamp, because it rebuilds the content bounds the clamp reads.
  if (autoReflow_) Reflow();
  LONG x = scrollX_, y = scrollY_;
  Clamp(x, y);
  // Drawing happens here only if the clamp changed the scroll. Otherwise the uncovered parts are
  // just marked below and wait for the caller's Compose and Present.
  if (x != scrollX_ || y != scrollY_) {
    ApplyScroll(x, y);
    wmx_->Compose();
    wmx_->Present();
  }
  for (LONG layer : kClippedLayers) wmx_->SetLayerRect(layer, &view_);
  for (LONG i = 0; i < count; ++i) {
    wmx_->InvalidateRect(&uncovered[i]);
    wmx_->InvalidateWindowRect(&uncovered[i]);
  }
  return S_OK;
}

HRESULT BinTileViewObject::GetLayout(BinLayout* layout) {
  Lock lock(lock_);
  if (layout == nullptr) return E_POINTER;
  *layout = {scrollX_,       scrollY_,      view_.left,     view_.top,        view_.right,
             view_.bottom,   content_.left, content_.top,   content_.right,   content_.bottom,
             display_.left,  display_.top,  display_.right, display_.bottom};
  return S_OK;
}

// Advances the running position past one tile and widens the content bounds. In a view 320 wide
// with gaps and spacings of 10 and margins of 20, tiles of 64 x 48 land at x = 30, 114 and 198.
// The fourth would end at 346, past 300, so it starts a new row at x = 30, y = 30 + 48 + 10 + 10 =
// 98.
void BinTileViewObject::Place(BinTile& tile, LONG width, LONG height, bool moveExisting) {
  nextX_ += horizontalGap_;
  if (view_.right - rightMargin_ < nextX_ + width) {
    nextX_ = horizontalGap_ + leftMargin_;
    nextY_ += height + verticalGap_ + verticalSpacing_;
  }
  const LONG x = nextX_, y = nextY_;
  if (moveExisting) {
    WmxSpriteInfo info{};
    wmx_->GetSpriteInfo(tile.sprite, &info);
    // A tile already in place is left alone, which saves marking it invalid.
    if (info.left != x || info.top != y) MoveTileTo(&tile, x, y);
  }
  // The bounds start as all zeros, so a first tile at (2, 2) leaves left and top at 0.
  content_.left = std::min(content_.left, x);
  content_.top = std::min(content_.top, y);
  content_.right = std::max(content_.right, x + width);
  content_.bottom = std::max(content_.bottom, y + height);
  nextX_ += horizontalSpacing_ + width;
}

// Starts the layout over and places the tiles in the order they were added, so places left by
// removed tiles close up.
void BinTileViewObject::Reflow() {
  nextX_ = leftMargin_;
  nextY_ = topMargin_ + verticalGap_;
  content_ = {};
  for (auto& tile : tiles_) {
    WmxSpriteInfoEx info{};
    wmx_->GetSpriteInfoEx(tile->sprite, &info);
    // The size is the sprite's size times its scale, cut to whole pixels: 65 at 0.5 counts as 32.
    Place(*tile, LONG(float(info.width) * info.scaleX), LONG(float(info.height) * info.scaleY), true);
  }
}

HRESULT BinTileViewObject::AddTile(BinTile** tile, const ZxrSurface* source) {
  Lock lock(lock_);
  if (tile == nullptr || source == nullptr || wmx_ == nullptr) return kFailed;
  *tile = nullptr;
  auto made = std::make_unique<BinTile>();
  // Copies the record, not the pixels. BuildHighlight reads them again later, so they must stay
  // valid as long as the tile uses them.
  made->source = *source;
  // The position is found first, the sprite made there, and then the placement counted.
  const LONG savedX = nextX_, savedY = nextY_;
  // Place changes the bounds and the running position before the sprite exists; the saved values
  // undo that if the sprite cannot be made.
  const RECT savedContent = content_;
  Place(*made, source->width, source->height, false);
  // Place has already stepped past the tile, so its x is worked back: with a spacing of 10, a
  // 64-wide tile at 30 leaves nextX_ at 104, and 104 - 10 - 64 = 30.
  const LONG x = nextX_ - horizontalSpacing_ - source->width;
  const LONG y = nextY_;
  if (wmx_->CreateSprite(&made->sprite, BIN_LAYER_TILES, x, y, source->width, source->height, 1.0f, 1.0f,
                         source->format, source->bits, source->stride, 0) != 0) {
    nextX_ = savedX;
    nextY_ = savedY;
    content_ = savedContent;
    return kFailed;
  }
  wmx_->InvalidateSprite(made->sprite);
  *tile = made.get();
  // The list holds owning pointers, so the address handed to the caller stays good when the list
  // grows, until RemoveTile or Clear.
  tiles_.push_back(std::move(made));
  return S_OK;
}

HRESULT BinTileViewObject::RemoveTile(BinTile* tile) {
  Lock lock(lock_);
  // The pointer is only compared here, so one that is not in the list is refused without being
  // read.
  const auto found = std::find_if(tiles_.begin(), tiles_.end(), [tile](const auto& t) { return t.get() == tile; });
  if (tile == nullptr || found == tiles_.end()) return kFailed;
  // Must precede the erase: highlights_ holds a plain pointer to the tile, and the highlight's
  // pixels live in it. The other tiles keep their places, and the running position does not move
  // back.
  RemoveHighlight(tile);
  wmx_->InvalidateSprite(tile->sprite);
  wmx_->DeleteSprite(tile->sprite);
  tiles_.erase(found);
  return S_OK;
}

HRESULT BinTileViewObject::Clear() {
  Lock lock(lock_);
  if (wmx_ == nullptr) return kFailed;
  // Done while the tiles still exist, since dropping a highlight reads its tile.
  ClearHighlights();
  for (auto& tile : tiles_) wmx_->DeleteSprite(tile->sprite);
  tiles_.clear();
  // Marks the whole view at once, in place of marking the sprites one by one. The scroll is left
  // as it was.
  InvalidateAll();
  nextX_ = leftMargin_;
  nextY_ = topMargin_ + verticalGap_;
  content_ = {};
  return S_OK;
}

BinTile* BinTileViewObject::TileOfSprite(WmxSprite* sprite) const {
  // Needed because a tile without a highlight has a null highlightSprite, which a null argument
  // would match.
  if (sprite == nullptr) return nullptr;
  for (const auto& tile : tiles_) {
    if (tile->sprite == sprite || tile->highlightSprite == sprite) return tile.get();
  }
  return nullptr;
}

// Asks the highlight layer first, because an enlarged picture overlaps its neighbours. The tile
// layer is tried only if that finds no tile. A miss is S_OK with a null tile.
HRESULT BinTileViewObject::TileFromPoint(LONG x, LONG y, DWORD flags, BinTile** tile) {
  Lock lock(lock_);
  if (tile == nullptr || wmx_ == nullptr) return kFailed;
  *tile = nullptr;
  WmxSprite* hit = nullptr;
  if (flags & BIN_HIT_HIGHLIGHTS) {
    wmx_->SpriteFromPointInLayer(BIN_LAYER_HIGHLIGHTS, x, y, &hit);
    *tile = TileOfSprite(hit);
  }
  if (*tile == nullptr && (flags & BIN_HIT_TILES)) {
    // Clears a sprite the highlight layer may have returned that belongs to no tile.
    hit = nullptr;
    wmx_->SpriteFromPointInLayer(BIN_LAYER_TILES, x, y, &hit);
    *tile = TileOfSprite(hit);
  }
  return S_OK;
}

HRESULT BinTileViewObject::AddHighlight(BinTile* tile) {
  Lock lock(lock_);
  if (tile == nullptr || wmx_ == nullptr) return kFailed;
  // Must be read before the highlights are cleared. It makes a second call on the same tile switch
  // its highlight off, and clearing first keeps the list to one tile.
  const bool wasListed = std::find(highlights_.begin(), highlights_.end(), tile) != highlights_.end();
  ClearHighlights();
  if (wasListed) return S_OK;
  try {
    highlights_.push_back(tile);
  } catch (const std::bad_alloc&) {
    return kFailed;
  }
  if (BuildHighlight(*tile) != S_OK) {
    // Takes the entry back so that the list does not name a tile without a highlight sprite.
    highlights_.pop_back();
    return kFailed;
  }
  return S_OK;
}

HRESULT BinTileViewObject::BuildHighlight(BinTile& tile) {
  ZxrSurface glow{};
  try {
    // The pixels are kept in the tile, because the sprite is handed their address.
    if (BuildGlow(*raster_, tile.source, tile.highlightBits, glow) != 0) {
      tile.highlightBits.clear();
      return kFailed;
    }
  } catch (const std::bad_alloc&) {
    tile.highlightBits.clear();
    return kFailed;
  }
  tile.highlight = glow;
  WmxSpriteInfo info{};
  wmx_->GetSpriteInfo(tile.sprite, &info);
  // A hidden tile gets a hidden highlight, which ShowTileImage can bring back later.
  if (wmx_->CreateSprite(&tile.highlightSprite, BIN_LAYER_HIGHLIGHTS, info.left + tile.highlightX,
                         info.top + tile.highlightY, glow.width, glow.height, 1.0f, 1.0f, ZXR_FORMAT_ARGB32,
                         glow.bits, glow.stride, tile.hidden ? WMX_SPRITE_HIDDEN : 0) != 0) {
    tile.highlightSprite = nullptr;
    tile.highlightBits.clear();
    tile.highlight = {};
    return kFailed;
  }
  // Comes only after the highlight sprite exists, so a failure above leaves the tile's own picture
  // showing.
  wmx_->SetSpriteFlags(tile.sprite, WMX_SPRITE_HIDDEN);
  wmx_->InvalidateSprite(tile.highlightSprite);
  return S_OK;
}

void BinTileViewObject::DropHighlight(BinTile& tile) {
  if (tile.highlightSprite == nullptr) return;
  // A tile hidden by HideTileImage stays hidden when its highlight goes; otherwise its own sprite
  // takes over again.
  if (!tile.hidden) {
    wmx_->ClearSpriteFlags(tile.sprite, WMX_SPRITE_HIDDEN);
    wmx_->InvalidateSprite(tile.sprite);
  }
  // The area is marked while the sprite still exists, then the sprite is deleted, and only then
  // are the pixels it was given freed.
  wmx_->InvalidateSprite(tile.highlightSprite);
  wmx_->DeleteSprite(tile.highlightSprite);
  tile.highlightSprite = nullptr;
  tile.highlight = {};
  // Swapping with an empty vector gives the memory back, where clear() would keep it: 130 x 110 x
  // 4 = 57200 bytes for a 64 x 48 tile.
  std::vector<BYTE>().swap(tile.highlightBits);
}

HRESULT BinTileViewObject::RemoveHighlight(BinTile* tile) {
  Lock lock(lock_);
  if (tile == nullptr || wmx_ == nullptr) return kFailed;
  DropHighlight(*tile);
  // Erases nothing if the tile is not listed, so the call also succeeds for a tile without a
  // highlight.
  highlights_.erase(std::remove(highlights_.begin(), highlights_.end(), tile), highlights_.end());
  return S_OK;
}

// The loop ends because RemoveHighlight takes the last entry out each time. It refuses only a null
// tile or a missing display, and AddHighlight lets neither lead to an entry.
HRESULT BinTileViewObject::ClearHighlights() {
  Lock lock(lock_);
  while (!highlights_.empty()) RemoveHighlight(highlights_.back());
  return S_OK;
}

HRESULT BinTileViewObject::InvalidateTile(BinTile* tile) {
  Lock lock(lock_);
  if (tile == nullptr || wmx_ == nullptr) return kFailed;
  // Marks the sprite that stands for the tile: the highlight if there is one.
  return wmx_->InvalidateSprite(tile->highlightSprite != nullptr ? tile->highlightSprite : tile->sprite);
}

HRESULT BinTileViewObject::SetTileSource(BinTile* tile, const ZxrSurface* source) {
  Lock lock(lock_);
  if (tile == nullptr || source == nullptr || wmx_ == nullptr) return kFailed;
  // The stored record is what a later highlight is built from; one already showing is not rebuilt
  // here.
  tile->source = *source;
  return wmx_->SetSpriteBits(tile->sprite, source->format, source->bits, source->stride);
}

HRESULT BinTileViewObject::SetTileData(BinTile* tile, LONG_PTR value) {
  Lock lock(lock_);
  // Needs no display, as the value is only kept for the caller and returned by GetTilePosition.
  if (tile == nullptr) return kFailed;
  tile->value = value;
  return S_OK;
}

HRESULT BinTileViewObject::GetTilePosition(BinTile* tile, BinTilePosition* position) {
  Lock lock(lock_);
  if (tile == nullptr || position == nullptr || wmx_ == nullptr) return kFailed;
  WmxSpriteInfoEx info{};
  // Reports the tile's own sprite even while highlighted, so the enlarged picture's offset does
  // not show in the result.
  wmx_->GetSpriteInfoEx(tile->sprite, &info);
  *position = {info.left, info.top, tile->value};
  return S_OK;
}

// Marks the sprites before and after the move, so that both the old and the new place are redrawn.
// The highlight follows at its fixed offset. The content bounds are not touched; Place updates
// them itself.
HRESULT BinTileViewObject::MoveTileTo(BinTile* tile, LONG x, LONG y) {
  Lock lock(lock_);
  if (tile == nullptr || wmx_ == nullptr) return kFailed;
  const auto invalidate = [&] {
    wmx_->InvalidateSprite(tile->sprite);
    if (tile->highlightSprite != nullptr) wmx_->InvalidateSprite(tile->highlightSprite);
  };
  invalidate();
  wmx_->SetSpritePosition(tile->sprite, x, y);
  if (tile->highlightSprite != nullptr) {
    wmx_->SetSpritePosition(tile->highlightSprite, x + tile->highlightX, y + tile->highlightY);
  }
  invalidate();
  return S_OK;
}

HRESULT BinTileViewObject::InvalidateRect(const RECT* rect) {
  Lock lock(lock_);
  return wmx_ == nullptr ? kFailed : wmx_->InvalidateRect(rect);
}

HRESULT BinTileViewObject::InvalidateWindowRect(const RECT* rect) {
  Lock lock(lock_);
  return wmx_ == nullptr ? kFailed : wmx_->InvalidateWindowRect(rect);
}

HRESULT BinTileViewObject::Compose() {
  Lock lock(lock_);
  return wmx_ == nullptr ? kFailed : wmx_->Compose();
}

HRESULT BinTileViewObject::Present() {
  Lock lock(lock_);
  return wmx_ == nullptr ? kFailed : wmx_->Present();
}

HRESULT BinTileViewObject::InvalidateAll() {
  Lock lock(lock_);
  if (wmx_ == nullptr) return kFailed;
  // Both calls cover the view, not the whole display rectangle.
  wmx_->InvalidateRect(&view_);
  return wmx_->InvalidateWindowRect(&view_);
}

// A highlighted tile shows through its highlight sprite, any other through its own sprite: the
// one that shows is the one hidden.
HRESULT BinTileViewObject::HideTileImage(BinTile* tile, DWORD flags) {
  Lock lock(lock_);
  if (tile == nullptr || wmx_ == nullptr) return kFailed;
  if (!(flags & BIN_TILE_IMAGE) || tile->hidden) return S_OK;
  tile->hidden = true;
  WmxSprite* shown = tile->highlightSprite != nullptr ? tile->highlightSprite : tile->sprite;
  // Marked before the flag is set, while the sprite still shows, and again afterwards.
  wmx_->InvalidateSprite(shown);
  wmx_->SetSpriteFlags(shown, WMX_SPRITE_HIDDEN);
  wmx_->InvalidateSprite(shown);
  return S_OK;
}

HRESULT BinTileViewObject::ShowTileImage(BinTile* tile, DWORD flags) {
  Lock lock(lock_);
  if (tile == nullptr || wmx_ == nullptr) return kFailed;
  if (!(flags & BIN_TILE_IMAGE) || !tile->hidden) return S_OK;
  tile->hidden = false;
  // For a highlighted tile only the highlight reappears; its own sprite stays hidden until
  // DropHighlight.
  WmxSprite* shown = tile->highlightSprite != nullptr ? tile->highlightSprite : tile->sprite;
  wmx_->ClearSpriteFlags(shown, WMX_SPRITE_HIDDEN);
  wmx_->InvalidateSprite(shown);
  return S_OK;
}

HRESULT BinTileViewObject::GetDisplay(IWMX** display, LONG* overlayLayer) {
  Lock lock(lock_);
  if (display == nullptr || overlayLayer == nullptr || wmx_ == nullptr) return kFailed;
  // The caller receives a counted reference and must release it.
  wmx_->AddRef();
  *display = wmx_;
  *overlayLayer = BIN_LAYER_OVERLAY;
  return S_OK;
}

// Only stores the chosen groups. Tiles already placed stay put, and the left and top margins take
// effect when Attach, Clear or Reflow restarts the running position, or the left one at the next
// wrap.
HRESULT BinTileViewObject::SetMargins(const BinMargins* margins) {
  Lock lock(lock_);
  if (margins == nullptr) return E_POINTER;
  if (margins->mask & BIN_MARGINS_GAPS) {
    horizontalGap_ = margins->horizontalGap;
    verticalGap_ = margins->verticalGap;
    horizontalSpacing_ = margins->horizontalSpacing;
    verticalSpacing_ = margins->verticalSpacing;
  }
  if (margins->mask & BIN_MARGINS_EDGES) {
    leftMargin_ = margins->left;
    topMargin_ = margins->top;
    rightMargin_ = margins->right;
    bottomMargin_ = margins->bottom;
  }
  return S_OK;
}

}  // namespace rvx
