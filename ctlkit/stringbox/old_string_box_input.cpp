// The old string box's editing: the visible range painting works out, the caret and the
// character under a click, typing, keys, clicks and the focus.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "control/value_events.h"
#include "norv/utf8_text.h"
#include "stringbox/norv_old_string_box.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace platform = norv::platform;

namespace {

// Bit 31 of a key message's lparam is the transition state, set when the key is being released.
bool KeyReleased(LPARAM lparam) { return (std::uint32_t(lparam) & 0x80000000u) != 0; }

}  // namespace

LONG NorvOldStringBox::TextStart(LONG area_x) const {
  // The cast is needed because GetTextAreaSize is not const: it measures on first use and caches
  // the result. Alignment 1 is right and 2 is centred; a text 40 wide in an area of 100 starts 60
  // or 30 past area_x.
  const SIZE area = const_cast<NorvOldStringBox*>(this)->GetTextAreaSize();
  const LONG width = MeasureText(first_visible_, visible_end_ - first_visible_);
  switch (style_.alignment) {
    case 1: return area_x + area.cx - width;
    case 2: return area_x + (area.cx - width) / 2;
    default: return area_x;
  }
}

// Chooses the bytes of the text that painting shows. With the focus and no anchor, the previous
// range is kept and slid toward the caret; otherwise it starts as the whole text. It is then
// narrowed until it fits. Ten characters of 10 pixels each in an area of 60 give 0 to 6 when the
// start is kept, and 4 to 10 when keep_start_ is 0 or the anchor is the end.
void NorvOldStringBox::UpdateVisibleRange() {
  const std::uint32_t len = length();
  const std::string_view text(text_.data(), len);
  // The range moves and narrows by whole characters.
  const auto before = [&](std::uint32_t at) { return std::uint32_t(platform::previous_char_start(text, at)); };
  const auto after = [&](std::uint32_t at) { return std::uint32_t(platform::next_char_start(text, at)); };
  const bool following = (state_ & kStateFocused) && anchor_ == kAnchorNone;
  // The text may have become shorter since the last paint, so both ends are brought back inside it
  // before anything is measured.
  visible_end_ = std::min(visible_end_, len);
  first_visible_ = std::min(first_visible_, visible_end_);
  // One step of the range toward the caret; false when the caret is inside it.
  const auto follow_caret = [&] {
    // Both ends move together, so the range slides and keeps its character count: 3 to 8 with the
    // caret at 2 becomes 2 to 7.
    if (caret_ < first_visible_) {
      first_visible_ = before(first_visible_);
      visible_end_ = before(visible_end_);
      return true;
    }
    if (caret_ > visible_end_ && visible_end_ < len) {
      first_visible_ = after(first_visible_);
      visible_end_ = after(visible_end_);
      return true;
    }
    return false;
  };
  if (following) {
    // One step is taken even when the range already fits, which covers a caret that has just moved
    // one character out of view.
    follow_caret();
  } else {
    first_visible_ = 0;
    visible_end_ = len;
  }
  const SIZE area = GetTextAreaSize();
  // Moving toward the caret need not narrow the range: after as many steps as the text has
  // characters twice over, the back gives way so that the loop always ends.
  std::uint32_t steps = 2 * len + 2;
  while (first_visible_ < visible_end_ && MeasureText(first_visible_, visible_end_ - first_visible_) > area.cx) {
    if (steps == 0) {
      visible_end_ = before(visible_end_);
      continue;
    }
    --steps;
    if (following) {
      // While the caret is outside, the range slides toward it; once inside, characters are given
      // up at the front.
      if (!follow_caret()) first_visible_ = after(first_visible_);
    } else if (anchor_ == kAnchorEnd || (anchor_ == kAnchorNone && keep_start_ == 0)) {
      first_visible_ = after(first_visible_);
    } else {
      visible_end_ = before(visible_end_);
    }
  }
  // An anchor from Home or End holds for a single pass; afterwards the range follows the caret
  // again from where that pass left it.
  anchor_ = kAnchorNone;
}

