// Keyboard focus, the active (and foreground) window and mouse capture.
#include "user/display.h"
#include "user/input.h"
#include "user/message_queue.h"
#include "user/window_ops.h"
#include "user/window_tree.h"
#include "win/errors.h"

namespace norv::platform::user {

namespace {

struct FocusState {
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
};

FocusState& fs() {
  static FocusState s;  // guarded by the tree lock
  return s;
}

bool usable_top_level(HWND h, HWND excluded) {
  auto w = find_window(h);
  return w && h != excluded && !w->is_child() && w->visible() && !w->minimized && !w->destroying &&
         !(w->style & WS_DISABLED);
}

// The window that becomes active when `leaving` stops being: its owner, else the next one in Z order.
HWND next_active(HWND leaving) {
  auto lock = tree_lock();
  auto w = find_window(leaving);
  if (w && w->owner && usable_top_level(w->owner, leaving)) return w->owner;
  for (HWND h : desktop().children)
    if (usable_top_level(h, leaving) && !(find_window(h)->ex_style & WS_EX_TOOLWINDOW)) return h;
  return nullptr;
}

}  // namespace

HWND capture_window() {
  auto lock = tree_lock();
  return fs().capture;
}

void activate_window(HWND hwnd, WORD how) {
  HWND old;
  bool minimized = false;
  {
    auto lock = tree_lock();
    old = fs().active;
    if (old == hwnd) return;
    if (hwnd) {
      auto w = find_window(hwnd);
      if (!w || w->is_child()) return;
      minimized = w->minimized;
      place_in_z(desktop(), hwnd, HWND_TOP);
    }
    fs().active = hwnd;
  }
  if (old && IsWindow(old)) {
    call_window_proc(old, WM_NCACTIVATE, FALSE, 0);
    call_window_proc(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(hwnd));
    notify_display(old);
  }
  if (hwnd) {
    notify_display(hwnd);
    call_window_proc(hwnd, WM_NCACTIVATE, TRUE, 0);
    call_window_proc(hwnd, WM_ACTIVATE, MAKEWPARAM(how, minimized ? 1 : 0), reinterpret_cast<LPARAM>(old));
  }
  // Focus never stays in a window that is no longer active.
  HWND focus = GetFocus();
  if (focus && (!hwnd || (focus != hwnd && !IsChild(hwnd, focus)))) {
    auto lock = tree_lock();
    if (fs().focus == focus) {
      fs().focus = nullptr;
      lock.unlock();
      if (IsWindow(focus)) call_window_proc(focus, WM_KILLFOCUS, 0, 0);
    }
  }
}

void forget_input_window(HWND hwnd) {
  HWND lost_capture = nullptr, lost_focus = nullptr;
  bool was_active = false;
  {
    auto lock = tree_lock();
    FocusState& s = fs();
    auto w = find_window(hwnd);
    bool dying = !w || w->destroying;
    if (s.capture && (s.capture == hwnd || IsChild(hwnd, s.capture))) {
      if (!dying) lost_capture = s.capture;
      s.capture = nullptr;
    }
    if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus))) {
      if (!dying) lost_focus = s.focus;
      s.focus = nullptr;
    }
    if (s.active == hwnd) {
      was_active = true;
      s.active = nullptr;
    }
  }
  if (lost_capture) {
    call_window_proc(lost_capture, WM_CAPTURECHANGED, 0, 0);
    display().capture_changed(false);
  }
  if (lost_focus) call_window_proc(lost_focus, WM_KILLFOCUS, 0, 0);
  if (was_active) {
    if (IsWindow(hwnd)) call_window_proc(hwnd, WM_NCACTIVATE, FALSE, 0);
    if (HWND next = next_active(hwnd)) activate_window(next, WA_ACTIVE);
  }
}

}  // namespace norv::platform::user

using namespace norv::platform::user;

HWND SetFocus(HWND hwnd) {
  if (hwnd) {
    auto w = get_window(hwnd);
    if (!w) return nullptr;
    if (w->style & WS_DISABLED) return nullptr;
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (IsIconic(top)) return nullptr;
    if (top != GetActiveWindow()) activate_window(top, WA_ACTIVE);
  }
  HWND old;
  {
    auto lock = tree_lock();
    old = fs().focus;
    if (old == hwnd) return old;
    fs().focus = hwnd;
  }
  if (old && IsWindow(old)) call_window_proc(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && GetFocus() == hwnd) call_window_proc(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  auto lock = tree_lock();
  return fs().focus;
}

HWND SetActiveWindow(HWND hwnd) {
  HWND old = GetActiveWindow();
  if (hwnd) {
    auto w = get_window(hwnd);
    if (!w) return nullptr;
    if (w->is_child()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  activate_window(hwnd, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() {
  auto lock = tree_lock();
  return fs().active;
}

BOOL SetForegroundWindow(HWND hwnd) {
  HWND top = GetAncestor(hwnd, GA_ROOT);
  if (!top) return FALSE;
  activate_window(top, WA_ACTIVE);
  return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND SetCapture(HWND hwnd) {
  if (!get_window(hwnd)) return nullptr;
  HWND old;
  {
    auto lock = tree_lock();
    old = fs().capture;
    fs().capture = hwnd;
  }
  if (old && old != hwnd && IsWindow(old))
    call_window_proc(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  display().capture_changed(true);
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    auto lock = tree_lock();
    old = fs().capture;
    fs().capture = nullptr;
  }
  if (old) {
    display().capture_changed(false);
    if (IsWindow(old)) call_window_proc(old, WM_CAPTURECHANGED, 0, 0);
  }
  return TRUE;
}

HWND GetCapture() { return capture_window(); }
