#include "mainwindow/owned_popup.h"

#include "program/tellarion_program.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {

OwnedPopupWindow::OwnedPopupWindow(TellarionProgram* program, const char* class_name, LayoutEntry place,
                                   WNDPROC procedure)
    : WindowBase(program), owner_(program), popup_class_(class_name), place_(place), procedure_(procedure) {}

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
  parent_ = owner_ != nullptr ? owner_->main_hwnd() : nullptr;
  const RECT place = FloatingWindowPlace(parent_, owner_ != nullptr ? owner_->layout()[place_] : LayoutRect{});
  SetWindowRect(&place);
  prepared_ = 1;
  return true;
}

}  // namespace tellarion::app
