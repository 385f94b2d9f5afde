// TellarionSaveAsWindow: the owned popup that holds the save-as panel. Return and Escape in the
// panel stand for its Save and Cancel: the message below asks the window to press one of them
// once whatever sent it has finished (pressing closes the panel, and its controls with it).
#pragma once

#include "mainwindow/owned_popup.h"
#include "win/user_constants.h"

namespace tellarion::app {

// Posted to the save-as window: press the panel's button whose id is the wParam.
inline constexpr UINT kSaveAsPressButton = WM_APP + 0x141;

class TellarionSaveAsWindow : public OwnedPopupWindow {
 public:
  // The hosts outlive the window.
  TellarionSaveAsWindow(ApplicationBase* program, PopupHost& host, SaveAsWindowHost& keys);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  SaveAsWindowHost& keys_;
};

}  // namespace tellarion::app
