// TellarionDraggedWindow: the borderless tool window in which the dragged item is drawn by its
// own display, 1.2 times the dragged picture's size.
#pragma once

#include "mainwindow/window_hosts.h"
#include "tellarion/window_base.h"

namespace tellarion::app {

class TellarionDraggedWindow : public WindowBase {
 public:
  // The host outlives the window.
  TellarionDraggedWindow(ApplicationBase* program, DraggedWindowHost& host);
  bool Prepare() override;

  static int Width(DraggedWindowHost& host);
  static int Height(DraggedWindowHost& host);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  DraggedWindowHost& host_;
};

}  // namespace tellarion::app
