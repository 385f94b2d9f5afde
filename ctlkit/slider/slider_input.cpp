// The slider's mouse handling: its parts, a press on the knob and its drag, presses beside the
// knob that step with an auto-repeat, and the release that tells the host whether the value moved.
#include <algorithm>
#include <cmath>

#include "control/value_events.h"
#include "slider/norv_slider.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

// Turns mouse messages into changes of position_, a fraction from 0.0 to 1.0. A press asks the hit
// test which part it fell on and keeps that part, the press point and the starting fraction;
// moves, timer ticks and the release work from these until the release clears kStatePressed. A
// knob press drags relative to the press point, while a press beside the knob steps at once and
// again on timer ticks. Linked controls and the host's sink are told as the position changes.
SliderPart NorvSlider::HitTestPart(POINT point) {
  RECT client{};
  if (HWND hwnd = window(); hwnd != nullptr) {
    GetClientRect(hwnd, &client);
  } else {
    // Without a window the control's own size stands in for the client area, so a windowless
    // slider can still be hit-tested.
    client = RECT{0, 0, size().cx, size().cy};
  }
  if (!PtInRect(&client, point)) return kPartOutside;
  // A sequence or a series of knob pictures makes the whole control the handle.
  if (!sequence_.empty() || knob_count_ >= 2) return kPartKnob;
  const SIZE face = FaceSize();
  const POINT origin = area_offset();
  const RECT face_rect{origin.x, origin.y, origin.x + face.cx, origin.y + face.cy};
  if (!PtInRect(&face_rect, point)) return kPartOutside;
  const LONG along = vertical_ ? point.y - origin.y : point.x - origin.x;
  const LONG length = vertical_ ? face.cy : face.cx;
  const bool reversed = reversed_ != 0;
  if (square()) {
    const LONG edge = look().edge_size;
    const LONG knob = (vertical_ ? face.cx : face.cy) - 2 * edge;
    const LONG travel = length - knob - 2 * edge;
    const double g = reversed ? 1.0 - position_ : position_;
    // A horizontal 100 by 20 face with an edge of 2 has a knob of 16 and a travel of 80, so at 0.5
    // the knob covers 42 to 57. The cap at travel - 1 holds the start at 81 when the fraction is
    // 1.0.
    const LONG start = edge + std::min(LONG(std::trunc(travel * g + 0.5)), travel - 1);
    if (along < start) return reversed ? kPartIncrease : kPartDecrease;
    if (along < start + knob) return kPartKnob;
    return reversed ? kPartDecrease : kPartIncrease;
  }
  const SIZE knob_size = GetKnobSize();
  const LONG knob = vertical_ ? knob_size.cy : knob_size.cx;
  const LONG travel = length - knob;
  LONG p = LONG(std::trunc(travel * position_ + 0.5));
  if (reversed) p = travel - p;
  if (along >= p && along < p + knob) return kPartKnob;
  const bool before = along - p < std::min(face.cx, face.cy) / 4;
  // Reversal swaps the two sides: a point before the knob decreases normally but increases on a
  // reversed slider.
  return before != reversed ? kPartDecrease : kPartIncrease;
}

// Moves are measured from the press point and the fraction held then, not from the last move, so
// rounding cannot build up and an overshoot past an end must be undone before the knob moves back.
// The scale is value units per pixel: a range of 100 over 50 pixels gives 2, and a 10-pixel move
// adds 0.2.
void NorvSlider::TrackTo(POINT point, POINT press) {
  const double range = this->range();
  double scale = drag_scale_;
  if (scale == 0.0) {
    const SIZE face = FaceSize(), knob = GetKnobSize();
    const LONG travel = vertical_ ? face.cy - knob.cy : face.cx - knob.cx;
    // A knob that fills the face leaves no travel: a pixel then moves the whole range.
    scale = range / double(std::max<LONG>(travel, 1));
  }
  // An empty range has nowhere to go.
  if (range <= 0.0) return;
  double delta = (vertical_ ? point.y - press.y : point.x - press.x) * scale / range;
  if (reversed_ != 0) delta = -delta;
  position_ = std::clamp(position_at_press_ + delta, 0.0, 1.0);
}

