// TellarionPropertyWindow: the owned popup that holds the property panel of the selection, placed
// at its layout offset from the main window. Its procedure keeps the main window directly behind
// it and hands mouse moves to the panel sink's hover handling of the file-name label.
#pragma once

#include "mainwindow/owned_popup.h"

namespace tellarion::app {

class TellarionPropertyWindow : public OwnedPopupWindow {
 public:
  // The host outlives the window.
  TellarionPropertyWindow(ApplicationBase* program, PropertyWindowHost& host);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  PropertyWindowHost& property_host_;
};

}  // namespace tellarion::app
