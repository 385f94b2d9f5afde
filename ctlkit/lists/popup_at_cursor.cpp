// The library's small choice menus, opened at the cursor.
#include "ctlkit/classes.h"
#include "ctlkit/com_ref.h"
#include "ctlkit/popup.h"
#include "win/user.h"

namespace ctlkit {

// Builds a temporary menu from the texts, tracks it at the cursor and answers what Track reports,
// or -1 on failure. Null and empty texts are skipped and take up no place.
long PopupAtCursor(std::initializer_list<const char*> texts) {
  ComRef<INorvPopup> menu;
  if (FAILED(CreateObjectByClass(CLSID_NorvPopupMenu, IID_INorvPopupMenu, menu.put_void())) || !menu) return -1;
  for (const char* text : texts)
    if (text != nullptr && *text != '\0') menu->AddItem(text, -1);
  POINT cursor{};
  GetCursorPos(&cursor);
  long chosen = -1;
  if (FAILED(menu->Track(cursor.x, cursor.y, &chosen))) return -1;
  return chosen;
}

}  // namespace ctlkit
