// The time-code box's face and editing: the body and well, the digits in their cells, the block
// caret over a cell, typing over digits, the keys, the press that starts an edit and the commit
// that normalises what was typed when the focus goes.
#include <algorithm>
#include <cstring>

#include "control/press_elsewhere.h"
#include "control/value_events.h"
#include "ctlkit/render_engine.h"
#include "norv/utf8_text.h"
#include "timecode/norv_time_code_box.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace platform = norv::platform;

namespace {

// Windows sets bit 31 of a key message's lParam when the key is going up, so the handlers below
// edit only on the way down.
bool KeyReleased(LPARAM lparam) { return (std::uint32_t(lparam) & 0x80000000u) != 0; }
bool Digit(char c) { return c >= '0' && c <= '9'; }
constexpr UINT kKeypadDecimalScanCode = 0x53;

}  // namespace

// ---- Face ----------------------------------------------------------------------------------------

HRESULT NorvTimeCodeBox::Render(Dib* target, const RECT*, const POINT* offset) {
  if (target == nullptr || offset == nullptr) return E_INVALIDARG;
  const LookBlock& look = this->look();
  const POINT origin = *offset;
  const POINT body{origin.x + area_offset().x, origin.y + area_offset().y};
  const LONG width = minimum_size_.cx, height = minimum_size_.cy, half = std::min(width, height) / 2;
  // Bit 0 of the style flags, set through kAttrTimeBoxStyleFlags, picks the flat look: the rim
  // gets the edge size instead of half the shorter side, and the well is not drawn.
  const bool flat = (look.reserved1 & 1) != 0;
  BITMAPINFOHEADER* header = &target->GetInfo()->bmiHeader;
  INorvRenderEngine* engine = render_engine();
  if (engine != nullptr)
    engine->RelightRimPlain(header, target->GetBits(), body.x, body.y, width, height, flat ? look.edge_size : half,
                            flat ? 1 : 2, nullptr);
  COLORREF face = look.face_colour, digits = normal_, caption = look.text_colour;
  // Ghosted wins over focused, and focused over excited. A ghosted box changes only its face;
  // digits and caption keep their normal colours.
  if (state_ & kStateGhosted) {
    face = look.face_colour_dimmed;
  } else if (state_ & kStateFocused) {
    face = look.face_colour_pressed;
    digits = focused_;
    caption = look.text_colour_pressed;
  } else if (state_ & kStateExcited) {
    face = look.face_colour_excited;
    digits = excited_;
    caption = look.text_colour_excited;
  }
  // The well is inset equally on both sides. With a width of 100, half 10 and border_x 2 it starts
  // 8 in and is 100 + 2 * (2 - 10) = 84 wide, so it ends 8 short of the right edge.
  if (engine != nullptr && !flat)
    engine->DrawRoundBevel(header, target->GetBits(), body.x + half - look.border_x,
                           body.y + look.edge_size - look.border_y, width + 2 * (look.border_x - half),
                           height + 2 * (look.border_y - look.edge_size), face, height / 2, 1, nullptr);
  if (look.text[0] != '\0') {
    if (INorvTextRenderer* text = text_renderer()) {
      text->SetAlpha(unsigned(look.content_alpha & 0xFF));
      text->SetColor(caption);
      text->DrawToDib(target->GetInfo(), target->GetBits(), origin.x + content_offset().x,
                      origin.y + content_offset().y);
    }
  }
  const RECT strip = Strip();
  for (std::size_t i = 0; i < text_.size(); ++i) {
    const char* glyph = std::strchr(kTimeCodeGlyphs, text_[i]);
    // strchr also finds the terminating zero, so a zero character needs its own test or it would
    // give an index past the last glyph. A character without a glyph leaves its cell blank; the
    // next ones keep their places, as each position comes from i.
    if (glyph == nullptr || text_[i] == '\0') continue;
    INorvTextRenderer* renderer = glyphs_[std::size_t(glyph - kTimeCodeGlyphs)].get();
    if (renderer == nullptr) continue;
    renderer->SetColor(digits);
    renderer->DrawToDib(target->GetInfo(), target->GetBits(), origin.x + strip.left + LONG(i) * cell_width_,
                        origin.y + strip.top);
  }
  return S_OK;
}

// ---- Caret ---------------------------------------------------------------------------------------

