// GetWindowPlacement and SetWindowPlacement: a window's show state with the rectangle it has when
// normal, which the tree keeps while the window is minimised or maximised.
#include "user/monitors.h"
#include "user/window_ops.h"
#include "user/window_tree.h"
#include "win/errors.h"
#include "win/user.h"

namespace norv::platform::user {
namespace {

// Top-level windows give their normal rectangle relative to the primary screen's work area (tool
// windows relative to the screen); children relative to their parent's client area, as the tree
// keeps them.
POINT placement_origin(const Window& w) {
  if (w.is_child() || (w.ex_style & WS_EX_TOOLWINDOW)) return POINT{0, 0};
  const std::vector<display::Screen> screens = current_screens();
  if (screens.empty()) return POINT{0, 0};
  return POINT{screens.front().work.left, screens.front().work.top};
}

RECT moved(const RECT& r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

bool is_minimise_command(UINT cmd) {
  return cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE;
}

}  // namespace

}  // namespace norv::platform::user

using namespace norv::platform::user;

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  if (placement == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<Window> w;
  POINT origin{};
  {
    auto lock = tree_lock();
    w = get_window(hwnd);
    if (!w || hwnd == desktop_handle()) {
      if (w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
  }
  origin = placement_origin(*w);
  auto lock = tree_lock();
  const bool minimized = w->minimized, maximized = w->maximized;
  const RECT normal = minimized || maximized ? w->restore_rect : w->rect;
  placement->length = sizeof(WINDOWPLACEMENT);
  placement->flags = minimized && maximized ? WPF_RESTORETOMAXIMIZED : 0;
  placement->showCmd = UINT(minimized ? SW_SHOWMINIMIZED : maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = maximized && !minimized ? POINT{w->rect.left, w->rect.top} : POINT{-1, -1};
  placement->rcNormalPosition = moved(normal, -origin.x, -origin.y);
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
  if (placement == nullptr || placement->length != sizeof(WINDOWPLACEMENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<Window> w;
  {
    auto lock = tree_lock();
    w = get_window(hwnd);
    if (!w || hwnd == desktop_handle()) {
      if (w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
  }
  const POINT origin = placement_origin(*w);
  const RECT normal = moved(placement->rcNormalPosition, origin.x, origin.y);
  const int cmd = int(placement->showCmd);
  if (is_minimise_command(UINT(cmd))) {
    ShowWindow(hwnd, cmd);
    auto lock = tree_lock();
    w->restore_rect = normal;
    // Restoring it brings it back maximised when the record says so.
    w->maximized = (placement->flags & WPF_RESTORETOMAXIMIZED) != 0;
    return TRUE;
  }
  if (cmd == SW_SHOWMAXIMIZED) {
    ShowWindow(hwnd, SW_MAXIMIZE);
    auto lock = tree_lock();
    w->restore_rect = normal;
    return TRUE;
  }
  bool minimized_or_maximized = false;
  {
    auto lock = tree_lock();
    minimized_or_maximized = w->minimized || w->maximized;
    w->restore_rect = normal;
    // Back to normal, never to the maximised state it was minimised from.
    if (w->minimized) w->maximized = false;
  }
  if (minimized_or_maximized && cmd != SW_HIDE) {
    ShowWindow(hwnd, SW_RESTORE);
    return TRUE;
  }
  if (minimized_or_maximized) {
    auto lock = tree_lock();
    w->minimized = w->maximized = false;
    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
  }
  set_window_pos(hwnd, nullptr, normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd, cmd);
  return TRUE;
}
