// Keyboard focus, the active window and mouse capture, kept per thread as each thread's input
// queue keeps them; the foreground window, shared by the whole desktop.
#include <unordered_map>
#include <utility>

#include "display/display.h"
#include "user/input.h"
#include "user/message_queue.h"
#include "user/window_ops.h"
#include "user/window_tree.h"
#include "win/errors.h"

namespace norv::platform::user {

namespace {

struct ThreadInput {
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
};

struct DesktopInput {
  std::unordered_map<DWORD, ThreadInput> threads;
  HWND foreground = nullptr;
};

DesktopInput& di() {
  static DesktopInput s;  // guarded by the tree lock
  return s;
}

ThreadInput& input_of(DWORD thread_id) { return di().threads[thread_id]; }

DWORD thread_of(HWND hwnd) {
  auto w = find_window(hwnd);
  return w ? w->thread_id : 0;
}

bool is_or_holds(HWND outer, HWND inner) { return inner && (inner == outer || IsChild(outer, inner)); }

bool usable_top_level(HWND h, HWND excluded) {
  auto w = find_window(h);
  return w && h != excluded && h != desktop_handle() && !w->is_child() && w->visible() && !w->minimized && !w->destroying &&
         !(w->style & WS_DISABLED);
}

// The window that becomes active when `leaving` stops being: its owner, else the next one in Z
// order; with `thread_id`, only that thread's windows.
HWND next_active(HWND leaving, DWORD thread_id) {
  auto lock = tree_lock();
  auto w = find_window(leaving);
  auto candidate = [&](HWND h) { return usable_top_level(h, leaving) && (!thread_id || thread_of(h) == thread_id); };
  if (w && w->owner && candidate(w->owner)) return w->owner;
  for (HWND h : desktop().children)
    if (candidate(h) && !(find_window(h)->ex_style & WS_EX_TOOLWINDOW)) return h;
  return nullptr;
}

// Keeps in mind where the focus was in a window that loses the activation.
void remember_focus(HWND window, HWND focus) {
  auto lock = tree_lock();
  if (!is_or_holds(window, focus)) return;
  if (auto w = find_window(window)) w->last_focus = focus;
}

// A window that becomes active again and took no focus itself (it answers WM_ACTIVATE without the
// default handling) gets back the focus it had when it lost the activation, as when a dialog it
// owns closes: otherwise no window would have the focus and every key would come as a system key.
void restore_focus(HWND hwnd) {
  HWND kept = nullptr;
  {
    auto lock = tree_lock();
    const ThreadInput& t = input_of(current_thread_id());
    if (t.active != hwnd || is_or_holds(hwnd, t.focus)) return;
    auto w = find_window(hwnd);
    if (!w) return;
    kept = std::exchange(w->last_focus, nullptr);
    if (!is_or_holds(hwnd, kept)) return;
    for (auto k = find_window(kept); k; k = k->is_child() ? find_window(k->parent) : nullptr) {
      if (k->destroying || !k->visible() || (k->style & WS_DISABLED)) return;
      if (!k->is_child()) break;
    }
  }
  SetFocus(kept);
}

// The messages of a window losing activation, on its own thread.
void send_deactivation(HWND hwnd, HWND next) {
  if (!IsWindow(hwnd)) return;
  remember_focus(hwnd, GetFocus());
  call_window_proc(hwnd, WM_NCACTIVATE, FALSE, 0);
  call_window_proc(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(hwnd) ? 1 : 0), reinterpret_cast<LPARAM>(next));
  notify_display(hwnd);
}

void send_kill_focus(HWND hwnd, HWND next) {
  if (IsWindow(hwnd)) call_window_proc(hwnd, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
}

// A thread whose window stops being the foreground one loses its active and focus windows too.
void leave_foreground(DWORD thread_id, HWND new_foreground) {
  HWND active, focus;
  {
    auto lock = tree_lock();
    ThreadInput& t = input_of(thread_id);
    active = t.active;
    focus = t.focus;
    t.active = t.focus = nullptr;
  }
  if (!active && !focus) return;
  run_on_thread(thread_id, [active, focus, new_foreground] {
    if (active) remember_focus(active, focus);
    if (active) send_deactivation(active, new_foreground);
    if (focus) send_kill_focus(focus, nullptr);
  });
}

// The messages of a window becoming its thread's active one, on that thread.
void send_activation(HWND hwnd, HWND old, WORD how, bool minimized) {
  if (old) send_deactivation(old, hwnd);
  notify_display(hwnd);
  call_window_proc(hwnd, WM_NCACTIVATE, TRUE, 0);
  call_window_proc(hwnd, WM_ACTIVATE, MAKEWPARAM(how, minimized ? 1 : 0), reinterpret_cast<LPARAM>(old));
  // Focus never stays in a window that is no longer active.
  HWND focus = GetFocus();
  if (focus && focus != hwnd && !IsChild(hwnd, focus)) {
    {
      auto lock = tree_lock();
      ThreadInput& t = input_of(current_thread_id());
      if (t.focus != focus) return;
      t.focus = nullptr;
    }
    send_kill_focus(focus, nullptr);
  }
  if (!minimized) restore_focus(hwnd);
}

}  // namespace

HWND mouse_capture(bool button_held) {
  auto lock = tree_lock();
  DesktopInput& d = di();
  if (d.foreground) {
    auto it = d.threads.find(thread_of(d.foreground));
    if (it != d.threads.end() && it->second.capture) return it->second.capture;
  }
  // A thread in the background keeps the mouse it captured only while a button is held.
  for (auto& [thread, input] : d.threads)
    if (input.capture && (button_held || !d.foreground)) return input.capture;
  return nullptr;
}

HWND keyboard_window() {
  auto lock = tree_lock();
  DesktopInput& d = di();
  if (!d.foreground) return nullptr;
  const ThreadInput& t = input_of(thread_of(d.foreground));
  return t.focus ? t.focus : d.foreground;
}

bool holds_activation(HWND hwnd) {
  auto lock = tree_lock();
  const ThreadInput& t = input_of(thread_of(hwnd));
  return t.active == hwnd || is_or_holds(hwnd, t.focus);
}

bool is_active_window(HWND hwnd) {
  auto lock = tree_lock();
  return hwnd && input_of(thread_of(hwnd)).active == hwnd;
}

void activate_window(HWND hwnd, WORD how, bool foreground) {
  DWORD thread_id = current_thread_id();
  HWND old = nullptr;
  bool minimized = false;
  DWORD losing_thread = 0;
  {
    auto lock = tree_lock();
    if (hwnd) {
      auto w = find_window(hwnd);
      if (!w || w->is_child() || hwnd == desktop_handle()) return;
      thread_id = w->thread_id;
      minimized = w->minimized;
    }
    DesktopInput& d = di();
    ThreadInput& t = input_of(thread_id);
    old = t.active;
    t.active = hwnd;
    DWORD foreground_thread = d.foreground ? thread_of(d.foreground) : 0;
    if (!hwnd) {
      if (d.foreground && d.foreground == old) d.foreground = nullptr;
    } else if (foreground || !d.foreground || foreground_thread == thread_id) {
      // Activation in the foreground thread (or on a desktop without one) moves the foreground;
      // a background thread's window becomes active in its thread only, and stays where it is.
      if (old != hwnd || d.foreground != hwnd) place_in_z(desktop(), hwnd, HWND_TOP);
      if (foreground_thread && foreground_thread != thread_id) losing_thread = foreground_thread;
      d.foreground = hwnd;
    }
  }
  if (losing_thread) leave_foreground(losing_thread, hwnd);
  if (old == hwnd) return;
  if (!hwnd) {
    run_on_thread(thread_id, [old] {
      if (old) send_deactivation(old, nullptr);
      HWND focus = GetFocus();
      if (!focus) return;
      {
        auto lock = tree_lock();
        input_of(current_thread_id()).focus = nullptr;
      }
      send_kill_focus(focus, nullptr);
    });
    return;
  }
  run_on_thread(thread_id, [hwnd, old, how, minimized] {
    if (IsWindow(hwnd)) send_activation(hwnd, old, how, minimized);
  });
}

void forget_input_window(HWND hwnd) {
  struct Lost {
    DWORD thread_id;
    HWND capture, focus;
    bool active;
  };
  std::vector<Lost> lost;
  HWND next = nullptr;
  bool was_foreground = false;
  {
    auto lock = tree_lock();
    auto w = find_window(hwnd);
    bool dying = !w || w->destroying;
    DesktopInput& d = di();
    for (auto& [thread_id, t] : d.threads) {
      Lost l{thread_id, nullptr, nullptr, t.active == hwnd};
      if (is_or_holds(hwnd, t.capture)) {
        if (!dying) l.capture = t.capture;
        t.capture = nullptr;
      }
      if (is_or_holds(hwnd, t.focus)) {
        if (!dying) l.focus = t.focus;
        t.focus = nullptr;
      }
      if (l.active) {
        t.active = nullptr;
        // The foreground passes to any thread's window; a background thread activates its own.
        was_foreground = d.foreground == hwnd;
        if (was_foreground) d.foreground = nullptr;
        next = next_active(hwnd, was_foreground ? 0 : thread_id);
      }
      if (l.capture || l.focus || l.active) lost.push_back(l);
    }
  }
  for (const Lost& l : lost) {
    run_on_thread(l.thread_id, [l, hwnd] {
      if (l.capture) {
        call_window_proc(l.capture, WM_CAPTURECHANGED, 0, 0);
        display::current().capture_changed(false);
      }
      if (l.focus) send_kill_focus(l.focus, nullptr);
      if (l.active && IsWindow(hwnd)) call_window_proc(hwnd, WM_NCACTIVATE, FALSE, 0);
    });
  }
  if (next) activate_window(next, WA_ACTIVE, was_foreground);
}

void forget_thread_input(DWORD thread_id) {
  auto lock = tree_lock();
  DesktopInput& d = di();
  d.threads.erase(thread_id);
  if (d.foreground && !IsWindow(d.foreground)) d.foreground = nullptr;
}

}  // namespace norv::platform::user

