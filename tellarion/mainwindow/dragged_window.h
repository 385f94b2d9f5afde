// TellarionDraggedWindow: the borderless tool window in which the dragged item is drawn by its
// own display, 1.2 times the dragged picture's size.
#pragma once

#include "tellarion/window_base.h"

namespace tellarion::app {

class TellarionProgram;

class TellarionDraggedWindow : public WindowBase {
 public:
  explicit TellarionDraggedWindow(TellarionProgram* program);
  bool Prepare() override;

  static int Width(const TellarionProgram& program);
  static int Height(const TellarionProgram& program);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  TellarionProgram* owner_;
};

}  // namespace tellarion::app
