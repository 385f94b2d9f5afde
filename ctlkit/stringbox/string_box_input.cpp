// The string box's editing: the caret and where a click puts it, typing, the editing keys, the
// press that starts an edit and the focus that ends it.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "control/value_events.h"
#include "norv/utf8_text.h"
#include "stringbox/norv_string_box.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace platform = norv::platform;

namespace {

// Turns key, mouse and focus messages into edits of text_, a zero-terminated byte buffer. The
// caret is kept as caret_index_, a byte offset into the visible part, so its place in the whole
// text is first_visible_ + caret_index_. The editing handlers change the text or the view, set
// trim_side_ to the end that may be cut, and leave the fitting to UpdateVisibleText, which
// PlaceCaret also calls. A press sets the focused state, the release places the caret and takes
// the keyboard focus, and losing that focus ends the edit.
bool KeyReleased(LPARAM lparam) { return (std::uint32_t(lparam) & 0x80000000u) != 0; }

}  // namespace

// The index counts from the start of the visible part, not of the whole text, so callers subtract
// first_visible_ first.
void NorvStringBox::PlaceCaret(std::uint32_t index) {
  const POINT body = area_offset();
  // These margins repeat the text position in Render; if one changes without the other, the caret
  // drifts away from the characters.
  LONG x = body.x + 2, y = body.y + 2;
  if (framed()) {
    x += 5;
    y += 2;
  }
  // Besides fitting the view, this leaves the visible text in the renderer, which the measurements
  // below rely on.
  UpdateVisibleText();
  const auto visible_length = long(std::strlen(visible_.data()));
  if (style_.alignment == 1) x += text_area_width_ - Measure(0, visible_length);
  caret_index_ = index;
  // The limit applies to the pixel position alone; caret_index_ keeps the index as it was given.
  x += Measure(0, std::min(long(index), visible_length));
  SetCaretPos(x, y);
  Invalidate(nullptr, FALSE);
}

std::uint32_t NorvStringBox::CaretIndexFromPoint(LPARAM lparam) {
  // The cast keeps the sign: while the mouse is captured, a release left of the window gives a
  // negative x, which LOWORD alone would turn into a large positive one.
  LONG x = LONG(std::int16_t(LOWORD(lparam))) - area_offset().x - 2;
  if (framed()) x -= 5;
  x = std::max<LONG>(x, 0);
  if (visible_end_ == kVisibleEndUnset) UpdateVisibleText();
  const auto count = std::uint32_t(std::strlen(visible_.data()));
  if (style_.alignment == 1) x += Measure(0, long(count)) - text_area_width_;
  if (count == 0) return 0;
  // Whole characters of the visible text: a click never lands inside one.
  const std::string_view visible(visible_.data(), count);
  const auto width_of = [&](std::uint32_t at) {
    return Measure(long(at), long(platform::next_char_start(visible, at) - at));
  };
  std::uint32_t i = 0;
  // The edge is the middle of character i. With two characters of 10 pixels it starts at 5, so x
  // of 4 gives the first; x of 12 passes 5, the edge moves to 15, and the second is returned.
  LONG edge = width_of(0) / 2;
  while (x > edge && i < count) {
    const LONG width = width_of(i);
    // Subtracting the half already counted keeps odd widths exact: 7 is split into 3 and 4.
    edge += width - width / 2;
    i = std::uint32_t(platform::next_char_start(visible, i));
    if (i < count) edge += width_of(i) / 2;
  }
  return std::min(i, count);
}

// ---- Typing --------------------------------------------------------------------------------------