void NorvSlider::Step(HWND hwnd) {
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(hwnd, &cursor);
  // The live cursor decides, so stepping pauses while the pointer is elsewhere and stops once the
  // knob arrives under it.
  if (HitTestPart(cursor) != pressed_part_) return;
  const double range = this->range();
  // One unit of the range; an empty range steps to the end at once.
  const double step = range > 0.0 ? 1.0 / range : 1.0;
  position_ = std::clamp(pressed_part_ == kPartIncrease ? position_ + step : position_ - step, 0.0, 1.0);
  NotifyLinked(nullptr);
  if (INorvNotify* sink = notify()) sink->OnTrack(this);
  Invalidate(nullptr, FALSE);
}

LRESULT NorvSlider::OnLButtonDown(HWND hwnd, UINT, WPARAM, LPARAM lparam) {
  SplitPointParam(&press_point_, lparam);
  pressed_part_ = HitTestPart(press_point_);
  if (pressed_part_ == kPartOutside) return 0;
  if (knob_count_ >= 2) pressed_part_ = kPartKnob;
  state_ |= kStatePressed;
  // Capture keeps the moves and the release coming here when the pointer leaves the window.
  SetCapture(hwnd);
  // Must be taken before the first Step, since the release compares against it to report a change.
  position_at_press_ = position_;
  if (pressed_part_ == kPartDecrease || pressed_part_ == kPartIncrease) {
    Step(hwnd);
    SetTimer(hwnd, kSliderRepeatTimer, kSliderFirstRepeat, nullptr);
    return 0;
  }
  Invalidate(nullptr, FALSE);
  ReportPress(this, [this] { return notify(); });
  return 0;
}

LRESULT NorvSlider::OnTimer(HWND hwnd, UINT, WPARAM wparam, LPARAM) {
  if (state_ & kStatePressed) {
    Step(hwnd);
    // Setting the same timer id again replaces the running timer, so the longer or shorter first
    // delay gives way to the repeat interval.
    SetTimer(hwnd, kSliderRepeatTimer, kSliderRepeat, nullptr);
  } else {
    // The release does not stop the timer; the first tick that finds no press does.
    KillTimer(hwnd, wparam);
  }
  return 0;
}

LRESULT NorvSlider::OnMouseMove(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // A sink that accepts the hover takes the whole move, including one that would have dragged the
  // knob.
  if (INorvNotify* sink = notify(); sink != nullptr && SUCCEEDED(sink->OnHover(this, wparam, lparam))) return 0;
  if (state_ & kStatePressed) {
    if (pressed_part_ == kPartDecrease || pressed_part_ == kPartIncrease) return 0;
    const long before_value = GetInt();
    const double before = position_;
    POINT point;
    SplitPointParam(&point, lparam);
    TrackTo(point, press_point_);
    if (position_ != before) {
      Invalidate(nullptr, FALSE);
      // The repaint follows any movement, but the host and the linked controls hear of it only
      // when the integer value differs.
      if (GetInt() != before_value) {
        if (INorvNotify* sink = notify()) sink->OnTrack(this);
        NotifyLinked(nullptr);
      }
    }
    return 0;
  }
  if (state_ & kStateGhosted) return 0;
  return NorvControl::OnMouseMove(hwnd, message, wparam, lparam);
}

LRESULT NorvSlider::OnLButtonUp(HWND hwnd, UINT, WPARAM, LPARAM lparam) {
  if (!(state_ & kStatePressed)) return 0;
  // ReleaseCapture sends WM_CAPTURECHANGED before it returns, so that message arrives with the
  // press flag still set.
  if (GetCapture() == hwnd) ReleaseCapture();
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  state_ &= ~kStatePressed;
  if (pressed_part_ != kPartDecrease && pressed_part_ != kPartIncrease) {
    POINT point;
    SplitPointParam(&point, lparam);
    // Takes in the release point itself, which may differ from the last move.
    TrackTo(point, press_point_);
  }
  // A knob dragged away and back to its starting fraction counts as unchanged.
  const bool changed = position_ != position_at_press_;
  if (changed) NotifyLinked(nullptr);
  ReportRelease(this, [this] { return notify(); }, changed);
  Invalidate(nullptr, FALSE);
  return 0;
}

LRESULT NorvSlider::OnRButtonDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (state_ & kStatePressed) return 0;
  return NorvControl::OnRButtonDown(hwnd, message, wparam, lparam);
}

LRESULT NorvSlider::OnRButtonUp(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (state_ & kStatePressed) return 0;
  return NorvControl::OnRButtonUp(hwnd, message, wparam, lparam);
}

}  // namespace ctlkit
