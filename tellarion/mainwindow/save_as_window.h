// TellarionSaveAsWindow: the owned popup that holds the save-as panel; every message gets the
// default handling.
#pragma once

#include "mainwindow/owned_popup.h"

namespace tellarion::app {

class TellarionSaveAsWindow : public OwnedPopupWindow {
 public:
  TellarionSaveAsWindow(ApplicationBase* program, PopupHost& host);
};

}  // namespace tellarion::app
