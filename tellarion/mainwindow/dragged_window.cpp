/*
 * Gives the picture of a dragged item a window of its own and leaves the drawing to the item's
 * display. Prepare must run before the window is created, since it takes the size from the host at
 * that moment. The procedure finds its object through the handle and passes moves and paints to
 * the host's current display; without an object or a display, messages get the default handling.
 */
#include "mainwindow/dragged_window.h"

#include "win/gdi.h"
#include "win/gdi_window.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "zxr/iwmx.h"

namespace tellarion::app {

TellarionDraggedWindow::TellarionDraggedWindow(ApplicationBase* program, DraggedWindowHost& host)
    : WindowBase(program), host_(host) {}

int TellarionDraggedWindow::Width(DraggedWindowHost& host) {
  // The product is cut, not rounded: a picture 96 wide gives 115.2 and so 115.
  return static_cast<int>(host.DraggedPictureSize().cx * 1.2);
}

int TellarionDraggedWindow::Height(DraggedWindowHost& host) {
  return static_cast<int>(host.DraggedPictureSize().cy * 1.2);
}

bool TellarionDraggedWindow::Prepare() {
  class_name_ = "TellarionDraggedWindowClass";
  title_ = "";
  class_style_ = 0;
  // Transparent, since it sits under the pointer: a drag from another program drops on what lies
  // beneath, not on the picture of what is dragged.
  ex_style_ = WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT;
  style_ = WS_POPUP;
  cursor_ = nullptr;
  background_brush_ = nullptr;
  window_proc_ = &TellarionDraggedWindow::WindowProc;
  x_ = 0;
  y_ = 0;
  width_ = Width(host_);
  height_ = Height(host_);
  prepared_ = 1;
  return true;
}

LRESULT CALLBACK TellarionDraggedWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = dynamic_cast<TellarionDraggedWindow*>(FromHandle(window));
  IWMX* display = self != nullptr ? self->host_.DraggedItemDisplay() : nullptr;
  if (display == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  switch (message) {
    case WM_MOVE: display->UpdateWindowOrigin(); return 0;
    case WM_PAINT: {
      RECT update{};
      // Read before BeginPaint, which validates the update region and would leave an empty
      // rectangle here.
      if (GetUpdateRect(window, &update, FALSE)) {
        PAINTSTRUCT paint{};
        BeginPaint(window, &paint);
        display->InvalidateWindowRect(&update);
        display->Present();
        EndPaint(window, &paint);
      }
      return 0;
    }
    // Answering 1 claims the background as erased, so no blank shows between two pictures.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace tellarion::app
