// Painting the panel: the host window's paint (through the owner panel for a panel inside
// another), and Paint, which lays the composed background into a picture with the children
// painted over it in list order. No size is capped.
#include <cstring>

#include "panel/norv_panel.h"
#include "win/gdi.h"
#include "win/user.h"

namespace ctlkit {

Dib* NorvPanel::PaintBuffer(int width, int height, const RECT* covered) {
  if (paint_buffer_ == nullptr || paint_buffer_->GetWidth() != width || paint_buffer_->Rows() != height) {
    paint_buffer_ = std::make_unique<Dib>(width, height);  // starts black
    if (paint_buffer_->IsEmpty()) paint_buffer_.reset();
    return paint_buffer_.get();
  }
  // What the composite does not cover shows black, as in a new picture.
  const bool whole = covered != nullptr && composite_ != nullptr && covered->left >= 0 && covered->top >= 0 &&
                     composite_->GetWidth() >= covered->right && composite_->Rows() >= covered->bottom;
  if (!whole) std::memset(paint_buffer_->GetBits(), 0, std::size_t(paint_buffer_->GetStride()) * std::size_t(height));
  return paint_buffer_.get();
}

void NorvPanel::RecomposeWhenStale() {
  RECT client{};
  if (HWND hwnd = host(); hwnd != nullptr) GetClientRect(hwnd, &client);
  if (composite_ == nullptr || composed_for_.cx != client.right || composed_for_.cy != client.bottom) Layout();
}

void NorvPanel::PaintHost(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT update = ps.rcPaint;
  const int width = update.right - update.left;
  const int height = update.bottom - update.top;
  if (dc != nullptr && !arranging_ && paint_suspension_ == 0 && width > 0 && height > 0) {
    if (INorvPanel* owner = parent_panel()) {
      // A panel inside another panel is painted by its owner, with the owner's children.
      RECT in_owner = update;
      MapWindowPoints(hwnd, GetParent(hwnd), reinterpret_cast<POINT*>(&in_owner), 2);
      const POINT at{-in_owner.left, -in_owner.top};
      Dib* picture = painting_through_owner_ ? nullptr : PaintBuffer(width, height, nullptr);
      if (picture != nullptr) {
        painting_through_owner_ = true;
        owner->Paint(picture->GetInfo(), picture->GetBits(), &in_owner, &at);
        painting_through_owner_ = false;
        picture->PutToDC(dc, update.left, update.top, 0, 0, width, height);
      }
    } else {
      // Windows repaint often and at one size: the picture is kept for the next paint.
      RecomposeWhenStale();
      if (Dib* picture = PaintBuffer(width, height, &update)) {
        const POINT at{-update.left, -update.top};
        Paint(picture->GetInfo(), picture->GetBits(), &update, &at);
        picture->PutToDC(dc, update.left, update.top, 0, 0, width, height);
      }
    }
  }
  EndPaint(hwnd, &ps);
}

HRESULT NorvPanel::Paint(BITMAPINFO* info, void* bits, const RECT* area, const POINT* offset) {
  if (!PanelColourDepthOn()) properties_.renderStyle = 0;
  if (info == nullptr || bits == nullptr || area == nullptr || offset == nullptr) return E_INVALIDARG;
  HWND hwnd = host();
  RECT client{};
  if (hwnd != nullptr) GetClientRect(hwnd, &client);
  RecomposeWhenStale();

  Dib target(info, bits);
  if (composite_ != nullptr) {
    target.CopyFrom(*composite_, area->left + offset->x, area->top + offset->y, area->left, area->top,
                    composite_->GetWidth() - area->left, composite_->Rows() - area->top);
  }
  if ((NorvControlImpl::GetState() & kStateSelected) && parent_panel() != nullptr) {
    const LONG w = client.right, h = client.bottom;
    target.InvertRect(offset->x, offset->y, w, 1);
    target.InvertRect(offset->x, offset->y + h - 1, w, 1);
    target.InvertRect(offset->x, offset->y + 1, 1, h - 2);
    target.InvertRect(offset->x + w - 1, offset->y + 1, 1, h - 2);
  }
  if (hwnd == nullptr) return S_OK;

  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  RECT wanted = *area;
  OffsetRect(&wanted, origin.x, origin.y);
  for (const auto& entry : children_) {
    if (entry->hidden()) continue;
    RECT child{}, overlap{};
    if (entry->control->GetRect(&child) != S_OK || !IntersectRect(&overlap, &child, &wanted)) continue;
    if (arranging_) {
      OffsetRect(&overlap, -origin.x, -origin.y);
      InvalidateRect(hwnd, &overlap, FALSE);
      continue;
    }
    OffsetRect(&overlap, -child.left, -child.top);
    const POINT at{child.left - origin.x + offset->x, child.top - origin.y + offset->y};
    entry->control->Paint(info, bits, &overlap, &at);
  }
  return S_OK;
}

}  // namespace ctlkit
