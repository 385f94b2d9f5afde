#include "mainwindow/save_as_window.h"

#include "program/tellarion_program.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {

TellarionSaveAsWindow::TellarionSaveAsWindow(TellarionProgram* program) : WindowBase(program), owner_(program) {}

bool TellarionSaveAsWindow::Prepare() {
  class_name_ = "TellarionSaveAsWindow";
  icon_name_ = "TellarionIcon";
  title_ = "";
  class_style_ = 0x23;
  ex_style_ = 0;
  style_ = WS_POPUP;
  cursor_ = nullptr;
  background_brush_ = nullptr;
  window_proc_ = &DefWindowProcA;
  parent_ = owner_->main_hwnd();
  const RECT place = FloatingWindowPlace(parent_, owner_->layout()[kLayoutSaveAsWindow]);
  SetWindowRect(&place);
  prepared_ = 1;
  return true;
}

}  // namespace tellarion::app