LRESULT NorvStringBox::OnChar(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (KeyReleased(lparam) || !(state_ & kStateFocused)) return NorvControl::OnChar(hwnd, message, wparam, lparam);
  const auto character = unsigned(wparam);
  const auto length = std::uint32_t(std::strlen(text_.data()));
  // Replaces an unset visible_end_ with a real offset, which the addition further down needs.
  UpdateVisibleText();
  std::uint32_t pos = first_visible_ + caret_index_;
  if (!IsValidChar(character)) {
    // Enter, Escape and Backspace arrive as characters too, but OnKeyDown handles them, so they
    // pass without a beep.
    if (character != 13 && character != 27 && character != 8) Beep();
    return 0;
  }
  // The limit counts the text's bytes: a character that would not fit whole is refused.
  const std::string typed = platform::utf8_of(char32_t(character));
  const auto bytes = std::uint32_t(typed.size());
  // With a limit of 10 and 9 bytes in use, a two-byte character would make 11 and is refused.
  if (pos >= max_length_ || length + bytes > max_length_) {
    Beep();
    return 0;
  }
  pos = std::min(pos, length);
  // The ranges overlap, hence memmove, and the extra byte carries the terminating zero along.
  std::memmove(text_.data() + pos + bytes, text_.data() + pos, length - pos + 1);
  std::memcpy(text_.data() + pos, typed.data(), bytes);
  // The view grows by the new bytes first, so any trimming takes old characters at the front.
  visible_end_ += bytes;
  trim_side_ = kTrimFront;
  // The view loses characters at the front while the text is too wide; the caret stays after
  // the character just typed.
  UpdateVisibleText();
  // Computed after the refit because first_visible_ may have moved: one byte typed at 20 with the
  // view now starting at 3 puts the caret at 18.
  PlaceCaret(pos + bytes - first_visible_);
  return 0;
}

LRESULT NorvStringBox::OnKeyDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (KeyReleased(lparam) || !(state_ & kStateFocused)) return NorvControl::OnKeyDown(hwnd, message, wparam, lparam);
  const std::uint32_t pos = first_visible_ + caret_index_;
  const auto length = std::uint32_t(std::strlen(text_.data()));
  const std::string_view text(text_.data(), length);
  switch (wparam) {
    case VK_BACK: {
      if (pos == 0) {
        Beep();
        break;
      }
      const auto removed = std::uint32_t(platform::previous_char_start(text, pos));
      std::memmove(text_.data() + removed, text_.data() + pos, length - pos + 1);
      // visible_end_ may now lie past the shorter text; UpdateVisibleText pulls it back.
      if (first_visible_ == 0) {
        trim_side_ = kTrimFront;
        PlaceCaret(removed);
      } else {
        // The view scrolls right by one character and the caret stays after what is left.
        first_visible_ = removed < first_visible_
                             ? removed
                             : std::uint32_t(platform::previous_char_start(text, first_visible_));
        trim_side_ = kTrimBack;
        PlaceCaret(removed - first_visible_);
      }
      break;
    }
    case VK_RETURN:
    case VK_ESCAPE: EndEditKey(wparam); break;
    case VK_END:
      if (pos == length) {
        Beep();
        break;
      }
      // Opening the view to the whole text and trimming at the front leaves the tail that fits.
      ResetView();
      trim_side_ = kTrimFront;
      UpdateVisibleText();
      PlaceCaret(visible_end_ - first_visible_);
      break;
    case VK_HOME:
      if (pos == 0) {
        Beep();
        break;
      }
      ResetView();
      trim_side_ = kTrimBack;
      PlaceCaret(0);
      break;
    case VK_LEFT:
      // At the left edge of a scrolled view the view moves instead of the caret, and the excess is
      // cut at the back.
      if (caret_index_ == 0 && first_visible_ > 0) {
        first_visible_ = std::uint32_t(platform::previous_char_start(text, first_visible_));
        trim_side_ = kTrimBack;
        PlaceCaret(0);
      } else if (pos == 0) {
        Beep();
      } else {
        PlaceCaret(std::uint32_t(platform::previous_char_start(text, pos)) - first_visible_);
      }
      break;
    case VK_RIGHT: {
      if (pos >= length) {
        Beep();
        break;
      }
      // At the right edge the view takes in one more character and gives up room at the front.
      if (caret_index_ == visible_end_ - first_visible_) {
        visible_end_ = std::uint32_t(platform::next_char_start(text, visible_end_));
        trim_side_ = kTrimFront;
      }
      const auto next = std::uint32_t(platform::next_char_start(text, pos));
      // Must run before the subtraction below, since it can advance first_visible_.
      UpdateVisibleText();
      PlaceCaret(next - first_visible_);
      break;
    }
    case VK_DELETE: {
      if (pos >= length) {
        Beep();
        break;
      }
      const auto next = std::uint32_t(platform::next_char_start(text, pos));
      std::memmove(text_.data() + pos, text_.data() + next, length - next + 1);
      trim_side_ = kTrimBack;
      // The caret stays where it is; the text after it has moved up.
      PlaceCaret(caret_index_);
      break;
    }
    default: return NorvControl::OnKeyDown(hwnd, message, wparam, lparam);
  }
  return 0;
}

