// The bin window's procedure: the browser gets the window's pointer, timer and paint events.
#include "program/roamer_app.h"
#include "win/gdi_window.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace imageroamer {

LRESULT RoamerApp::BinMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Until the browser exists, messages get the default handling, so the cases below can use the
  // pointer without a check.
  if (!browser) return DefWindowProcA(window, message, wparam, lparam);
  // The signed macros matter under capture, when a pointer left of or above the window gives
  // negative coordinates.
  const LONG x = GET_X_LPARAM(lparam);
  const LONG y = GET_Y_LPARAM(lparam);
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      // BeginPaint validates the update region; without it the system would go on sending
      // WM_PAINT.
      BeginPaint(window, &paint);
      browser->InvalidateWindowRect(&paint.rcPaint);
      browser->Present();
      EndPaint(window, &paint);
      return 0;
    }
    // Claiming the erase as done keeps the system from filling the background before the browser
    // paints.
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER: {
      // A timer message carries no pointer position, so the cursor is asked for and converted from
      // screen coordinates.
      POINT cursor{};
      GetCursorPos(&cursor);
      ScreenToClient(window, &cursor);
      browser->HandleMessage(cursor.x, cursor.y, BIN_EVENT_TICK);
      return 0;
    }
    case WM_MOUSEMOVE:
      browser->HandleMessage(x, y, 0);
      return 0;
    case WM_LBUTTONDOWN:
      // Capture keeps the moves and the button's release coming here when the pointer leaves the
      // window.
      SetCapture(window);
      browser->HandleMessage(x, y, BIN_EVENT_LEFT);
      return 0;
    case WM_LBUTTONUP:
      browser->HandleMessage(x, y, BIN_EVENT_LEFT | BIN_EVENT_UP);
      ReleaseCapture();
      return 0;
    case WM_LBUTTONDBLCLK:
      browser->HandleMessage(x, y, BIN_EVENT_LEFT | BIN_EVENT_DOUBLE);
      return 0;
    case WM_RBUTTONDOWN:
      SetCapture(window);
      browser->HandleMessage(x, y, BIN_EVENT_RIGHT);
      return 0;
    case WM_RBUTTONUP:
      browser->HandleMessage(x, y, BIN_EVENT_RIGHT | BIN_EVENT_UP);
      ReleaseCapture();
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace imageroamer
