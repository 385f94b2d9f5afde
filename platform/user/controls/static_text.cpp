// The "Static" class: texts (left, centred, right, wrapped or not), icons, filled and framed
// rectangles and etched lines.
#include "user/controls/control_common.h"
#include "user/controls/controls.h"
#include "user/window_tree.h"
#include "win/user_icon.h"

namespace norv::platform::user {

namespace {

// Shows a text, an icon or a plain shape, chosen by the type bits of the window style. static_proc
// fetches the per-window state, offers each message to the shared font handling first, and then
// answers it or hands it to DefWindowProcA. The text is not kept in the state but read through
// window_text whenever it is needed; the state adds just the icon handle. load_icon renews that
// handle on creation and after a text change, and paint only reads it.
struct StaticState : ControlBase {
  HICON icon = nullptr;  // SS_ICON: the icon the text names, shared (never destroyed)
};

// An icon static's icon is the one its text names in the module that made it (a dialog's
// module); the control takes the icon's size, as dialogs lay icons out.
void load_icon(HWND hwnd, StaticState& s, bool resize) {
  // Cleared first, so an empty name or a failed load leaves no icon instead of the one the
  // previous text named.
  s.icon = nullptr;
  const std::string name = window_text(hwnd);
  if (name.empty()) return;
  auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWL_HINSTANCE));
  s.icon = LoadIconA(instance, name.c_str());
  // A failed load leaves the control's size alone. The zero position below is ignored because of
  // SWP_NOMOVE.
  if (s.icon && resize)
    SetWindowPos(hwnd, nullptr, 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void paint(HWND hwnd, StaticState& s) {
  ControlPaint paint(hwnd);
  if (!paint.dc) return;
  HDC dc = paint.dc;
  RECT r = paint.client;
  DWORD style = DWORD(GetWindowLongA(hwnd, GWL_STYLE));
  // The type is a number, not a set of flags, so it is masked out and compared whole;
  // SS_CENTERIMAGE, SS_NOPREFIX and SS_SUNKEN are separate bits tested on the full style.
  DWORD type = style & SS_TYPEMASK;
  HGDIOBJ old_font = SelectObject(dc, font_or_default(s.font));
  // Asked before any drawing, because the answer to this message can set the DC's text colour,
  // which the text case reads back with GetTextColor.
  HBRUSH background = parent_colours(hwnd, dc, WM_CTLCOLORSTATIC);
  switch (type) {
    case SS_BLACKRECT: fill_system(dc, r, COLOR_WINDOWFRAME); break;
    case SS_GRAYRECT: fill_system(dc, r, COLOR_BTNSHADOW); break;
    case SS_WHITERECT: fill_system(dc, r, COLOR_BTNHIGHLIGHT); break;
    case SS_BLACKFRAME: FrameRect(dc, &r, system_brush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYFRAME: FrameRect(dc, &r, system_brush(COLOR_BTNSHADOW)); break;
    case SS_WHITEFRAME: FrameRect(dc, &r, system_brush(COLOR_BTNHIGHLIGHT)); break;
    case SS_ETCHEDHORZ:
      bevel(dc, RECT{r.left, r.top, r.right, r.top + 2}, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
      break;
    case SS_ETCHEDVERT:
      bevel(dc, RECT{r.left, r.top, r.left + 2, r.bottom}, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
      break;
    case SS_ICON:
      FillRect(dc, &r, background);
      if (s.icon) DrawIconEx(dc, 0, 0, s.icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
      break;
    case SS_ETCHEDFRAME:
      bevel(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
      // The second bevel lies one pixel further in with the colours swapped, which turns two edges
      // into an etched groove.
      bevel(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
      break;
    default: {
      // The background has to be filled here, since WM_ERASEBKGND is answered without painting
      // anything.
      FillRect(dc, &r, background);
      UINT format = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS;
      if (type == SS_CENTER) format = DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS;
      if (type == SS_RIGHT) format = DT_RIGHT | DT_WORDBREAK | DT_EXPANDTABS;
      if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) format = DT_LEFT | DT_SINGLELINE | DT_EXPANDTABS;
      // DT_VCENTER works only on single-line text, so wrapping is taken out; a centred, wrapped
      // text becomes one line centred both ways.
      if (style & SS_CENTERIMAGE) format = (format & ~UINT(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
      if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
      COLORREF ink = IsWindowEnabled(hwnd) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
      draw_label(dc, window_text(hwnd), r, format, ink);
      break;
    }
  }
  if (style & SS_SUNKEN) bevel(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
  SelectObject(dc, old_font);
}

}  // namespace

LRESULT CALLBACK static_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto state = control_state<StaticState>(hwnd);
  if (!state) return 0;
  LRESULT result = 0;
  if (handle_font_message(*state, hwnd, message, wparam, lparam, &result)) return result;
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_CREATE:
      if ((GetWindowLongA(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) load_icon(hwnd, *state, true);
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_PAINT:
      paint(hwnd, *state);
      return 0;
    case WM_ERASEBKGND:
      // Nonzero reports the background as erased, so it is not filled twice.
      return 1;
    case WM_NCHITTEST:
      // Without SS_NOTIFY a static lets the mouse through to its parent.
      if (!(GetWindowLongA(hwnd, GWL_STYLE) & SS_NOTIFY)) return HTTRANSPARENT;
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_LBUTTONDOWN:
      notify_parent(hwnd, STN_CLICKED);
      return 0;
    case WM_SETTEXT:
    case WM_ENABLE: {
      // The default handling stores the new text first; load_icon reads it back, and in the other
      // order would load the icon of the old name.
      LRESULT r = DefWindowProcA(hwnd, message, wparam, lparam);
      if (message == WM_SETTEXT && (GetWindowLongA(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) load_icon(hwnd, *state, true);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

}  // namespace norv::platform::user
