// The calls on a dialog's controls: texts, check states, and the tab and group order.
#include <cstdio>
#include <vector>

#include "user/dialog/dialog.h"
#include "user/window_tree.h"

namespace norv::platform::user {

namespace {

DWORD style_of(HWND hwnd) { return DWORD(GetWindowLongA(hwnd, GWL_STYLE)); }

// A control that can take the focus: shown and enabled by its own style (the dialog itself may
// still be hidden).
bool can_focus(HWND hwnd) { return (style_of(hwnd) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }

// The dialog's controls in tab order; the controls of a child dialog (WS_EX_CONTROLPARENT) take
// its place.
void collect_controls(HWND parent, std::vector<HWND>& out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetWindowLongA(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
      if (can_focus(c)) collect_controls(c, out);
    } else {
      out.push_back(c);
    }
  }
}

}  // namespace

}  // namespace norv::platform::user

using namespace norv::platform::user;

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SetWindowTextA(control, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int max_count) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) {
    if (text && max_count > 0) text[0] = '\0';
    return 0;
  }
  return UINT(GetWindowTextA(control, text, max_count));
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wparam, LPARAM lparam) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SendMessageA(control, msg, wparam, lparam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return FALSE;
  SendMessageA(control, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control ? UINT(SendMessageA(control, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id) {
  bool found = false;
  for (int id = first_id; id <= last_id; ++id) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) continue;
    found = true;
    SendMessageA(control, BM_SETCHECK, id == check_id ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return found ? TRUE : FALSE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::vector<HWND> controls;
  collect_controls(dialog, controls);
  std::vector<HWND> stops;
  for (HWND c : controls)
    if (can_focus(c) && (style_of(c) & WS_TABSTOP)) stops.push_back(c);
  if (stops.empty()) return nullptr;
  // Where the search starts: the control's place among all controls.
  std::size_t count = controls.size();
  std::size_t at = count;
  for (std::size_t i = 0; i < count; ++i)
    if (controls[i] == control) at = i;
  if (at == count) return previous ? stops.back() : stops.front();
  for (std::size_t k = 1; k <= count; ++k) {
    std::size_t i = previous ? (at + count - k) % count : (at + k) % count;
    HWND c = controls[i];
    if (can_focus(c) && (style_of(c) & WS_TABSTOP)) return c;
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (!control) return GetNextDlgTabItem(dialog, nullptr, previous);
  // The group: from the WS_GROUP control at or before `control` to the next one.
  HWND start = control;
  while (!(style_of(start) & WS_GROUP)) {
    HWND before = GetWindow(start, GW_HWNDPREV);
    if (!before) break;
    start = before;
  }
  std::vector<HWND> group{start};
  for (HWND h = GetWindow(start, GW_HWNDNEXT); h && !(style_of(h) & WS_GROUP); h = GetWindow(h, GW_HWNDNEXT))
    group.push_back(h);
  std::size_t at = 0;
  for (std::size_t i = 0; i < group.size(); ++i)
    if (group[i] == control) at = i;
  for (std::size_t k = 1; k <= group.size(); ++k) {
    std::size_t i = previous ? (at + group.size() - k) % group.size() : (at + k) % group.size();
    if (can_focus(group[i])) return group[i];
  }
  return control;
}
