#include "mainwindow/save_as_window.h"

#include "win/user.h"

namespace tellarion::app {

TellarionSaveAsWindow::TellarionSaveAsWindow(TellarionProgram* program)
    : OwnedPopupWindow(program, "TellarionSaveAsWindow", kLayoutSaveAsWindow, &DefWindowProcA) {}

}  // namespace tellarion::app