void NorvTimeCodeBox::PlaceCaret(long cell, bool forward) {
  if (text_.empty()) return;
  const long last = long(text_.size()) - 1;
  // In "12:34:56:00" a move right from cell 1 asks for cell 2, the colon, and lands on 3; a move
  // left from 3 asks for 2 and lands on 1.
  cell = std::clamp(cell, 0L, last);
  // The caret rests only on digits and dashes: a separator moves it one further.
  if (!Digit(text_[std::size_t(cell)]) && text_[std::size_t(cell)] != '-')
    cell = std::clamp(forward ? cell + 1 : cell - 1, 0L, last);
  caret_cell_ = cell;
  const RECT strip = Strip();
  SetCaretPos(int(strip.left + cell * cell_width_), int(strip.top));
}

// The cell width is -1 while no glyph could be measured, hence the test before dividing. Callers
// check HitTest first, which keeps the result within the text.
long NorvTimeCodeBox::CellAt(POINT point) const {
  const RECT strip = Strip();
  return cell_width_ > 0 ? (point.x - strip.left) / cell_width_ : 0;
}

// ---- Mouse ---------------------------------------------------------------------------------------

LRESULT NorvTimeCodeBox::OnMouseMove(HWND hwnd, UINT, WPARAM, LPARAM lparam) {
  POINT point;
  SplitPointParam(&point, lparam);
  if (!HitTest(point)) {
    SetControlCursor();
    return 0;
  }
  const int timeout = ExcitementPeriod();
  // Excitement starts only from the plain state, so further moves over the digits do not start it
  // again.
  if (timeout > 0 && !(state_ & (kStateFocused | kStateExcited))) BeginExcitement(hwnd, UINT(timeout));
  if (!(state_ & kStateGhosted)) SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
  return 0;
}

LRESULT NorvTimeCodeBox::OnLButtonDown(HWND hwnd, UINT, WPARAM wparam, LPARAM lparam) {
  POINT point;
  SplitPointParam(&point, lparam);
  if (HitTest(point)) {
    if (!(state_ & kStateFocused)) {
      state_ = (state_ & ~kStateExcited) | kStateFocused;
      Invalidate(nullptr, TRUE);
      SetFocus(hwnd);
    }
    // SetFocus has already run OnSetFocus, which puts the caret on cell 0, so the pressed cell has
    // to be set after it.
    PlaceCaret(CellAt(point), true);
    return 0;
  }
  // Off the strip: a press outside the box while it edits (it holds the mouse) commits and goes
  // on to the window the user pressed.
  POINT screen = point;
  ClientToScreen(hwnd, &screen);
  RECT box{};
  GetWindowRect(hwnd, &box);
  if (!PtInRect(&box, screen) && GetFocus() == hwnd) {
    // Losing the focus runs OnKillFocus and so Commit, which also releases the mouse before the
    // press is handed on.
    SetFocus(previous_focus_);
    return PassPressToWindowAt(screen, wparam);
  }
  return 0;
}

LRESULT NorvTimeCodeBox::OnLButtonUp(HWND, UINT, WPARAM, LPARAM lparam) {
  POINT point;
  SplitPointParam(&point, lparam);
  if ((state_ & kStateFocused) && HitTest(point)) PlaceCaret(CellAt(point), true);
  return 0;
}

// ---- Focus ---------------------------------------------------------------------------------------

LRESULT NorvTimeCodeBox::OnSetFocus(HWND hwnd, UINT, WPARAM wparam, LPARAM) {
  previous_focus_ = reinterpret_cast<HWND>(wparam);
  // Return, Escape and a press outside give the focus back to this window, so it must be neither
  // null nor the box itself.
  if (previous_focus_ == hwnd || previous_focus_ == nullptr) previous_focus_ = GetParent(hwnd);
  state_ |= kStateFocused;
  // Bitmap handle 1 asks Windows for a grey caret. A new caret is hidden, so it is placed before
  // ShowCaret.
  CreateCaret(hwnd, reinterpret_cast<HBITMAP>(1), int(cell_width_), int(cell_height_));
  PlaceCaret(0, true);
  ShowCaret(hwnd);
  // With the mouse captured, presses outside the window arrive in OnLButtonDown and can end the
  // edit.
  SetCapture(hwnd);
  // Commit compares the text with this copy to see whether anything was typed, and Escape restores
  // it.
  saved_ = text_;
  ReportPress(this, [this] { return notify(); });
  return 0;
}

