// The scroom bar's mouse handling and face: page clicks beside the thumb, the thumb drag over the
// whole screen with the cursor hidden and put back over the thumb, and the look engine's track
// and thumb.
#include <algorithm>
#include <cmath>

#include "control/value_events.h"
#include "ctlkit/render_engine.h"
#include "scrollbar/bar_shared.h"
#include "scrollbar/norv_scroom_bar.h"
#include "slider/norv_slider.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

// Turns a press into a page step or into a drag that reads position and zoom from the cursor's
// place on the screen. OnLButtonDown tests the press against the pixels of the last PlaceThumb
// call; only a press on the thumb sets the pressed bit, which OnMouseMove and OnLButtonUp need
// before they touch the state. The values kept at the press decide at the end whether anything
// changed. Render places the thumb again before drawing, so the next press is tested against what
// is shown. Screen sides are at least 1 because they serve as divisors.
SIZE ScreenSize() { return SIZE{std::max(GetSystemMetrics(SM_CXSCREEN), 1), std::max(GetSystemMetrics(SM_CYSCREEN), 1)}; }

}  // namespace

POINT NorvScroomBar::ScreenPointFromState() const {
  const SIZE screen = ScreenSize();
  const LONG along = LONG(std::trunc((vertical_ ? screen.cy : screen.cx) * u_));
  // The square root undoes the squaring in StateFromScreenPoint: on a 1920 by 1080 screen a
  // horizontal bar with u_ 0.5 and z_ 0.25 gives the point (960, 540), and 540 / 1080 squared is
  // 0.25 again.
  const LONG across = LONG(std::trunc((vertical_ ? screen.cx : screen.cy) * std::sqrt(z_)));
  return vertical_ ? POINT{across, along} : POINT{along, across};
}

void NorvScroomBar::StateFromScreenPoint(POINT screen_point) {
  const SIZE screen = ScreenSize();
  const double along = vertical_ ? double(screen_point.y) / screen.cy : double(screen_point.x) / screen.cx;
  const double across = vertical_ ? double(screen_point.x) / screen.cx : double(screen_point.y) / screen.cy;
  // A captured pointer can report points off the screen; the state stays within its bounds.
  u_ = std::clamp(along, 0.0, 1.0);
  z_ = std::clamp(across * across, minimum_zoom_, 1.0);
}

LRESULT NorvScroomBar::OnLButtonDown(HWND hwnd, UINT, WPARAM, LPARAM lparam) {
  POINT point;
  SplitPointParam(&point, lparam);
  press_point_ = point;
  ClientToScreen(hwnd, &press_point_);
  u_at_press_ = u_;
  z_at_press_ = z_;
  const LONG along = vertical_ ? point.y : point.x;
  // Render draws the thumb a quarter of the thickness in from the bar's start, so the hit test
  // adds the same offset to thumb_start_.
  const LONG quarter = (Thickness() / 2) / 2;
  if (along < quarter + thumb_start_) {
    u_ = std::max(u_ - z_, 0.0);
  } else if (along > quarter + thumb_start_ + thumb_length_) {
    u_ = std::min(u_ + z_, 1.0);
  } else {
    const POINT pad = ScreenPointFromState();
    // The drag reads absolute screen points, so the cursor first goes to the point of the present
    // state; otherwise the first move would make the view jump.
    SetCursorPos(pad.x, pad.y);
    thumb_start_at_press_ = thumb_start_;
    state_ |= kStatePressed;
    SetCapture(hwnd);
    SetCursor(nullptr);
    Invalidate(nullptr, FALSE);
    ReportPress(this, [this] { return notify(); });
    return 0;
  }
  // A page click reports at once.
  if (u_ != u_at_press_ || z_ != z_at_press_) {
    // Paging sets neither the pressed bit nor the capture, so the button-up that follows returns
    // early and this is the click's only release report.
    ReportRelease(this, [this] { return notify(); }, true);
    Invalidate(nullptr, FALSE);
    NotifyLinked(nullptr);
  }
  return 0;
}

LRESULT NorvScroomBar::OnMouseMove(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (state_ & kStatePressed) {
    POINT point;
    SplitPointParam(&point, lparam);
    ClientToScreen(hwnd, &point);
    StateFromScreenPoint(point);
    Invalidate(nullptr, FALSE);
    NotifyLinked(nullptr);
    if (INorvNotify* sink = notify()) sink->OnTrack(this);
    return 0;
  }
  if (state_ & kStateGhosted) return 0;
  return NorvControl::OnMouseMove(hwnd, message, wparam, lparam);
}

LRESULT NorvScroomBar::OnLButtonUp(HWND hwnd, UINT, WPARAM, LPARAM lparam) {
  // The button-up after a page click ends here, since only a thumb press sets the bit.
  if (!(state_ & kStatePressed)) return 0;
  if (GetCapture() == hwnd) ReleaseCapture();
  state_ &= ~kStatePressed;
  SetControlCursor();
  POINT point;
  SplitPointParam(&point, lparam);
  ClientToScreen(hwnd, &point);
  StateFromScreenPoint(point);
  // The cursor comes back over the same spot of the thumb, wherever the thumb went; the thumb
  // is placed for the state the release left, drawn or not yet.
  PlaceThumb();
  // Only the thumb's travel along the bar is added to the press point: a thumb going from 40 to
  // 100 brings a press at screen x 500 back at 560.
  const LONG moved = thumb_start_ - thumb_start_at_press_;
  SetCursorPos(press_point_.x + (vertical_ ? 0 : moved), press_point_.y + (vertical_ ? moved : 0));
  const bool changed = u_ != u_at_press_ || z_ != z_at_press_;
  ReportRelease(this, [this] { return notify(); }, changed);
  if (changed) NotifyLinked(nullptr);
  Invalidate(nullptr, FALSE);
  return 0;
}

HRESULT NorvScroomBar::Render(Dib* target, const RECT*, const POINT* offset) {
  if (target == nullptr || offset == nullptr) return E_INVALIDARG;
  if (RecalcLayout() == 0) return S_OK;
  PlaceThumb();
  INorvRenderEngine* engine = render_engine();
  if (engine == nullptr) return S_OK;
  const LookBlock& look = this->look();
  const LONG w = Length(), h = Thickness();
  const bool square = (look.reserved1 & kSliderSquare) != 0;
  const COLORREF colour = StateFaceColour(look, state_);
  BITMAPINFOHEADER* header = &target->GetInfo()->bmiHeader;
  BYTE* bits = target->GetBits();
  auto place = [&](LONG along, LONG across, LONG length, LONG thickness) {
    return PlaceOnBar(vertical_, *offset, along, across, length, thickness);
  };
  if (no_track_ == 0) {
    const BarBox track = place(0, 0, w, h);
    engine->RelightRimPlain(header, bits, track.x, track.y, track.width, track.height, square ? look.edge_size : h / 2,
                            1, nullptr);
  }
  const LONG quarter = (h / 2) / 2;
  // Subtracting the half rounds an odd thickness up: a bar 21 thick gets a thumb 11 thick, 5 in
  // from the edge.
  const LONG thickness = h - h / 2;
  const BarBox thumb = place(quarter + thumb_start_, quarter, thumb_length_, thickness);
  engine->DrawRoundBevel(header, bits, thumb.x, thumb.y, thumb.width, thumb.height, colour,
                         square ? 3 : thickness / 2, 1, nullptr);
  return S_OK;
}

}  // namespace ctlkit
