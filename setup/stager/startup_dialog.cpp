/*
 * Shows a modeless dialog with a progress bar while start-up work runs. The constructor creates
 * and paints it, each Step moves the bar by one of its four units, and the destructor takes it
 * down. If creation fails, dialog_ stays null and the later calls skip the window.
 */
#include "setup/startup_dialog.h"

#include "win/commctrl.h"
#include "win/message.h"
#include "win/resource.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/user_dialog.h"

namespace setup {
namespace {

INT_PTR CALLBACK StartupDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

}  // namespace

StartupDialog::StartupDialog(HINSTANCE instance) {
  SetCursor(LoadCursorA(nullptr, IDC_APPSTARTING));
  dialog_ = CreateDialogParamA(instance, MAKEINTRESOURCEA(kStartupDialogId), nullptr, StartupDialogProc, 0);
  if (dialog_ == nullptr) return;
  HWND bar = GetDlgItem(dialog_, kStartupProgressId);
  SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 4));
  SendMessageA(bar, PBM_SETSTEP, 1, 0);
  ShowWindow(dialog_, SW_SHOW);
  UpdateWindow(dialog_);
}

StartupDialog::~StartupDialog() {
  if (dialog_ != nullptr) DestroyWindow(dialog_);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

void StartupDialog::Step() {
  if (dialog_ == nullptr) return;
  HWND bar = GetDlgItem(dialog_, kStartupProgressId);
  SendMessageA(bar, PBM_STEPIT, 0, 0);
  // Painted at once, since WM_PAINT would otherwise wait for a message loop.
  UpdateWindow(bar);
}

}  // namespace setup
