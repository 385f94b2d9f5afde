#include "view/render_window.h"

#include "panel/ui_main.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace help {

namespace {

// The page view belongs to the help panel that made it (its user data): the panel draws the
// laid-out page into it and takes its clicks.
LRESULT RenderWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* panel = reinterpret_cast<CUIMain*>(GetWindowLongPtrA(window, GWL_USERDATA));
  if (panel == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  return panel->OnViewMessage(window, message, wparam, lparam);
}

}  // namespace

bool RegisterRenderWindowClass(HINSTANCE library) {
  WNDCLASSA windowClass{};
  windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_PARENTDC | CS_NOCLOSE;
  windowClass.lpfnWndProc = RenderWindowProcedure;
  windowClass.hInstance = library;
  windowClass.lpszClassName = kRenderWindowClass;
  return RegisterClassA(&windowClass) != 0;
}

void UnregisterRenderWindowClass(HINSTANCE library) { UnregisterClassA(kRenderWindowClass, library); }

}  // namespace help
