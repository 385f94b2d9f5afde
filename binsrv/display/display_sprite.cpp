/*
 * Implements the sprites of a display window: reference-counted objects holding a rectangle,
 * flags, a caller's value and an element header. Sprite state is read and changed under the
 * display's recursive mutex. Changes of place, size, flags or order are reported to the display,
 * which keeps the visibility and the drawing lists. None of these setters invalidates anything
 * itself; Invalidate marks the sprite's area. Each sprite holds a reference on its display, so the
 * display outlives it.
 */
#include <algorithm>
#include <new>

#include "display/display_window_object.h"

namespace binsrv {

using Guard = std::lock_guard<std::recursive_mutex>;

// The visible bit is stripped from the caller's flags, since only the display sets it.
DisplaySprite::DisplaySprite(DisplayWindow& display, LONG layerIndex, DisplaySprite* parentSprite, DWORD callerValue,
                             const RECT& area, DWORD spriteFlags)
    : layer(layerIndex),
      rect(area),
      flags(spriteFlags & ~BIN_SPRITE_VISIBLE),
      value(callerValue),
      parent(parentSprite),
      display_(display) {
  static_cast<IDisplayView&>(display_).AddRef();
}

HRESULT DisplaySprite::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDisplayView) {
    *out = static_cast<IDisplaySprite*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG DisplaySprite::AddRef() { return ++refs_; }

ULONG DisplaySprite::Release() {
  const ULONG left = --refs_;
  if (left != 0) return left;
  // Taken before the delete, because display_ is a member and goes with the sprite.
  DisplayWindow& display = display_;
  // The display must forget the sprite before its memory is freed.
  display.detach(*this);
  delete this;
  // The display may go with its last sprite: released after the sprite is gone.
  static_cast<IDisplayView&>(display).Release();
  return 0;
}

HRESULT DisplaySprite::GetInfo(BinSpriteInfo* info) {
  if (info == nullptr) return E_POINTER;
  Guard guard(display_.mutex());
  *info = {rect.left, rect.top, rect.right, rect.bottom, flags, value, elements};
  return S_OK;
}

HRESULT DisplaySprite::GetPosition(LONG* x, LONG* y) {
  if (x == nullptr || y == nullptr) return E_POINTER;
  Guard guard(display_.mutex());
  *x = rect.left;
  *y = rect.top;
  return S_OK;
}

HRESULT DisplaySprite::SetData(DWORD callerValue) {
  Guard guard(display_.mutex());
  value = callerValue;
  return S_OK;
}

HRESULT DisplaySprite::GetData(DWORD* callerValue) {
  if (callerValue == nullptr) return E_POINTER;
  Guard guard(display_.mutex());
  *callerValue = value;
  return S_OK;
}

HRESULT DisplaySprite::InvalidateRect(const RECT* area) { return display_.InvalidateRect(area); }
HRESULT DisplaySprite::InvalidateWindowRect(const RECT* area) { return display_.InvalidateWindowRect(area); }

// A sprite that is not visible has nothing to mark. The area is cut to the layer's clip and marked
// through both of the display's invalidation calls.
HRESULT DisplaySprite::Invalidate() {
  Guard guard(display_.mutex());
  if ((flags & BIN_SPRITE_VISIBLE) == 0) return S_OK;
  const RECT shown = display_.display_rect(*this);
  const RECT& clip = display_.layer_clip(layer);
  const RECT area{std::max(shown.left, clip.left), std::max(shown.top, clip.top), std::min(shown.right, clip.right),
                  std::min(shown.bottom, clip.bottom)};
  display_.InvalidateRect(&area);
  display_.InvalidateWindowRect(&area);
  return S_OK;
}

// The upper left corner stays; only the right and bottom edges move.
HRESULT DisplaySprite::SetSize(LONG width, LONG height) {
  Guard guard(display_.mutex());
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  display_.update_visibility(*this);
  display_.lists_changed();
  return S_OK;
}

HRESULT DisplaySprite::SetFlags(DWORD set, DWORD clear) {
  Guard guard(display_.mutex());
  // The visible bit is the display's own.
  set &= ~BIN_SPRITE_VISIBLE;
  clear &= ~BIN_SPRITE_VISIBLE;
  // A bit given in both masks ends up cleared.
  flags = (flags | set) & ~clear;
  // Only the hidden bit bears on visibility here, but the lists depend on other flags too, such as
  // the opaque one, so they are reported changed in any case.
  if (((set | clear) & BIN_SPRITE_HIDDEN) != 0) display_.update_visibility(*this);
  display_.lists_changed();
  return S_OK;
}

HRESULT DisplaySprite::SetElements(const BinElementHeader* header) {
  if (header == nullptr) return E_POINTER;
  Guard guard(display_.mutex());
  // The drawing lists hold sprites, not elements, so they stay valid. The new elements appear once
  // the area is invalidated and composed again.
  elements = *header;
  return S_OK;
}

HRESULT DisplaySprite::MoveTo(LONG x, LONG y) {
  Guard guard(display_.mutex());
  const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
  rect = {x, y, x + width, y + height};
  display_.update_visibility(*this);
  display_.lists_changed();
  return S_OK;
}

// Needs the mutex held by the caller. The place counts in the list without this sprite and is
// limited to its end; the end is the front, as later sprites are drawn over earlier ones.
void DisplaySprite::move_to_place(std::size_t to) {
  std::vector<DisplaySprite*>& list = display_.list_of(*this);
  const auto at = std::ranges::find(list, this);
  if (at == list.end()) return;
  list.erase(at);
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(to, list.size())), this);
  display_.lists_changed();
}

