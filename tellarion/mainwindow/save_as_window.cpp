#include "mainwindow/save_as_window.h"

#include "win/user.h"

namespace tellarion::app {

TellarionSaveAsWindow::TellarionSaveAsWindow(ApplicationBase* program, PopupHost& host)
    : OwnedPopupWindow(program, host, "TellarionSaveAsWindow", kLayoutSaveAsWindow, &DefWindowProcA) {}

}  // namespace tellarion::app
