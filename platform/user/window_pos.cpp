// Position, size, Z order and visibility: SetWindowPos and the calls built on it.
#include <algorithm>

#include "display/display.h"
#include "user/input.h"
#include "user/message_queue.h"
#include "user/window_ops.h"
#include "user/window_tree.h"
#include "win/errors.h"

namespace norv::platform::user {

namespace {

// A handle that no longer names a window counts as plain, so a stale entry ends the topmost band
// in the search below.
bool is_topmost(HWND h) {
  auto w = find_window(h);
  return w && (w->ex_style & WS_EX_TOPMOST);
}

}  // namespace

void place_in_z(Window& parent, HWND hwnd, HWND insert_after) {
  if (hwnd == parent.handle) return;  // a window is never among its own children
  auto& list = parent.children;
  // Taken out first, so the handle cannot end up in the list twice. The band iterators must come
  // after this, because erasing invalidates older ones.
  list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
  auto w = find_window(hwnd);
  if (!w) return;
  bool top_level = parent.handle == desktop_handle();
  // HWND_TOP and HWND_BOTTOM leave the style alone, so a topmost window given one of them moves
  // within its own band.
  if (top_level && insert_after == HWND_TOPMOST) w->ex_style |= WS_EX_TOPMOST;
  if (top_level && insert_after == HWND_NOTOPMOST) w->ex_style &= ~WS_EX_TOPMOST;
  // The band the window belongs to: topmost windows stay above the rest.
  auto band_begin = list.begin();
  auto band_end = list.end();
  if (top_level) {
    // Relies on the list being split already, topmost windows first. With T1, T2, A, B the search
    // stops at A: a topmost window may go anywhere from T1 to just before A, a plain one from A to
    // the end.
    auto first_plain = std::find_if(list.begin(), list.end(), [](HWND h) { return !is_topmost(h); });
    if (w->ex_style & WS_EX_TOPMOST) band_end = first_plain;
    else band_begin = first_plain;
  }
  auto pos = band_begin;
  if (insert_after == HWND_BOTTOM) {
    pos = band_end;
  } else if (insert_after != HWND_TOP && insert_after != HWND_TOPMOST && insert_after != HWND_NOTOPMOST) {
    // Only the window's own band is searched. A sibling from the other band, or one that is not
    // there, leaves `pos` at the start of the band: a plain window put after a topmost one becomes
    // the first plain window.
    auto it = std::find(band_begin, band_end, insert_after);
    if (it != band_end) pos = it + 1;
  }
  list.insert(pos, hwnd);
  // Owned windows stay above their owner.
  if (top_level) {
    // Gathered before anything moves, since the moves below change the list being walked. Owned
    // windows in the other band stay where they are, or the bands would mix.
    std::vector<HWND> owned;
    for (HWND h : list)
      if (auto o = find_window(h); o && o->owner == hwnd && (o->ex_style & WS_EX_TOPMOST) == (w->ex_style & WS_EX_TOPMOST))
        owned.push_back(h);
    // Each one found below the owner goes directly above it, which keeps their order: W, O1, O2
    // becomes O1, W, O2 and then O1, O2, W. Positions are looked up again each time because erase
    // and insert invalidate iterators.
    for (HWND h : owned) {
      auto self = std::find(list.begin(), list.end(), hwnd);
      auto it = std::find(list.begin(), list.end(), h);
      if (it > self) {
        list.erase(it);
        list.insert(std::find(list.begin(), list.end(), hwnd), h);
      }
    }
  }
}

void notify_display(HWND hwnd) {
  HWND top = nullptr;
  {
    auto lock = tree_lock();
    auto w = find_window(hwnd);
    if (!w) return;
    Window* t = top_level_of(*w);
    if (!t) return;
    top = t->handle;
  }
  // Called with this function's lock released. Only the handle is carried over, since the window
  // may be gone by now.
  display::current().window_changed(top);
}

// Runs in three stages: the window may alter the request through WM_WINDOWPOSCHANGING, the result
// is applied to the tree under the lock, and then display, activation and WM_WINDOWPOSCHANGED
// follow without it. Callers should not hold the lock, because window procedures run in between.
BOOL set_window_pos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  WINDOWPOS pos{hwnd, insert_after, x, y, cx, cy, flags};
  {
    auto lock = tree_lock();
    auto w = get_window(hwnd);
    if (!w || hwnd == desktop_handle()) return FALSE;
    // The current values replace the ignored arguments, so the handler sees real coordinates and
    // the new rectangle can be built from `pos` without looking at the flags again.
    if (flags & SWP_NOMOVE) {
      pos.x = w->rect.left;
      pos.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
      pos.cx = w->rect.right - w->rect.left;
      pos.cy = w->rect.bottom - w->rect.top;
    }
  }
  if (!(flags & SWP_NOSENDCHANGING)) call_window_proc(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  // The handler may have rewritten the record, so from here on its flags, position, size and
  // insertion point count, not the arguments.
  flags = pos.flags;
  // A negative size becomes zero, so the rectangle cannot turn inside out.
  pos.cx = std::max(0, pos.cx);
  pos.cy = std::max(0, pos.cy);

  bool top_level = false;
  bool moved = false, sized = false, shown = false, hidden = false;
  HWND parent = nullptr;
  RECT old_rect{}, new_rect{};
  {
    auto lock = tree_lock();
    // Looked up again, because the handler may have destroyed the window.
    auto w = find_window(hwnd);
    if (!w) return FALSE;
    top_level = !w->is_child();
    parent = w->parent;
    old_rect = w->rect;
    bool was_visible = w->visible();
    new_rect = RECT{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
    // Judged from the rectangles and not from the flags: a call that names the place the window
    // already has is no move.
    moved = new_rect.left != old_rect.left || new_rect.top != old_rect.top;
    sized = (new_rect.right - new_rect.left) != (old_rect.right - old_rect.left) ||
            (new_rect.bottom - new_rect.top) != (old_rect.bottom - old_rect.top);
    w->rect = new_rect;
    recompute_client(*w);
    // Whatever waited for paint beyond a client area that shrank is gone with it: left in the
    // update region, no paint could ever validate it and the window would be asked forever.
    if (sized && !w->update.empty())
      w->update.intersect(RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top});
    // Must follow the new rectangle, from which the surface takes its size.
    if (top_level) ensure_surface(*w);
    if (!(flags & SWP_NOZORDER)) {
      if (auto p = find_window(parent)) place_in_z(*p, hwnd, pos.hwndInsertAfter);
    }
    // Only a real change of visibility sets `shown` or `hidden`. Showing a visible window
    // therefore neither repaints nor activates it on that account.
    if ((flags & SWP_SHOWWINDOW) && !was_visible) {
      w->style |= WS_VISIBLE;
      shown = true;
    }
    if ((flags & SWP_HIDEWINDOW) && was_visible) {
      w->style &= ~WS_VISIBLE;
      hidden = true;
    }
    bool changed = moved || sized || shown || hidden || !(flags & SWP_NOZORDER) || (flags & SWP_FRAMECHANGED);
    if (changed && !(flags & SWP_NOREDRAW)) {
      // What the window covered before is uncovered now; the window itself repaints where it shows
      // something new (all of it unless only a top-level window moved: its surface moves with it).
      if (was_visible && (moved || sized || hidden)) expose_area(parent, old_rect);
      if (w->visible()) {
        if (shown || sized || (moved && !top_level) || (flags & SWP_FRAMECHANGED) || !(flags & SWP_NOZORDER)) {
          RECT whole{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
          invalidate_client(*w, RectSet(whole), true, true);
          if (has_frame(*w)) w->frame_dirty = true;
        }
      }
    }
  }
  // Children have no surface made here, so only a top-level window is reported from this function.
  if (top_level) notify_display(hwnd);

  // Showing a window or changing its Z order activates it unless SWP_NOACTIVATE is given; a plain
  // move or resize does not. IsWindowVisible also covers a window that stayed hidden.
  if (!(flags & SWP_NOACTIVATE) && top_level && (shown || !(flags & SWP_NOZORDER)) && IsWindowVisible(hwnd))
    activate_window(hwnd, WA_ACTIVE, false);
  if (hidden && holds_activation(hwnd)) forget_input_window(hwnd);
  // Tells the handler what really happened: moving a window to where it already was arrives with
  // SWP_NOMOVE set, even if the caller did not pass it.
  pos.flags = flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
  call_window_proc(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  return TRUE;
}

}  // namespace norv::platform::user

using namespace norv::platform::user;
namespace display = norv::platform::display;

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  return set_window_pos(hwnd, insert_after, x, y, cx, cy, flags);
}

// Without `repaint`, SWP_NOREDRAW suppresses both the repaint of the window and that of the area
// it uncovers.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return set_window_pos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// SWP_NOACTIVATE is left out on purpose of the effect: a visible top-level window is activated as
// well as raised.
BOOL BringWindowToTop(HWND hwnd) { return set_window_pos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// The answer is whether the window was visible before the call, not whether the call worked. The
// state is copied at the start, because the messages sent below run without the lock and may
// change it.
BOOL ShowWindow(HWND hwnd, int cmd) {
  bool was_visible = false, minimized = false, maximized = false;
  RECT restore{};
  {
    auto lock = tree_lock();
    auto w = get_window(hwnd);
    if (!w) return FALSE;
    was_visible = w->visible();
    minimized = w->minimized;
    maximized = w->maximized;
    restore = w->restore_rect;
  }
  UINT activate = 0;
  switch (cmd) {
    case SW_HIDE:
      if (!was_visible) return FALSE;
      call_window_proc(hwnd, WM_SHOWWINDOW, FALSE, 0);
      // SWP_NOMOVE and SWP_NOSIZE make the zeros irrelevant; the window keeps its rectangle while
      // hidden.
      set_window_pos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
      if (!minimized) {
        auto lock = tree_lock();
        auto w = find_window(hwnd);
        if (!w) return FALSE;
        // A maximised window already saved its normal rectangle, and `rect` now holds the
        // maximised one, which must not overwrite it. `maximized` stays set so that restoring can
        // tell where to return.
        if (!w->maximized) w->restore_rect = w->rect;
        w->minimized = true;
        w->style |= WS_MINIMIZE;
        // The set_window_pos call below keeps position and size, so for a visible window it would
        // not expose this area by itself.
        if (w->visible()) expose_area(w->parent, w->rect);
      }
      if (!was_visible) call_window_proc(hwnd, WM_SHOWWINDOW, TRUE, 0);
      set_window_pos(hwnd, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      if (is_active_window(hwnd)) forget_input_window(hwnd);
      call_window_proc(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
      // set_window_pos reports only top-level windows; this also covers a minimised child, through
      // the window that holds it.
      notify_display(hwnd);
      return was_visible;
    }
    case SW_MAXIMIZE: {
      if (!maximized) {
        auto lock = tree_lock();
        auto w = find_window(hwnd);
        if (!w) return FALSE;
        // A minimised window saved its normal rectangle when it was minimised.
        if (!w->minimized) w->restore_rect = w->rect;
        w->minimized = false;
        w->maximized = true;
        w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
      }
      SIZE screen = display::current().desktop_size();
      if (!was_visible) call_window_proc(hwnd, WM_SHOWWINDOW, TRUE, 0);
      // SWP_FRAMECHANGED asks for a repaint even if the rectangle already had this size.
      set_window_pos(hwnd, HWND_TOP, 0, 0, screen.cx, screen.cy, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
      RECT client{};
      GetClientRect(hwnd, &client);
      call_window_proc(hwnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(client.right, client.bottom));
      return was_visible;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
      if (minimized || maximized) {
        {
          auto lock = tree_lock();
          auto w = find_window(hwnd);
          if (!w) return FALSE;
          w->minimized = false;
          w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
          w->maximized = maximized && minimized;  // a maximised window minimised comes back maximised
        }
        if (!was_visible) call_window_proc(hwnd, WM_SHOWWINDOW, TRUE, 0);
        // Minimising left `rect` untouched, so a window going back to maximised still has the
        // right rectangle. Otherwise the saved one is applied: {100, 50, 500, 350} gives position
        // 100, 50 and size 400 by 300.
        if (maximized && minimized) {
          set_window_pos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
        } else {
          set_window_pos(hwnd, HWND_TOP, restore.left, restore.top, restore.right - restore.left,
                         restore.bottom - restore.top, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
        }
        RECT client{};
        GetClientRect(hwnd, &client);
        call_window_proc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
        return was_visible;
      }
      // A window in its normal state only needs showing, which the common path below does.
      break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
      activate = SWP_NOACTIVATE;
      break;
    case SW_SHOW:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  // Nothing is sent, raised or activated when the window is already showing.
  if (was_visible) return TRUE;
  call_window_proc(hwnd, WM_SHOWWINDOW, TRUE, 0);
  // A child keeps its place among its siblings; a top-level window comes to the top of its band,
  // even with SWP_NOACTIVATE.
  UINT zorder = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? SWP_NOZORDER : 0;
  set_window_pos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | zorder | activate);
  return FALSE;
}

BOOL IsIconic(HWND hwnd) {
  auto lock = tree_lock();
  auto w = find_window(hwnd);
  return w && w->minimized;
}

BOOL IsZoomed(HWND hwnd) {
  auto lock = tree_lock();
  auto w = find_window(hwnd);
  return w && w->maximized;
}

// The desktop is answered from the screen metrics because tree() gives its window no rectangle.
BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  // The desktop window covers the whole desktop.
  if (hwnd == desktop_handle() && rect != nullptr) {
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  if (!w || !rect) return FALSE;
  // `rect` is relative to the parent's client area, so it supplies only the size here and the
  // origin comes from the walk up the tree.
  POINT origin = window_origin_on_screen(*w);
  *rect = RECT{origin.x, origin.y, origin.x + (w->rect.right - w->rect.left), origin.y + (w->rect.bottom - w->rect.top)};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  if (hwnd == desktop_handle() && rect != nullptr) return GetWindowRect(hwnd, rect);
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

// Uses the same metrics as recompute_client, so a window made with the result gets the wanted
// client area, scroll bars aside. With WS_CAPTION and WS_THICKFRAME, {0, 0, 200, 100} becomes {-4,
// -23, 204, 104}.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD ex_style) {
  if (!rect) return FALSE;
  FrameMetrics m = frame_metrics(style, ex_style);
  rect->left -= m.left;
  rect->top -= m.top;
  rect->right += m.right;
  rect->bottom += m.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  if (!w || !point) return FALSE;
  POINT origin = client_origin_on_screen(*w);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  if (!w || !point) return FALSE;
  POINT origin = client_origin_on_screen(*w);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

// A null handle stands for the screen and leaves its origin at 0, 0. With client origins 100, 80
// and 30, 20, each point moves by 70, 60, and the result packs 70 in the low word and 60 in the
// high one. An unknown window leaves the points alone and returns 0, which is also the answer when
// the origins coincide.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  auto lock = tree_lock();
  POINT a{}, b{};
  if (from) {
    auto w = get_window(from);
    if (!w) return 0;
    a = client_origin_on_screen(*w);
  }
  if (to) {
    auto w = get_window(to);
    if (!w) return 0;
    b = client_origin_on_screen(*w);
  }
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(WORD(dx), WORD(dy));
}

BOOL ShowWindowAsync(HWND hwnd, int cmd) {
  DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
  if (thread == 0) return FALSE;
  // Captures by value, as the arguments may be gone when it runs. TRUE says only that the window
  // existed; ShowWindow's own answer is dropped.
  run_on_thread(thread, [hwnd, cmd] { ShowWindow(hwnd, cmd); });
  return TRUE;
}
