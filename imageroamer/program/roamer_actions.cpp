// What the windows' messages set going: the layout for a new size, the path line and its
// editing, the scroll bar's pages, maximizing, and help.
#include <cmath>

#include "norv/utf8_text.h"
#include "program/roamer_app.h"
#include "skin/invalidate.h"
#include "win/gdi.h"
#include "win/process.h"
#include "win/registry.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace imageroamer {

void RoamerApp::ComposeAndPresent() {
  if (!display) return;
  display->Compose();
  display->Present();
}

// Carries a new client size through everything placed by it: window region, layer, skin pieces,
// bin window and scroll bar. Presenting comes last, when all of them stand in their new places.
void RoamerApp::Resizing(LONG new_width, LONG new_height) {
  display->UpdateWindowOrigin();
  display->UpdateClientRect();
  const LONG old_width = width;
  const LONG old_height = height;
  // A minimized window reports 0 by 0. The previous size is then kept, in the layout and in the
  // settings.
  if (new_width != 0 && new_height != 0) {
    width = new_width;
    height = new_height;
    settings.data.width = new_width;
    settings.data.height = new_height;
  }
  HRGN region = MakeWindowRegion(width, height, skin.background_width(), skin.background_height());
  // After a successful call the system owns the region and it must not be deleted; after a failure
  // it is still ours.
  if (region != nullptr && SetWindowRgn(main_window, region, TRUE) == 0) DeleteObject(region);
  path_line.Clip(width);
  const RECT client{0, 0, width, height};
  display->SetLayerRect(0, &client);
  skin.Place(width, height);
  sys_strip.SetPieceOrigin(skin.piece_origin(kTopRight));
  // What the old size did not cover is drawn now; the rest is the display's own affair.
  RECT uncovered[4];
  LONG count = 1;
  uncovered[0] = client;
  const RECT old_area{0, 0, old_width, old_height};
  // Growing from 600 by 400 to 700 by 400 leaves one rectangle, x 600 to 700. Taking one rectangle
  // from another leaves at most four, which is the array's size.
  raster->SubtractRectFromList(uncovered, &count, &old_area);
  for (LONG i = 0; i < count; ++i) {
    Invalidate(display.get(), uncovered[i]);
    // The display has the area marked now, so the system's own request to paint it is withdrawn.
    ValidateRect(main_window, &uncovered[i]);
  }
  // The moved right and bottom pieces change what the window shows everywhere they stand.
  Invalidate(display.get(), client);
  const LONG bin_width = width - kBinLeft - kBinRightInset;
  const LONG bin_height = height - kBinTop - kBinBottomInset;
  if (bin_window != nullptr) {
    // Moved without a repaint, since the browser composes and presents the new view at the end.
    MoveWindow(bin_window, kBinLeft, kBinTop, bin_width, bin_height, FALSE);
    if (browser) {
      browser->SetDisplaySize(bin_width, bin_height);
      const RECT view{0, 0, bin_width, bin_height};
      browser->SetViewRect(&view);
    }
    ValidateRect(bin_window, nullptr);
  }
  EnterCriticalSection(&lock);
  scroll_bar.Place(width, height);
  LeaveCriticalSection(&lock);
  UpdateScrollBar();
  ComposeAndPresent();
  if (browser) {
    browser->Compose();
    browser->Present();
  }
}

void RoamerApp::DrawPath(const std::string& text) { path_line.Draw(text, editing); }

void RoamerApp::UpdateHistoryCells() {
  if (!browser) return;
  BinBrowserState state{};
  if (FAILED(browser->GetState(&state))) return;
  // Index 1 of 3 disables only back, 3 of 3 only forward, and 1 of 1 both.
  nav_strip.SetTarget(kNavBack, state.currentHistoryIndex <= 1 ? kCellDisabled : kCellFollows);
  nav_strip.SetTarget(kNavForward, state.currentHistoryIndex >= state.lastHistoryIndex ? kCellDisabled : kCellFollows);
  nav_strip.DrawCellTarget(kNavBack);
  nav_strip.DrawCellTarget(kNavForward);
}

void RoamerApp::UpdateScrollBar() {
  if (!browser) return;
  BinLayout layout{};
  if (FAILED(browser->GetLayout(&layout))) return;
  EnterCriticalSection(&lock);
  scroll_bar.Update(layout);
  LeaveCriticalSection(&lock);
}

