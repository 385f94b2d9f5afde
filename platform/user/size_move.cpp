// The modal loop that moves or sizes a window while the mouse button is held.
#include <algorithm>

#include "user/input.h"
#include "user/message_queue.h"
#include "user/window_tree.h"

namespace norv::platform::user {

namespace {

// WMSZ_* edges of SC_SIZE commands.
constexpr int kLeft = 1, kRight = 2, kTop = 3, kTopLeft = 4, kTopRight = 5, kBottom = 6, kBottomLeft = 7,
              kBottomRight = 8;

// Corners count for two sides: kTopLeft is in both moves_left and moves_top, so one drag changes
// both edges.
bool moves_left(int edge) { return edge == kLeft || edge == kTopLeft || edge == kBottomLeft; }
bool moves_right(int edge) { return edge == kRight || edge == kTopRight || edge == kBottomRight; }
bool moves_top(int edge) { return edge == kTop || edge == kTopLeft || edge == kTopRight; }
bool moves_bottom(int edge) { return edge == kBottom || edge == kBottomLeft || edge == kBottomRight; }

}  // namespace

// Runs its own message loop until the button comes up, Escape or Return is pressed, the capture or
// window is lost, or a quit arrives. The `track` lambda turns each pointer position into a new
// window rectangle.
void size_move_loop(HWND hwnd, WPARAM command) {
  bool moving = (command & 0xFFF0) == SC_MOVE;
  // The low four bits name the edge: 0xF008 is SC_SIZE with 8, the bottom right corner. A move
  // ignores them.
  int edge = int(command & 0x000F);
  RECT start{};
  {
    auto lock = tree_lock();
    auto w = find_window(hwnd);
    if (!w) return;
    start = w->rect;
  }
  // Tracking starts where the button went down, not where the pointer has got to since.
  DWORD pos = GetMessagePos();
  // The SHORT casts keep the sign, so 0xFFFF reads as -1 for a pointer left of or above the
  // screen's origin.
  POINT anchor{SHORT(LOWORD(pos)), SHORT(HIWORD(pos))};
  MINMAXINFO limits{};
  limits.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN)};
  limits.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXSCREEN) + 12, GetSystemMetrics(SM_CYSCREEN) + 12};
  // The window may change these defaults; only the two track sizes are used afterwards.
  SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));

  SetCapture(hwnd);
  SendMessageA(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  RECT current = start;
  auto track = [&](POINT pt) {
    int dx = pt.x - anchor.x, dy = pt.y - anchor.y;
    // Every step is measured from the starting rectangle, not the last one, so a pointer that
    // overshoots a limit and returns meets the edge where it left it.
    RECT r = start;
    if (moving) {
      r = rect_offset(start, dx, dy);
      // The window gets a pointer to `r` and may alter it; whatever it leaves there is compared
      // and applied below.
      SendMessageA(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    } else {
      // The opposite edge stays put and the minimum size stops the moving one. With left 100,
      // right 300, a minimum of 120 and dx 150, left becomes min(250, 180) = 180.
      if (moves_left(edge)) r.left = std::min(start.left + dx, start.right - limits.ptMinTrackSize.x);
      if (moves_right(edge)) r.right = std::max(start.right + dx, start.left + limits.ptMinTrackSize.x);
      if (moves_top(edge)) r.top = std::min(start.top + dy, start.bottom - limits.ptMinTrackSize.y);
      if (moves_bottom(edge)) r.bottom = std::max(start.bottom + dy, start.top + limits.ptMinTrackSize.y);
      // The maximum comes after the minimum and so wins if they conflict. It too pulls back the
      // edge being dragged.
      if (r.right - r.left > limits.ptMaxTrackSize.x) {
        if (moves_left(edge)) r.left = r.right - limits.ptMaxTrackSize.x;
        else r.right = r.left + limits.ptMaxTrackSize.x;
      }
      if (r.bottom - r.top > limits.ptMaxTrackSize.y) {
        if (moves_top(edge)) r.top = r.bottom - limits.ptMaxTrackSize.y;
        else r.bottom = r.top + limits.ptMaxTrackSize.y;
      }
      SendMessageA(hwnd, WM_SIZING, WPARAM(edge), reinterpret_cast<LPARAM>(&r));
    }
    // Pointer moves that change nothing, such as those beyond a limit, cause no SetWindowPos.
    if (r.left != current.left || r.top != current.top || r.right != current.right || r.bottom != current.bottom) {
      current = r;
      SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  };

  MSG msg{};
  for (;;) {
    // Checked on every pass because a handler run by the previous one may have destroyed the
    // window or taken the capture away.
    if (GetCapture() != hwnd || !IsWindow(hwnd)) break;
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(int(msg.wParam));  // the outer loop sees the quit too
      break;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
      track(msg.pt);
      continue;
    }
    if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
      // The release point is applied too, as it can differ from the last move.
      track(msg.pt);
      break;
    }
    if (msg.message == WM_KEYDOWN && msg.wParam == WPARAM(VK_ESCAPE)) {
      // Escape puts the starting rectangle back, while Return below keeps the last one applied.
      SetWindowPos(hwnd, nullptr, start.left, start.top, start.right - start.left, start.bottom - start.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    if (msg.message == WM_KEYDOWN && msg.wParam == WPARAM(VK_RETURN)) break;
    if ((msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
        (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST))
      continue;  // other input is swallowed while tracking
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // Released only if still held here, so a capture that has passed to another window is left
  // alone.
  if (GetCapture() == hwnd) ReleaseCapture();
  if (IsWindow(hwnd)) SendMessageA(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace norv::platform::user
