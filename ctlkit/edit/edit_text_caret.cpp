// The edit text's caret and view: measuring, scrolling the visible part, the caret's index and
// place, where a click lands, the mouse, and the focus that begins and ends an edit.
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "control/press_elsewhere.h"
#include "edit/norv_edit_text.h"
#include "norv/utf8_text.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace platform = norv::platform;

namespace {

// Set while a press inside the owner is offered to the owner's window; the owner hands it back
// to the input window, which then acts on it. All edit texts of a process live on one UI thread.
std::atomic<bool> g_offering_press{false};

bool IsSeparatorCell(unsigned long index) { return index == 2 || index == 5 || index == 8 || index == 11; }

POINT PointOf(LPARAM lparam) {
  return POINT{LONG(std::int16_t(LOWORD(lparam))), LONG(std::int16_t(HIWORD(lparam)))};
}

LPARAM ParamOf(POINT point) { return MAKELPARAM(WORD(std::int16_t(point.x)), WORD(std::int16_t(point.y))); }

}  // namespace

unsigned long NorvEditText::Boundary(unsigned long index) const {
  return static_cast<unsigned long>(platform::char_start_at_or_before(text_, index));
}

LONG NorvEditText::Measure(unsigned long start, unsigned long count) const {
  SIZE size{};
  if (count == 0 || !whole_ || FAILED(whole_->MeasureText(long(start), long(count), &size))) return 0;
  return size.cx;
}

LONG NorvEditText::CaretX(unsigned long index) const {
  return index <= first_visible_ ? 0 : Measure(first_visible_, index - first_visible_);
}

HRESULT NorvEditText::PlaceSystemCaret(LONG x) const { return SetCaretPos(int(x), 0) ? S_OK : S_FALSE; }

HRESULT NorvEditText::ScrollTo(unsigned long index, BOOL from_start) {
  if (hwnd_ == nullptr) return E_FAIL;
  const auto length = static_cast<unsigned long>(text_.size());
  const unsigned long old_first = first_visible_, old_end = visible_end_;
  // The view holds whole characters: it grows one character at a time, and gives back the last
  // one when that made it too wide.
  unsigned long count = 0, fitting = 0;
  LONG measured = 0;
  if (from_start) {
    index = Boundary(std::min(index, length));
    if (width_ > 0)
      while (count < length - index && measured < width_) {
        fitting = count;
        count = static_cast<unsigned long>(platform::next_char_start(text_, index + count)) - index;
        measured = Measure(index, count);
      }
    if (measured > width_) count = fitting;
    first_visible_ = index;
    visible_end_ = index + count;
  } else {
    const unsigned long end = Boundary(std::min(index, length));
    if (width_ > 0)
      while (count < end && measured < width_) {
        fitting = count;
        count = end - static_cast<unsigned long>(platform::previous_char_start(text_, end - count));
        measured = Measure(end - count, count);
      }
    if (measured > width_) count = fitting;
    visible_end_ = end;
    first_visible_ = end - count;
  }
  if (first_visible_ != old_first || visible_end_ != old_end) RepaintOwner();
  return S_OK;
}

HRESULT NorvEditText::SetCaretIndex(unsigned long index) {
  if (hwnd_ != nullptr && !HasFocus()) SetFocus(hwnd_);
  const auto length = static_cast<unsigned long>(text_.size());
  const bool time_code = mode_ == kEditModeTimeCode;
  // A time code's caret steps over its separators in the direction it travels.
  if (time_code && IsSeparatorCell(index)) {
    if (index < caret_)
      --index;
    else if (index < length)
      ++index;
  }
  // The caret stands between whole characters.
  if (!time_code && index < length) index = Boundary(index);
  caret_ = index;
  if (index > visible_end_) {
    const unsigned long clamped = std::min(index, length);
    ScrollTo(clamped, FALSE);
    caret_ = std::min(clamped, visible_end_);
  } else if (index < first_visible_) {
    ScrollTo(index, TRUE);
  }
  if (time_code) Select(caret_, caret_ + 1);
  return PlaceSystemCaret(CaretX(caret_));
}

unsigned long NorvEditText::IndexFromPoint(LONG x) const {
  const auto length = static_cast<unsigned long>(text_.size());
  unsigned long index;
  if (x <= 0) {
    index = first_visible_;
  } else if (x > width_) {
    index = visible_end_;
  } else {
    const unsigned long count = length - std::min(first_visible_, length);
    unsigned long boundary = count;
    LONG before = 0;
    // k and the boundary before it are byte counts of whole characters from the first visible.
    for (unsigned long k = 0, previous = 0; k < count;) {
      const LONG width = Measure(first_visible_, k);
      if (width > x) {
        // Nearer the left boundary goes left; exactly halfway goes right.
        boundary = x - before < width - x ? previous : k;
        break;
      }
      before = width;
      previous = k;
      k = static_cast<unsigned long>(platform::next_char_start(text_, first_visible_ + k)) - first_visible_;
    }
    index = first_visible_ + boundary;
  }
  if (mode_ == kEditModeTimeCode && length > 0) {
    if (index == length) index = length - 1;
    if (IsSeparatorCell(index)) --index;
  }
  return index;
}

// ---- Mouse ---------------------------------------------------------------------------------------

