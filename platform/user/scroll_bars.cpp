// A window's own scroll bars: their ranges and positions, the room they take from the client
// area, and ScrollWindow.
#include <algorithm>

#include "user/window_ops.h"
#include "user/window_tree.h"
#include "win/gdi_window.h"
#include "win/user.h"
#include "win/user_constants.h"

using namespace norv::platform::user;

namespace {

// SB_BOTH is refused because callers use the value as an index into the window's scroll states.
bool valid_bar(int bar) { return bar == SB_HORZ || bar == SB_VERT; }

// Shows or hides bars; when the client area changes, the window repaints and is told its size.
void set_shown(HWND hwnd, int bar, bool show) {
  RECT before{}, after{};
  {
    auto lock = tree_lock();
    auto w = find_window(hwnd);
    if (!w) return;
    before = w->client;
    bool changed = false;
    for (int which : {SB_HORZ, SB_VERT}) {
      if (bar != which && bar != SB_BOTH) continue;
      // Accumulated over both bars, so with SB_BOTH a change to either one is enough to go on.
      changed |= w->scroll[which].shown != show;
      w->scroll[which].shown = show;
      const DWORD style_bit = which == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
      // The style bit follows the shown flag, so the two agree about the bar.
      w->style = show ? (w->style | style_bit) : (w->style & ~style_bit);
    }
    if (!changed) return;
    recompute_client(*w);
    after = w->client;
    w->frame_dirty = true;
    // Client coordinates, hence the origin at zero whatever the position of the client area.
    RECT whole{0, 0, after.right - after.left, after.bottom - after.top};
    invalidate_client(*w, RectSet(whole), true, true);
  }
  const int width = after.right - after.left, height = after.bottom - after.top;
  // Sent after the block has released the tree lock, and only for a new size; a client area that
  // merely moved sends nothing.
  if (width != before.right - before.left || height != before.bottom - before.top)
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
}

void frame_changed(HWND hwnd) {
  auto lock = tree_lock();
  if (auto w = find_window(hwnd)) w->frame_dirty = true;
}

}  // namespace

BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
  if (!valid_bar(bar)) return FALSE;
  {
    auto lock = tree_lock();
    auto w = get_window(hwnd);
    if (!w) return FALSE;
    auto& state = w->scroll[bar];
    state.min = min;
    state.max = max;
    // The ends may come in either order, but std::clamp needs the lower one first. With min 100,
    // max 0 and pos 150 the position becomes 100.
    state.pos = std::clamp(state.pos, std::min(min, max), std::max(min, max));
  }
  // A range with equal ends hides the bar and any other shows it. The call stands outside the
  // block because set_shown takes the lock itself and may send WM_SIZE.
  set_shown(hwnd, bar, min != max);
  // Needed for a new range or position on a bar that stays visible, since set_shown then returns
  // before marking the frame.
  if (redraw) frame_changed(hwnd);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max) {
  if (!valid_bar(bar) || min == nullptr || max == nullptr) return FALSE;
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  if (!w) return FALSE;
  *min = w->scroll[bar].min;
  *max = w->scroll[bar].max;
  return TRUE;
}

// Returns the position before the call. A 0 is ambiguous: it is also the answer for a bad bar or
// window.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  if (!valid_bar(bar)) return 0;
  int old = 0;
  {
    auto lock = tree_lock();
    auto w = get_window(hwnd);
    if (!w) return 0;
    auto& state = w->scroll[bar];
    old = state.pos;
    // Out-of-range requests stop at the nearer end: 120 in a range of 0 to 100 is stored as 100.
    state.pos = std::clamp(pos, std::min(state.min, state.max), std::max(state.min, state.max));
  }
  if (redraw) frame_changed(hwnd);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  if (!valid_bar(bar)) return 0;
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  return w ? w->scroll[bar].pos : 0;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  // SB_BOTH is accepted only here, since set_shown walks the bars itself instead of indexing with
  // the value.
  if (!valid_bar(bar) && bar != SB_BOTH) return FALSE;
  if (!IsWindow(hwnd)) return FALSE;
  set_shown(hwnd, bar, show != FALSE);
  return TRUE;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, SW_INVALIDATE | SW_ERASE) != 0;  // 0 is ERROR
}