// Stores the caret index and moves the system caret to match. The index counts bytes, so it is
// first pulled back to the start of a character, which keeps later insertions and deletions from
// splitting one. The x position is measured from first_visible_ as the last pass left it.
void NorvOldStringBox::PlaceCaret(long index) {
  const std::uint32_t len = length();
  caret_ = index < 0 || std::uint32_t(index) > len ? len : std::uint32_t(index);
  caret_ = std::uint32_t(platform::char_start_at_or_before(std::string_view(text_.data(), len), caret_));
  const POINT body = area_offset();
  const LONG body_width = minimum_size_.cx, body_height = minimum_size_.cy;
  LONG x = TextStart(body.x + (square_ends() ? 5 : body_height / 2));
  // A caret beyond the visible range is drawn at its end, since the text after visible_end_ is not
  // on screen.
  if (caret_ > first_visible_) x += MeasureText(first_visible_, std::min(caret_, visible_end_) - first_visible_);
  if (x > body_width) x = body_width - body_height / 2;
  const LONG y = body.y + look().edge_size;
  POINT current{};
  // When the caret already stands there, the repaint is skipped too; callers that changed the text
  // must invalidate by themselves.
  if (GetCaretPos(&current) && current.x == x && current.y == y) return;
  SetCaretPos(x, y);
  Invalidate(nullptr, FALSE);
}

std::uint32_t NorvOldStringBox::CharIndexFromPoint(LONG x) {
  const POINT body = area_offset();
  // The starting edge has to be worked out as in PlaceCaret, or clicks and the drawn caret would
  // drift apart.
  LONG edge = TextStart(body.x + (square_ends() ? 5 : minimum_size_.cy / 2));
  const std::string_view text(text_.data(), length());
  std::uint32_t at = first_visible_;
  while (at < visible_end_) {
    const auto next = std::uint32_t(platform::next_char_start(text, at));
    const LONG width = MeasureText(at, next - at);
    // The middle of each character decides. With the edge at 100 and a width of 10, x = 105 puts
    // the caret before the character and x = 106 after it. A click right of the last visible
    // character returns visible_end_.
    if (x <= edge + width / 2) break;
    edge += width;
    at = next;
  }
  return at;
}

// ---- Typing and keys -----------------------------------------------------------------------------

LRESULT NorvOldStringBox::OnChar(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (KeyReleased(lparam) || !(state_ & kStateFocused)) return NorvControl::OnChar(hwnd, message, wparam, lparam);
  const auto character = unsigned(wparam);
  if (!IsValidChar(character)) {
    // A refused character can go on to the parent window, which lets a panel handle it as a key of
    // its own.
    if (pass_rejected_ != 0 && parent_ != nullptr) SendMessageA(parent_, message, wparam, lparam);
    return 0;
  }
  const std::uint32_t len = length();
  // The limit counts the text's bytes: a character that would not fit whole is refused.
  const std::string typed = platform::utf8_of(char32_t(character));
  const auto bytes = std::uint32_t(typed.size());
  if (len + bytes >= max_length_) {
    Beep();
    return 0;
  }
  const std::uint32_t at = std::min(caret_, len);
  // The extra byte moves the terminator along with the tail. The gap must be opened before the new
  // bytes are copied in.
  std::memmove(text_.data() + at + bytes, text_.data() + at, len - at + 1);
  std::memcpy(text_.data() + at, typed.data(), bytes);
  // The range grows with the text, so that the new character is not cut off at the back; the next
  // pass narrows it again if it no longer fits.
  visible_end_ += bytes;
  PlaceCaret(long(at + bytes));
  Invalidate(nullptr, FALSE);
  return 0;
}

