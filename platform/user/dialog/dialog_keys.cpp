// IsDialogMessage: the keyboard interface of dialogs (Tab order, arrows in a group, Enter for the
// default button, Esc for Cancel, "&" shortcuts) in front of the controls' own keys.
#include "user/controls/control_common.h"
#include "user/dialog/dialog.h"
#include "user/mnemonic.h"
#include "user/window_tree.h"

namespace norv::platform::user {

namespace {

LRESULT dialog_code(HWND control, const MSG& msg) {
  return control ? SendMessageA(control, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)) : 0;
}

void press_command(HWND dialog, int id, HWND button) {
  if (button && !IsWindowEnabled(button)) return;
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// Enter: the focused push button, else the default button, else IDOK.
void press_default(HWND dialog, HWND focus) {
  if (focus && (dialog_code(focus, MSG{}) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
    press_command(dialog, GetDlgCtrlID(focus), focus);
    return;
  }
  LRESULT answer = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  int id = HIWORD(DWORD(answer)) == DC_HASDEFID ? LOWORD(DWORD(answer)) : IDOK;
  press_command(dialog, id, GetDlgItem(dialog, id));
}

// A control whose text has the shortcut: buttons are pressed, a label hands the focus to the
// control after it.
bool take_shortcut(HWND dialog, char32_t key) {
  key = lower_case_char(key);
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowEnabled(c) || !(GetWindowLongA(c, GWL_STYLE) & WS_VISIBLE)) continue;
    if (mnemonic_of(window_text(c)) != key) continue;
    LRESULT code = SendMessageA(c, WM_GETDLGCODE, 0, 0);
    if (code & DLGC_STATIC) {
      if (HWND next = GetNextDlgTabItem(dialog, c, FALSE)) focus_dialog_control(dialog, next);
    } else if (code & DLGC_BUTTON) {
      SetFocus(c);
      SendMessageA(c, BM_CLICK, 0, 0);
    } else {
      focus_dialog_control(dialog, c);
    }
    return true;
  }
  return false;
}

bool is_navigation_key(WPARAM key) {
  return key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || key == VK_LEFT || key == VK_RIGHT ||
         key == VK_UP || key == VK_DOWN;
}

}  // namespace

}  // namespace norv::platform::user

using namespace norv::platform::user;

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
  if (!msg || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  HWND focus = GetFocus();
  if (focus && focus != dialog && !IsChild(dialog, focus)) focus = nullptr;
  HWND target = msg->hwnd;

  bool keyboard = msg->message == WM_KEYDOWN || msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  LRESULT code = keyboard ? dialog_code(target, *msg) : 0;
  if (keyboard && !(code & DLGC_WANTMESSAGE)) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    if (msg->message == WM_KEYDOWN && is_navigation_key(msg->wParam)) {
      switch (msg->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          if (HWND next = GetNextDlgTabItem(dialog, focus, shift)) focus_dialog_control(dialog, next);
          return TRUE;
        case VK_RETURN:
          press_default(dialog, focus);
          return TRUE;
        case VK_ESCAPE:
          press_command(dialog, IDCANCEL, GetDlgItem(dialog, IDCANCEL));
          return TRUE;
        default: {
          if (code & DLGC_WANTARROWS) break;
          bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
          HWND next = GetNextDlgGroupItem(dialog, focus, back);
          if (next && next != focus) {
            SetFocus(next);
            // Moving onto a radio button chooses it.
            if (SendMessageA(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessageA(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
      }
    }
    if (msg->message == WM_CHAR) {
      const auto c = char32_t(msg->wParam);
      // The characters of Tab, Enter and Esc were handled as keys.
      if ((c == '\t' && !(code & DLGC_WANTTAB)) || c == '\r' || c == 27) return TRUE;
      if (!(code & DLGC_WANTCHARS) && take_shortcut(dialog, c)) return TRUE;
    }
    if (msg->message == WM_SYSCHAR && take_shortcut(dialog, char32_t(msg->wParam))) return TRUE;
  }
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}
