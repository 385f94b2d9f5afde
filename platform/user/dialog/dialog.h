// What the dialog files share: the state of a dialog window and its creation from a template.
#pragma once

#include <memory>

#include "user/dialog/dialog_template.h"
#include "win/user.h"

namespace norv::platform::user {

struct DialogState {
  DLGPROC proc = nullptr;
  HFONT font = nullptr;
  bool own_font = false;
  SIZE units{8, 16};  // the dialog base units: average character width and height
  WORD default_id = 0;  // set by DM_SETDEFID; 0 when the template's default button counts
  HWND saved_focus = nullptr;
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
};

// The state of a dialog (a window made from a template), or null for any other window.
std::shared_ptr<DialogState> dialog_state(HWND hwnd);

// Makes the dialog, its controls, and sends WM_INITDIALOG; null on failure.
HWND create_dialog(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param, bool modal);

// A template named in a module's resources, or null (with the last error set).
const std::uint8_t* find_dialog_resource(HINSTANCE instance, LPCSTR name, std::size_t* size);

// The control of a dialog that gets the focus first (the first tab stop), or null.
HWND first_tab_item(HWND dialog);
// Focus to a control the way the dialog moves it: an edit's text is selected.
void focus_dialog_control(HWND dialog, HWND control);

}  // namespace norv::platform::user