LRESULT NorvEditText::OnLButtonDown(WPARAM wparam, LPARAM lparam) {
  const POINT client = PointOf(lparam);
  POINT screen = client;
  ClientToScreen(hwnd_, &screen);
  const POINT clamped{std::clamp<LONG>(client.x, 0, LONG(width_)), std::clamp<LONG>(client.y, 0, LONG(height_))};
  RECT owner_rect{};
  if (owner_ != nullptr) GetWindowRect(owner_, &owner_rect);
  if (!PtInRect(&owner_rect, screen)) {
    // A press outside the owner ends the edit and goes on to the window the user pressed.
    if (previous_focus_ != hwnd_) SetFocus(previous_focus_);
    return PassPressToWindowAt(screen, wparam);
  }
  if (!g_offering_press.exchange(true)) {
    const HWND parent = GetParent(hwnd_);
    POINT inside = screen;
    ScreenToClient(parent, &inside);
    SendMessageA(parent, WM_LBUTTONDOWN, wparam, ParamOf(inside));
    g_offering_press = false;
    return 0;
  }
  // The owner handed the press back. A disabled edit leaves it with the owner, which had it first.
  if (disabled_) return 0;
  if (!HasFocus()) {
    editing_ = true;
    SetFocus(hwnd_);
  }
  const unsigned long index = IndexFromPoint(clamped.x);
  if (mode_ != kEditModeTimeCode) {
    PlaceSystemCaret(CaretX(index));
    caret_shown_ = ShowCaret(hwnd_) != FALSE;
  }
  dragging_ = true;
  caret_ = index;
  MakeCurrent(editing_colour_);
  Select(caret_, caret_);
  return 0;
}

LRESULT NorvEditText::OnLButtonUp(WPARAM wparam, LPARAM lparam) {
  if (!captured_) return PassToOwner(WM_LBUTTONUP, wparam, lparam);
  caret_ = IndexFromPoint(PointOf(lparam).x);
  if (mode_ != kEditModeTimeCode) PlaceSystemCaret(CaretX(caret_));
  dragging_ = false;
  if (mode_ == kEditModeTimeCode)
    Select(caret_, caret_ + 1);
  else
    Select(anchor_, caret_);
  return PassToOwner(WM_LBUTTONUP, wparam, lparam);
}

LRESULT NorvEditText::OnMouseMove(WPARAM wparam, LPARAM lparam) {
  const POINT point = PointOf(lparam);
  const bool inside = point.x >= 0 && point.x <= width_ && point.y >= 0 && point.y <= height_;
  if (inside) {
    if (ghosted_ != current_colour_ && ghosted_ != normal_ && GetCursor() != cached_cursor_) {
      cached_cursor_ = LoadCursorA(nullptr, IDC_IBEAM);
      SetCursor(cached_cursor_);
    }
  } else if (cached_cursor_ != nullptr) {
    cached_cursor_ = nullptr;
    HCURSOR arrow = cursors_ != nullptr ? cursors_->GetCursor(0) : nullptr;
    SetCursor(arrow != nullptr ? arrow : LoadCursorA(nullptr, IDC_ARROW));
  }
  if (mode_ != kEditModeTimeCode && (wparam & MK_LBUTTON) && dragging_) {
    if (caret_shown_ && HideCaret(hwnd_)) caret_shown_ = false;
    caret_ = IndexFromPoint(point.x);
    Select(anchor_, caret_);
  }
  return PassToOwner(WM_MOUSEMOVE, wparam, lparam);
}

// ---- Focus ---------------------------------------------------------------------------------------

LRESULT NorvEditText::OnSetFocus(WPARAM wparam, LPARAM lparam) {
  if (!editing_) {
    // Focus that comes without an edit goes straight back; the owner hears of no edit.
    SetFocus(previous_focus_);
    return 0;
  }
  if (!began_) {
    began_ = true;
    ended_by_ = 0;
    return_held_at_start_ = GetKeyState(VK_RETURN) < 0;
    saved_ = text_;
    has_saved_ = true;
    previous_focus_ = reinterpret_cast<HWND>(wparam);
    if (mode_ != kEditModeTimeCode) {
      // The caret's shape is the library's bitmap; without it, a plain bar of the same size.
      caret_created_ = caret_bitmap_ != nullptr ? CreateCaret(hwnd_, caret_bitmap_, 0, 0) != FALSE
                                                : CreateCaret(hwnd_, nullptr, 2, int(height_)) != FALSE;
    }
    SetCapture(hwnd_);
    captured_ = true;
  }
  return PassToOwner(WM_SETFOCUS, wparam, lparam);
}

LRESULT NorvEditText::OnKillFocus(WPARAM wparam, LPARAM lparam) {
  const bool began = began_;
  editing_ = false;
  began_ = false;
  dragging_ = false;
  if (!began) return 0;
  if (captured_ && (GetCapture() != hwnd_ || ReleaseCapture())) captured_ = false;
  if (caret_created_ && DestroyCaret()) caret_created_ = false;
  caret_shown_ = false;
  Select(0, 0);
  MakeCurrent(normal_);
  RepaintOwner();
  return PassToOwner(WM_KILLFOCUS, wparam, lparam);
}

}  // namespace ctlkit
