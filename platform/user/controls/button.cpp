// The "Button" class: push buttons (default or not), check boxes (two and three states), radio
// buttons and group boxes, with their automatic forms.
#include "user/controls/controls.h"

#include "user/controls/control_common.h"
#include "user/window_tree.h"

namespace norv::platform::user {

namespace {

// Turns mouse, keyboard and BM_ messages into a pressed look, a check state and a BN_CLICKED to
// the parent. button_proc fetches the window's state and reads the kind of button afresh from the
// style on each message, so a style change takes effect at once. A press sets `pushed`, and its
// release ends in click(), which updates the automatic kinds and then notifies. Changes to the
// state invalidate the window, and paint() later draws from the state alone. `tracking` separates
// a mouse press, which holds the capture, from one made with the space bar.
struct ButtonState : ControlBase {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  bool tracking = false;  // the mouse went down on the button and is captured
};

// The type is a number in the low style bits, not a set of flags, so it has to be masked and
// compared whole.
DWORD button_type(HWND hwnd) { return DWORD(GetWindowLongA(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

bool is_check_box(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool is_radio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool is_push(DWORD type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON; }

// The siblings of `hwnd` in its group (WS_GROUP starts one), itself included.
std::vector<HWND> group_of(HWND hwnd) {
  HWND start = hwnd;
  // Walks back to the nearest sibling with WS_GROUP, or to the first sibling if none has it.
  while (!(GetWindowLongA(start, GWL_STYLE) & WS_GROUP)) {
    HWND previous = GetWindow(start, GW_HWNDPREV);
    if (!previous) break;
    start = previous;
  }
  std::vector<HWND> group{start};
  // Runs forward until the next WS_GROUP, which belongs to the following group. With A(group), B,
  // C, D(group), a call for C steps back to A and returns A, B, C.
  for (HWND h = GetWindow(start, GW_HWNDNEXT); h && !(GetWindowLongA(h, GWL_STYLE) & WS_GROUP);
       h = GetWindow(h, GW_HWNDNEXT))
    group.push_back(h);
  return group;
}

// Shared by the mouse, the space bar and BM_CLICK. The check state is settled before the parent
// hears of the click, so a BM_GETCHECK from its BN_CLICKED handler gets the new value. The
// non-automatic kinds keep their state here and leave it to the parent to send BM_SETCHECK.
void click(HWND hwnd, ButtonState& s) {
  DWORD type = button_type(hwnd);
  if (type == BS_GROUPBOX) return;
  if (type == BS_AUTOCHECKBOX) s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  // Cycles unchecked 0, checked 1, indeterminate 2 and back to 0.
  if (type == BS_AUTO3STATE) s.check = (s.check + 1) % 3;
  if (type == BS_AUTORADIOBUTTON) {
    // Choosing one radio button of a group clears the other automatic ones.
    for (HWND other : group_of(hwnd))
      if (other != hwnd && button_type(other) == BS_AUTORADIOBUTTON && IsWindow(other))
        SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
    s.check = BST_CHECKED;
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  notify_parent(hwnd, BN_CLICKED);
}

// The check box's square or the radio button's circle, 13 pixels, at `box`.
void paint_mark(HDC dc, DWORD type, UINT check, const RECT& box, bool enabled) {
  if (is_radio(type)) {
    HGDIOBJ old_pen = SelectObject(dc, CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)));
    HGDIOBJ old_brush = SelectObject(dc, CreateSolidBrush(GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE)));
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
    // SelectObject returns the brush it replaces, here the one created above, so a single line
    // restores the old object and frees the new one. A GDI object must not be deleted while it is
    // still selected.
    DeleteObject(SelectObject(dc, old_brush));
    DeleteObject(SelectObject(dc, old_pen));
    if (check == BST_CHECKED) {
      HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
      HGDIOBJ brush = SelectObject(dc, CreateSolidBrush(GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT)));
      // In a box from 0 to 13 the dot's rectangle runs from 4 to 10. The null pen leaves it
      // without an outline; being a stock object, that pen is not deleted.
      Ellipse(dc, box.left + 4, box.top + 4, box.right - 3, box.bottom - 3);
      DeleteObject(SelectObject(dc, brush));
      SelectObject(dc, pen);
    }
    return;
  }
  sunken_frame(dc, box);
  // The sunken frame takes two pixels on each side, which leaves 9 by 9 of the 13 pixels for the
  // mark.
  RECT inside{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
  fill_system(dc, inside, check == BST_INDETERMINATE || !enabled ? COLOR_BTNFACE : COLOR_WINDOW);
  if (check == BST_UNCHECKED) return;
  // A tick: down three pixels from the left, then up to the right, three pixels thick.
  COLORREF ink = GetSysColor(check == BST_INDETERMINATE || !enabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
  for (int i = 0; i < 7; ++i) {
    int x = inside.left + 1 + i;
    // For i from 0 to 6 the offsets are 3, 4, 5, 6, 5, 4, 3. The lowest point is three pixels
    // thick and so ends at row 8, the last row of the inside.
    int y = inside.top + (i < 3 ? 3 + i : 7 - (i - 2));
    for (int k = 0; k < 3; ++k) SetPixel(dc, x, y + k, ink);
  }
}

void paint(HWND hwnd, ButtonState& s) {
  ControlPaint paint(hwnd);
  if (!paint.dc) return;
  HDC dc = paint.dc;
  RECT r = paint.client;
  DWORD style = DWORD(GetWindowLongA(hwnd, GWL_STYLE));
  DWORD type = style & BS_TYPEMASK;
  bool enabled = IsWindowEnabled(hwnd);
  std::string text = window_text(hwnd);
  HGDIOBJ old_font = SelectObject(dc, font_or_default(s.font));
  // The parent's answer also sets the text colour in `dc`, so this must come before GetTextColor
  // below.
  HBRUSH background = parent_colours(hwnd, dc, is_push(type) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
  COLORREF ink = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);

  if (type == BS_GROUPBOX) {
    // An empty caption is measured as "X", so the top edge of the frame sits at the same height
    // with or without a text.
    SIZE t = text_size(s.font, text.empty() ? "X" : text);
    int line = t.cy / 2;
    RECT frame{r.left, r.top + line, r.right, r.bottom};
    bevel(dc, frame, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    // The second bevel lies one pixel further in with the two colours swapped, which makes the
    // frame look like an engraved line.
    bevel(dc, RECT{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1}, COLOR_BTNHIGHLIGHT,
          COLOR_BTNSHADOW);
    if (!text.empty()) {
      // The strip wipes out the frame behind the caption with two pixels to spare on either side:
      // a text 40 wide gets a strip from 8 to 52 and starts at 10. The inside of the group box is
      // not filled, as other controls may lie there.
      RECT label{r.left + 8, r.top, r.left + 8 + t.cx + 4, r.top + t.cy};
      FillRect(dc, &label, background);
      label.left += 2;
      draw_label(dc, text, label, DT_LEFT | DT_TOP | DT_SINGLELINE, ink);
    }
  } else if (is_push(type) || (style & BS_PUSHLIKE)) {
    // A push-like check box or radio button has no mark, so it shows its checked state by staying
    // down.
    bool down = s.pushed || ((style & BS_PUSHLIKE) && s.check == BST_CHECKED);
    fill_system(dc, r, COLOR_BTNFACE);
    RECT face = r;
    // The default button gives up one pixel all round for a dark outline; the face, label and
    // focus frame are then laid out in what remains.
    if (type == BS_DEFPUSHBUTTON) {
      FrameRect(dc, &face, system_brush(COLOR_WINDOWFRAME));
      InflateRect(&face, -1, -1);
    }
    if (down) {
      FrameRect(dc, &face, system_brush(COLOR_BTNSHADOW));
    } else {
      raised_frame(dc, face);
    }
    RECT label = face;
    if (down) OffsetRect(&label, 1, 1);
    draw_label(dc, text, label, DT_CENTER | DT_VCENTER | DT_SINGLELINE, ink);
    if (s.focused) {
      RECT focus{face.left + 3, face.top + 3, face.right - 3, face.bottom - 3};
      focus_frame(dc, focus);
    }
  } else {
    FillRect(dc, &r, background);
    constexpr int kBox = 13;
    bool left_text = (style & BS_LEFTTEXT) != 0;
    // Centres the mark vertically: in a client area 23 high it runs from 5 to 18.
    int box_top = r.top + (r.bottom - r.top - kBox) / 2;
    RECT box = left_text ? RECT{r.right - kBox, box_top, r.right, box_top + kBox}
                         : RECT{r.left, box_top, r.left + kBox, box_top + kBox};
    paint_mark(dc, type, s.check, box, enabled);
    RECT label = left_text ? RECT{r.left, r.top, r.right - kBox - 4, r.bottom}
                           : RECT{r.left + kBox + 4, r.top, r.right, r.bottom};
    draw_label(dc, text, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE, ink);
    if (s.focused && !text.empty()) {
      SIZE t = text_size(s.font, text);
      int top = label.top + (label.bottom - label.top - t.cy) / 2;
      // The frame hugs the text rather than the whole label, and is cut at the label's right edge
      // when the text is too long.
      focus_frame(dc, RECT{label.left - 1, top - 1, std::min(label.right, label.left + t.cx + 1), top + t.cy + 1});
    }
  }
  SelectObject(dc, old_font);
}

// While the mouse is captured the position can lie left of or above the window, so the coordinates
// have to be read as signed values.
bool inside_client(HWND hwnd, LPARAM lparam) {
  RECT r;
  GetClientRect(hwnd, &r);
  return PtInRect(&r, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
}

// Repaints only on a real change, so mouse moves and repeated key-downs during a press cause no
// flicker.
void set_pushed(HWND hwnd, ButtonState& s, bool pushed) {
  if (s.pushed == pushed) return;
  s.pushed = pushed;
  InvalidateRect(hwnd, nullptr, TRUE);
}

}  // namespace

LRESULT CALLBACK button_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto state = control_state<ButtonState>(hwnd);
  if (!state) return 0;
  ButtonState& s = *state;
  LRESULT result = 0;
  if (handle_font_message(s, hwnd, message, wparam, lparam, &result)) return result;
  DWORD type = button_type(hwnd);
  switch (message) {
    case WM_GETDLGCODE:
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (is_radio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      return DLGC_BUTTON;
    case WM_PAINT:
      paint(hwnd, s);
      return 0;
    // Reports the erasing as done; paint() fills what background the button needs.
    case WM_ERASEBKGND:
      return 1;
    case WM_NCHITTEST:
      // A group box lets the mouse through to what lies under it.
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_SETTEXT:
    case WM_ENABLE: {
      // The default procedure has to store the new text or enabled state first, since paint()
      // reads both back from the window.
      LRESULT r = DefWindowProcA(hwnd, message, wparam, lparam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click.
    // Treating it as a press keeps rapid clicking from losing every other click.
    case WM_LBUTTONDBLCLK:
      if (type == BS_GROUPBOX) return 0;
      SetFocus(hwnd);
      SetCapture(hwnd);
      s.tracking = true;
      set_pushed(hwnd, s, true);
      return 0;
    case WM_MOUSEMOVE:
      // Dragging off the button lets it up and dragging back presses it again, while the capture
      // stays.
      if (s.tracking) set_pushed(hwnd, s, inside_client(hwnd, lparam));
      return 0;
    case WM_LBUTTONUP:
      if (!s.tracking) return 0;
      // ReleaseCapture sends WM_CAPTURECHANGED before it returns, so `tracking` is cleared first
      // and that message finds nothing to cancel. The click comes last, when the capture is
      // already free for whatever the parent does in reply.
      s.tracking = false;
      set_pushed(hwnd, s, false);
      ReleaseCapture();
      if (inside_client(hwnd, lparam)) click(hwnd, s);
      return 0;
    case WM_CAPTURECHANGED:
      // The capture was taken away in the middle of a press: the button comes up without a click.
      if (s.tracking) {
        s.tracking = false;
        set_pushed(hwnd, s, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (wparam == VK_SPACE && type != BS_GROUPBOX) set_pushed(hwnd, s, true);
      return 0;
    case WM_KEYUP:
      // Needs a press that began with the key: a space released during a mouse press does not
      // click.
      if (wparam == VK_SPACE && s.pushed && !s.tracking) {
        set_pushed(hwnd, s, false);
        click(hwnd, s);
      }
      return 0;
    case WM_CHAR:
      return 0;
    case WM_SETFOCUS:
      s.focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (GetWindowLongA(hwnd, GWL_STYLE) & BS_NOTIFY) notify_parent(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      // A press by keyboard ends with the focus, so a later key-up does not click. A mouse press
      // lives on, since the capture decides its end.
      if (!s.tracking) s.pushed = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (GetWindowLongA(hwnd, GWL_STYLE) & BS_NOTIFY) notify_parent(hwnd, BN_KILLFOCUS);
      return 0;
    case BM_GETCHECK:
      return (is_check_box(type) || is_radio(type)) ? LRESULT(s.check) : 0;
    case BM_SETCHECK: {
      UINT check = UINT(wparam);
      // Brings the value into the range of the type: 2 becomes checked on a button with two
      // states, and anything above 2 becomes unchecked.
      if (check > BST_INDETERMINATE || (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE))
        check = check == BST_INDETERMINATE ? BST_CHECKED : BST_UNCHECKED;
      if (!is_check_box(type) && !is_radio(type)) return 0;
      if (s.check != check) {
        s.check = check;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case BM_GETSTATE:
      // The check state fills the low two bits, with pushed 4 and focus 8 above it: a checked
      // button with the focus gives 9.
      return LRESULT(s.check | (s.pushed ? BST_PUSHED : 0) | (s.focused ? BST_FOCUS : 0));
    case BM_SETSTATE:
      // Changes the look alone; no click follows and the parent is not told.
      set_pushed(hwnd, s, wparam != 0);
      return 0;
    case BM_SETSTYLE: {
      DWORD style = DWORD(GetWindowLongA(hwnd, GWL_STYLE));
      // Replaces the type bits and keeps the rest of the style, such as BS_NOTIFY or WS_GROUP.
      SetWindowLongA(hwnd, GWL_STYLE, LONG((style & ~BS_TYPEMASK) | (DWORD(wparam) & BS_TYPEMASK)));
      if (LOWORD(lparam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      if (IsWindowEnabled(hwnd) && type != BS_GROUPBOX) click(hwnd, s);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

}  // namespace norv::platform::user