void RoamerApp::PageView(int direction) {
  BinLayout layout{};
  if (FAILED(browser->GetLayout(&layout))) return;
  EnterCriticalSection(&lock);
  // The bar works out the new position from the layout just read; direction is -1 for a page up
  // and 1 for a page down.
  const LONG scroll = scroll_bar.Page(direction, layout);
  LeaveCriticalSection(&lock);
  browser->ScrollTo(layout.scrollX, scroll);
  browser->Compose();
  browser->Present();
  ComposeAndPresent();
}

void RoamerApp::StartEditing() {
  // The path line takes the keys while it is edited.
  if (GetFocus() != main_window) SetFocus(main_window);
  // Set before drawing, because DrawPath passes the flag on to the path line. The edit starts from
  // the path shown, not from text left by an earlier edit.
  editing = true;
  edited_path = shown_path;
  DrawPath(edited_path);
  path_line.ShowCaret(true);
  ComposeAndPresent();
}

void RoamerApp::EndEditing() {
  // Cleared first, so the text is drawn as not edited and a later loss of capture does not end the
  // edit a second time. The typed text is dropped and the shown path returns.
  editing = false;
  path_line.ShowCaret(false);
  DrawPath(shown_path);
  ComposeAndPresent();
}

void RoamerApp::PathKey(char32_t key) {
  switch (key) {
    case '\b':
      // Removes a whole UTF-8 character: "aé" has three bytes and shrinks to one.
      edited_path.resize(norv::platform::previous_char_start(edited_path, edited_path.size()));
      break;
    case '\r': {
      // A copy is needed because ShowPath overwrites edited_path once editing is off, which a
      // folder report during SetFolder would bring about while the pointer is in use.
      const std::string wanted = edited_path;
      EndEditing();
      if (GetCapture() == main_window) ReleaseCapture();
      browser->SetFolder(wanted.c_str());
      ScanOrGoBack();
      return;
    }
    case 27:
      EndEditing();
      if (GetCapture() == main_window) ReleaseCapture();
      return;
    default: {
      if (!norv::platform::is_text_char(key)) return;
      const std::string bytes = norv::platform::utf8_of(key);
      // The limit counts bytes, and a character that does not fit is refused whole, so no broken
      // sequence is stored.
      if (edited_path.size() + bytes.size() > kMaxEditedLength) return;
      edited_path += bytes;
      break;
    }
  }
  DrawPath(edited_path);
  ComposeAndPresent();
}

void RoamerApp::MaximizeOrRestore() {
  if (!maximized) {
    // Must be read before the move, as it is the rectangle that the next call goes back to. Only
    // the position is stored here; the size reaches the settings through the WM_SIZE that the move
    // causes.
    GetWindowRect(main_window, &remembered);
    settings.data.x = 0;
    settings.data.y = 0;
    maximized = true;
    MoveWindow(main_window, 0, 0, GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN), TRUE);
  } else {
    settings.data.x = remembered.left;
    settings.data.y = remembered.top;
    maximized = false;
    MoveWindow(main_window, remembered.left, remembered.top, remembered.right - remembered.left,
               remembered.bottom - remembered.top, TRUE);
  }
}

HRESULT RoamerApp::StartHelp() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo", 0, KEY_READ, &key) != ERROR_SUCCESS) return E_FAIL;
  DWORD size = 0;
  DWORD type = 0;
  std::string value;
  // The first query only fetches the size. A size of 1 is just the terminator and counts as no
  // value.
  if (RegQueryValueExA(key, "Help", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size > 1) {
    value.assign(size, '\0');
    if (RegQueryValueExA(key, "Help", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS)
      value.clear();
  }
  RegCloseKey(key);
  // The stored size usually includes the terminator, so the text is cut at the first zero byte;
  // data without one is kept whole.
  value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
  if (value.empty()) return E_FAIL;
  // A value of "C:\Docs\main.hlp" gives the folder "C:\Docs" and the program "C:\Docs\Fhelp.Exe".
  const std::size_t cut = value.rfind('\\');
  const std::string folder = cut == std::string::npos ? std::string() : value.substr(0, cut);
  const std::string program = folder + "\\Fhelp.Exe";
  // The topic holds a blank, so it is quoted to arrive as the help host's one argument.
  std::string command = program + " \"Wexlo,Image Roamer,imgroam.htm\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                     folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    // Closing the handles does not end the help program; it only gives up this process's hold on
    // it.
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  return S_OK;
}

}  // namespace imageroamer
