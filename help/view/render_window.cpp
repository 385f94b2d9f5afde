#include "view/render_window.h"

#include "win/user.h"
#include "win/user_constants.h"

namespace help {

namespace {

// The page view draws and scrolls through the layout; until a page is laid out the window
// behaves as a plain child.
LRESULT RenderWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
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
