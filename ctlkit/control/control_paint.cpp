// Painting a control. Its window is transparent: the face is composed over what lies behind it,
// either by the panel that holds it or over a kept copy of the screen behind the control; a face
// drawn whole is kept and put back while nothing it is drawn from has changed. Also the redraw
// switch with its pending area, invalidation, resizing and the window's shape.
#include <algorithm>
#include <cstring>
#include <utility>

#include "control/face_cache.h"
#include "control/window_ops.h"
#include "ctlkit/control_base.h"
#include "win/gdi.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

bool IsControlWindow(HWND hwnd) {
  char name[32] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return std::strcmp(name, kNorvControlClass) == 0;
}

RECT ToParent(HWND hwnd, RECT r) {
  MapWindowPoints(hwnd, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

RECT ClientRectOf(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r;
}

}  // namespace

HRESULT NorvControl::SetRedraw(BOOL on) {
  if ((on != FALSE) == (redraw_ != FALSE)) return S_OK;
  redraw_ = on;
  if (on) FlushPending(pending_, [this](const RECT& box) { Invalidate(&box, TRUE); });
  return S_OK;
}

HRESULT NorvControl::Invalidate(const RECT* area, BOOL update_now) {
  face_generation_.fetch_add(1, std::memory_order_relaxed);
  return InvalidateControl(window(), area, update_now, redraw_, pending_, attributes_.panel != nullptr, updating_parent_);
}

FaceKey NorvControl::CurrentFaceKey() const {
  FaceKey key;
  key.generation = FaceChanges();
  key.epoch = FaceEpoch();
  key.state = state_;
  key.size = size_;
  key.minimum = minimum_size_;
  key.content = content_size_;
  key.area_offset = area_offset_;
  key.content_offset = content_offset_;
  key.look = look_;
  return key;
}

void NorvControl::PaintFace(Dib& target, const RECT* area, const POINT* offset) {
  // Only a face drawn whole is kept: the area asked for covers the window and the face lies
  // inside the picture.
  HWND hwnd = window();
  RECT whole{0, 0, size_.cx, size_.cy};
  if (hwnd != nullptr) GetClientRect(hwnd, &whole);
  const bool drawn_whole = area != nullptr && offset != nullptr && !IsRectEmpty(&whole) && area->left <= 0 &&
                           area->top <= 0 && area->right >= whole.right && area->bottom >= whole.bottom &&
                           offset->x >= 0 && offset->y >= 0 && offset->x + whole.right <= target.GetWidth() &&
                           offset->y + whole.bottom <= target.Rows();
  if (!drawn_whole) {
    Render(&target, area, offset);
    return;
  }
  const RECT box{offset->x, offset->y, offset->x + whole.right, offset->y + whole.bottom};
  const FaceKey before = CurrentFaceKey();
  if (face_cache_->Restore(target, box, before)) return;
  const FaceCache::Ticket ticket = face_cache_->KeepBackground(target, box);
  Render(&target, area, offset);
  // A drawing that changed what the face is drawn from (a layout that resized the window) is not
  // the face of the key it began with.
  if (CurrentFaceKey() == before)
    face_cache_->KeepFace(ticket, target, box, before);
  else
    face_cache_->Forget();
}

LRESULT NorvControl::OnPaint(HWND hwnd, UINT, WPARAM, LPARAM) {
  if (painting_) return 0;
  RECT update{};
  if (!GetUpdateRect(hwnd, &update, FALSE) || IsRectEmpty(&update)) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (attributes_.panel != nullptr) {
    PaintInPanel(hwnd, update);
  } else if (attributes_.parent_paints) {
    painting_ = TRUE;
    const RECT in_parent = ToParent(hwnd, update);
    InvalidateRect(GetParent(hwnd), &in_parent, FALSE);
    ValidateRect(hwnd, nullptr);
    painting_ = FALSE;
  } else {
    PaintOverBackground(hwnd, update);
  }
  return 0;
}

void NorvControl::PaintInPanel(HWND hwnd, const RECT& update) {
  const RECT in_parent = ToParent(hwnd, update);
  const int width = update.right - update.left;
  const int height = update.bottom - update.top;
  painting_ = TRUE;
  // The paint is begun before the panel composes: composing validates the control's window, and a
  // paint begun after it would get an empty area, leaving the control unpainted under a host that
  // clips its children.
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  Dib composed(width, height);
  if (!composed.IsEmpty()) {
    const POINT offset{-in_parent.left, -in_parent.top};
    panel()->Paint(composed.GetInfo(), composed.GetBits(), &in_parent, &offset);
  }
  if (dc != nullptr && !composed.IsEmpty()) composed.PutToDC(dc, update.left, update.top, 0, 0, width, height);
  EndPaint(hwnd, &ps);
  painting_ = FALSE;
}

bool NorvControl::BackgroundStillValid(HWND hwnd, const RECT& update) const {
  if (!background_valid_ || background_ == nullptr) return false;
  const RECT in_parent = ToParent(hwnd, update);
  for (HWND sibling = GetWindow(hwnd, GW_HWNDFIRST); sibling != nullptr; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    if (sibling == hwnd || !IsWindowVisible(sibling) || !IsControlWindow(sibling)) continue;
    RECT r, overlap;
    GetWindowRect(sibling, &r);
    MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
    if (IntersectRect(&overlap, &r, &in_parent)) return false;
  }
  return true;
}

void NorvControl::CaptureBackground(HWND hwnd, const RECT& update) {
  background_.reset();
  HWND parent = GetParent(hwnd);
  painting_ = TRUE;
  const RECT in_parent = ToParent(hwnd, update);
  InvalidateRect(parent, &in_parent, FALSE);
  UpdateWindow(parent);
  painting_ = FALSE;

  const RECT whole = ClientRectOf(hwnd);
  background_ = std::make_unique<Dib>(whole.right, whole.bottom);
  if (HDC dc = GetDC(hwnd)) {
    background_->GetFromDC(dc, 0, 0, whole.right, whole.bottom);
    ReleaseDC(hwnd, dc);
  }

  // The copy can be kept only while nothing but controls may change what it shows, and only
  // when the parent repainted all of it: outside a part's update the screen still showed the face.
  RECT mine;
  GetWindowRect(hwnd, &mine);
  bool valid = EqualRect(&update, &whole) && parent != nullptr && IsWindowVisible(parent);
  RECT parent_client = ClientRectOf(parent);
  MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&parent_client), 2);
  RECT inside;
  valid = valid && IntersectRect(&inside, &mine, &parent_client) && EqualRect(&inside, &mine);
  // Windows above the control: its siblings before it, then the windows above each ancestor.
  for (HWND level = hwnd; valid && level != nullptr && level != GetDesktopWindow(); level = GetParent(level)) {
    for (HWND above = GetWindow(level, GW_HWNDPREV); valid && above != nullptr; above = GetWindow(above, GW_HWNDPREV)) {
      if (!IsWindowVisible(above) || IsControlWindow(above)) continue;
      RECT r, overlap;
      GetWindowRect(above, &r);
      if (IntersectRect(&overlap, &r, &mine)) valid = false;
    }
  }
  background_valid_ = valid;
}

