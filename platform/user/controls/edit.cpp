// The "Edit" class: one or more lines of text with a selection and a caret, typing, the keys that
// move and select, the mouse, and the EM_ messages. Lines break only at line breaks.
#include <algorithm>
#include <cstring>

#include "user/controls/control_common.h"
#include "user/controls/controls.h"
#include "user/controls/edit_text.h"
#include "norv/utf8_text.h"
#include "user/window_tree.h"

namespace norv::platform::user {

namespace {

// Runs a text field on top of EditText: edit_proc turns messages into changes of the window's
// EditState and then has the view redrawn. Typed text goes through on_char and insert_text, keys
// through on_key and mouse points through position_at; edits end in user_changed, which tells the
// parent. place_caret derives both scroll offsets from the caret, so the paths that move the caret
// call it afterwards. Widths are measured on what shown returns, so password stars, caret and
// mouse hits agree. Positions are byte offsets into UTF-8 text.
constexpr std::size_t kDefaultLimit = 32767;
// Blank pixels at the left and right edge. Painting, caret placement and hit testing have to use
// the same value, or clicks land beside the text.
constexpr int kMargin = 1;

struct EditState : ControlBase {
  EditText model;
  // Counted in bytes, so a character that takes two bytes in UTF-8 uses up two of it.
  std::size_t limit = kDefaultLimit;
  bool modified = false;
  bool focused = false;
  // True from a button press until the release or the loss of capture or focus; mouse moves extend
  // the selection only meanwhile.
  bool tracking = false;
  int scroll_x = 0;           // pixels of the text scrolled out on the left
  std::size_t first_line = 0;  // lines scrolled out at the top
};

DWORD style_of(HWND hwnd) { return DWORD(GetWindowLongA(hwnd, GWL_STYLE)); }
bool multiline(HWND hwnd) { return (style_of(hwnd) & ES_MULTILINE) != 0; }

// Measures texts in the control's font.
class Measure {
 public:
  explicit Measure(HFONT font) : dc_(CreateCompatibleDC(nullptr)) {
    old_ = SelectObject(dc_, font_or_default(font));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc_, &tm);
    // tm starts zeroed, so a failed query gives height 1 and not 0; place_caret and position_at
    // divide by this value.
    line_height_ = std::max<int>(1, tm.tmHeight);
  }
  ~Measure() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;
  int width(std::string_view text) const {
    SIZE size{};
    GetTextExtentPoint32A(dc_, text.data(), int(text.size()), &size);
    return size.cx;
  }
  int line_height() const { return line_height_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
  int line_height_ = 1;
};

// What the control shows of a stretch of its text (stars for a password).
std::string shown(HWND hwnd, std::string_view text) {
  if (!(style_of(hwnd) & ES_PASSWORD)) return std::string(text);
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: a two-byte letter
  // and a digit are three bytes but give two stars.
  std::size_t characters = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  return std::string(characters, '*');
}

// Measures the line from its start to the caret as one piece, then shifts it by margin and scroll.
// With 30 pixels of text before the caret and scroll_x 10, x is 1 + 30 - 10 = 21.
POINT caret_point(HWND hwnd, EditState& s, const Measure& m) {
  auto lines = s.model.lines();
  std::size_t line = s.model.line_of(s.model.caret());
  const EditLine& l = lines[line];
  int x = m.width(shown(hwnd, std::string_view(s.model.text()).substr(l.start, s.model.caret() - l.start)));
  // The min keeps the unsigned difference from wrapping round when the caret's line lies above
  // first_line; the row is then 0.
  int y = int(line - std::min(line, s.first_line)) * m.line_height();
  return POINT{kMargin + x - s.scroll_x, y};
}

// Scrolls so the caret is in view, and puts the system caret there.
void place_caret(HWND hwnd, EditState& s) {
  Measure m(s.font);
  RECT r;
  GetClientRect(hwnd, &r);
  std::size_t line = s.model.line_of(s.model.caret());
  int visible_lines = std::max(1, int(r.bottom - r.top) / m.line_height());
  if (line < s.first_line) s.first_line = line;
  if (line >= s.first_line + std::size_t(visible_lines)) s.first_line = line - std::size_t(visible_lines) + 1;
  POINT p = caret_point(hwnd, s, m);
  int width = r.right - r.left - 2 * kMargin;
  // Scrolls by just the missing distance. In a client area 100 pixels wide the last caret column
  // is 98, so a caret at 121 adds 23 to scroll_x.
  if (p.x < kMargin) s.scroll_x -= kMargin - p.x;
  else if (p.x > kMargin + width - 1) s.scroll_x += p.x - (kMargin + width - 1);
  s.scroll_x = std::max(0, s.scroll_x);
  if (s.focused) {
    // Computed again because scroll_x may have changed since p was taken.
    p = caret_point(hwnd, s, m);
    SetCaretPos(p.x, p.y);
  }
}

void changed_view(HWND hwnd, EditState& s) {
  place_caret(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// The text position under a client point.
std::size_t position_at(HWND hwnd, EditState& s, POINT p) {
  Measure m(s.font);
  auto lines = s.model.lines();
  // A point above the client area, as in a drag with the mouse captured, counts as the first
  // visible row. The line below holds points under the text to the last line.
  std::size_t line = s.first_line + std::size_t(std::max(0, int(p.y) / m.line_height()));
  line = std::min(line, lines.size() - 1);
  const EditLine& l = lines[line];
  int target = int(p.x) - kMargin + s.scroll_x;
  std::size_t best = l.start;
  int previous_width = 0;
  for (std::size_t at = l.start; at < l.end;) {
    std::size_t next = s.model.next_char(at);
    int w = m.width(shown(hwnd, std::string_view(s.model.text()).substr(l.start, next - l.start)));
    // The middle of a character decides: for one that spans pixels 10 to 18, a target of 13 gives
    // the position before it, and 14 goes on to the next.
    if (target < (previous_width + w) / 2) return at;
    previous_width = w;
    at = next;
    best = at;
  }
  return best;
}

// A change the user made: EN_UPDATE, then EN_CHANGE.
void user_changed(HWND hwnd, EditState& s) {
  s.modified = true;
  changed_view(hwnd, s);
  notify_parent(hwnd, EN_UPDATE);
  notify_parent(hwnd, EN_CHANGE);
}

// Inserts what was typed or pasted in place of the selection, as the style asks.
void insert_text(HWND hwnd, EditState& s, std::string text) {
  DWORD style = style_of(hwnd);
  if (style & ES_UPPERCASE) text = norv::platform::upper_cased(text);
  if (style & ES_LOWERCASE) text = norv::platform::lower_cased(text);
  bool cut = false;
  s.model.replace_selection(text, s.limit, &cut);
  // What fits is already in the text. The callers run user_changed afterwards, so EN_MAXTEXT
  // arrives ahead of EN_UPDATE and EN_CHANGE.
  if (cut) notify_parent(hwnd, EN_MAXTEXT);
}

// A character from WM_CHAR (its code point): control characters act, text goes in as UTF-8.
void on_char(HWND hwnd, EditState& s, char32_t c) {
  DWORD style = style_of(hwnd);
  if (style & ES_READONLY) return;
  if (c == '\b') {
    // With no selection, Backspace selects the character before the caret and erases that; a CR LF
    // pair goes as one. At position 0 nothing gets selected, and the key ends without a
    // notification.
    if (!s.model.has_selection()) s.model.move_caret(s.model.previous_char(s.model.caret()), true);
    if (!s.model.has_selection()) return;
    s.model.erase_selection();
  } else if (c == '\r' || c == '\n') {
    if (!(style & ES_MULTILINE)) return;
    insert_text(hwnd, s, "\r\n");
  } else if (is_text_char(c)) {
    if ((style & ES_NUMBER) && !(c >= '0' && c <= '9')) {
      MessageBeep(0);
      return;
    }
    insert_text(hwnd, s, utf8_of(c));
  } else {
    return;
  }
  user_changed(hwnd, s);
}

void on_key(HWND hwnd, EditState& s, WPARAM key) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  auto lines = s.model.lines();
  std::size_t line = s.model.line_of(s.model.caret());
  // Moves to another line at the same horizontal pixel: takes the caret's x, forms the y of the
  // target row and lets position_at find the nearest character.
  auto move_line = [&](std::size_t to_line) {
    Measure m(s.font);
    POINT p = caret_point(hwnd, s, m);
    s.first_line = std::min(s.first_line, to_line);
    int y = int(to_line - s.first_line) * m.line_height();
    s.model.move_caret(position_at(hwnd, s, POINT{p.x, y}), shift);
  };
  switch (key) {
    case VK_LEFT:
      // Without Shift a selection collapses to its near edge and the caret goes no further: with 3
      // to 7 selected, Left goes to 3 and Right to 7.
      if (s.model.has_selection() && !shift) s.model.move_caret(s.model.sel_start(), false);
      else s.model.move_caret(s.model.previous_char(s.model.caret()), shift);
      break;
    case VK_RIGHT:
      if (s.model.has_selection() && !shift) s.model.move_caret(s.model.sel_end(), false);
      else s.model.move_caret(s.model.next_char(s.model.caret()), shift);
      break;
    case VK_HOME: s.model.move_caret(lines[line].start, shift); break;
    case VK_END: s.model.move_caret(lines[line].end, shift); break;
    case VK_UP:
      if (!multiline(hwnd)) return;
      if (line > 0) move_line(line - 1);
      break;
    case VK_DOWN:
      if (!multiline(hwnd)) return;
      if (line + 1 < lines.size()) move_line(line + 1);
      break;
    case VK_DELETE:
      if (style_of(hwnd) & ES_READONLY) return;
      if (!s.model.has_selection()) s.model.move_caret(s.model.next_char(s.model.caret()), true);
      if (!s.model.has_selection()) return;
      s.model.erase_selection();
      user_changed(hwnd, s);
      return;
    default:
      return;
  }
  changed_view(hwnd, s);
}

void paint(HWND hwnd, EditState& s) {
  ControlPaint paint(hwnd);
  if (!paint.dc) return;
  HDC dc = paint.dc;
  RECT r = paint.client;
  DWORD style = style_of(hwnd);
  bool enabled = IsWindowEnabled(hwnd);
  HGDIOBJ old_font = SelectObject(dc, font_or_default(s.font));
  HBRUSH background = parent_colours(hwnd, dc, (!enabled || (style & ES_READONLY)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  FillRect(dc, &r, background);
  // Read after parent_colours, because the parent may set the DC's text colour while it answers
  // the colour message.
  COLORREF ink = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  Measure m(s.font);
  bool show_selection = s.model.has_selection() && (s.focused || (style & ES_NOHIDESEL));
  auto lines = s.model.lines();
  std::string_view all = s.model.text();
  int y = 0;
  for (std::size_t i = s.first_line; i < lines.size() && y < r.bottom; ++i, y += m.line_height()) {
    const EditLine& l = lines[i];
    std::string text = shown(hwnd, all.substr(l.start, l.end - l.start));
    int x = kMargin - s.scroll_x;
    if (!multiline(hwnd) && (style & (ES_CENTER | ES_RIGHT))) {
      int room = r.right - 2 * kMargin - m.width(text);
      x += (style & ES_RIGHT) ? room : room / 2;
    }
    RECT line_rect{x, y, r.right, y + m.line_height()};
    draw_label(dc, text, line_rect, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP, ink);
    if (!show_selection) continue;
    // Cuts the selection down to this line: 15 to 40 on a line from 10 to 20 gives 15 to 20. On a
    // line outside the selection both ends meet, and it is skipped.
    std::size_t from = std::clamp(s.model.sel_start(), l.start, l.end);
    std::size_t to = std::clamp(s.model.sel_end(), l.start, l.end);
    if (from >= to) continue;
    int left = x + m.width(shown(hwnd, all.substr(l.start, from - l.start)));
    int right = x + m.width(shown(hwnd, all.substr(l.start, to - l.start)));
    RECT highlight{left, y, right, y + m.line_height()};
    fill_system(dc, highlight, COLOR_HIGHLIGHT);
    draw_label(dc, shown(hwnd, all.substr(from, to - from)), highlight,
               DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  SelectObject(dc, old_font);
}

// A line of -1 stands for the caret's line. A line that does not exist gives size_t(-1), which
// EM_LINEINDEX answers as -1.
std::size_t line_index(EditState& s, WPARAM line) {
  auto lines = s.model.lines();
  std::size_t n = line == WPARAM(-1) ? s.model.line_of(s.model.caret()) : std::size_t(line);
  return n < lines.size() ? lines[n].start : std::size_t(-1);
}

// Replaces the whole text, with null taken as empty. The limit cuts single-line text only. Scroll
// offsets and the modified flag start afresh.
void set_text(HWND hwnd, EditState& s, const char* text) {
  s.model.set_text(text ? text : "");
  if (s.model.text().size() > s.limit && !multiline(hwnd))
    s.model.set_text(cut_to_whole_chars(s.model.text(), s.limit));
  s.modified = false;
  s.scroll_x = 0;
  s.first_line = 0;
  changed_view(hwnd, s);
}

}  // namespace

LRESULT CALLBACK edit_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto state = control_state<EditState>(hwnd);
  if (!state) return 0;
  EditState& s = *state;
  LRESULT result = 0;
  if (handle_font_message(s, hwnd, message, wparam, lparam, &result)) {
    // A new font changes the line height and the widths, so scroll offsets and caret position are
    // worked out again.
    if (message == WM_SETFONT) place_caret(hwnd, s);
    return result;
  }
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
      s.model.set_text(cs && cs->lpszName ? cs->lpszName : "");
      return 0;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      auto* msg = reinterpret_cast<const MSG*>(lparam);
      // A multi-line edit that asks for Enter gets it; Tab and Esc stay the dialog's.
      bool enter = msg && ((msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) ||
                           (msg->message == WM_CHAR && msg->wParam == '\r'));
      if (multiline(hwnd) && (style_of(hwnd) & ES_WANTRETURN) && enter) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_GETTEXTLENGTH:
      return LRESULT(s.model.text().size());
    case WM_GETTEXT:
      return copy_text_out(s.model.text(), wparam, lparam);
    case WM_SETTEXT:
      DefWindowProcA(hwnd, message, wparam, lparam);
      set_text(hwnd, s, reinterpret_cast<const char*>(lparam));
      // Sent directly, because user_changed would set the modified flag that set_text has just
      // cleared.
      notify_parent(hwnd, EN_UPDATE);
      notify_parent(hwnd, EN_CHANGE);
      return TRUE;
    case WM_PAINT:
      paint(hwnd, s);
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased: paint fills the whole client area itself, and erasing
      // first would only flicker.
      return 1;
    case WM_CHAR:
      on_char(hwnd, s, char32_t(wparam));
      return 0;
    case WM_KEYDOWN:
      on_key(hwnd, s, wparam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(hwnd);
      SetCapture(hwnd);
      s.tracking = true;
      s.model.move_caret(position_at(hwnd, s, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}),
                         (wparam & MK_SHIFT) != 0);
      changed_view(hwnd, s);
      return 0;
    case WM_MOUSEMOVE:
      if (s.tracking) {
        s.model.move_caret(position_at(hwnd, s, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}), true);
        changed_view(hwnd, s);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s.tracking) {
        s.tracking = false;
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      s.tracking = false;
      return 0;
    case WM_SETFOCUS: {
      s.focused = true;
      Measure m(s.font);
      // The order matters: place_caret moves the system caret only when focused is set and needs
      // it to exist, and a new caret stays hidden until ShowCaret.
      CreateCaret(hwnd, nullptr, 1, m.line_height());
      place_caret(hwnd, s);
      ShowCaret(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      notify_parent(hwnd, EN_SETFOCUS);
      return 0;
    }
    case WM_KILLFOCUS:
      s.focused = false;
      s.tracking = false;
      DestroyCaret();
      InvalidateRect(hwnd, nullptr, TRUE);
      notify_parent(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_SIZE:
    case WM_ENABLE:
      changed_view(hwnd, s);
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case EM_GETSEL: {
      auto start = DWORD(s.model.sel_start()), end = DWORD(s.model.sel_end());
      if (wparam) *reinterpret_cast<DWORD*>(wparam) = start;
      if (lparam) *reinterpret_cast<DWORD*>(lparam) = end;
      // The packed result has 16 bits for each end, so ends past 65535 are capped there; the
      // pointers receive the uncapped values.
      return LRESULT(MAKELONG(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF)));
    }
    case EM_SETSEL: {
      // Start -1 removes the selection; an end of -1 (or past the text) means the end.
      auto start = static_cast<std::ptrdiff_t>(static_cast<int>(wparam));
      auto end = static_cast<std::ptrdiff_t>(static_cast<int>(lparam));
      std::size_t size = s.model.text().size();
      if (start < 0) {
        s.model.move_caret(s.model.caret(), false);
      } else {
        std::size_t to = end < 0 ? size : std::size_t(end);
        // The start becomes the anchor and the end the caret, so 5 and 2 is a valid pair;
        // sel_start and sel_end put them in order.
        s.model.select(std::size_t(start), to);
      }
      changed_view(hwnd, s);
      return 0;
    }
    case EM_REPLACESEL:
      insert_text(hwnd, s, lparam ? reinterpret_cast<const char*>(lparam) : "");
      user_changed(hwnd, s);
      return 0;
    case EM_SETLIMITTEXT:
      // Zero asks for a very large limit, not for a control that takes no text.
      s.limit = wparam ? std::size_t(wparam) : std::size_t(0x7FFFFFFE);
      return 0;
    case EM_GETLIMITTEXT:
      return LRESULT(s.limit);
    case EM_GETMODIFY:
      return s.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      s.modified = wparam != 0;
      return 0;
    case EM_GETLINECOUNT:
      return LRESULT(s.model.lines().size());
    case EM_LINEINDEX: {
      std::size_t at = line_index(s, wparam);
      return at == std::size_t(-1) ? -1 : LRESULT(at);
    }
    case EM_LINEFROMCHAR: {
      std::size_t at = wparam == WPARAM(-1) ? s.model.caret() : std::size_t(wparam);
      return LRESULT(s.model.line_of(at));
    }
    case EM_LINELENGTH: {
      auto lines = s.model.lines();
      if (wparam == WPARAM(-1)) {
        // The characters of the selected lines that are not selected.
        std::size_t first = s.model.line_of(s.model.sel_start()), last = s.model.line_of(s.model.sel_end());
        // On a single line of 5 bytes with 1 to 3 selected, this is 1 + 2 = 3.
        return LRESULT((s.model.sel_start() - lines[first].start) + (lines[last].end - s.model.sel_end()));
      }
      const EditLine& l = lines[s.model.line_of(std::size_t(wparam))];
      return LRESULT(l.end - l.start);
    }
    case EM_GETLINE: {
      auto lines = s.model.lines();
      auto* out = reinterpret_cast<char*>(lparam);
      if (!out || wparam >= lines.size()) return 0;
      // The buffer's first word holds its size; the line is copied without a terminator.
      WORD room = 0;
      // Read before the copy below overwrites it, and with memcpy because the buffer need not be
      // aligned for a WORD.
      std::memcpy(&room, out, sizeof room);
      const EditLine& l = lines[wparam];
      std::size_t n = std::min<std::size_t>(room, l.end - l.start);
      std::memcpy(out, s.model.text().data() + l.start, n);
      return LRESULT(n);
    }
    case EM_SETREADONLY: {
      DWORD style = style_of(hwnd);
      // The flag lives in the window style alone; on_char, on_key and paint read it from there, so
      // nothing else has to be updated.
      SetWindowLongA(hwnd, GWL_STYLE, LONG(wparam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case EM_GETRECT: {
      auto* out = reinterpret_cast<RECT*>(lparam);
      if (out) {
        GetClientRect(hwnd, out);
        InflateRect(out, -kMargin, 0);
      }
      return 0;
    }
    case EM_SCROLLCARET:
      changed_view(hwnd, s);
      return TRUE;
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

}  // namespace norv::platform::user
