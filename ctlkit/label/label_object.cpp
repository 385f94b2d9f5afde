// The label as an object: its caption switch, its own picture, its window, its size (which its
// window always takes), and moves that go on to the window beneath it.
#include <algorithm>
#include <cstring>
#include <new>

#include "control/picture_draw.h"
#include "label/norv_label.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

// Gives the label its state and its size, which follows its content. GetPreferredSize works the
// size out from a picture or, without one, from the text; GetMinimumSize and ResizeWindow store a
// size as both the current and the minimum one. RecalcLayout compares the preferred size with the
// real window and resizes on a difference, and its return value tells Render whether to draw.
// Setting a picture or the caption switch only stores it and invalidates, so the new size is taken
// at the next layout.
NorvLabel::NorvLabel(IUnknown* outer, HRESULT* hr) : NorvControl(outer, hr) {
  set_type(kTypeLabel);
  look().edge_size = 0;
  look().content_alignment = kLayoutRightAligned;
}

NorvLabel::~NorvLabel() {
  if (caption_renderer_ != nullptr) caption_renderer_->Release();
}

ComUtilsObject* NorvLabel::CreateObject(IUnknown* outer, HRESULT* hr) {
  auto* label = new (std::nothrow) NorvLabel(outer, hr);
  if (label == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return label;
}

HRESULT NorvLabel::SetAttribute(long id, LONG_PTR value) {
  if (id != kAttrCaption) return NorvControl::SetAttribute(id, value);
  caption_ = std::int32_t(value);
  Invalidate(nullptr, FALSE);
  return S_OK;
}

HRESULT NorvLabel::GetAttribute(long id, void* out) {
  if (id != kAttrCaption) return NorvControl::GetAttribute(id, out);
  if (out == nullptr) return E_INVALIDARG;
  // Exactly four bytes are copied, so out needs room for a 32-bit integer but no particular
  // alignment.
  std::memcpy(out, &caption_, sizeof caption_);
  return S_OK;
}

HRESULT NorvLabel::CreateWindow(HWND parent, long x, long y) {
  // A handle whose window is gone (its messages no longer reached this label) does not count.
  if (HWND hwnd = window(); hwnd != nullptr && IsWindow(hwnd)) return E_FAIL;
  // Called for its side effect: it stores the preferred size as the current and minimum size
  // before the window is made.
  SIZE size{};
  GetMinimumSize(&size);
  return CreateControlWindow(parent, x, y, WS_TABSTOP, "NORVLABEL") != nullptr ? S_OK : E_FAIL;
}

HRESULT NorvLabel::SetPictures(DWORD flags, long count, IUnknown** pictures) {
  if (!(flags & kLabelPicture)) return NorvControl::SetPictures(flags, count, pictures);
  // The label's own picture cannot be combined with other picture flags in one call.
  if (flags != kLabelPicture) return E_INVALIDARG;
  if (pictures == nullptr) {
    own_picture_ = nullptr;
    Invalidate(nullptr, FALSE);
    return S_OK;
  }
  if (count != 1) return E_INVALIDARG;
  if (pictures[0] == nullptr) return E_POINTER;
  const SNorvBitMap* map = BitMapOf(pictures[0]);
  if (map == nullptr || map->header->biWidth == 0 || map->header->biHeight == 0) return E_INVALIDARG;
  if (map->pixelFormat != kBitmapAlpha32 && map->pixelFormat != 1 && map->pixelFormat != kBitmapRgb24)
    return E_INVALIDARG;
  // The caller's array pointer itself is kept and no reference is added here, so the array and its
  // picture must stay valid until another call replaces or clears them.
  own_picture_ = pictures;
  Invalidate(nullptr, FALSE);
  return S_OK;
}

LRESULT NorvLabel::OnMouseMove(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Never excited: a move the host leaves belongs to whatever lies beneath.
  if (INorvNotify* sink = notify(); sink != nullptr && SUCCEEDED(sink->OnHover(this, wparam, lparam))) return 0;
  return PassToWindowBelow(hwnd, message, wparam, lparam, false);
}

// ---- Sizes ---------------------------------------------------------------------------------------

HRESULT NorvLabel::GetPreferredSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  const LookBlock& look = this->look();
  SIZE size{};
  // The first source that yields a size wins: own picture, base picture, then the named one. Text
  // counts only when all three fail.
  const bool pictured = (own_picture_ != nullptr && PictureObjectSize(own_picture_[0], &size)) ||
                        (base_pictures_ != nullptr && PictureObjectSize(base_pictures_[0], &size)) ||
                        NamedPictureSize(kPictureUp, &size);
  if (!pictured) {
    SIZE text{0, 0};
    if (look.text[0] != '\0' && text_renderer() != nullptr && FAILED(text_renderer()->GetSize(&text))) text = SIZE{0, 0};
    size = SIZE{std::max<LONG>(text.cx, look.handle_width), std::max<LONG>(text.cy, look.handle_height)};
  }
  // The edge is added on both sides: a picture 37 wide with an edge of 2 gives 41, and as 41 % 4
  // is 1 the width becomes 42.
  size.cx += 2 * look.edge_size;
  size.cy += 2 * look.edge_size;
  // Widths of 4n + 1 are avoided.
  if (size.cx % 4 == 1) ++size.cx;
  *out = size;
  return S_OK;
}

HRESULT NorvLabel::GetMinimumSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  GetPreferredSize(out);
  set_current_size(*out);
  minimum_size_ = *out;
  return S_OK;
}

HRESULT NorvLabel::ResizeWindow(const SIZE* size) {
  if (size == nullptr) return E_FAIL;
  const HRESULT hr = NorvControl::ResizeWindow(size);
  set_current_size(*size);
  minimum_size_ = *size;
  return hr;
}

long NorvLabel::RecalcLayout() {
  SIZE preferred{};
  GetPreferredSize(&preferred);
  if (HWND hwnd = window(); hwnd != nullptr && IsWindow(hwnd)) {
    // The window's real size replaces the stored one, so a resize made from outside is noticed
    // too.
    RECT r{};
    GetWindowRect(hwnd, &r);
    set_current_size(SIZE{r.right - r.left, r.bottom - r.top});
  }
  // Returns 1 when the size already fits, and 0 after a resize, when the invalidation asks for a
  // new paint.
  if (preferred.cx == size().cx && preferred.cy == size().cy) return 1;
  ResizeWindow(&preferred);
  Invalidate(nullptr, FALSE);
  return 0;
}

}  // namespace ctlkit
