// Cursors (the built-in shapes, SetCursor, ShowCursor counting), the caret and system metrics.
#include <array>
#include <mutex>

#include "user/display.h"
#include "user/input.h"
#include "user/window_ops.h"
#include "user/window_tree.h"
#include "win/errors.h"

namespace norv::platform::user {

namespace {

struct Cursor {
  int id;
};

constexpr std::array<int, 13> kBuiltinIds{32512, 32513, 32514, 32515, 32516, 32642, 32643,
                                          32644, 32645, 32646, 32648, 32649, 32650};

Cursor* builtin(int id) {
  static std::array<Cursor, kBuiltinIds.size()> cursors = [] {
    std::array<Cursor, kBuiltinIds.size()> c{};
    for (std::size_t i = 0; i < kBuiltinIds.size(); ++i) c[i].id = kBuiltinIds[i];
    return c;
  }();
  for (Cursor& c : cursors)
    if (c.id == id) return &c;
  return nullptr;
}

bool is_builtin(HCURSOR h) {
  auto* p = reinterpret_cast<Cursor*>(h);
  return p && builtin(p->id) == p;
}

struct CursorState {
  std::mutex mutex;
  HCURSOR current = nullptr;
  int show_count = 0;
};

CursorState& cursor_state() {
  static CursorState s;
  return s;
}

void tell_display() {
  int id = 0;
  {
    std::lock_guard lock(cursor_state().mutex);
    HCURSOR h = cursor_state().current;
    if (cursor_state().show_count >= 0 && h) id = is_builtin(h) ? reinterpret_cast<Cursor*>(h)->id : 32512;
  }
  display().cursor_changed(id);
}

struct CaretState {
  HWND hwnd = nullptr;
  SIZE size{};
  POINT pos{};
  int hide_count = 1;  // a new caret is hidden until ShowCaret
  UINT blink = 530;
};

CaretState& caret() {
  static CaretState c;  // guarded by the tree lock
  return c;
}

}  // namespace

int current_cursor_id() {
  std::lock_guard lock(cursor_state().mutex);
  HCURSOR h = cursor_state().current;
  if (cursor_state().show_count < 0 || !h) return 0;
  return is_builtin(h) ? reinterpret_cast<Cursor*>(h)->id : 32512;
}

}  // namespace norv::platform::user

using namespace norv::platform::user;

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
  if (IS_INTRESOURCE(name)) {
    if (Cursor* c = builtin(int(reinterpret_cast<ULONG_PTR>(name)))) return reinterpret_cast<HCURSOR>(c);
  }
  // Cursors in a module's resources come with the resource bundles.
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

BOOL DestroyCursor(HCURSOR cursor) { return cursor ? TRUE : FALSE; }

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old;
  {
    std::lock_guard lock(cursor_state().mutex);
    old = cursor_state().current;
    if (old == cursor) return old;
    cursor_state().current = cursor;
  }
  tell_display();
  return old;
}

HCURSOR GetCursor() {
  std::lock_guard lock(cursor_state().mutex);
  return cursor_state().current;
}

int ShowCursor(BOOL show) {
  int count;
  {
    std::lock_guard lock(cursor_state().mutex);
    count = cursor_state().show_count += show ? 1 : -1;
  }
  if (count == 0 || count == -1) tell_display();
  return count;
}

BOOL CreateCaret(HWND hwnd, HANDLE, int width, int height) {
  auto lock = tree_lock();
  if (!get_window(hwnd)) return FALSE;
  CaretState& c = caret();
  c.hwnd = hwnd;
  c.size = SIZE{width > 0 ? width : GetSystemMetrics(SM_CXBORDER), height > 0 ? height : GetSystemMetrics(SM_CYBORDER)};
  c.pos = POINT{};
  c.hide_count = 1;
  return TRUE;
}

BOOL DestroyCaret() {
  auto lock = tree_lock();
  if (!caret().hwnd) return FALSE;
  caret() = CaretState{nullptr, {}, {}, 1, caret().blink};
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  auto lock = tree_lock();
  if (!caret().hwnd) return FALSE;
  caret().pos = POINT{x, y};
  return TRUE;
}

BOOL GetCaretPos(LPPOINT point) {
  auto lock = tree_lock();
  if (!point) return FALSE;
  *point = caret().pos;
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  auto lock = tree_lock();
  CaretState& c = caret();
  if (!c.hwnd || (hwnd && hwnd != c.hwnd) || c.hide_count == 0) return FALSE;
  --c.hide_count;
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  auto lock = tree_lock();
  CaretState& c = caret();
  if (!c.hwnd || (hwnd && hwnd != c.hwnd)) return FALSE;
  ++c.hide_count;
  return TRUE;
}

UINT GetCaretBlinkTime() {
  auto lock = tree_lock();
  return caret().blink;
}

BOOL SetCaretBlinkTime(UINT milliseconds) {
  auto lock = tree_lock();
  caret().blink = milliseconds;
  return TRUE;
}

int GetSystemMetrics(int index) {
  SIZE screen = display().desktop_size();
  switch (index) {
    case SM_CXSCREEN: return screen.cx;
    case SM_CYSCREEN: return screen.cy;
    case SM_CXFULLSCREEN: return screen.cx;
    case SM_CYFULLSCREEN: return screen.cy - 19;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CXHSCROLL: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_SWAPBUTTON: return 0;
    case SM_MOUSEWHEELPRESENT: return 1;
    default: return 0;
  }
}
