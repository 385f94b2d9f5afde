// The display window's binding to its window, its layers, sprites, visibility and hit tests.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "display/display_window_object.h"
#include "display/rect_math.h"
#include "frame/class_table.h"
#include "win/user.h"
#include "zxr/kernels/rect_list.h"
#include "zxr/kernels/window_present.h"
#include "zxr/server_frame.h"

namespace binsrv {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The owner of a display nobody asked to be told.
class SilentOwner final : public IDisplayOwner {
 public:
  void SpriteShown(IDisplaySprite*) override {}
  void SpriteHidden(IDisplaySprite*) override {}
};
// It has no state, so this one instance serves every display, and owner_ can be called without a
// null test.
SilentOwner kSilentOwner;

}  // namespace

// The class inherits IUnknown twice, through both interfaces, so the cast picks the same branch
// that QueryInterface returns for IID_IUnknown.
IUnknown* DisplayWindow::Make() { return static_cast<IDisplayView*>(new (std::nothrow) DisplayWindow()); }

// The count raised here is lowered in the destructor, so it covers the object's whole life,
// including the time before the first AddRef.
DisplayWindow::DisplayWindow() : owner_(&kSilentOwner) { ++zxr::ServerObjectCount; }

DisplayWindow::~DisplayWindow() {
  release_surfaces();
  if (palette_ != nullptr) DeleteObject(palette_);
  --zxr::ServerObjectCount;
}

// Clears each pointer after giving it up, so it can run repeatedly: before a new binding, on a
// failed one and from the destructor.
void DisplayWindow::release_surfaces() {
  if (draw_ != nullptr) draw_->Release();
  if (bitmap_ != nullptr) bitmap_->Release();
  if (region_ != nullptr) DeleteObject(region_);
  draw_ = nullptr;
  bitmap_ = nullptr;
  region_ = nullptr;
}

