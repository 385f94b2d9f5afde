// The installer's start-up dialog (resource 105 of the program): "Please wait while setup
// begins." over a progress bar of range 0 to 4 that steps by one, shown with the
// application-starting cursor from its making until it is destroyed, when the installer's window
// is ready or the start-up has failed.
#pragma once

#include "win/types.h"

namespace setup {

inline constexpr int kStartupDialogId = 105;
inline constexpr int kStartupProgressId = 1000;
inline constexpr int kStartupTextId = 1001;

class StartupDialog {
 public:
  // Shows the dialog from `instance`'s resources; a module without it starts without a dialog.
  explicit StartupDialog(HINSTANCE instance);
  ~StartupDialog();
  StartupDialog(const StartupDialog&) = delete;
  StartupDialog& operator=(const StartupDialog&) = delete;

  // One step of the progress bar, drawn at once (nobody pumps messages during the start-up).
  void Step();
  HWND hwnd() const { return dialog_; }

 private:
  HWND dialog_ = nullptr;
};

}  // namespace setup