// ---- Mouse ---------------------------------------------------------------------------------------

BOOL NorvStringBox::HitTest(POINT point) {
  const POINT body = area_offset();
  const LONG x = point.x - body.x, y = point.y - body.y;
  // A framed box leaves out its border, 5 pixels at the sides and 2 at top and bottom.
  const LONG mx = framed() ? 5 : 0, my = framed() ? 2 : 0;
  return x >= mx && x <= minimum_size_.cx - mx && y >= my && y <= minimum_size_.cy - my;
}

LRESULT NorvStringBox::OnLButtonDown(HWND hwnd, UINT, WPARAM, LPARAM lparam) {
  if (state_ & kStateDisabled) return 0;
  POINT point;
  SplitPointParam(&point, lparam);
  if (!HitTest(point)) return 0;
  ReportPress(this, [this] { return notify(); });
  // Capture brings the release here even when the pointer has left the window.
  SetCapture(hwnd);
  mouse_down_ = true;
  if (!(state_ & kStateFocused)) {
    // The keyboard focus itself comes with the release.
    state_ |= kStateFocused;
  } else {
    // Hides the caret while the button is down; the ShowCaret on release balances it, as Windows
    // counts hides.
    HideCaret(hwnd);
    Invalidate(nullptr, FALSE);
  }
  return 0;
}

LRESULT NorvStringBox::OnLButtonUp(HWND hwnd, UINT, WPARAM, LPARAM lparam) {
  if (!mouse_down_ || !(state_ & kStateFocused)) return 0;
  PlaceCaret(CaretIndexFromPoint(lparam));
  ReleaseCapture();
  mouse_down_ = false;
  SetFocus(hwnd);
  // A box that already had the focus would otherwise remember itself as the previous holder.
  if (previous_focus_ == hwnd) previous_focus_ = GetParent(hwnd);
  ShowCaret(hwnd);
  return 0;
}

LRESULT NorvStringBox::OnMouseMove(HWND hwnd, UINT, WPARAM wparam, LPARAM lparam) {
  if (!(state_ & kStateExcited)) BeginExcitement(hwnd, 100);
  INorvNotify* sink = notify();
  // A sink that reports success takes over the hover, and the cursor is left alone.
  if (sink != nullptr && SUCCEEDED(sink->OnHover(this, wparam, lparam))) return 0;
  POINT point;
  SplitPointParam(&point, lparam);
  if (HitTest(point)) SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
  return 0;
}

// ---- Focus ---------------------------------------------------------------------------------------

LRESULT NorvStringBox::OnSetFocus(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  previous_focus_ = reinterpret_cast<HWND>(wparam);
  // Keeps the text as it was before the edit.
  saved_ = text_;
  CreateCaret(hwnd, nullptr, 2, text_height_);
  ShowCaret(hwnd);
  if (INorvNotify* sink = notify()) sink->OnRelease(this);
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

LRESULT NorvStringBox::OnKillFocus(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  DestroyCaret();
  // With this bit cleared, SetInt and SetDouble change the text again.
  state_ &= ~kStateFocused;
  // Drops the scrolling done while editing and shows the start or the end of the text, as
  // keep_start_ says.
  ResetView();
  trim_side_ = keep_start_ != 0 ? kTrimBack : kTrimFront;
  UpdateVisibleText();
  Invalidate(nullptr, FALSE);
  ReportEditEnd();
  ReleaseCapture();
  NotifyLinked(nullptr);
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace ctlkit
