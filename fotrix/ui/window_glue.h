// The capture UI's windows are objects of their own: the window procedure finds the object that
// created the window (the creation parameter, then the window's user data) and hands it each
// message until the window is gone.
#pragma once

#include "win/user.h"
#include "win/user_constants.h"

namespace fotrix::ui {

// T has Attach(HWND), Detached() and LRESULT Handle(UINT, WPARAM, LPARAM).
template <class T>
LRESULT CALLBACK RoutedWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<T*>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams);
    SetWindowLongPtrA(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(self));
    if (self != nullptr) self->Attach(window);
  }
  auto* self = reinterpret_cast<T*>(GetWindowLongPtrA(window, GWL_USERDATA));
  if (self == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(window, GWL_USERDATA, 0);
    const LRESULT result = DefWindowProcA(window, message, wparam, lparam);
    self->Detached();
    return result;
  }
  return self->Handle(message, wparam, lparam);
}

// Registers a class of this procedure once per module (again when a class of that name has
// another procedure); false when it cannot be registered.
bool RegisterUiClass(HINSTANCE instance, const char* name, WNDPROC procedure, UINT style = 0,
                     HBRUSH background = nullptr, HICON icon = nullptr);

}  // namespace fotrix::ui
