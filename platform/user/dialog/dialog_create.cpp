// Dialogs from templates: dialog units, the dialog window and its controls, WM_INITDIALOG, and
// the dialog class's own procedure (DefDlgProc).
#include <algorithm>

#include "user/controls/controls.h"
#include "user/dialog/dialog.h"
#include "display/display.h"
#include "user/window_tree.h"
#include "win/gdi.h"
#include "win/resource.h"

namespace norv::platform::user {

namespace {

// v * numerator / denominator, rounded half away from zero.
int mul_div(int v, int numerator, int denominator) {
  // The product is taken in 64 bits so that it can't overflow before the division. Adding or
  // subtracting half the denominator makes the truncating division round: -3 * 6 / 4 is (-18 - 2)
  // / 4 = -5, and 3 * 6 / 4 is 5.
  long long product = static_cast<long long>(v) * numerator;
  long long half = denominator / 2;
  return int(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

// Base units of a font: the average width of the Latin letters, rounded, and the height.
SIZE font_units(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE extent{};
  GetTextExtentPoint32A(dc, kLetters, 52, &extent);
  // The old font goes back before the DC is deleted, so that the measured font is no longer
  // selected anywhere and can be deleted later by its owner.
  SelectObject(dc, old);
  DeleteDC(dc);
  // The 52 letters divided by 26 give twice the average width, and adding 1 before halving rounds
  // it: 338 pixels give 13, then 14 / 2 = 7. The minimum of 1 keeps a failed measurement from
  // collapsing the dialog to nothing.
  return SIZE{std::max<LONG>(1, (extent.cx / 26 + 1) / 2), std::max<LONG>(1, tm.tmHeight)};
}

// A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
// height: with 8 by 16, 50 units across are 100 pixels and 14 down are 28. Edges are converted
// rather than sizes, so controls that touch in units also touch in pixels.
RECT to_pixels(const RECT& units, SIZE base) {
  return RECT{mul_div(units.left, base.cx, 4), mul_div(units.top, base.cy, 8), mul_div(units.right, base.cx, 4),
              mul_div(units.bottom, base.cy, 8)};
}

HFONT template_font(const DialogTemplate& t) {
  if (!t.has_font) return nullptr;
  LOGFONTA lf{};
  // Points become pixels at 96 per inch, and the negative sign asks for character height without
  // internal leading: 8 points give -11.
  lf.lfHeight = -mul_div(t.points, 96, 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  // The name is cut to leave one byte, and the zeroed structure supplies the terminator.
  std::size_t n = std::min<std::size_t>(t.face.size(), LF_FACESIZE - 1);
  std::copy_n(t.face.data(), n, lf.lfFaceName);
  return CreateFontIndirectA(&lf);
}

// A template may name a class of its own that reserves fewer window bytes; the DWLP_ slots must
// not be touched then, and the procedure comes from DialogState instead.
bool has_dialog_bytes(HWND hwnd) { return int(GetClassLongA(hwnd, GCL_CBWNDEXTRA)) >= DLGWINDOWEXTRA; }

// Messages whose answer the dialog procedure returns itself rather than through DWLP_MSGRESULT.
bool answers_directly(UINT message) {
  return message == WM_INITDIALOG || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
}

HWND default_button(HWND dialog, const DialogState& s) {
  // An id set by DM_SETDEFID wins even when no control has it, and the result is then null.
  if (s.default_id) return GetDlgItem(dialog, s.default_id);
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) return c;
  return nullptr;
}

// The old button has to be looked up before default_id changes, because default_button reads it.
// Only controls that report themselves as push buttons get a new style.
void set_default_id(HWND dialog, DialogState& s, WORD id) {
  // The old default push button becomes a plain one, the new one the default.
  HWND old = default_button(dialog, s);
  HWND now = GetDlgItem(dialog, id);
  if (old && old != now && (SendMessageA(old, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
    SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  if (now && (SendMessageA(now, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
    SendMessageA(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  s.default_id = id;
}

void restore_focus(HWND dialog, DialogState& s) {
  // The saved control may have been destroyed or moved to another parent since, so it is checked
  // before use; otherwise the first tab stop takes the focus.
  HWND target = (s.saved_focus && IsWindow(s.saved_focus) && IsChild(dialog, s.saved_focus)) ? s.saved_focus
                                                                                            : first_tab_item(dialog);
  if (target) focus_dialog_control(dialog, target);
}

}  // namespace

// The dialog flag is set by create_dialog only after CreateWindowExA returns, so messages sent
// during creation find no state and DefDlgProcA passes them to DefWindowProcA. The shared pointer
// lets a caller keep the state while a message handler destroys the window.
std::shared_ptr<DialogState> dialog_state(HWND hwnd) {
  {
    auto lock = tree_lock();
    auto w = find_window(hwnd);
    if (!w || !w->dialog) return nullptr;
  }
  return control_state<DialogState>(hwnd);
}

HWND first_tab_item(HWND dialog) { return GetNextDlgTabItem(dialog, nullptr, FALSE); }

void focus_dialog_control(HWND dialog, HWND control) {
  (void)dialog;
  // The range 0 to -1 selects the whole text, so typing replaces it.
  if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
  SetFocus(control);
}

const std::uint8_t* find_dialog_resource(HINSTANCE instance, LPCSTR name, std::size_t* size) {
  HRSRC found = FindResourceA(reinterpret_cast<HMODULE>(instance), name, RT_DIALOG);
  if (!found) return nullptr;
  *size = SizeofResource(reinterpret_cast<HMODULE>(instance), found);
  return static_cast<const std::uint8_t*>(LockResource(LoadResource(reinterpret_cast<HMODULE>(instance), found)));
}

HWND create_dialog(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param, bool modal) {
  HFONT font = template_font(t);
  SIZE units = font ? font_units(font) : SIZE{LOWORD(GetDialogBaseUnits()), HIWORD(GetDialogBaseUnits())};
  DWORD style = t.style;
  DWORD ex_style = t.ex_style;
  if (style & DS_MODALFRAME) ex_style |= WS_EX_DLGMODALFRAME;
  if (style & DS_SYSMODAL) ex_style |= WS_EX_TOPMOST;
  if (style & DS_CONTROL) {
    // A dialog used as a control loses its caption and popup styles and becomes a child.
    // WS_EX_CONTROLPARENT then makes the tab search go into it.
    style = (style & ~DWORD(WS_CAPTION | WS_SYSMENU | WS_POPUP)) | WS_CHILD;
    ex_style |= WS_EX_CONTROLPARENT;
  }
  RECT client = to_pixels(t.units, units);
  RECT frame{0, 0, client.right - client.left, client.bottom - client.top};
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // The template gives the client area, while CreateWindowExA wants the outer frame.
  // AdjustWindowRectEx moves the left and top edges to negative offsets, so a client left of 20
  // with a 3-pixel border gives x = 17.
  int x = client.left + frame.left, y = client.top + frame.top;
  HWND owner = parent;
  if (!(style & WS_CHILD)) {
    // The caller may pass a child control as parent, but a popup is owned by a top-level window.
    if (owner) owner = GetAncestor(owner, GA_ROOT);
    if (style & DS_CENTER) {
      SIZE screen = display::current().desktop_size();
      x = (screen.cx - width) / 2;
      y = (screen.cy - height) / 2;
    } else if (owner && !(style & DS_ABSALIGN)) {
      POINT origin{0, 0};
      ClientToScreen(owner, &origin);
      x += origin.x;
      y += origin.y;
    }
    // A dialog opens whole on the screen (its title bar first where the screen is too small):
    // one placed at the template's origin without an owner would hang off its top-left corner.
    const SIZE screen = display::current().desktop_size();
    // The order of min and max matters: on a screen 800 wide, a dialog 300 wide at 700 moves to
    // 500, while one 900 wide gets -100 from min and then 0 from max.
    x = std::max(0, std::min(x, int(screen.cx) - width));
    y = std::max(0, std::min(y, int(screen.cy) - height));
  }
  const char* class_name = t.class_name.empty() ? kDialogClass : t.class_name.c_str();
  // The window is made hidden whatever the template says, and shown at the end, once its controls
  // exist and WM_INITDIALOG has been answered.
  HWND dialog = CreateWindowExA(ex_style, class_name, t.title.c_str(), style & ~WS_VISIBLE, x, y, width, height,
                                owner, nullptr, instance, reinterpret_cast<LPVOID>(param));
  if (!dialog) {
    if (font) DeleteObject(font);
    return nullptr;
  }
  {
    auto lock = tree_lock();
    if (auto w = find_window(dialog)) w->dialog = true;
  }
  auto state = dialog_state(dialog);
  state->proc = proc;
  state->font = font;
  // From here on the font belongs to the dialog and WM_NCDESTROY deletes it, so the later failure
  // paths don't delete it themselves.
  state->own_font = font != nullptr;
  state->units = units;
  state->modal = modal;
  // DefDlgProcA reads the procedure from this slot on every message, so a program can replace it
  // with SetWindowLongPtrA.
  if (has_dialog_bytes(dialog)) SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (font) SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  for (const DialogItemTemplate& item : t.items) {
    RECT r = to_pixels(item.units, units);
    const void* data = item.creation_data.empty() ? nullptr : item.creation_data.data();
    HWND control = CreateWindowExA(item.ex_style | WS_EX_NOPARENTNOTIFY, item.class_name.c_str(), item.text.c_str(),
                                   item.style | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance,
                                   const_cast<void*>(data));
    // Creating a control runs its window procedure, which may destroy the dialog.
    if (!IsWindow(dialog)) return nullptr;
    if (!control) {
      // With DS_NOFAILCREATE a control that can't be made is left out; without it the whole dialog
      // fails.
      if (t.style & DS_NOFAILCREATE) continue;
      DestroyWindow(dialog);
      return nullptr;
    }
    // The template's order is the tab order: each control goes below the ones before it.
    SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (font) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }

  HWND first = first_tab_item(dialog);
  // A nonzero answer asks for the default focus; zero means the procedure chose the focus itself.
  // For a top-level dialog the control is just remembered, and restore_focus applies it on
  // activation. A child dialog isn't activated, so it takes the focus at once.
  if (SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && first && IsWindow(first)) {
    state->saved_focus = first;
    if (style & WS_CHILD) focus_dialog_control(dialog, first);
  }
  if (!IsWindow(dialog)) return nullptr;
  // A modal dialog is shown even without WS_VISIBLE in its template. One that was already ended
  // during WM_INITDIALOG stays hidden.
  if (((t.style & WS_VISIBLE) || modal) && !state->ended) {
    if (t.style & DS_SETFOREGROUND) SetForegroundWindow(dialog);
    ShowWindow(dialog, SW_SHOWNORMAL);
  }
  return IsWindow(dialog) ? dialog : nullptr;
}

}  // namespace norv::platform::user

using namespace norv::platform::user;
namespace display = norv::platform::display;

// The dialog procedure sees each message first, and the defaults below run only for what it leaves
// unhandled. The local shared pointer keeps the state valid even if that procedure destroys the
// window.
LRESULT DefDlgProcA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto state = dialog_state(hwnd);
  if (!state) return DefWindowProcA(hwnd, msg, wparam, lparam);
  DLGPROC proc = state->proc;
  bool bytes = has_dialog_bytes(hwnd);
  if (bytes) {
    proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hwnd, DWLP_DLGPROC));
    // Cleared before the call, so that a handled message without a result of its own returns 0 and
    // not the value left by an earlier one.
    SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 0);
  }
  if (proc) {
    INT_PTR handled = proc(hwnd, msg, wparam, lparam);
    if (answers_directly(msg)) {
      // The answer to WM_INITDIALOG goes back even when it is zero, since create_dialog acts on
      // it. A zero answer to a colour message falls through to the default brush.
      if (handled || msg == WM_INITDIALOG) return handled;
    } else if (handled) {
      return bytes && IsWindow(hwnd) ? GetWindowLongPtrA(hwnd, DWLP_MSGRESULT) : 0;
    }
  }
  if (!IsWindow(hwnd)) return 0;
  DialogState& s = *state;
  switch (msg) {
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // Focus outside the dialog leaves the earlier saved control in place.
        if (focus && IsChild(hwnd, focus)) s.saved_focus = focus;
      } else {
        restore_focus(hwnd, s);
      }
      return 0;
    case WM_SETFOCUS:
      restore_focus(hwnd, s);
      return 0;
    case WM_CLOSE:
      // Closing acts as a click on Cancel. It is posted, so it is handled after WM_CLOSE has
      // returned, and it is sent even when there is no Cancel button, with a null handle.
      PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s.font);
    case DM_GETDEFID: {
      HWND button = default_button(hwnd, s);
      WORD id = s.default_id ? s.default_id : button ? WORD(GetDlgCtrlID(button)) : 0;
      return id ? LRESULT(MAKELONG(id, DC_HASDEFID)) : 0;
    }
    case DM_SETDEFID:
      set_default_id(hwnd, s, WORD(wparam));
      return TRUE;
    case WM_NEXTDLGCTL: {
      // A nonzero lparam means wparam is the control to focus; otherwise wparam picks the
      // direction, nonzero going back.
      HWND target = lparam ? reinterpret_cast<HWND>(wparam) : GetNextDlgTabItem(hwnd, GetFocus(), wparam != 0);
      if (target) focus_dialog_control(hwnd, target);
      return 0;
    }
    case WM_NCDESTROY:
      if (s.own_font && s.font) DeleteObject(s.font);
      // Cleared so that a later WM_GETFONT can't hand out a deleted font.
      s.font = nullptr;
      return DefWindowProcA(hwnd, msg, wparam, lparam);
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

// Width in the low word and height in the high word; create_dialog uses these for templates
// without a font.
LONG GetDialogBaseUnits() { return LONG(MAKELONG(8, 16)); }

// Uses the units of the dialog's own font, as create_dialog did for its controls, so the results
// line up with them. A null rectangle reports the same error as a window that isn't a dialog.
BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  auto state = dialog_state(dialog);
  if (!state || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = RECT{mul_div(rect->left, state->units.cx, 4), mul_div(rect->top, state->units.cy, 8),
               mul_div(rect->right, state->units.cx, 4), mul_div(rect->bottom, state->units.cy, 8)};
  return TRUE;
}

HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialog, HWND parent, DLGPROC proc,
                                LPARAM param) {
  auto t = read_dialog_template(reinterpret_cast<const std::uint8_t*>(dialog), SIZE_MAX);
  if (!t) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return create_dialog(instance, *t, parent, proc, param, false);
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  std::size_t size = 0;
  const std::uint8_t* data = find_dialog_resource(instance, name, &size);
  // The last error stays as the resource lookup left it; only a template that can't be read sets
  // one here.
  if (!data) return nullptr;
  auto t = read_dialog_template(data, size);
  if (!t) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return create_dialog(instance, *t, parent, proc, param, false);
}
