// The control as a COM object: its making and ending, its interfaces, and the interface
// operations that only read or store (links, sizes, position, sink, pictures).
#include <cstdio>
#include <cstring>
#include <new>

#include "control/face_cache.h"
#include "control/window_ops.h"
#include "ctlkit/control_base.h"
#include "pixvert/ids.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

// Takes the shared engine and cursor provider, which the destructor gives back, and fills the look
// with defaults before the font is set from it.
NorvControl::NorvControl(IUnknown* outer, HRESULT* hr) : ComUtilsObject(outer, hr) {
  render_engine_ = GetRenderEngine();
  cursors_ = GetCursorProvider();
  face_cache_ = std::make_unique<FaceCache>();
  look_ = LookDefaults();
  HRESULT made = S_OK;
  if (ComUtilsObject* object = NorvTextRenderer::CreateObject(nullptr, &made)) {
    // No interface reference was handed out when either step fails, so the object is deleted
    // directly. The control then goes on without a text renderer, and code that uses it must test
    // for null.
    if (FAILED(made) || FAILED(object->NonDelegatingQueryInterface(IID_INorvTextRenderer,
                                                                   reinterpret_cast<void**>(&text_renderer_)))) {
      delete object;
      text_renderer_ = nullptr;
    } else {
      text_renderer_->SetFont(look_.font_face, look_.font_size, look_.font_style);
    }
  }
  // Only the look configuration decides the result; a missing text renderer is not reported.
  HRESULT loaded = LoadLookConfig() ? S_OK : E_FAIL;
  if (hr != nullptr) *hr = loaded;
}

// The sink goes before the window, and the shared services are released first of all. Work added
// to the window's teardown must not count on any of them.
NorvControl::~NorvControl() {
  attributes_.region_data.clear();
  if (render_engine_ != nullptr) ReleaseRenderEngine();
  if (cursors_ != nullptr) ReleaseCursorProvider();
  if (notify_ != nullptr) notify_->Release();
  // Destroying the window can still run message handlers, and those test this pointer before they
  // call the host.
  notify_ = nullptr;
  // The handle is kept in a local because the member is compared again after the destruction to
  // see whether the window really went.
  if (HWND hwnd = hwnd_.load(); hwnd != nullptr) {
    // The window's own reference is not given back by WM_DESTROY while the control ends.
    destroying_ = true;
    DestroyWindow();
    // A window another thread did not close in time must never reach this control again.
    if (hwnd_.load() != nullptr && IsWindow(hwnd)) SetWindowLongPtrA(hwnd, GWL_USERDATA, 0);
    hwnd_ = nullptr;
  }
  if (pending_ != nullptr) DeleteObject(pending_);
  background_.reset();
  if (text_renderer_ != nullptr) text_renderer_->Release();
}

