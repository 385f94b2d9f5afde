// Cursor hiding, starting a play and the end of a show, on the user-interface thread.
#include <string>

#include "tellarion/program_base.h"
#include "tellarion/settings_keys.h"
#include "tellarion/tellarion_show.h"
#include "tellarion/window_base.h"
#include "win/user_constants.h"

namespace tellarion {

// The main window's command that brings the cursor back (lParam 0) or hides it (lParam 1).
inline constexpr WPARAM kCommandHideCursor = 1031;

bool ProgramBase::HideCursor(bool hide) {
  std::string value;
  // The setting "No" means that the cursor is not hidden but swapped for a plain arrow; a missing
  // setting hides it.
  bool arrow_mode = settings_.GetString(keys::kHideCursor, &value) && EqualsNoCase(value, "No");
  if (hide && arrow_mode) {
    HCURSOR arrow = LoadCursorA(instance(), "SimpleArrow");
    previous_cursor_ = SetCursor(arrow);
  } else if (hide) {
    // ShowCursor changes a counter and the cursor shows while it is 0 or more, so one call may not
    // be enough: from 1 it takes two calls to reach -1.
    while (ShowCursor(FALSE) >= 0) {
    }
    // Windows sets the class cursor again when the mouse moves, so it is cleared as well.
    if (main_hwnd() != nullptr) SetClassLongPtrA(main_hwnd(), GCL_HCURSOR, 0);
    SetCursor(nullptr);
    cursor_hidden_ = true;
  } else if (arrow_mode) {
    SetCursor(previous_cursor_);
  } else {
    while (ShowCursor(TRUE) < 0) {
    }
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    cursor_hidden_ = false;
  }
  return true;
}

bool ProgramBase::PlayShowFrom(std::int32_t start_index, std::int32_t flag) {
  TellarionShow* show = show_.get();
  // Refuses before the cursor, the capture or the ended flag is touched.
  if (show == nullptr || show->playback() == nullptr || show->GetObjectCount() < 1) return false;
  show->CheckAllFiles();
  HideCursor(true);
  if (main_hwnd() != nullptr) SetCapture(main_hwnd());
  show_ended_ = false;
  return show->PlayShowFrom(start_index, flag);
}

bool ProgramBase::ShowEnded() {
  // The exchange lets one caller through per show; PlayShowFrom clears the flag again.
  if (show_ended_.exchange(true)) return true;
  ReleaseCapture();
  engine_ready_ = false;
  if (HWND main = main_hwnd()) {
    SetForegroundWindow(main);
    BringWindowToTop(main);
    SendMessageA(main, WM_COMMAND, kCommandHideCursor, 0);
  }
  FlushQueuedReports(true);
  // Posted, not sent, so this function returns before the window handles the close.
  if (close_after_show_ && main_hwnd() != nullptr) PostMessageA(main_hwnd(), WM_CLOSE, 0, 0);
  return true;
}

}  // namespace tellarion
