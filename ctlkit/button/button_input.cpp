// The button's mouse and focus handling: a left press inverts the on bit and takes the capture,
// moves while pressed follow the pointer in and out, the release settles the state and tells the
// host and the linked control; right presses are tracked when the host asks for them.
#include "button/norv_button.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

void NorvButton::EndTrackedPress(HWND hwnd) {
  if (--press_count_ > 0) return;
  press_count_ = 0;
  state_ &= ~kStatePressed;
  if (GetCapture() == hwnd) ReleaseCapture();
}

LRESULT NorvButton::OnLButtonDown(HWND hwnd, UINT, WPARAM wparam, LPARAM lparam) {
  POINT point;
  SplitPointParam(&point, lparam);
  if (!HitTest(point)) return 0;
  if (INorvNotify* sink = notify(); sink != nullptr && sink->OnPress(this) == S_OK) return 0;
  if (radio_ && (state_ & kStateOn)) return 0;
  saved_state_ = state_;
  state_ ^= kStateOn;
  state_ |= kStatePressed;
  left_pressed_ = true;
  SetCapture(hwnd);
  ++press_count_;
  Invalidate(nullptr, FALSE);
  if (tracks_mouse() && toggle()) return 0;
  INorvNotify* sink = notify();
  if (sink == nullptr) return 0;
  if (state_ & kStateOn) {
    // S_FALSE: the host wants the press over at once.
    if (sink->OnDown(this) == S_FALSE) return OnLButtonUp(hwnd, WM_LBUTTONUP, wparam, lparam);
  } else {
    sink->OnClick(this);
  }
  return 0;
}

LRESULT NorvButton::OnMouseMove(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (INorvNotify* sink = notify(); sink != nullptr && SUCCEEDED(sink->OnHover(this, wparam, lparam))) return 0;
  POINT point;
  SplitPointParam(&point, lparam);
  if (state_ & kStatePressed) {
    SetControlCursor();
    // Only a left press moves the on bit with the pointer.
    if (left_pressed_) {
      const bool inside = HitTest(point) != FALSE;
      const bool differs = ((state_ ^ saved_state_) & kStateOn) != 0;
      if (tracks_mouse() && !inside) {
        if (differs) {
          state_ ^= kStateOn;
          state_ &= ~kStateExcited;
          Invalidate(nullptr, FALSE);
        }
      } else if (!differs) {
        state_ ^= kStateOn;
        Invalidate(nullptr, FALSE);
      }
    }
    if (INorvNotify* sink = notify()) sink->OnTrack(this);
    return 0;
  }
  if ((state_ & kStateGhosted) && HitTest(point)) return 0;
  return NorvControl::OnMouseMove(hwnd, message, wparam, lparam);
}

LRESULT NorvButton::OnLButtonUp(HWND hwnd, UINT, WPARAM, LPARAM lparam) {
  if (!(state_ & kStatePressed) || !left_pressed_) {
    if (INorvNotify* sink = notify()) sink->OnRelease(this);
    return 0;
  }
  left_pressed_ = false;
  EndTrackedPress(hwnd);
  const DWORD kept = state_;
  // The point may lie left of or above the window: its halves are signed.
  POINT point;
  SplitPointParam(&point, lparam);
  ClientToScreen(hwnd, &point);
  RECT bounds{};
  GetWindowRect(hwnd, &bounds);
  const bool inside = PtInRect(&bounds, point) != FALSE;
  if (!tracks_mouse() || inside) {
    // Only the on bit settles: what the host changed during the press stays.
    const DWORD on = toggle() ? ((saved_state_ ^ kStateOn) & kStateOn) : 0;
    state_ = (state_ & ~kStateOn) | on;
  }
  if ((kept ^ state_) & kStateOn) Invalidate(nullptr, FALSE);
  if (tracks_mouse() && !inside) {
    if (INorvNotify* sink = notify()) sink->OnRelease(this);
    return 0;
  }
  if (INorvNotify* sink = notify(); sink != nullptr && FAILED(sink->OnRelease(this))) {
    // The host may have let go of its sink in OnRelease.
    if (INorvNotify* still = notify()) {
      if (state_ & kStateOn)
        still->OnDown(this);
      else
        still->OnClick(this);
    }
  }
  NotifyLinked(nullptr);
  return 0;
}

LRESULT NorvButton::OnRButtonDown(HWND hwnd, UINT, WPARAM, LPARAM lparam) {
  POINT point;
  SplitPointParam(&point, lparam);
  if (!HitTest(point)) return 0;
  INorvNotify* sink = notify();
  if (sink == nullptr || sink->OnRightPress(this) != S_OK || (state_ & kStateDisabled)) return 0;
  state_ |= kStatePressed;
  right_pressed_ = true;
  SetCapture(hwnd);
  ++press_count_;
  return 0;
}

LRESULT NorvButton::OnRButtonUp(HWND hwnd, UINT, WPARAM, LPARAM) {
  if (right_pressed_) {
    right_pressed_ = false;
    EndTrackedPress(hwnd);
  }
  if (INorvNotify* sink = notify()) sink->OnRightClick(this);
  return 0;
}

LRESULT NorvButton::OnKillFocus(HWND hwnd, UINT, WPARAM wparam, LPARAM) {
  // A press in progress ends as a release at the window's top-left corner, inside; an idle
  // button only reports a release and keeps no press count.
  if (left_pressed_) press_count_ = right_pressed_ ? 2 : 1;
  return OnLButtonUp(hwnd, WM_LBUTTONUP, wparam, MAKELPARAM(0, 0));
}

LRESULT NorvButton::OnCaptureChanged(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  const LRESULT result = NorvControl::OnCaptureChanged(hwnd, message, wparam, lparam);
  if (state_ & kStatePressed) return result;
  // The capture went elsewhere mid-press: the press is over without a release; the face shows
  // the state from before it.
  if (left_pressed_ && ((state_ ^ saved_state_) & kStateOn)) {
    state_ ^= kStateOn;
    Invalidate(nullptr, FALSE);
  }
  left_pressed_ = right_pressed_ = false;
  press_count_ = 0;
  return result;
}

}  // namespace ctlkit
