// Passing a press on to the window under it.
#include "control/press_elsewhere.h"

#include <cstdint>

#include "win/user_constants.h"

namespace ctlkit {

// Finds the deepest visible window one child level at a time, converting the screen point for
// each, then sends the press synchronously.
LRESULT PassPressToWindowAt(POINT screen, WPARAM wparam) {
  HWND target = WindowFromPoint(screen);
  while (target != nullptr) {
    POINT inside = screen;
    ScreenToClient(target, &inside);
    const HWND child = ChildWindowFromPoint(target, inside);
    // ChildWindowFromPoint answers target itself where no child lies; without that test the loop
    // would never end.
    if (child == nullptr || child == target || !IsWindowVisible(child)) break;
    target = child;
  }
  if (target == nullptr) return 0;
  POINT inside = screen;
  ScreenToClient(target, &inside);
  return SendMessageA(target, WM_LBUTTONDOWN, wparam,
                      MAKELPARAM(WORD(std::int16_t(inside.x)), WORD(std::int16_t(inside.y))));
}

}  // namespace ctlkit
