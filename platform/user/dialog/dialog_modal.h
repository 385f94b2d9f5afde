// Running a dialog modally.
#pragma once

#include <string>

#include "user/dialog/dialog_template.h"
#include "win/user.h"

namespace norv::platform::user {

// Makes the dialog from `t` and runs it until EndDialog; -1 when it cannot be made.
INT_PTR run_modal_template(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param);
// Runs a dialog already made (with `modal` set) and destroys it; the owner is disabled meanwhile.
INT_PTR run_modal(HWND dialog, HWND owner);
std::string window_text_of(HWND hwnd);

}  // namespace norv::platform::user
