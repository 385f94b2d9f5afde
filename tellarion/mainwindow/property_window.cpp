#include "mainwindow/property_window.h"

#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {

TellarionPropertyWindow::TellarionPropertyWindow(ApplicationBase* program, PropertyWindowHost& host)
    : OwnedPopupWindow(program, host, "TellarionPropertyWindow", kLayoutPropertyWindow,
                       &TellarionPropertyWindow::WindowProc),
      property_host_(host) {}

LRESULT CALLBACK TellarionPropertyWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages that arrive before the window is attached to its object, or for a window that is
  // not the object's own, get the default handling.
  auto* object = dynamic_cast<TellarionPropertyWindow*>(WindowBase::FromHandle(window));
  if (object == nullptr || object->hwnd() != window) return DefWindowProcA(window, message, wparam, lparam);
  switch (message) {
    case WM_WINDOWPOSCHANGED: {
      // The main window stays directly behind. Only a change of the z-order is answered, and not
      // from inside the answer: the main window moves this one along when it moves itself, which
      // would otherwise bounce between the two for ever.
      static bool placing = false;
      const auto* position = reinterpret_cast<const WINDOWPOS*>(lparam);
      const bool z_changed = position == nullptr || (position->flags & SWP_NOZORDER) == 0;
      HWND owner = GetWindow(window, GW_OWNER);
      if (!placing && z_changed && owner != nullptr && GetWindow(window, GW_HWNDNEXT) != owner) {
        placing = true;
        SetWindowPos(owner, window, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
        placing = false;
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (LRESULT hovered = 0; object->property_host_.HoverFileNameLabel(wparam, lparam, &hovered)) return hovered;
      return DefWindowProcA(window, message, wparam, lparam);
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace tellarion::app
