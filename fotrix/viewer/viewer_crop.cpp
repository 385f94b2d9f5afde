// The viewer's crop mode: a rectangle over the picture with eight handles, sized or moved with
// the mouse, and cropped into the clip window.
#include <algorithm>

#include "viewer/picture_viewer.h"
#include "win/user_constants.h"

namespace fotrix {

// Index 0, kNoHandle, stays an empty rectangle. The boxes lie wholly inside crop_: with left 100
// and right 200 the top handle spans x 146 to 154, and the right one 192 to 200.
std::array<RECT, 9> PictureViewer::HandleRects() const {
  const RECT& r = crop_;
  const int half = kHandleSize / 2;
  const int middle_x = (r.left + r.right) / 2, middle_y = (r.top + r.bottom) / 2;
  const auto box = [](int x, int y) { return RECT{x, y, x + kHandleSize, y + kHandleSize}; };
  std::array<RECT, 9> handles{};
  handles[kTop] = box(middle_x - half, r.top);
  handles[kBottom] = box(middle_x - half, r.bottom - kHandleSize);
  handles[kLeft] = box(r.left, middle_y - half);
  handles[kRight] = box(r.right - kHandleSize, middle_y - half);
  handles[kTopLeft] = box(r.left, r.top);
  handles[kBottomRight] = box(r.right - kHandleSize, r.bottom - kHandleSize);
  handles[kTopRight] = box(r.right - kHandleSize, r.top);
  handles[kBottomLeft] = box(r.left, r.bottom - kHandleSize);
  return handles;
}

PictureViewer::Handle PictureViewer::HandleAt(POINT point) const {
  if (!PtInRect(&crop_, point)) return kNoHandle;
  const auto handles = HandleRects();
  // The lowest index wins where handles overlap. In a crop of 8 by 8 all eight boxes coincide, so
  // the answer is kTop.
  for (int handle = kTop; handle <= kBottomLeft; ++handle)
    if (PtInRect(&handles[std::size_t(handle)], point)) return Handle(handle);
  return kNoHandle;
}

void PictureViewer::EnterCropMode() {
  // Crop allows for the scroll position but for no scale, so the picture has to be at its real
  // size before a rectangle is drawn on it.
  if (fit_) {
    fit_ = false;
    RedrawCaption();
  }
  SetScrollBars();
  crop_mode_ = true;
  Relayout();
}

void PictureViewer::Crop() {
  crop_mode_ = false;
  sizing_ = moving_ = false;
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  InvalidateRect(window_, nullptr, FALSE);
  // crop_ is in client coordinates and the clip window wants picture coordinates: a left side at
  // 10 with the bar at 50 becomes 60. The copy leaves crop_ itself unchanged.
  RECT clip = crop_;
  OffsetRect(&clip, GetScrollPos(window_, SB_HORZ), GetScrollPos(window_, SB_VERT));
  site_->ShowClip(clip);
  RedrawCaption();
}

void PictureViewer::OnCropMouseMove(POINT point, bool button_down) {
  if (sizing_ && button_down) {
    // Each moving side keeps its distance from the opposite one and stays on the picture.
    const LONG width = settings_.width, height = settings_.height;
    const bool top = handle_ == kTop || handle_ == kTopLeft || handle_ == kTopRight;
    const bool bottom = handle_ == kBottom || handle_ == kBottomRight || handle_ == kBottomLeft;
    const bool left = handle_ == kLeft || handle_ == kTopLeft || handle_ == kBottomLeft;
    const bool right = handle_ == kRight || handle_ == kBottomRight || handle_ == kTopRight;
    // A corner handle sets two of the four flags. With bottom at 100, top may go from 0 to 92; the
    // inner max and min keep the clamp's lower bound from passing its upper one.
    if (top) crop_.top = std::clamp<LONG>(point.y, 0, std::max<LONG>(0, crop_.bottom - kSmallestCrop));
    if (bottom) crop_.bottom = std::clamp<LONG>(point.y, std::min<LONG>(height, crop_.top + kSmallestCrop), height);
    if (left) crop_.left = std::clamp<LONG>(point.x, 0, std::max<LONG>(0, crop_.right - kSmallestCrop));
    if (right) crop_.right = std::clamp<LONG>(point.x, std::min<LONG>(width, crop_.left + kSmallestCrop), width);
    InvalidateRect(window_, nullptr, FALSE);
    return;
  }
  if (moving_ && button_down) {
    // The rectangle stays on the picture, which starts at minus the scroll position.
    const LONG origin_x = -GetScrollPos(window_, SB_HORZ), origin_y = -GetScrollPos(window_, SB_VERT);
    // With a scroll position of 50, a width of 640 and a crop from 10 to 110, dx may run from -60
    // to 480.
    const LONG dx = std::clamp<LONG>(point.x - last_point_.x, origin_x - crop_.left,
                                     origin_x + settings_.width - crop_.right);
    const LONG dy = std::clamp<LONG>(point.y - last_point_.y, origin_y - crop_.top,
                                     origin_y + settings_.height - crop_.bottom);
    OffsetRect(&crop_, dx, dy);
    // The point is kept even when the move was cut short, so the rectangle turns back as soon as
    // the pointer does.
    last_point_ = point;
    InvalidateRect(window_, nullptr, FALSE);
    return;
  }
  // A drag returns before this, so the cursor it began with stays until the button is released.
  LPCSTR cursor = IDC_ARROW;
  HINSTANCE from = nullptr;
  if (PtInRect(&crop_, point)) {
    switch (HandleAt(point)) {
      case kTop:
      case kBottom: cursor = IDC_SIZENS; break;
      case kLeft:
      case kRight: cursor = IDC_SIZEWE; break;
      case kTopLeft:
      case kBottomRight: cursor = IDC_SIZENWSE; break;
      case kTopRight:
      case kBottomLeft: cursor = IDC_SIZENESW; break;
      case kNoHandle:
        cursor = MAKEINTRESOURCEA(kCropCursorId);
        from = module_;
        break;
    }
  }
  SetCursor(LoadCursorA(from, cursor));
}

void PictureViewer::OnCropButtonDown(POINT point) {
  if (!PtInRect(&crop_, point)) return;
  handle_ = HandleAt(point);
  if (handle_ != kNoHandle) {
    sizing_ = true;
  } else {
    moving_ = true;
    // Moving works by differences and needs a starting point; sizing uses the pointer's own
    // position.
    last_point_ = point;
  }
  // Capture brings the moves and the button's release here even when the pointer leaves the
  // window.
  SetCapture(window_);
}

void PictureViewer::OnCropButtonUp() {
  // Without a drag begun here there is no capture to give back.
  if (!sizing_ && !moving_) return;
  sizing_ = moving_ = false;
  handle_ = kNoHandle;
  ReleaseCapture();
  InvalidateRect(window_, nullptr, FALSE);
}

}  // namespace fotrix