// Each cast picks the base whose table matches the requested interface; a control has several, so
// a plain pointer to the object would not do. Unknown ids go on to the base class.
HRESULT NorvControl::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_INorvControl) return ComUtilsGetInterface(static_cast<INorvControl*>(this), ppv);
  if (iid == IID_INorvControlPictures) return ComUtilsGetInterface(static_cast<INorvControlPictures*>(this), ppv);
  if (iid == IID_IDropTarget) return ComUtilsGetInterface(static_cast<IDropTarget*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

void NorvControl::DebugDescribe(ComUtilsOutputFunction output) {
  if (output == nullptr) return;
  char line[160];
  std::snprintf(line, sizeof line, "text: '%s', type: %ld", look_.text, type_);
  output(line);
}

// The link is a bare pointer without a reference, so it must be cleared with null before the other
// control goes. It also runs one way only: a pair that follows each other needs a call on both
// sides.
HRESULT NorvControl::SetLink(INorvControl* other, long cookie) {
  linked_ = other;
  link_cookie_ = other != nullptr ? cookie : 0;
  return S_OK;
}

// The chain lists the controls already passed by this change, newest first, and stops it from
// going round in a circle. If A tells B with the chain [A], and B is linked back to A and hands
// that chain on, B finds A in it and stops.
void NorvControl::NotifyLinked(NorvLinkRecord* chain) {
  if (linked_ == nullptr) return;
  for (NorvLinkRecord* r = chain; r != nullptr; r = r->next)
    if (r->control == linked_) return;
  // The record lives on this stack frame, so the receiver may use the chain only during the call.
  NorvLinkRecord record{static_cast<INorvControl*>(this), chain};
  // Linked controls are controls of this library: their base answers the change.
  if (auto* other = dynamic_cast<NorvControl*>(linked_)) other->OnLinkedChange(&record, link_cookie_);
}

// Kind 2 is a known kind without an answer, which is why it fails differently from an unknown one.
HRESULT NorvControl::GetSize(long kind, SIZE* out) {
  if (out == nullptr) return E_FAIL;
  switch (kind) {
    case kSizePreferred: return GetPreferredSize(out);
    case kSizeHandle: *out = SIZE{look_.handle_width, look_.handle_height}; return S_OK;
    case 2: return E_NOTIMPL;
    case kSizeMinimum: return GetMinimumSize(out);
    default: return E_INVALIDARG;
  }
}

// Only the handle size can be set; the other sizes are computed. The new value takes effect
// through the floor in ContentMinimumSize, and the window is not resized here.
HRESULT NorvControl::SetSize(long kind, const SIZE* size) {
  if (size == nullptr) return E_FAIL;
  if (kind == 2) return E_NOTIMPL;
  if (kind != kSizeHandle) return E_INVALIDARG;
  if (size->cx != look_.handle_width || size->cy != look_.handle_height) {
    look_.handle_width = size->cx;
    look_.handle_height = size->cy;
    SIZE scratch{};
    GetMinimumSize(&scratch);
    if (window() != nullptr) Invalidate(nullptr, FALSE);
  }
  return S_OK;
}

// The base answer is the last measured content size without borders or handle. RecalcLayout
// therefore measures the content before it asks.
HRESULT NorvControl::GetMinimumSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  *out = content_size_;
  return S_OK;
}

HRESULT NorvControl::GetPosition(POINT* out) {
  HWND hwnd = window();
  if (hwnd == nullptr || out == nullptr) return E_FAIL;
  *out = PositionInParent(hwnd);
  return S_OK;
}

// Success is returned even when the window did not move; the copied background is dropped only
// when it did.
HRESULT NorvControl::SetPosition(const POINT* position) {
  HWND hwnd = window();
  if (hwnd == nullptr || position == nullptr) return E_FAIL;
  // The copy of what lies behind is of the old place.
  if (MoveInParent(hwnd, *position)) background_valid_ = FALSE;
  return S_OK;
}

// The layout runs first, so a needed resize is requested before the rectangle is read. With a
// window the result is in screen coordinates and S_OK; without one it starts at (0, 0) and comes
// with S_FALSE, which SUCCEEDED does not tell apart.
HRESULT NorvControl::GetRect(RECT* out) {
  if (out == nullptr) return E_INVALIDARG;
  RecalcLayout();
  if (HWND hwnd = window()) {
    GetWindowRect(hwnd, out);
    return S_OK;
  }
  *out = RECT{0, 0, size_.cx, size_.cy};
  return S_FALSE;
}

// Null removes the sink. Any other argument must be the IUnknown of an INorvNotify, because the
// cast below does not ask. A refused sink leaves the old one in place.
HRESULT NorvControl::SetNotify(IUnknown* sink) {
  if (sink != nullptr) {
    IUnknown* probe = nullptr;
    if (FAILED(sink->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&probe))) || probe == nullptr)
      return E_INVALIDARG;
    // The query's reference is the one kept; calls go through the interface the host passed.
  }
  // The new reference is already held at this point, so setting the same sink again cannot drop
  // its last reference.
  if (notify_ != nullptr) notify_->Release();
  notify_ = static_cast<INorvNotify*>(sink);
  return S_OK;
}

