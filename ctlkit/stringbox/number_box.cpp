// The number box: its range, the value steps of the arrow keys and of drags, and the clamping
// and reformatting that ends an edit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "stringbox/norv_number_box.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

// The digits after the text's decimal point, or -1 when it has none.
int DecimalsOf(const char* text) {
  // Only the first point counts, and everything after it is taken as decimals: "12.50" gives 2,
  // "5." gives 0 and "12" gives -1. Callers therefore test for >= 0, not > 0, to choose the
  // fractional path.
  const char* point = std::strchr(text, '.');
  return point == nullptr ? -1 : int(std::strlen(point + 1));
}

}  // namespace

// The base constructor has already set up the renderer and a general text box, so the type, length
// limit, text and alignment are replaced here. The text area is made as wide as kNumberBoxLength
// zeros in the current font; without a renderer, or when measuring fails, the width inherited from
// the base stays.
NorvNumberBox::NorvNumberBox(IUnknown* outer, HRESULT* hr) : NorvStringBox(outer, hr) {
  set_type(kTypeNumberBox);
  max_length_ = kNumberBoxLength;
  std::strcpy(text_.data(), "0");
  style_.alignment = 1;
  if (renderer_) {
    renderer_->SetText("0");
    SIZE zero{};
    if (SUCCEEDED(renderer_->GetSize(&zero))) text_area_width_ = std::int32_t(zero.cx * LONG(kNumberBoxLength));
  }
  // The text changed after the base was built, so the visible end goes back to the mark that means
  // "use the text length".
  visible_end_ = kVisibleEndUnset;
}

ComUtilsObject* NorvNumberBox::CreateObject(IUnknown* outer, HRESULT* hr) {
  auto* box = new (std::nothrow) NorvNumberBox(outer, hr);
  if (box == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return box;
}

// ---- Range and values ----------------------------------------------------------------------------

HRESULT NorvNumberBox::SetAttribute(long id, LONG_PTR value) {
  // Both limits fall through to the swap below, while the other attributes return at once. The
  // limits may thus arrive in either order: with a range of 0 to 100, setting the maximum to -5
  // leaves a range of -5 to 0. The text itself is not clamped here; that waits for the next step
  // or the end of an edit.
  switch (id) {
    case 15:
      maximum_ = std::int32_t(value);
      break;
    case 16:
      minimum_ = std::int32_t(value);
      break;
    case kAttrReportSteps: report_steps_ = std::int32_t(value); return S_OK;
    default: return NorvStringBox::SetAttribute(id, value);
  }
  if (minimum_ > maximum_) std::swap(minimum_, maximum_);
  return S_OK;
}

HRESULT NorvNumberBox::GetAttribute(long id, void* out) {
  std::int32_t value = 0;
  switch (id) {
    case 15: value = maximum_; break;
    case 16: value = minimum_; break;
    case kAttrReportSteps: value = report_steps_; break;
    default: return NorvStringBox::GetAttribute(id, out);
  }
  if (out == nullptr) return E_INVALIDARG;
  std::memcpy(out, &value, sizeof value);
  return S_OK;
}

// Parsing stops at the first character that is not part of a whole number, so "12.7" reads as 12
// and an empty text as 0.
long NorvNumberBox::GetInt() { return std::atol(text_.data()); }

HRESULT NorvNumberBox::SetInt(long value) {
  // The range is checked before the focus, so a value out of range fails even during an edit. A
  // value in range is dropped with S_OK while the user is typing, so that the host cannot
  // overwrite a half-typed number.
  if (value < minimum_ || value > maximum_) return E_INVALIDARG;
  if (state_ & kStateFocused) return S_OK;
  std::snprintf(text_.data(), text_.size(), "%ld", value);
  ResetView();
  Invalidate(nullptr, FALSE);
  NotifyLinked(nullptr);
  return S_OK;
}

HRESULT NorvNumberBox::SetDouble(double value) {
  std::snprintf(text_.data(), text_.size(), "%f", value);
  Invalidate(nullptr, FALSE);
  NotifyLinked(nullptr);
  return S_OK;
}

// Moves the value one step and writes it back in the form the text already has. A text with a
// point moves by 0.01 and keeps its number of decimals, so "1.50" becomes "1.51" going up; a text
// without one moves by 1. Both kinds stop at the limits: with a maximum of 5, "5" stays "5".
// Linked controls and the sink hear of the step only when report_steps_ is set, and the callers do
// the repainting.
void NorvNumberBox::StepValue(int direction) {
  if (const int decimals = DecimalsOf(text_.data()); decimals >= 0) {
    const double stepped = std::atof(text_.data()) + direction * 0.01;
    // NaN (from a text such as "nan.") goes to the minimum.
    const double clamped = stepped >= double(maximum_) ? double(maximum_)
                           : stepped > double(minimum_) ? stepped
                                                        : double(minimum_);
    std::snprintf(text_.data(), text_.size(), "%.*f", decimals, clamped);
  } else {
    // The atol of the text is at most a long; the sum is taken in 64 bits so that it cannot wrap.
    const std::int64_t stepped = std::int64_t(std::atol(text_.data())) + direction;
    const std::int64_t clamped = std::clamp<std::int64_t>(stepped, minimum_, maximum_);
    std::snprintf(text_.data(), text_.size(), "%ld", long(clamped));
  }
  ResetView();
  if (report_steps_ != 0) {
    if (INorvNotify* sink = notify()) sink->OnTrack(this);
    NotifyLinked(nullptr);
  }
}

// Typing may leave any number in the text; this brings it back into the range when the edit ends.
// With a range of 0 to 100, "250" becomes "100", "-3.25" becomes "0.00", and an empty text becomes
// "0".
void NorvNumberBox::ClampText() {
  if (const int decimals = DecimalsOf(text_.data()); decimals >= 0) {
    double value = std::atof(text_.data());
    // The negated comparison is deliberate: every comparison with NaN is false, so NaN lands on
    // the minimum here, where a plain value < minimum_ would let it through.
    if (!(value >= double(minimum_))) value = double(minimum_);
    if (value > double(maximum_)) value = double(maximum_);
    std::snprintf(text_.data(), text_.size(), "%.*f", decimals, value);
    return;
  }
  // atol saturates a text beyond a long; the clamp then brings it into the 32-bit range.
  const long value = std::clamp<long>(std::atol(text_.data()), minimum_, maximum_);
  std::snprintf(text_.data(), text_.size(), "%ld", value);
}

// ---- Keys, drags and the end of an edit ----------------------------------------------------------

LRESULT NorvNumberBox::OnKeyDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  const bool released = (std::uint32_t(lparam) & 0x80000000u) != 0;
  // The step comes before the base handler runs, and the key is still passed on to it. The
  // released test keeps one key stroke from stepping twice.
  if (!released && (state_ & kStateFocused) && (wparam == VK_UP || wparam == VK_DOWN)) {
    StepValue(wparam == VK_UP ? 1 : -1);
    Invalidate(nullptr, FALSE);
  }
  return NorvStringBox::OnKeyDown(hwnd, message, wparam, lparam);
}

