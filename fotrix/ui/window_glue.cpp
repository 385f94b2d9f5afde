/*
 * Registers a window class for a module; a repeated call with the same procedure succeeds without
 * registering again.
 */
#include "ui/window_glue.h"

namespace fotrix::ui {

bool RegisterUiClass(HINSTANCE instance, const char* name, WNDPROC procedure, UINT style, HBRUSH background,
                     HICON icon) {
  WNDCLASSA existing{};
  if (GetClassInfoA(instance, name, &existing)) {
    // Just the procedure is compared, so a different style, background or icon passed later has no
    // effect while the class stays registered.
    if (existing.lpfnWndProc == procedure) return true;
    // Left by an earlier load of this library at another address.
    UnregisterClassA(name, instance);
  }
  WNDCLASSA window_class{};
  window_class.style = style;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hIcon = icon;
  window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  window_class.hbrBackground = background;
  window_class.lpszClassName = name;
  return RegisterClassA(&window_class) != 0;
}

}  // namespace fotrix::ui
