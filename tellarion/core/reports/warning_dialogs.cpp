/*
 * Shows a warning as a modal dialog and gives back the user's choice: 1 to go on, 0 to stop, and
 * -1 for a number without a dialog. The caller's number selects a template and a dialog procedure
 * made for that number, which stores the "do not show again" choice through the program object. It
 * does not check whether the warning is still enabled, so that is left to the caller.
 */
#include "tellarion/warning_dialogs.h"

#include "tellarion/log_layout.h"
#include "tellarion/program_base.h"
#include "tellarion/result_codes.h"
#include "tellarion/settings_keys.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/user_dialog.h"

namespace tellarion {
namespace {

constexpr int kHelpButton = 9;

// The number is a template argument so that each dialog has a procedure that knows its warning
// without any state passed to the dialog.
template <int kNumber>
INT_PTR CALLBACK WarningProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  ProgramBase* program = ProgramBase::Instance();
  switch (message) {
    case WM_INITDIALOG:
      CheckDlgButton(dialog, kDoNotShowAgain, BST_UNCHECKED);
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        // Stored at each click and not on closing, so the choice holds even when the dialog is
        // then cancelled.
        case kDoNotShowAgain:
          if (program != nullptr)
            program->SetWarningEnabled(kNumber, IsDlgButtonChecked(dialog, kDoNotShowAgain) != BST_CHECKED);
          return TRUE;
        case IDOK:
        case IDYES:
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
        case IDNO:
          EndDialog(dialog, 0);
          return TRUE;
        case kHelpButton:
          if (kNumber == 3 && program != nullptr) {
            {
              // The block frees the log before the help opens; the subject is saved first, so it
              // is already in the file by then.
              std::lock_guard lock(program->log_lock());
              program->log().SetString(keys::kLogErrorSubject, LogErrorSubject(codes::kAudioCheckFailed).c_str());
              program->log().Save();
            }
            program->ShowHelp(codes::kAudioCheckFailed);
          }
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR ShowWarningDialog(ProgramBase& program, int number) {
  const char* name = nullptr;
  DLGPROC procedure = nullptr;
  switch (number) {
    case 1: name = "Dialog_Warning_EngineStart"; procedure = &WarningProc<1>; break;
    case 3: name = "Dialog_Warning_AudioFailureOnInit"; procedure = &WarningProc<3>; break;
    case 5: name = "Dialog_Warning_SaveShow_FileExists"; procedure = &WarningProc<5>; break;
    // Also what DialogBoxParamA returns when the dialog cannot be created, so a caller can treat
    // both alike.
    default: return -1;
  }
  return DialogBoxParamA(program.instance(), name, program.main_hwnd(), procedure, 0);
}

}  // namespace tellarion