LRESULT NorvNumberBox::OnLButtonDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  POINT point;
  SplitPointParam(&point, lparam);
  // With the button state still held from an earlier press, a click outside the box ends the
  // interaction: the capture is released and the focus handed back, and the base handler is not
  // run.
  if (mouse_down_ && !HitTest(point)) {
    mouse_down_ = false;
    ReleaseCapture();
    ReturnFocus();
    return DefWindowProcA(hwnd, message, wparam, lparam);
  }
  // Both points must be set before the base handler runs, because a later drag measures its
  // distance from last_drag_point_.
  press_point_ = point;
  last_drag_point_ = point;
  return NorvStringBox::OnLButtonDown(hwnd, message, wparam, lparam);
}

LRESULT NorvNumberBox::OnMouseMove(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // A drag changes the value only while this window lacks the focus; once it has the focus, mouse
  // moves are left to the base.
  if (mouse_down_ && GetFocus() != hwnd) {
    POINT point;
    SplitPointParam(&point, lparam);
    const LONG moved = point.y - last_drag_point_.y;
    if (moved <= -kNumberBoxDragStep || moved >= kNumberBoxDragStep) {
      // Client y grows downwards, so moving up gives a negative distance and raises the value. One
      // message makes at most one step, however far the mouse went, and the distance is then
      // counted afresh from the current y.
      StepValue(moved < 0 ? 1 : -1);
      last_drag_point_ = POINT{press_point_.x, point.y};
      Invalidate(nullptr, FALSE);
    }
  }
  return NorvStringBox::OnMouseMove(hwnd, message, wparam, lparam);
}

LRESULT NorvNumberBox::OnKillFocus(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The clamp must come first, so that the base handler finishes the edit with the corrected
  // number and not with what was typed.
  ClampText();
  return NorvStringBox::OnKillFocus(hwnd, message, wparam, lparam);
}

}  // namespace ctlkit
