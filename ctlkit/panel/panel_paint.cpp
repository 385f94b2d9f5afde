// Painting the panel: the host window's paint (through the owner panel for a panel inside
// another), which keeps its picture and shows it again while nothing it shows has changed, and
// Paint, which lays the composed background into a picture with the children painted over it in
// list order. No size is capped.
#include <cstring>
#include <utility>

#include "ctlkit/control_base.h"
#include "panel/norv_panel.h"
#include "win/gdi.h"
#include "win/user.h"

namespace ctlkit {

Dib* NorvPanel::PaintBuffer(int width, int height, const RECT* covered) {
  paint_buffer_current_ = false;
  if (paint_buffer_ == nullptr || paint_buffer_->GetWidth() != width || paint_buffer_->Rows() != height) {
    paint_buffer_.reset();
    paint_buffer_ = paint_memory_.Take(width, height);
    if (paint_buffer_ == nullptr) return nullptr;
  }
  // What the composite does not cover shows black; what it covers is written before it is shown.
  const bool whole = covered != nullptr && composite_ != nullptr && covered->left >= 0 && covered->top >= 0 &&
                     composite_->GetWidth() >= covered->right && composite_->Rows() >= covered->bottom;
  if (!whole) std::memset(paint_buffer_->GetBits(), 0, std::size_t(paint_buffer_->GetStride()) * std::size_t(height));
  return paint_buffer_.get();
}

void NorvPanel::SetComposite(std::unique_ptr<Dib> composite) {
  composite_ = std::move(composite);
  ++composite_generation_;
}

NorvPanel::ChildPlace NorvPanel::PlaceOf(const PanelEntry& entry, const RECT& wanted_on_screen) {
  ChildPlace place;
  place.placed = !entry.hidden() && entry.control->GetRect(&place.rect) == S_OK;
  place.reached = place.placed && IntersectRect(&place.overlap, &place.rect, &wanted_on_screen);
  if (place.reached) OffsetRect(&place.overlap, -place.rect.left, -place.rect.top);
  return place;
}

bool NorvPanel::PaintBufferStillShows(HWND hwnd, const RECT& update, std::vector<ShownChild>* shown) {
  if (!paint_buffer_current_ || paint_buffer_ == nullptr || !EqualRect(&painted_area_, &update) ||
      painted_composite_ != composite_generation_ || painted_children_.size() != children_.size())
    return false;
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  RECT wanted = update;
  OffsetRect(&wanted, origin.x, origin.y);
  for (std::size_t i = 0; i < children_.size(); ++i) {
    const PanelEntry& entry = *children_[i];
    const PaintedChild& painted = painted_children_[i];
    if (entry.control != painted.control || entry.hidden() != painted.hidden) return false;
    if (painted.hidden) continue;
    if (!painted.known) return false;
    const ChildPlace place = PlaceOf(entry, wanted);
    RECT rect = place.rect;
    OffsetRect(&rect, -origin.x, -origin.y);
    if (place.placed != painted.placed || (place.placed && !EqualRect(&rect, &painted.rect))) return false;
    auto* control = static_cast<NorvControl*>(entry.control);
    if (!(control->CurrentFaceKey() == painted.key)) return false;
    if (place.reached) shown->push_back({control, place.overlap});
  }
  return true;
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
      // Windows repaint often and at one size: the picture is kept for the next paint, and while
      // nothing it was painted from has changed it is shown again as it is.
      RecomposeWhenStale();
      std::vector<ShownChild> shown;
      if (PaintBufferStillShows(hwnd, update, &shown)) {
        // As a paint would, the host shows each child the picture shows.
        for (const ShownChild& child : shown) child.control->ShownByHost(&child.area);
        ShowPaintBuffer(dc, update, true);
      } else if (Dib* picture = PaintBuffer(width, height, &update)) {
        const POINT at{-update.left, -update.top};
        std::vector<PaintedChild> noted;
        noting_children_ = &noted;
        Paint(picture->GetInfo(), picture->GetBits(), &update, &at);
        noting_children_ = nullptr;
        KeepPaintedChildren(std::move(noted), update);
        ShowPaintBuffer(dc, update, false);
      }
    }
  }
  EndPaint(hwnd, &ps);
}

void NorvPanel::ShowPaintBuffer(HDC dc, const RECT& update, bool unchanged) {
  // On a palette or 24-bit screen the picture goes out as Dib::PutToDC takes it there (a 24-bit
  // one straight from its rows, the buffer being plain memory); on the others PutToDC's copy is
  // the window picture's.
  const int device_bits = GetDeviceCaps(dc, BITSPIXEL);
  const int width = update.right - update.left, height = update.bottom - update.top;
  if (device_bits == 24) {
    shown_picture_.Forget();
    SetDIBitsToDevice(dc, update.left, update.top, DWORD(width), DWORD(height), 0, 0, 0, UINT(height),
                      paint_buffer_->GetBits(), paint_buffer_->GetInfo(), DIB_RGB_COLORS);
    return;
  }
  if (device_bits == 8) {
    shown_picture_.Forget();
    paint_buffer_->PutToDC(dc, update.left, update.top, 0, 0, width, height);
    return;
  }
  shown_picture_.Show(dc, update.left, update.top, paint_buffer_->GetInfo(), paint_buffer_->GetBits(), unchanged);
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
  // Only the host's own paint notes the children, not a paint nested in it; a paint that notes
  // nothing (another thread's, of a strip) leaves the panel untouched.
  std::vector<PaintedChild>* noted = noting_children_;
  if (noted != nullptr) noting_children_ = nullptr;
  for (const auto& entry : children_) {
    const ChildPlace place = PlaceOf(*entry, wanted);
    if (noted != nullptr) {
      PaintedChild painted;
      painted.control = entry->control;
      painted.hidden = entry->hidden();
      painted.placed = place.placed;
      painted.rect = place.rect;
      OffsetRect(&painted.rect, -origin.x, -origin.y);
      if (auto* control = dynamic_cast<NorvControl*>(entry->control); control != nullptr && !painted.hidden) {
        painted.known = true;
        painted.key = control->CurrentFaceKey();
      }
      noted->push_back(painted);
    }
    if (!place.reached) continue;
    RECT overlap = place.overlap;
    const RECT& child = place.rect;
    if (arranging_) {
      OffsetRect(&overlap, child.left - origin.x, child.top - origin.y);
      InvalidateRect(hwnd, &overlap, FALSE);
      continue;
    }
    const POINT at{child.left - origin.x + offset->x, child.top - origin.y + offset->y};
    entry->control->Paint(info, bits, &overlap, &at);
  }
  return S_OK;
}

void NorvPanel::KeepPaintedChildren(std::vector<PaintedChild> noted, const RECT& update) {
  // A face whose key changed while it was drawn (a layout that moved things) is not what the
  // picture shows under the key it has now.
  bool current = noted.size() == children_.size();
  for (std::size_t i = 0; current && i < noted.size(); ++i) {
    if (!noted[i].known) continue;
    current = noted[i].control == children_[i]->control &&
              static_cast<NorvControl*>(noted[i].control)->CurrentFaceKey() == noted[i].key;
  }
  painted_children_ = std::move(noted);
  painted_area_ = update;
  painted_composite_ = composite_generation_;
  paint_buffer_current_ = current;
}

}  // namespace ctlkit
