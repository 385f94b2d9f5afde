// The display object's life, its layers and its two rectangle lists.
#include "wmx_display.h"

#include <new>

#include "zxr/kernels/rect_list.h"
#include "win/com.h"
#include "zxr/server_frame.h"

namespace zxr {

// The new object starts with a count of 0, and a successful QueryInterface raises it to 1 for the
// caller. On failure no reference was taken, so the object is deleted directly.
HRESULT WmxDisplay::Create(REFIID iid, void** out) {
  auto* display = new (std::nothrow) WmxDisplay;
  if (display == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = display->QueryInterface(iid, out);
  if (hr != S_OK) delete display;
  return hr;
}

WmxDisplay::WmxDisplay() {
  ++ServerObjectCount;
  InitializeCriticalSection(&section_);
  // CoInitialize also succeeds with S_FALSE when COM is already up on this thread; that call needs
  // its own CoUninitialize too, so the destructor goes by this flag.
  comInitialized_ = SUCCEEDED(CoInitialize(nullptr));
}

WmxDisplay::~WmxDisplay() {
  release_binding();
  if (palette_ != nullptr) DeleteObject(palette_);
  if (scratchRegion_ != nullptr) DeleteObject(scratchRegion_);
  for (WmxLayer& layer : layers_) layer.sprites.clear();
  if (comInitialized_) CoUninitialize();
  // Deleted only after the binding, the GDI objects and the sprites are gone.
  DeleteCriticalSection(&section_);
  --ServerObjectCount;
}

HRESULT WmxDisplay::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IWMX) {
    *ppv = static_cast<IWMX*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG WmxDisplay::AddRef() { return static_cast<ULONG>(++references_); }

ULONG WmxDisplay::Release() {
  // The count is kept in a local because delete this destroys references_ before the return.
  LONG left = --references_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT WmxDisplay::Unsupported12(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) { return -1; }
HRESULT WmxDisplay::Unsupported13(LONG_PTR) { return -1; }

HRESULT WmxDisplay::SetLayerScroll(LONG layer, LONG x, LONG y) {
  if (!valid_layer(layer)) return E_INVALIDARG;
  Lock lock(*this);
  // The origin is added to layer coordinates: with x = 10, a sprite whose left is 5 lands at 15.
  layers_[layer].originX = x;
  layers_[layer].originY = y;
  return 0;
}

HRESULT WmxDisplay::OffsetLayer(LONG layer, LONG dx, LONG dy) {
  if (!valid_layer(layer)) return E_INVALIDARG;
  Lock lock(*this);
  layers_[layer].originX += dx;
  layers_[layer].originY += dy;
  return 0;
}

HRESULT WmxDisplay::GetLayerOrigin(LONG layer, LONG* x, LONG* y) {
  if (!valid_layer(layer) || x == nullptr || y == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  *x = layers_[layer].originX;
  *y = layers_[layer].originY;
  return 0;
}

HRESULT WmxDisplay::SetLayerRect(LONG layer, const RECT* rect) {
  if (!valid_layer(layer) || rect == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  // The clip is in display coordinates: build_visible_lists applies it after adding the origin, so
  // scrolling the layer does not move it.
  layers_[layer].clip = *rect;
  return 0;
}

HRESULT WmxDisplay::InvalidateRect(const RECT* rect) {
  if (rect == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  // In tile mode nothing is queued, yet the call succeeds.
  if (tileMode_ != 0 || rect_outside(*rect, displayRect_)) return 0;
  RECT cut = clip_rect(displayRect_, *rect);
  if (cut.left >= cut.right || cut.top >= cut.bottom) return 0;
  // Overlapping entries may collect here; compose_locked merges them before drawing.
  composeList_.push_back(cut);
  return 0;
}

// Cuts to clippedRect_ and queues for presentation, whatever the tile mode; composeList_ is
// untouched.
HRESULT WmxDisplay::InvalidateWindowRect(const RECT* rect) {
  if (rect == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  if (rect_outside(*rect, clippedRect_)) return 0;
  RECT cut = clip_rect(clippedRect_, *rect);
  if (cut.left >= cut.right || cut.top >= cut.bottom) return 0;
  presentList_.push_back(cut);
  return 0;
}

HRESULT WmxDisplay::InvalidateRectThunk(LONG_PTR, const RECT* rect) { return InvalidateRect(rect); }
HRESULT WmxDisplay::InvalidateWindowRectThunk(LONG_PTR, const RECT* rect) { return InvalidateWindowRect(rect); }

HRESULT WmxDisplay::ClearComposeList() {
  Lock lock(*this);
  composeList_.clear();
  return 0;
}

HRESULT WmxDisplay::ClearDirty() {
  Lock lock(*this);
  presentList_.clear();
  return 0;
}

}  // namespace zxr