// All pictures must match the first in width and height. Heights are compared with their sign, so
// a top-down and a bottom-up picture of the same size do not match. A count of zero passes.
HRESULT NorvControl::CheckPictures(long count, IUnknown** pictures) {
  if (pictures == nullptr) return E_POINTER;
  LONG width = 0, height = 0;
  for (long i = 0; i < count; ++i) {
    if (pictures[i] == nullptr) return E_POINTER;
    IPixvertImage* image = nullptr;
    if (FAILED(pictures[i]->QueryInterface(IID_IPixvertImage, reinterpret_cast<void**>(&image)))) return E_INVALIDARG;
    SNorvBitMap* map = nullptr;
    HRESULT got = image->GetSNorvBitMap(&map);
    image->Release();
    if (FAILED(got) || map == nullptr || map->header == nullptr) return E_INVALIDARG;
    if (map->pixelFormat != kBitmapAlpha32 && map->pixelFormat != 1) return E_INVALIDARG;
    if (i == 0) {
      width = map->header->biWidth;
      height = map->header->biHeight;
      if (width == 0 || height == 0) return E_INVALIDARG;
    } else if (map->header->biWidth != width || map->header->biHeight != height) {
      return E_INVALIDARG;
    }
  }
  return S_OK;
}

HRESULT NorvControl::SetPictures(DWORD flags, long count, IUnknown** pictures) {
  constexpr DWORD kContentPicture = 0x2;
  // A missing content bit and extra bits give different errors: 0x1 returns E_FAIL, 0x3 returns
  // E_INVALIDARG.
  if (!(flags & kContentPicture)) return E_FAIL;
  if (flags != kContentPicture) return E_INVALIDARG;
  // A null array takes the given picture away, but neither the minimum size nor the layout is
  // recomputed here.
  if (pictures == nullptr) {
    base_pictures_ = nullptr;
    return S_OK;
  }
  if (count != 1 || pictures[0] == nullptr) return E_INVALIDARG;
  IPixvertImage* image = nullptr;
  if (FAILED(pictures[0]->QueryInterface(IID_IPixvertImage, reinterpret_cast<void**>(&image)))) return E_INVALIDARG;
  SNorvBitMap* map = nullptr;
  HRESULT got = image->GetSNorvBitMap(&map);
  image->Release();
  if (FAILED(got) || map == nullptr || map->header == nullptr || map->header->biWidth == 0 ||
      map->header->biHeight == 0 || map->pixelFormat != 1)
    return E_INVALIDARG;
  // The address of the caller's array is kept, with no copy and no reference, so the array and its
  // picture must live until they are replaced or cleared.
  base_pictures_ = pictures;
  minimum_size_ = SIZE{map->header->biWidth, map->header->biHeight};
  Invalidate(nullptr, FALSE);
  return S_OK;
}

// Draws into the host's own bitmap memory, then marks the area as shown so that the window does
// not paint it a second time.
HRESULT NorvControl::Paint(BITMAPINFO* info, void* bits, const RECT* area, const POINT* offset) {
  Dib target(info, bits);
  PaintFace(target, area, offset);
  ShownByHost(area);
  return S_OK;
}

void NorvControl::ShownByHost(const RECT* area) {
  // A control in a panel paints through the panel whether or not its parent paints it, so the
  // panel's paint has shown it either way.
  const bool shown_by_host = attributes_.panel != nullptr || !attributes_.parent_paints;
  // A parent that clips its children cannot draw over this window, so there the area stays invalid
  // and the window paints itself.
  if (shown_by_host && window() != nullptr && !(GetWindowLongPtrA(GetParent(window()), GWL_STYLE) & WS_CLIPCHILDREN))
    ValidateRect(window(), area);
}

// The name is attached before the site reloads it. A panel that is no picture site still gets the
// attachment and the repaint, and the call succeeds.
HRESULT NorvControl::ReloadPictures(long kind, const char* name) {
  IUnknown* panel = attributes_.panel;
  if (panel == nullptr) return E_FAIL;
  if (name == nullptr) return E_INVALIDARG;
  pictures_.Attach(kind, name, panel);
  INorvPanelSite* site = nullptr;
  if (SUCCEEDED(panel->QueryInterface(IID_INorvPanelSite, reinterpret_cast<void**>(&site))) && site != nullptr) {
    site->ReloadPicture(name);
    IPixvertImage* picture = nullptr;
    INorvBitmap* bitmap = nullptr;
    // The fetch only proves that the site has the picture. What is kept is the site's count under
    // the name, so both object references go back at once.
    if (site->GetPicture(name, &picture, &bitmap) == S_OK) {
      site->AddRefPicture(name);
      if (picture != nullptr) picture->Release();
      if (bitmap != nullptr) bitmap->Release();
    }
    site->Release();
  }
  Invalidate(nullptr, FALSE);
  return S_OK;
}

}  // namespace ctlkit