void NorvTimeCodeBox::Commit() {
  // Cleared first, so that an OnKillFocus arriving after a commit made by SetState does not commit
  // again.
  state_ &= ~kStateFocused;
  if (GetCapture() == window()) ReleaseCapture();
  if (text_ != saved_) {
    std::string suffix;
    // Parse reads digits from the end, so a field digit left on would be taken for the last frame
    // digit. "01:02:03:04.1" is split into "01:02:03:04" and ".1".
    if (FieldSuffix()) {
      suffix = text_.substr(11);
      text_.resize(11);
    }
    TimeCode code = Code();
    // Code() brings only the rate; Parse fills in the count, and Format writes that count out
    // again as a regular time code.
    code.Parse(text_);
    text_ = code.Format();
    // The field digit is 0 or 1.
    if (suffix.size() == 2 && suffix[1] > '1') suffix[1] = '1';
    text_ += suffix;
    if (INorvNotify* sink = notify()) sink->OnClick(this);
    NotifyLinked(nullptr);
  } else {
    ReportRelease(this, [this] { return notify(); }, false);
  }
  if (HWND hwnd = window()) HideCaret(hwnd);
  DestroyCaret();
  Invalidate(nullptr, FALSE);
}

LRESULT NorvTimeCodeBox::OnKillFocus(HWND, UINT, WPARAM, LPARAM) {
  if (state_ & kStateFocused) Commit();
  return 0;
}

HRESULT NorvTimeCodeBox::SetState(DWORD bits, DWORD mask) {
  if ((mask & kStateFocused) && window() != nullptr) {
    if (bits & kStateFocused)
      SetFocus(window());
    else if (GetFocus() == window() && (state_ & kStateFocused))
      Commit();
  }
  // The focus handlers keep the focused bit themselves, so the base class never gets it. A call
  // that names only this bit ends here with S_OK.
  mask &= ~kStateFocused;
  bits &= ~kStateFocused;
  return mask != 0 ? NorvControl::SetState(bits, mask) : S_OK;
}

// ---- Keys and characters -------------------------------------------------------------------------

LRESULT NorvTimeCodeBox::OnKeyDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (KeyReleased(lparam) || !(state_ & kStateFocused)) return NorvControl::OnKeyDown(hwnd, message, wparam, lparam);
  switch (wparam) {
    case VK_ESCAPE:
      // Restored before the focus leaves, so Commit finds the text equal to saved_ and reports no
      // change.
      text_ = saved_;
      SetFocus(previous_focus_);
      return 0;
    case VK_RETURN:
      // "5-:--:--:--" becomes "50:00:00:00", but an untouched "--:--:--:--" stays without a value.
      if (text_ != saved_) std::replace(text_.begin(), text_.end(), '-', '0');
      SetFocus(previous_focus_);
      return 0;
    case VK_RIGHT:
      if (caret_cell_ < long(text_.size()))
        PlaceCaret(caret_cell_ + 1, true);
      else
        MessageBeep(MB_ICONEXCLAMATION);
      return 0;
    case VK_LEFT:
    // Backspace moves like Left and erases nothing, since each cell must keep a character.
    case VK_BACK:
      if (caret_cell_ > 0)
        PlaceCaret(caret_cell_ - 1, false);
      else
        MessageBeep(MB_ICONEXCLAMATION);
      return 0;
    default: return NorvControl::OnKeyDown(hwnd, message, wparam, lparam);
  }
}

LRESULT NorvTimeCodeBox::OnChar(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (KeyReleased(lparam) || !(state_ & kStateFocused)) return NorvControl::OnChar(hwnd, message, wparam, lparam);
  // Only ASCII stands for a digit or the point: a character beyond it is never read as its low byte.
  const char character = wparam < 0x80 ? char(wparam) : '\0';
  const UINT scan_code = UINT(lparam >> 16) & 0xFF;
  // Overwrites in place, so the length and the separators stay as they are. On the last cell the
  // caret cannot advance, and further digits replace that one.
  auto type_over = [&](char digit) {
    if (caret_cell_ >= 0 && std::size_t(caret_cell_) < text_.size()) text_[std::size_t(caret_cell_)] = digit;
    PlaceCaret(caret_cell_ + 1, true);
  };
  // The main keyboard's point gives the same character, so the scan code tells them apart. The
  // keypad's types two zeros: from cell 3, "12:34:56:00" becomes "12:00:56:00" and the caret goes
  // on to cell 6.
  if (character == '.' && scan_code == kKeypadDecimalScanCode) {
    HideCaret(hwnd);
    type_over('0');
    type_over('0');
    Invalidate(nullptr, TRUE);
    ShowCaret(hwnd);
  } else if (Digit(character)) {
    // HideCaret calls add up, so each needs its ShowCaret or the caret stays invisible.
    HideCaret(hwnd);
    type_over(character);
    Invalidate(nullptr, TRUE);
    ShowCaret(hwnd);
  } else if (platform::is_text_char(char32_t(wparam)) && character != '.') {
    MessageBeep(MB_ICONEXCLAMATION);
  }
  return 0;
}

}  // namespace ctlkit
