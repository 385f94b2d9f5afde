// The digit box: its range and decimals, values clamped into the range, the edit text sized to
// the range and centred, and the steps by key and by drag.
#include "edit/norv_digit_box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

// Room for any clamped double printed with up to 39 decimals.
constexpr std::size_t kValueText = 400;
// Limits just the width FitFieldWidth asks for. SetDouble still prints all of decimals_, so with
// 20 decimals the field is sized for 15 of them.
constexpr std::int32_t kShownDecimalsLimit = 15;

}  // namespace

NorvDigitBox::NorvDigitBox(IUnknown* outer, HRESULT* hr) : NorvEditStringBox(outer, hr) {
  const SIZE requested{100, 15};
  NorvEditStringBox::SetSize(kSizeHandle, &requested);
  look().border_x = 0;
  look().border_y = 0;
  // Replaces the kTypeStringBox set by the base constructor. OnLinkedChange compares a source's
  // type with that value to choose between its text and its number.
  set_type(kTypeDigitBox);
  if (edit_) {
    edit_->SetText("0");
    edit_->SetMode(kEditModeNumber);
  }
  edit_mode_ = kEditModeNumber;
  FitFieldWidth();
}

// A failure inside the constructor is reported through hr while the box is still returned, so a
// non-null result alone does not mean success.
ComUtilsObject* NorvDigitBox::CreateObject(IUnknown* outer, HRESULT* hr) {
  auto* box = new (std::nothrow) NorvDigitBox(outer, hr);
  if (box == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return box;
}

// Both ends are measured because a minus sign can make the lower one longer. For -100 to 99 with 2
// decimals the texts are "-100.00" and "99.00", so the field is 7 characters wide.
void NorvDigitBox::FitFieldWidth() {
  if (!edit_) return;
  std::string low = std::to_string(minimum_), high = std::to_string(maximum_);
  if (decimals_ > 0) {
    std::string fraction = ".";
    fraction.append(std::size_t(std::min(decimals_, kShownDecimalsLimit)), '0');
    low += fraction;
    high += fraction;
  }
  edit_->SetWidthInChars(long(std::max(low.size(), high.size())));
}

// ---- Values --------------------------------------------------------------------------------------

long NorvDigitBox::GetInt() { return std::atol(EditText().c_str()); }

// Reads the text as it stands, without clamping: a number still being typed may lie outside the
// range, and text that does not start with a number gives 0.
HRESULT NorvDigitBox::GetDouble(double* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = std::atof(EditText().c_str());
  return S_OK;
}

HRESULT NorvDigitBox::SetInt(long value) {
  // std::clamp needs minimum_ <= maximum_, which the swap in SetAttribute keeps true. With a range
  // of 0 to 100, 250 is written as "100".
  const long clamped = std::clamp<long>(value, minimum_, maximum_);
  char text[24];
  std::snprintf(text, sizeof text, "%ld", clamped);
  const HRESULT result = edit_ ? edit_->SetText(text) : E_FAIL;
  Invalidate(nullptr, FALSE);
  return result;
}

HRESULT NorvDigitBox::SetDouble(double value) {
  // Not a number stays out of the box: it shows the lower end of the range.
  const double clamped = std::isnan(value) ? double(minimum_) : std::clamp(value, double(minimum_), double(maximum_));
  char text[kValueText];
  // Rounding comes after clamping and cannot leave the range, because both ends are whole numbers:
  // with 2 decimals and a maximum of 100, 99.999 becomes "100.00".
  std::snprintf(text, sizeof text, "%.*f", int(decimals_), clamped);
  const HRESULT result = edit_ ? edit_->SetText(text) : E_FAIL;
  Invalidate(nullptr, FALSE);
  return result;
}

// Counts in units of the last decimal shown, starting from the number now in the text. With 2
// decimals, 3 steps up from "1.50" give "1.53"; the setters stop the result at the ends of the
// range.
void NorvDigitBox::Step(long count, bool up) {
  if (count == 0) return;
  if (decimals_ > 0) {
    double value = 0;
    GetDouble(&value);
    const double step = double(count) / std::pow(10.0, decimals_);
    SetDouble(up ? value + step : value - step);
  } else {
    // In 64 bits, so that a step past either end of 32 bits stops at it.
    const std::int64_t moved = std::int64_t(GetInt()) + (up ? count : -std::int64_t(count));
    SetInt(long(std::clamp<std::int64_t>(moved, INT32_MIN, INT32_MAX)));
  }
  // The host hears of steps only when it asked to, but linked controls are told after every
  // nonzero step, even one that was stopped at an end of the range.
  if (report_steps_ != 0) {
    if (INorvNotify* sink = notify()) sink->OnTrack(this);
  }
  NotifyLinked(nullptr);
}

// ---- Attributes ----------------------------------------------------------------------------------

HRESULT NorvDigitBox::SetAttribute(long id, LONG_PTR value) {
  switch (id) {
    case kAttrDigitMaximum:
    case kAttrDigitMinimum:
      (id == kAttrDigitMaximum ? maximum_ : minimum_) = std::int32_t(value);
      // Keeps the ends in order whichever is set first: with 0 to 100, a new minimum of 200 gives
      // 100 to 200. The text itself is not clamped again until a value is next set or the focus
      // leaves.
      if (minimum_ > maximum_) std::swap(minimum_, maximum_);
      break;
    case kAttrDecimals:
      // A rejected count of decimals also returns S_OK, so the caller has to read the attribute
      // back to learn whether it was taken.
      if (value == decimals_ || value >= kDigitBoxDecimalsLimit || value < 0) return S_OK;
      decimals_ = std::int32_t(value);
      break;
    case kAttrDigitReportSteps: report_steps_ = std::int32_t(value); return S_OK;
    default: return NorvEditStringBox::SetAttribute(id, value);
  }
  FitFieldWidth();
  Invalidate(nullptr, FALSE);
  return S_OK;
}

HRESULT NorvDigitBox::GetAttribute(long id, void* out) {
  std::int32_t value = 0;
  switch (id) {
    case kAttrDigitMaximum: value = maximum_; break;
    case kAttrDigitMinimum: value = minimum_; break;
    case kAttrDigitReportSteps: value = report_steps_; break;
    case kAttrDecimals: value = decimals_; break;
    default: return NorvEditStringBox::GetAttribute(id, out);
  }
  if (out == nullptr) return E_INVALIDARG;
  // Writes exactly four bytes, so out must point to at least that much room.
  std::memcpy(out, &value, sizeof value);
  return S_OK;
}

// ---- Layout --------------------------------------------------------------------------------------

void NorvDigitBox::PlaceEditText(long* x, long* y) {
  *x = 0;
  *y = 0;
  if (!edit_) return;
  const LookBlock& look = this->look();
  const POINT body = area_offset();
  const long text_width = edit_->GetTextWidth();
  SIZE edit_size{};
  edit_->GetSize(&edit_size);
  // Widens the edit only while the text, its 2 spare pixels and both borders stay narrower than
  // the body. With a body of 100 and no border, a 60 pixel text in a 50 pixel edit gets 62.
  if (text_width + 2 > edit_size.cx && text_width + 2 * look.border_x + 2 < minimum_size_.cx) {
    SIZE wider{LONG(text_width + 2), edit_size.cy};
    edit_->SetSize(&wider);
  }
  const long visible = edit_->GetVisibleTextWidth();
  // Asked after the widening, so it reflects the new width. In a body of 100, 40 visible pixels
  // count as 42 and start 29 from the left; a text wider than the body starts at the left.
  const long centred = visible > 0 ? visible + 2 : text_width;
  const long left = body.x + look.content_offset.x;
  *x = std::max<long>(left + (minimum_size_.cx - centred) / 2, left);
  *y = body.y + look.border_y;
  edit_->MoveWindow(*x, *y, -1, -1);
}

// ---- Keys and mouse ------------------------------------------------------------------------------

LRESULT NorvDigitBox::OnKeyDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (wparam == VK_UP || wparam == VK_DOWN) {
    Step(1, wparam == VK_UP);
    return 0;
  }
  return NorvEditStringBox::OnKeyDown(hwnd, message, wparam, lparam);
}