HRESULT DisplayWindow::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  // IUnknown shares the IDisplayView answer because COM compares objects by their IUnknown
  // pointer, which must come out the same on every query.
  if (iid == IID_IUnknown || iid == IID_IDisplayView) {
    *out = static_cast<IDisplayView*>(this);
  } else if (iid == IID_IDisplayWindow) {
    *out = static_cast<IDisplayWindow*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG DisplayWindow::AddRef() { return ++refs_; }

// The new count is kept in a local because refs_ is gone once the object has deleted itself.
ULONG DisplayWindow::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// Binds the display to a window, and can be called again: the old surfaces go first. The failures
// that follow release what was made so far, so draw_, bitmap_ and region_ are then null.
HRESULT DisplayWindow::Initialize(HWND window, DWORD flags, const RECT* rect, LONG, LONG, LONG) {
  if (window == nullptr) return BINSRV_E_NO_WINDOW;
  Guard guard(mutex_);
  release_surfaces();
  if (CreateObjectByClsid(CLSID_DrawSurface, IID_IDrawSurface, reinterpret_cast<void**>(&draw_)) != S_OK ||
      CreateObjectByClsid(CLSID_BitmapSurface, IID_IBitmapSurface, reinterpret_cast<void**>(&bitmap_)) != S_OK) {
    release_surfaces();
    return BINSRV_E_SURFACES;
  }
  if (draw_->Initialize(bitmap_) != S_OK) {
    release_surfaces();
    return BINSRV_E_SURFACE_REFUSED;
  }
  region_ = CreateRectRgn(0, 0, 2048, 2048);
  if (region_ == nullptr) {
    release_surfaces();
    return BINSRV_E_REGION;
  }
  window_ = window;
  tiled_ = (flags & BIN_DISPLAY_TILED) != 0;
  // The occlusion scan stops at the window's parent, or at the grandparent with the parent
  // standing for the window when the parent is itself a child.
  HWND parent = GetParent(window);
  // For a window W without a parent both stops are W. For W inside P they are W and P. For W
  // inside P inside G they are P and G.
  stopChildren_ = window;
  stopTopLevel_ = parent != nullptr ? parent : window;
  if (parent != nullptr && GetParent(parent) != nullptr) {
    stopChildren_ = parent;
    stopTopLevel_ = GetParent(parent);
  }
  RECT client{};
  GetClientRect(window, &client);
  if ((flags & BIN_DISPLAY_RECT_OFFSETS) != 0 && rect != nullptr) {
    // Each edge of rect is an offset to the same edge of the client area. A client of {0, 0, 400,
    // 300} with {10, 20, -10, -20} gives {10, 20, 390, 280}.
    const RECT moved{client.left + rect->left, client.top + rect->top, client.right + rect->right,
                     client.bottom + rect->bottom};
    const RECT limited = intersect(moved, client);
    if (empty(limited)) {
      release_surfaces();
      return BINSRV_E_EMPTY_RECT;
    }
    client = limited;
  }
  client_ = client;
  display_ = intersect(client_, zxr::screen_in_client(window));
  for (Layer& layer : layers_) {
    // Practically unbounded, yet only half of the largest LONG, so the scroll offsets can be
    // subtracted from it without overflow at ordinary sizes.
    layer.clip = {0, 0, 0x3FFFFFFF, 0x3FFFFFFF};
    layer.scrollX = layer.scrollY = 0;
  }
  HDC dc = GetWindowDC(window);
  // Without a device context the mode falls back to 1. As mode_ starts at 0, the first binding
  // always enters the branch below.
  const LONG mode = dc != nullptr && GetDeviceCaps(dc, BITSPIXEL) == 8 ? 7 : 1;
  if (dc != nullptr) ReleaseDC(window, dc);
  if (mode != mode_) {
    mode_ = mode;
    // Must be set before the call, since CreateDisplayPalette refuses to work outside palette
    // mode.
    paletteMode_ = mode == 7;
    if (paletteMode_) CreateDisplayPalette(0);
  }
  // The order matters: UpdateWindowOrigin puts client_ back to the whole client area, and
  // SetDisplayRect then narrows it to the local rectangle and sizes the back buffer.
  UpdateWindowOrigin();
  SetDisplayRect(&client);
  return S_OK;
}

// Makes the palette once; later calls keep the existing one and succeed. Index i maps to entry i
// in paletteIndices_.
HRESULT DisplayWindow::CreateDisplayPalette(LONG_PTR) {
  Guard guard(mutex_);
  if (!paletteMode_) return E_FAIL;
  if (palette_ != nullptr) return S_OK;
  paletteEntries_ = zxr::display_palette_entries();
  palette_ = zxr::create_display_palette(paletteEntries_);
  if (palette_ == nullptr) return E_FAIL;
  for (std::size_t i = 0; i < paletteIndices_.size(); ++i) paletteIndices_[i] = static_cast<WORD>(i);
  paletteForeground_ = true;
  return S_OK;
}

HRESULT DisplayWindow::UpdateWindowOrigin() {
  Guard guard(mutex_);
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  // Negated, so that adding it turns screen coordinates into client ones: a client area starting
  // at screen (300, 200) gives (-300, -200).
  windowOrigin_ = {-origin.x, -origin.y};
  // This drops any narrower rectangle set before; a caller that wants one must call SetDisplayRect
  // afterwards.
  GetClientRect(window_, &client_);
  display_ = intersect(client_, zxr::screen_in_client(window_));
  return S_OK;
}

void DisplayWindow::adjust_back_buffer() {
  if (tiled_ || paletteMode_) {
    // The stride is three bytes per pixel rounded up to a multiple of 4: a width of 5 needs 15
    // bytes and gets (6 * 3) & ~3 = 16. Tiled and palette modes use one fixed tile, whatever the
    // window's size.
    buffer_ = {zxr::kTileSide, zxr::kTileSide, ((zxr::kTileSide + 1) * 3) & ~3};
    back_.assign(static_cast<std::size_t>(zxr::kTileBytes), 0);
  } else {
    // Display coordinates are the window's client coordinates: the buffer reaches from the
    // client area's origin to the far corner of the rectangle in use.
    const LONG width = std::max<LONG>(client_.right, 0), height = std::max<LONG>(client_.bottom, 0);
    buffer_ = {width, height, ((width + 1) * 3) & ~3};
    back_.assign(static_cast<std::size_t>(buffer_.stride) * static_cast<std::size_t>(height), 0);
  }
  // Rectangles queued for the old display area may no longer lie in the new one; the call's result
  // is the length to keep.
  present_.resize(zxr::drop_rects_outside(present_, display_, zxr::EdgeContact::outside));
}

HRESULT DisplayWindow::UpdateClientRect() {
  Guard guard(mutex_);
  GetClientRect(window_, &client_);
  adjust_back_buffer();
  return S_OK;
}

HRESULT DisplayWindow::SetDisplayRect(const RECT* rect) {
  if (rect == nullptr) return E_POINTER;
  Guard guard(mutex_);
  RECT whole{};
  GetClientRect(window_, &whole);
  client_ = intersect(*rect, whole);
  display_ = intersect(client_, zxr::screen_in_client(window_));
  adjust_back_buffer();
  return S_OK;
}

HRESULT DisplayWindow::Refresh() {
  Guard guard(mutex_);
  // The device context is only a test that one can be had for the window; nothing is drawn with
  // it.
  HDC dc = GetWindowDC(window_);
  if (dc == nullptr) return BINSRV_E_SCREEN_DEPTH;
  ReleaseDC(window_, dc);
  UpdateWindowOrigin();
  const RECT all{0, 0, client_.right - client_.left, client_.bottom - client_.top};
  InvalidateRect(&all);
  return Compose();
}

HRESULT DisplayWindow::SetOwner(IDisplayOwner* owner) {
  Guard guard(mutex_);
  // Null brings back the silent owner. No reference is taken here, so the owner must stay alive
  // until it is replaced or the display is gone.
  owner_ = owner != nullptr ? owner : &kSilentOwner;
  return S_OK;
}

HRESULT DisplayWindow::CreateSprite(DWORD value, IDisplaySprite** sprite, LONG layer, LONG x, LONG y, LONG width,
                                    LONG height, DWORD flags) {
  if (sprite == nullptr) return E_POINTER;
  *sprite = nullptr;
  if (!valid_layer(layer)) return E_INVALIDARG;
  Guard guard(mutex_);
  auto* made =
      new (std::nothrow) DisplaySprite(*this, layer, nullptr, value, RECT{x, y, x + width, y + height}, flags);
  if (made == nullptr) return E_FAIL;
  // The list borrows the pointer; the sprite's initial reference belongs to the caller. The owner
  // may hear SpriteShown from the next call before the caller has received the sprite.
  layers_[static_cast<std::size_t>(layer)].sprites.push_back(made);
  update_visibility(*made);
  listsValid_ = false;
  *sprite = made;
  return S_OK;
}

std::vector<DisplaySprite*>& DisplayWindow::list_of(DisplaySprite& sprite) {
  return sprite.parent != nullptr ? sprite.parent->children : layers_[static_cast<std::size_t>(sprite.layer)].sprites;
}

void DisplayWindow::detach(DisplaySprite& sprite) {
  Guard guard(mutex_);
  std::vector<DisplaySprite*>& list = list_of(sprite);
  // Relies on parent and layer still being those under which the sprite was listed, as list_of
  // chooses the list from them.
  std::erase(list, &sprite);
  if ((sprite.flags & BIN_SPRITE_VISIBLE) != 0 && (sprite.flags & BIN_SPRITE_HIDDEN) == 0) {
    owner_->SpriteHidden(&sprite);
  }
  // Children outlive a parent only as long as their holders keep them; they are no longer drawn.
  for (DisplaySprite* child : sprite.children) {
    // Orphans move to the layer's list so that list_of still finds them when their own last
    // reference goes. The hidden flag keeps them out of hit tests by point.
    child->parent = nullptr;
    child->layer = sprite.layer;
    child->flags |= BIN_SPRITE_HIDDEN;
    layers_[static_cast<std::size_t>(sprite.layer)].sprites.push_back(child);
  }
  sprite.children.clear();
  listsValid_ = false;
}

RECT DisplayWindow::display_rect(const DisplaySprite& sprite) const {
  const Layer& layer = layers_[static_cast<std::size_t>(sprite.layer)];
  return {sprite.rect.left + layer.scrollX, sprite.rect.top + layer.scrollY, sprite.rect.right + layer.scrollX,
          sprite.rect.bottom + layer.scrollY};
}

// Compares in layer coordinates by moving the clip back by the scroll. With a clip of 0 to 100 and
// scrollX 30 the view is -30 to 70, and a sprite whose left edge is 70 still counts. The visible
// flag remembers what the owner was last told, so only changes are reported.
void DisplayWindow::update_visibility(DisplaySprite& sprite) {
  const Layer& layer = layers_[static_cast<std::size_t>(sprite.layer)];
  const RECT& c = layer.clip;
  const RECT& r = sprite.rect;
  // Touching the layer's view counts as in view.
  const bool inView = r.right >= c.left - layer.scrollX && r.bottom >= c.top - layer.scrollY &&
                      r.left <= c.right - layer.scrollX && r.top <= c.bottom - layer.scrollY;
  const bool hidden = (sprite.flags & BIN_SPRITE_HIDDEN) != 0, visible = (sprite.flags & BIN_SPRITE_VISIBLE) != 0;
  if (inView && !visible && !hidden) {
    // The flag changes before the owner is called, so a call back into the display from the
    // notification does not report the same change twice.
    sprite.flags |= BIN_SPRITE_VISIBLE;
    listsValid_ = false;
    owner_->SpriteShown(&sprite);
  } else if ((!inView || hidden) && visible) {
    sprite.flags &= ~BIN_SPRITE_VISIBLE;
    listsValid_ = false;
    owner_->SpriteHidden(&sprite);
  }
}

void DisplayWindow::layer_visibility(LONG layer) {
  // A notification may move sprites: the layer's list is walked from a copy.
  const std::vector<DisplaySprite*> sprites = layers_[static_cast<std::size_t>(layer)].sprites;
  for (DisplaySprite* sprite : sprites) {
    update_visibility(*sprite);
    for (DisplaySprite* child : sprite->children) update_visibility(*child);
  }
}

HRESULT DisplayWindow::SetLayerScroll(LONG layer, LONG x, LONG y) {
  if (!valid_layer(layer)) return E_INVALIDARG;
  Guard guard(mutex_);
  // Both offsets are stored before any notification, so an owner that asks sees the new position.
  // Unlike ScrollLayer, this moves no pixels and queues no rectangles.
  layers_[static_cast<std::size_t>(layer)].scrollX = x;
  layers_[static_cast<std::size_t>(layer)].scrollY = y;
  listsValid_ = false;
  layer_visibility(layer);
  return S_OK;
}

HRESULT DisplayWindow::SetLayerRect(LONG layer, const RECT* rect) {
  if (!valid_layer(layer)) return E_INVALIDARG;
  if (rect == nullptr) return E_POINTER;
  Guard guard(mutex_);
  layers_[static_cast<std::size_t>(layer)].clip = *rect;
  listsValid_ = false;
  layer_visibility(layer);
  return S_OK;
}

HRESULT DisplayWindow::OffsetLayer(LONG layer, LONG dx, LONG dy) {
  if (!valid_layer(layer)) return E_INVALIDARG;
  Guard guard(mutex_);
  const Layer& l = layers_[static_cast<std::size_t>(layer)];
  // The lock is recursive and stays held from reading the old offsets to storing the new ones, so
  // no other thread's scroll can be lost in between.
  return SetLayerScroll(layer, l.scrollX + dx, l.scrollY + dy);
}

HRESULT DisplayWindow::GetLayerOrigin(LONG layer, LONG* x, LONG* y) {
  if (!valid_layer(layer)) return E_INVALIDARG;
  if (x == nullptr || y == nullptr) return E_POINTER;
  Guard guard(mutex_);
  *x = layers_[static_cast<std::size_t>(layer)].scrollX;
  *y = layers_[static_cast<std::size_t>(layer)].scrollY;
  return S_OK;
}

HRESULT DisplayWindow::InvalidateRect(const RECT* rect) {
  if (rect == nullptr) return E_POINTER;
  Guard guard(mutex_);
  // Tiled and palette modes accept the call but queue nothing for composing.
  if (tiled_ || paletteMode_) return S_OK;
  const RECT r = intersect(*rect, client_);
  if (!empty(r)) compose_.push_back(r);
  return S_OK;
}

HRESULT DisplayWindow::InvalidateWindowRect(const RECT* rect) {
  if (rect == nullptr) return E_POINTER;
  Guard guard(mutex_);
  RECT r = *rect;
  if (paletteMode_) {
    // Whole 16-pixel cells, so the dithering of neighbouring pieces lines up.
    r = {r.left & ~15, r.top & ~15, (r.right + 15) & ~15, (r.bottom + 15) & ~15};
  }
  r = intersect(r, display_);
  if (!empty(r)) present_.push_back(r);
  return S_OK;
}

HRESULT DisplayWindow::ScrollLayer(LONG layer, LONG x, LONG y) {
  if (!valid_layer(layer)) return E_INVALIDARG;
  Guard guard(mutex_);
  Layer& l = layers_[static_cast<std::size_t>(layer)];
  const LONG dx = x - l.scrollX, dy = y - l.scrollY;
  if (dx == 0 && dy == 0) return S_OK;
  // Runs while the old offsets still hold, so what it draws is placed to match the pixels about to
  // be shifted.
  Update();
  const std::vector<RECT> uncovered = zxr::scroll_window_area(window_, dx, dy, l.clip);
  for (auto it = uncovered.rbegin(); it != uncovered.rend(); ++it) {
    // The uncovered strips need both steps: composing their new content and presenting it. They
    // are only queued here, and the new offsets are stored below before anything is composed.
    InvalidateRect(&*it);
    InvalidateWindowRect(&*it);
  }
  l.scrollX = x;
  l.scrollY = y;
  listsValid_ = false;
  layer_visibility(layer);
  return S_OK;
}

// The caller holds the lock. The layer's clip is open on all four sides, so a point on its edge
// hits nothing, while a sprite's edges all count: one from 10 to 20 is hit at both 10 and 20.
DisplaySprite* DisplayWindow::top_sprite_at(LONG layer, LONG x, LONG y) {
  const Layer& l = layers_[static_cast<std::size_t>(layer)];
  const RECT& c = l.clip;
  if (!(x > c.left && x < c.right && y > c.top && y < c.bottom)) return nullptr;
  rebuild_lists();
  // Walked from the end, so that of overlapping sprites the one later in the draw list wins.
  for (auto it = drawList_.rbegin(); it != drawList_.rend(); ++it) {
    const DisplaySprite& s = **it;
    if (s.layer != layer || (s.flags & BIN_SPRITE_HIDDEN) != 0) continue;
    const LONG dx = x - l.scrollX - s.rect.left, dy = y - l.scrollY - s.rect.top;
    if (dx >= 0 && dx <= s.rect.right - s.rect.left && dy >= 0 && dy <= s.rect.bottom - s.rect.top) return *it;
  }
  return nullptr;
}

// Finding nothing is a success with a null sprite. The pointer handed back carries no added
// reference.
HRESULT DisplayWindow::SpriteFromPointInLayer(LONG layer, IDisplaySprite** sprite, LONG x, LONG y) {
  if (sprite == nullptr) return E_POINTER;
  *sprite = nullptr;
  if (!valid_layer(layer)) return E_INVALIDARG;
  Guard guard(mutex_);
  *sprite = top_sprite_at(layer, x, y);
  return S_OK;
}

HRESULT DisplayWindow::SpriteFromPoint(DWORD* value, IDisplaySprite** sprite, LONG x, LONG y) {
  if (value == nullptr || sprite == nullptr) return E_POINTER;
  *value = 0;
  *sprite = nullptr;
  Guard guard(mutex_);
  // The point is tested against each sprite's rectangle, as in a single layer; a layer with
  // nothing under the point lets the layers below answer.
  for (LONG layer = BIN_DISPLAY_LAYERS - 1; layer >= 0 && *sprite == nullptr; --layer) {
    *sprite = top_sprite_at(layer, x, y);
  }
  return S_OK;
}

// Considers only sprites listed directly in the layer, not their children. Distances stay squared,
// since only their order matters, and on a tie the earlier sprite in the list is kept.
HRESULT DisplayWindow::SpriteNearPoint(LONG layer, IDisplaySprite** sprite, LONG x, LONG y, const RECT* limit) {
  if (sprite == nullptr || limit == nullptr) return E_POINTER;
  *sprite = nullptr;
  if (!valid_layer(layer)) return E_INVALIDARG;
  Guard guard(mutex_);
  double best = 1e18;
  for (DisplaySprite* s : layers_[static_cast<std::size_t>(layer)].sprites) {
    const RECT r = display_rect(*s);
    // The limit is closed (a search line of no height meets the sprites it crosses); sprites
    // keep their right and bottom edges exclusive.
    if (!(r.left <= limit->right && limit->left < r.right && r.top <= limit->bottom && limit->top < r.bottom)) continue;
    // Distance from the point to the rectangle (0 inside it).
    const double dx = x < r.left ? r.left - x : x >= r.right ? x - (r.right - 1) : 0;
    const double dy = y < r.top ? r.top - y : y >= r.bottom ? y - (r.bottom - 1) : 0;
    const double d = dx * dx + dy * dy;
    if (d < best) {
      best = d;
      *sprite = s;
    }
  }
  return S_OK;
}

}  // namespace binsrv
