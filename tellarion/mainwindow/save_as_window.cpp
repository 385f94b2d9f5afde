#include "mainwindow/save_as_window.h"

#include "win/user.h"

namespace tellarion::app {

TellarionSaveAsWindow::TellarionSaveAsWindow(ApplicationBase* program, PopupHost& host, SaveAsWindowHost& keys)
    : OwnedPopupWindow(program, host, "TellarionSaveAsWindow", kLayoutSaveAsWindow, &TellarionSaveAsWindow::WindowProc),
      keys_(keys) {}

LRESULT CALLBACK TellarionSaveAsWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages that arrive before the window is attached to its object, or for a window that is
  // not the object's own, get the default handling.
  auto* object = dynamic_cast<TellarionSaveAsWindow*>(WindowBase::FromHandle(window));
  if (object == nullptr || object->hwnd() != window) return DefWindowProcA(window, message, wparam, lparam);
  if (message == kSaveAsPressButton) {
    object->keys_.PressSaveAsButton(long(wparam));
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace tellarion::app