LRESULT NorvOldStringBox::OnKeyDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (KeyReleased(lparam) || !(state_ & kStateFocused)) return NorvControl::OnKeyDown(hwnd, message, wparam, lparam);
  const std::uint32_t len = length();
  // This view and len describe the text before the key acts. After remove_at they are out of date,
  // which is why PlaceCaret takes the length again.
  const std::string_view text(text_.data(), len);
  const auto before = [&](std::uint32_t at) { return std::uint32_t(platform::previous_char_start(text, at)); };
  const auto after = [&](std::uint32_t at) { return std::uint32_t(platform::next_char_start(text, at)); };
  // Removes the whole character that starts at `at`.
  const auto remove_at = [&](std::uint32_t at) {
    const std::uint32_t next = after(at);
    std::memmove(text_.data() + at, text_.data() + next, len - next + 1);
    visible_end_ = std::min(visible_end_, len - (next - at));
  };
  switch (wparam) {
    case VK_BACK: {
      if (caret_ == 0) {
        Beep();
        break;
      }
      // Backspace removes the whole preceding character, which may be several bytes, and the caret
      // ends up where that character began.
      const std::uint32_t removed = before(caret_);
      remove_at(removed);
      PlaceCaret(long(removed));
      break;
    }
    case VK_RETURN:
    case VK_ESCAPE: EndEditKey(wparam); break;
    case VK_END:
      visible_end_ = len;
      if (caret_ == len) break;
      // The caret alone would bring the range along only step by step; the anchor makes the next
      // pass begin with the whole text and cut it from the front.
      anchor_ = kAnchorEnd;
      PlaceCaret(long(len));
      break;
    case VK_HOME:
      anchor_ = kAnchorStart;
      PlaceCaret(0);
      break;
    case VK_LEFT:
      if (caret_ == 0) {
        Beep();
        break;
      }
      // The next pass will slide both ends back by one to reach the caret. Extending the back
      // first cancels that out there: with 4 to 10 visible in a text of 20, the end becomes 11 and
      // the slide then gives 3 to 10.
      if (caret_ == first_visible_ && visible_end_ < len) visible_end_ = after(visible_end_);
      PlaceCaret(long(before(caret_)));
      break;
    case VK_RIGHT:
      if (caret_ >= len) {
        Beep();
        break;
      }
      PlaceCaret(long(after(caret_)));
      break;
    case VK_DELETE:
      if (caret_ >= len) {
        Beep();
        break;
      }
      remove_at(caret_);
      // The index stays the same, but placing the caret again checks it against the shortened
      // text.
      PlaceCaret(long(caret_));
      break;
    default: break;  // other keys end here
  }
  Invalidate(nullptr, FALSE);
  return 0;
}

// ---- Mouse ---------------------------------------------------------------------------------------

LRESULT NorvOldStringBox::OnLButtonDown(HWND hwnd, UINT, WPARAM, LPARAM lparam) {
  POINT point;
  SplitPointParam(&point, lparam);
  if ((state_ & kStateDisabled) || !HitTest(point)) {
    // A click beside the text ends the edit.
    ReturnFocus();
    return 0;
  }
  if (state_ & kStateFocused) {
    PlaceCaret(long(CharIndexFromPoint(point.x)));
    return 0;
  }
  // SetFocus sends WM_SETFOCUS before it returns, and OnSetFocus writes previous_focus_ and puts
  // the caret at the end. The window that really had the focus and the clicked position must
  // therefore be set after this call.
  HWND before = SetFocus(hwnd);
  previous_focus_ = before == hwnd || before == nullptr ? GetParent(hwnd) : before;
  state_ |= kStateFocused;
  Invalidate(nullptr, FALSE);
  PlaceCaret(long(CharIndexFromPoint(point.x)));
  return 0;
}

LRESULT NorvOldStringBox::OnLButtonUp(HWND, UINT, WPARAM, LPARAM lparam) {
  POINT point;
  SplitPointParam(&point, lparam);
  if (HitTest(point) && (state_ & kStateFocused)) PlaceCaret(long(CharIndexFromPoint(point.x)));
  return 0;
}

LRESULT NorvOldStringBox::OnMouseMove(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  NorvControl::OnMouseMove(hwnd, message, wparam, lparam);
  POINT point;
  SplitPointParam(&point, lparam);
  if (HitTest(point) && !(state_ & kStateGhosted))
    SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
  else
    SetControlCursor();
  return 0;
}

// ---- Focus ---------------------------------------------------------------------------------------

LRESULT NorvOldStringBox::OnSetFocus(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  previous_focus_ = parent_ != nullptr ? parent_ : GetParent(hwnd);
  state_ |= kStateFocused;
  // The caret has to exist before PlaceCaret can position it, and it is shown only once it is in
  // place.
  CreateCaret(hwnd, nullptr, 2, GetTextAreaSize().cy);
  PlaceCaret(-1);
  ShowCaret(hwnd);
  // Keeps a copy of the text as it was before the edit.
  saved_ = text_;
  ReportPress(this, [this] { return notify(); });
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

LRESULT NorvOldStringBox::OnKillFocus(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The flag is cleared before anyone is told, because SetInt and SetDouble ignore values while it
  // is set; a value sent back in answer to the notice is then accepted.
  state_ &= ~kStateFocused;
  HideCaret(hwnd);
  DestroyCaret();
  Invalidate(nullptr, FALSE);
  if (ReportEditEnd()) NotifyLinked(nullptr);
  previous_focus_ = parent_ != nullptr ? parent_ : GetParent(hwnd);
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace ctlkit
