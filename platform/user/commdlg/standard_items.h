// Building the common dialogs' own templates.
#pragma once

#include "user/dialog/dialog_template.h"

namespace norv::platform::user::commdlg {

// A visible child control of a dialog template, at `units` (dialog units: left, top, right, bottom).
inline DialogItemTemplate item(const char* class_name, int id, const char* text, DWORD style, RECT units) {
  DialogItemTemplate i;
  i.class_name = class_name;
  i.id = WORD(id);
  i.text = text;
  i.style = WS_CHILD | WS_VISIBLE | style;
  i.units = units;
  return i;
}

}  // namespace norv::platform::user::commdlg