void NorvControl::PaintOverBackground(HWND hwnd, const RECT& update) {
  // The copy is whole only when the update covers the whole window; both in client coordinates,
  // so a repaint of the whole control reuses it.
  const RECT whole = ClientRectOf(hwnd);
  if (!EqualRect(&update, &whole)) background_valid_ = FALSE;
  if (!BackgroundStillValid(hwnd, update)) CaptureBackground(hwnd, update);

  if (redraw_ && background_ != nullptr) {
    std::unique_ptr<Dib> face = background_->Clone();
    const POINT origin{0, 0};
    Render(face.get(), &update, &origin);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc != nullptr)
      face->PutToDC(dc, update.left, update.top, update.left, update.top, update.right - update.left,
                    update.bottom - update.top);
    EndPaint(hwnd, &ps);
    return;
  }
  if (!redraw_) AddToRegion(pending_, update);
  ValidateRect(hwnd, nullptr);
}

HRESULT NorvControl::ResizeWindow(const SIZE* size) {
  if (size == nullptr) return E_FAIL;
  if (size->cx == size_.cx && size->cy == size_.cy) return S_OK;
  if (HWND hwnd = window())
    SetWindowPos(hwnd, nullptr, 0, 0, size->cx, size->cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
  size_ = *size;
  background_.reset();
  background_valid_ = FALSE;
  ApplyWindowRegion();
  return S_OK;
}

void NorvControl::ApplyWindowRegion() {
  HWND hwnd = window();
  if (hwnd == nullptr) return;
  if (const RGNDATA* data = attributes_.region()) {
    const XFORM move{1.0f, 0.0f, 0.0f, 1.0f, float(look_.region_offset_x), float(look_.region_offset_y)};
    if (HRGN shape = ExtCreateRegion(&move, DWORD(attributes_.region_data.size()), data))
      SetWindowRgn(hwnd, shape, TRUE);
    return;
  }
  SetWindowRgn(hwnd, CreateRectRgn(0, 0, size_.cx, size_.cy), TRUE);
}

long DrawPictureState(const SNorvBitMap* picture, Dib* target, long x, long y, long alpha) {
  if (picture == nullptr || picture->header == nullptr || picture->pixelFormat != kBitmapAlpha32) return 4;
  if (target == nullptr || target->IsEmpty() || target->GetBitCount() != 24) return 5;
  alpha = std::clamp(alpha, 0L, 255L);
  if (alpha == 0) return 0;
  const long width = picture->header->biWidth;
  const long rows = picture->header->biHeight < 0 ? -long(picture->header->biHeight) : picture->header->biHeight;
  const bool bottom_up = picture->header->biHeight > 0;
  const long stride = width * 4;
  long src_x = 0, src_y = 0, dst_x = x, dst_y = y, w = width, h = rows;
  if (dst_x < 0) {
    src_x = -dst_x;
    w += dst_x;
    dst_x = 0;
  }
  if (dst_y < 0) {
    src_y = -dst_y;
    h += dst_y;
    dst_y = 0;
  }
  w = std::min(w, long(target->GetWidth()) - dst_x);
  h = std::min(h, long(target->Rows()) - dst_y);
  if (w <= 0 || h <= 0 || picture->bits == nullptr) return 0;
  const auto* bits = static_cast<const std::uint8_t*>(picture->bits);
  for (long row = 0; row < h; ++row) {
    const long picture_row = src_y + row;
    const std::uint8_t* src = bits + (bottom_up ? rows - 1 - picture_row : picture_row) * stride + src_x * 4;
    std::uint8_t* dst = target->Row(int(dst_y + row)) + dst_x * 3;
    for (long col = 0; col < w; ++col, src += 4, dst += 3) {
      const int a = (src[3] * int(alpha)) >> 8;
      if (a == 0) continue;
      if (a == 255) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        continue;
      }
      for (int c = 0; c < 3; ++c) dst[c] = std::uint8_t(dst[c] + (((src[c] - dst[c]) * a) >> 8));
    }
  }
  return 0;
}

}  // namespace ctlkit
