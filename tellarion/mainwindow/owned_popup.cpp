/*
 * Fills in the creation values of an owned popup from what the derived class gave the constructor.
 * The position is worked out in Prepare, not earlier, so the main window must exist by then.
 */
#include "mainwindow/owned_popup.h"

#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {

OwnedPopupWindow::OwnedPopupWindow(ApplicationBase* program, PopupHost& host, const char* class_name,
                                   LayoutEntry place, WNDPROC procedure)
    : WindowBase(program), host_(host), popup_class_(class_name), place_(place), procedure_(procedure) {}

bool OwnedPopupWindow::Prepare() {
  class_name_ = popup_class_;
  icon_name_ = "TellarionIcon";
  title_ = "";
  class_style_ = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
  ex_style_ = 0;
  style_ = WS_POPUP;
  cursor_ = nullptr;
  background_brush_ = nullptr;
  window_proc_ = procedure_;
  // Set first, because the place below is measured from this window.
  parent_ = host_.main_window();
  const RECT place = FloatingWindowPlace(parent_, host_.Place(place_));
  SetWindowRect(&place);
  prepared_ = 1;
  return true;
}

}  // namespace tellarion::app
