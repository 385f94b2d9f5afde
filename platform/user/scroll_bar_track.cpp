// The mouse on a window's own scroll bar: a press on an arrow scrolls a line and one on the
// track beside the thumb a page, both repeating while the button stays down over the same part;
// the thumb follows a drag. The window hears each step as WM_VSCROLL or WM_HSCROLL, as its own
// bars would tell it, and SB_ENDSCROLL when the button comes up.
#include "user/message_queue.h"
#include "user/scroll_bar_parts.h"
#include "user/window_tree.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace norv::platform::user {

namespace {

// The first repeat waits a little longer, so that a single click scrolls once.
constexpr UINT kFirstRepeatMs = 200;
constexpr UINT kRepeatMs = 50;

enum class Part { none, back, forward, page_back, page_forward, thumb };

struct Bar {
  bool shown = false;
  ScrollBarParts parts;
  Window::ScrollBar state;
  POINT origin{};  // the window's (0, 0) on the screen
};

Bar measure(HWND hwnd, int which) {
  auto lock = tree_lock();
  auto w = find_window(hwnd);
  if (!w || !w->scroll[which].shown) return {};
  return Bar{true, scroll_bar_parts(*w, which, w->scroll[which].pos), w->scroll[which], window_origin_on_screen(*w)};
}

int along(const ScrollBarParts& parts, POINT p) { return parts.vertical ? p.y : p.x; }

Part part_at(const Bar& bar, POINT screen) {
  const POINT p{screen.x - bar.origin.x, screen.y - bar.origin.y};
  const ScrollBarParts& parts = bar.parts;
  if (!bar.shown || !rect_contains(parts.bar, p)) return Part::none;
  if (rect_contains(parts.back, p)) return Part::back;
  if (rect_contains(parts.forward, p)) return Part::forward;
  // A track too short for a thumb has nothing to click.
  if (IsRectEmpty(&parts.thumb)) return Part::none;
  if (rect_contains(parts.thumb, p)) return Part::thumb;
  return along(parts, p) < (parts.vertical ? parts.thumb.top : parts.thumb.left) ? Part::page_back : Part::page_forward;
}

int request_of(Part part) {
  switch (part) {
    case Part::back: return SB_LINEUP;
    case Part::forward: return SB_LINEDOWN;
    case Part::page_back: return SB_PAGEUP;
    default: return SB_PAGEDOWN;
  }
}

void set_tracking(HWND hwnd, int which, bool tracking, int pos) {
  auto lock = tree_lock();
  auto w = find_window(hwnd);
  if (!w) return;
  w->scroll[which].tracking = tracking;
  w->scroll[which].track_pos = pos;
  w->frame_dirty = true;
}

}  // namespace

void scroll_bar_loop(HWND hwnd, int which, POINT screen) {
  const UINT message = which == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  const Bar start = measure(hwnd, which);
  const Part pressed = part_at(start, screen);
  if (pressed == Part::none) return;

  SetCapture(hwnd);
  UINT_PTR timer = 0;
  int grip = 0;  // how far into the thumb it was taken
  int track = start.state.pos;
  if (pressed == Part::thumb) {
    const POINT p{screen.x - start.origin.x, screen.y - start.origin.y};
    grip = along(start.parts, p) - (start.parts.vertical ? start.parts.thumb.top : start.parts.thumb.left);
    set_tracking(hwnd, which, true, track);
  } else {
    SendMessageA(hwnd, message, WPARAM(request_of(pressed)), 0);
    timer = SetTimer(nullptr, 0, kFirstRepeatMs, nullptr);
  }

  // The thumb goes where the pointer takes it; the window hears each new position.
  auto drag_to = [&](POINT pointer) {
    const Bar now = measure(hwnd, which);
    if (!now.shown) return;
    const POINT p{pointer.x - now.origin.x, pointer.y - now.origin.y};
    const int pos = scroll_pos_for_thumb(now.parts, now.state, along(now.parts, p) - grip);
    if (pos == track) return;
    track = pos;
    set_tracking(hwnd, which, true, track);
    SendMessageA(hwnd, message, MAKEWPARAM(SB_THUMBTRACK, track), 0);
  };

  POINT pointer = screen;
  bool released = false;
  MSG msg{};
  for (;;) {
    if (GetCapture() != hwnd || !IsWindow(hwnd)) break;
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(int(msg.wParam));  // the outer loop sees the quit too
      break;
    }
    if (msg.message == WM_TIMER && msg.hwnd == nullptr && timer != 0 && msg.wParam == timer) {
      KillTimer(nullptr, timer);
      timer = SetTimer(nullptr, 0, kRepeatMs, nullptr);
      // A page repeats only until the thumb reaches the pointer.
      if (part_at(measure(hwnd, which), pointer) == pressed) SendMessageA(hwnd, message, WPARAM(request_of(pressed)), 0);
      continue;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
      pointer = msg.pt;
      if (pressed == Part::thumb) drag_to(pointer);
      continue;
    }
    if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
      pointer = msg.pt;
      if (pressed == Part::thumb) drag_to(pointer);
      released = true;
      break;
    }
    if ((msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
        (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
        (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK))
      continue;  // other input is swallowed while the button is down on the bar
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (timer != 0) KillTimer(nullptr, timer);
  if (pressed == Part::thumb) set_tracking(hwnd, which, false, track);
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!IsWindow(hwnd)) return;
  if (pressed == Part::thumb && released) SendMessageA(hwnd, message, MAKEWPARAM(SB_THUMBPOSITION, track), 0);
  SendMessageA(hwnd, message, SB_ENDSCROLL, 0);
}

}  // namespace norv::platform::user
