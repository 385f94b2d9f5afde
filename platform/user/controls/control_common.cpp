// Helpers the layer's own controls share.
#include "user/controls/control_common.h"

#include <vector>

namespace norv::platform::user {

// Supplies what the controls' window procedures and paint code have in common: font handling,
// messages to the parent, and drawing with system colours. A control offers each message to
// handle_font_message first and stops when it returns true, with the answer in `result`. The font
// is only stored, never freed, so it must outlive its use by the control. Painting goes from
// parent_colours(), which prepares the device context, to the frames and draw_label().
bool handle_font_message(ControlBase& base, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                         LRESULT* result) {
  if (message == WM_SETFONT) {
    base.font = reinterpret_cast<HFONT>(wparam);
    if (LOWORD(lparam)) InvalidateRect(hwnd, nullptr, TRUE);
    *result = 0;
    return true;
  }
  if (message == WM_GETFONT) {
    *result = reinterpret_cast<LRESULT>(base.font);
    return true;
  }
  return false;
}

HFONT font_or_default(HFONT font) {
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The parent handles the message before this returns and may send messages back, so a control
// should have its state up to date before calling.
void notify_parent(HWND control, int code) {
  HWND parent = GetParent(control);
  if (!parent) return;
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

HBRUSH parent_colours(HWND control, HDC dc, UINT ctlcolor_message) {
  HWND parent = GetParent(control);
  LRESULT brush = 0;
  if (parent) brush = SendMessageA(parent, ctlcolor_message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  // Without a parent, or when the parent returns no brush, the default procedure chooses brush and
  // colours.
  if (!brush) brush = DefWindowProcA(control, ctlcolor_message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  return reinterpret_cast<HBRUSH>(brush);
}

void fill_system(HDC dc, const RECT& rect, int colour) { FillRect(dc, &rect, system_brush(colour)); }

void bevel(HDC dc, const RECT& r, int light, int dark) {
  // Nested frames shrink by a pixel per step, so a tiny rectangle can become empty; nothing is
  // drawn then.
  if (r.right <= r.left || r.bottom <= r.top) return;
  // The light edges stop one pixel short, which leaves the top right and bottom left corners to
  // the dark ones.
  fill_system(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, light);
  fill_system(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, light);
  fill_system(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, dark);
  fill_system(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, dark);
}

void raised_frame(HDC dc, const RECT& r) {
  bevel(dc, r, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
  bevel(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, COLOR_3DLIGHT, COLOR_BTNSHADOW);
}

void sunken_frame(HDC dc, const RECT& r) {
  bevel(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
  bevel(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
}

void focus_frame(HDC dc, const RECT& r) {
  COLORREF c = GetSysColor(COLOR_WINDOWTEXT);
  // Sets every second pixel. Right and bottom lie just outside the rectangle, hence the -1 for
  // those edges.
  for (LONG x = r.left; x < r.right; x += 2) {
    SetPixel(dc, x, r.top, c);
    SetPixel(dc, x, r.bottom - 1, c);
  }
  for (LONG y = r.top; y < r.bottom; y += 2) {
    SetPixel(dc, r.left, y, c);
    SetPixel(dc, r.right - 1, y, c);
  }
}

void draw_label(HDC dc, std::string_view text, RECT rect, UINT format, COLORREF colour) {
  int old_mode = SetBkMode(dc, TRANSPARENT);
  COLORREF old_colour = SetTextColor(dc, colour);
  // The "&" before a letter marks its shortcut; the letter is drawn without the marker.
  std::string shown;
  if (format & DT_NOPREFIX) {
    shown = text;
  } else {
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Skips the marker and copies the next character as it is: "&File" gives "File", "A && B"
      // gives "A & B", and a lone "&" at the end stays.
      if (text[i] == '&' && i + 1 < text.size()) ++i;
      shown += text[i];
    }
  }
  // The markers are already gone, so DrawTextA must not interpret an "&" that remains.
  DrawTextA(dc, shown.c_str(), int(shown.size()), &rect, format | DT_NOPREFIX);
  SetTextColor(dc, old_colour);
  SetBkMode(dc, old_mode);
}

SIZE text_size(HFONT font, std::string_view text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font_or_default(font));
  SIZE size{};
  GetTextExtentPoint32A(dc, text.data(), int(text.size()), &size);
  // An empty text has no width but still gets the font's line height, so layouts built on it do
  // not collapse.
  if (text.empty()) {
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    size.cy = tm.tmHeight;
  }
  // The font has to leave the device context before that is deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  return size;
}

std::string window_text(HWND hwnd) {
  int length = int(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
  std::vector<char> buffer(std::size_t(length) + 1);
  int got = int(SendMessageA(hwnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data())));
  // Uses the count actually copied, which may be less than the length asked for before.
  return std::string(buffer.data(), std::size_t(std::max(0, got)));
}

}  // namespace norv::platform::user