using namespace norv::platform::user;
namespace display = norv::platform::display;

namespace {

// The window is one the calling thread may give its focus, activation or capture to.
std::shared_ptr<Window> own_window(HWND hwnd) {
  auto w = get_window(hwnd);
  if (w && w->thread_id != current_thread_id()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return w;
}

}  // namespace

HWND SetFocus(HWND hwnd) {
  if (hwnd) {
    auto w = own_window(hwnd);
    if (!w) return nullptr;
    if (w->style & WS_DISABLED) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (IsIconic(top)) return nullptr;
    if (top != GetActiveWindow()) activate_window(top, WA_ACTIVE, false);
  }
  HWND old;
  {
    auto lock = tree_lock();
    ThreadInput& t = input_of(current_thread_id());
    old = t.focus;
    if (old == hwnd) return old;
    t.focus = hwnd;
  }
  send_kill_focus(old, hwnd);
  if (hwnd && GetFocus() == hwnd) call_window_proc(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  auto lock = tree_lock();
  return input_of(current_thread_id()).focus;
}

HWND SetActiveWindow(HWND hwnd) {
  HWND old = GetActiveWindow();
  if (hwnd) {
    auto w = own_window(hwnd);
    if (!w) return nullptr;
    if (w->is_child()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  activate_window(hwnd, WA_ACTIVE, false);
  return old;
}

HWND GetActiveWindow() {
  auto lock = tree_lock();
  return input_of(current_thread_id()).active;
}

BOOL SetForegroundWindow(HWND hwnd) {
  HWND top = GetAncestor(hwnd, GA_ROOT);
  if (!top) return FALSE;
  activate_window(top, WA_ACTIVE, true);
  return TRUE;
}

HWND GetForegroundWindow() {
  auto lock = tree_lock();
  return di().foreground;
}

HWND SetCapture(HWND hwnd) {
  if (!own_window(hwnd)) return nullptr;
  HWND old;
  {
    auto lock = tree_lock();
    ThreadInput& t = input_of(current_thread_id());
    old = t.capture;
    t.capture = hwnd;
  }
  if (old && old != hwnd && IsWindow(old))
    call_window_proc(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  display::current().capture_changed(true);
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    auto lock = tree_lock();
    ThreadInput& t = input_of(current_thread_id());
    old = t.capture;
    t.capture = nullptr;
  }
  if (old) {
    display::current().capture_changed(false);
    if (IsWindow(old)) call_window_proc(old, WM_CAPTURECHANGED, 0, 0);
  }
  return TRUE;
}

HWND GetCapture() {
  auto lock = tree_lock();
  return input_of(current_thread_id()).capture;
}
