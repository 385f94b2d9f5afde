// TellarionBinWindow: the child window of the main window in which the bin browser shows a
// folder. Its procedure hands paints, moves and the mouse to the browser; moves within 10 pixels
// of the button-down point are held back so that a click never starts a drag in the browser.
#pragma once

#include "tellarion/window_base.h"

namespace tellarion::app {

class TellarionProgram;

class TellarionBinWindow : public WindowBase {
 public:
  explicit TellarionBinWindow(TellarionProgram* program);
  bool Prepare() override;
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  TellarionProgram* owner_;
};

}  // namespace tellarion::app