HRESULT DisplaySprite::MoveToFront() {
  Guard guard(display_.mutex());
  // The size still counts this sprite, so it is one too many after the removal and is limited to
  // the end.
  move_to_place(display_.list_of(*this).size());
  return S_OK;
}

HRESULT DisplaySprite::MoveToBack() {
  Guard guard(display_.mutex());
  move_to_place(0);
  return S_OK;
}

HRESULT DisplaySprite::MoveForward() {
  Guard guard(display_.mutex());
  const std::vector<DisplaySprite*>& list = display_.list_of(*this);
  const auto index = static_cast<std::size_t>(std::ranges::find(list, this) - list.begin());
  // In A, B, C, moving A forward removes it and inserts it at 1, giving B, A, C. The front sprite
  // stays where it is.
  move_to_place(index + 1);
  return S_OK;
}

HRESULT DisplaySprite::MoveBackward() {
  Guard guard(display_.mutex());
  const std::vector<DisplaySprite*>& list = display_.list_of(*this);
  const auto index = static_cast<std::size_t>(std::ranges::find(list, this) - list.begin());
  // The index is unsigned, so 0 must not be decremented.
  move_to_place(index == 0 ? 0 : index - 1);
  return S_OK;
}

// The mutex is recursive: the holding thread can go on calling the sprite's methods. Each Lock
// needs its own Unlock on the same thread.
HRESULT DisplaySprite::Lock() {
  display_.mutex().lock();
  return S_OK;
}

HRESULT DisplaySprite::Unlock() {
  display_.mutex().unlock();
  return S_OK;
}

// The child shares its parent's layer and goes to the end of its children, so it is drawn over its
// older siblings. On failure the caller's pointer is null.
HRESULT DisplaySprite::CreateChild(DWORD callerValue, IDisplaySprite** child, LONG x, LONG y, LONG width, LONG height,
                                   DWORD childFlags) {
  if (child == nullptr) return E_POINTER;
  *child = nullptr;
  Guard guard(display_.mutex());
  auto* made = new (std::nothrow) DisplaySprite(display_, layer, this, callerValue, RECT{x, y, x + width, y + height},
                                                childFlags);
  if (made == nullptr) return E_FAIL;
  children.push_back(made);
  display_.update_visibility(*made);
  display_.lists_changed();
  *child = made;
  return S_OK;
}

}  // namespace binsrv