LRESULT NorvDigitBox::OnLButtonDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Stored before the base sends the press on, since that call returns only once the edit text has
  // handled it. Both drag handlers measure from this point.
  SplitPointParam(&press_point_, lparam);
  return NorvEditStringBox::OnLButtonDown(hwnd, message, wparam, lparam);
}

void NorvDigitBox::StepToPressHeight(LONG y) {
  // Client y grows downwards, so a pointer above the press gives a positive distance and steps up,
  // one step per pixel: pressed at 8 and now at -4 makes 12 steps.
  const long distance = long(press_point_.y) - long(y);
  if (distance > 0)
    Step(distance, true);
  else if (distance < 0)
    Step(-distance, false);
}

LRESULT NorvDigitBox::OnMouseMove(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  POINT point;
  SplitPointParam(&point, lparam);
  RECT client{};
  GetClientRect(hwnd, &client);
  if ((wparam & MK_LBUTTON) && (point.y < 0 || point.y > client.bottom)) {
    StepToPressHeight(point.y);
    // The pointer goes back to the press height at the window's left edge, hidden.
    POINT at{};
    GetCursorPos(&at);
    SetCursorPos(at.x - point.x, at.y + (press_point_.y - point.y));
    // The null cursor is also the mark by which OnLButtonUp knows that a drag hid the pointer.
    SetCursor(nullptr);
  }
  return NorvEditStringBox::OnMouseMove(hwnd, message, wparam, lparam);
}

LRESULT NorvDigitBox::OnLButtonUp(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  POINT point;
  SplitPointParam(&point, lparam);
  RECT client{};
  GetClientRect(hwnd, &client);
  if ((state_ & kStateFocused) && (point.y < 0 || point.y > client.bottom)) {
    const bool up = point.y < press_point_.y;
    StepToPressHeight(point.y);
    // After a release above the window the arrow makes GetCursor non-null, so the re-centring
    // below is skipped.
    if (up) SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    press_point_ = POINT{client.right / 2, client.bottom / 2};
  }
  if (GetCursor() == nullptr) {
    POINT centre{client.right / 2, client.bottom / 2};
    ClientToScreen(hwnd, &centre);
    SetCursorPos(centre.x, centre.y);
    SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
  }
  return NorvControl::OnLButtonUp(hwnd, message, wparam, lparam);
}

// The value is put in order before the base call, because the base tells the host and the linked
// controls that the edit ended, and they may read the value then. With 0 to 100 and 2 decimals,
// "250.5" becomes "100.00".
LRESULT NorvDigitBox::OnKillFocus(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // What was typed comes back inside the range and with the box's decimals.
  const std::string typed = EditText();
  if (typed.find('.') != std::string::npos)
    SetDouble(std::atof(typed.c_str()));
  else
    SetInt(std::atol(typed.c_str()));
  return NorvEditStringBox::OnKillFocus(hwnd, message, wparam, lparam);
}

}  // namespace ctlkit
