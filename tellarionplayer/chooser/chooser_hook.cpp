/*
 * Extends the standard file dialog with the player's own controls: repeat, colour depth, and a
 * fold-out panel with help, web and mail buttons. The hook procedure receives the messages of the
 * child dialog that holds these controls and passes them to the functions here, which read and
 * change the bound ChooserModel. The standard dialog is the child's parent, and it is resized,
 * widened and relabelled once its layout is done. The model, owner and title are shared state for
 * callbacks that have no parameter for them, so they have to be set beforehand.
 */
#include "chooser/chooser_hook.h"

#include <array>

#include "chooser/chosen_files.h"
#include "win/commdlg.h"
#include "win/help.h"
#include "win/process.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/user_dialog.h"
#include "win/user_menu.h"

namespace tellarionplayer {

namespace {

constexpr std::array<int, 7> kInfoPanel{kInfoGroup,  kInfoHelpText, kInfoWebText, kInfoMailText,
                                        kHelpButton, kWebButton,    kMailButton};

// Not owned: the bound model must stay alive while the dialog can still send messages. While this
// is null, the hook leaves every message to the default handling.
ChooserModel* g_model = nullptr;
HWND g_owner = nullptr;
std::string g_title;

// Moving up by the amount of growth keeps the bottom edge where it was.
void ResizeBy(HWND window, int grow, int move_up) {
  RECT box{};
  GetWindowRect(window, &box);
  SetWindowPos(window, nullptr, box.left, box.top - move_up, box.right - box.left, box.bottom - box.top + grow,
               SWP_NOZORDER);
}

// The info button is shown exactly when the panel is hidden. Once the panel is open the button
// cannot be clicked again, so the dialog grows only once.
void ShowInfoPanel(HWND child, bool show) {
  for (int id : kInfoPanel) ShowWindow(GetDlgItem(child, id), show ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(child, kInfoButton), show ? SW_HIDE : SW_SHOW);
}

void CheckDepth(HWND child, bool colours256) {
  CheckDlgButton(child, kColours256, colours256 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(child, kHighColour, colours256 ? BST_UNCHECKED : BST_CHECKED);
}

// A declined choice changes nothing: the radio button the click checked goes back.
UINT_PTR KeepDepth(HWND child, ChooserModel& model) {
  // Zero and negative choices both show as 256 colours.
  CheckDepth(child, model.DepthChoice() <= 0);
  return 0;
}

}  // namespace

// Widens the list by 120 pixels, 75 of them to the left. A 200-pixel list at x = 100 ends up at 25
// with a width of 320; one at x = 20 stays there and gets only the 45 on its right.
void WidenFileList(HWND list, HWND standard) {
  constexpr int kMoveLeft = 75;
  constexpr int kWiden = 120;
  RECT box{};
  GetWindowRect(list, &box);
  POINT corner{box.left, box.top};
  ScreenToClient(standard, &corner);
  const int right = corner.x + (box.right - box.left) + kWiden - kMoveLeft;
  // A list that starts near the dialog's edge keeps its left edge: moved out of the dialog, the
  // start of every name would be cut off.
  const int left = corner.x - kMoveLeft >= 0 ? corner.x - kMoveLeft : corner.x;
  SetWindowPos(list, nullptr, left, corner.y, right - left, box.bottom - box.top, SWP_NOZORDER);
}

void BindChooserModel(ChooserModel* model) { g_model = model; }

void SetChooserOwnerAndTitle(HWND owner, const std::string& title) {
  g_owner = owner;
  g_title = title;
}

// Meant to run once per dialog, as each call shrinks the dialog and widens the list again.
void InitChooserControls(HWND child, ChooserModel& model) {
  CheckDlgButton(child, kRepeatBox, model.Repeat() ? BST_CHECKED : BST_UNCHECKED);
  // The label follows the same test that picks the mode when the button is clicked, so the text
  // and the mode agree.
  const bool prefers15 = HighColourPrefers15(model.Grade(1), model.Grade(2));
  SetDlgItemTextA(child, kHighColour, prefers15 ? "Use 32,768 colors (High &Color)" : "Use 65,536 colors (High &Color)");
  CheckDepth(child, model.DepthChoice() <= 0);
  // A grade of 0 disables its button. High colour covers two modes and stays enabled if either has
  // a grade.
  EnableWindow(GetDlgItem(child, kColours256), model.Grade(0) != 0);
  EnableWindow(GetDlgItem(child, kHighColour), model.Grade(1) != 0 || model.Grade(2) != 0);
  ShowInfoPanel(child, false);
  HWND standard = GetParent(child);
  ResizeBy(standard, -kInfoPanelHeight, 0);
  if (HWND list = GetDlgItem(standard, kFileList)) WidenFileList(list, standard);
  SetDlgItemTextA(standard, IDOK, "&Play");
}

// Returns 1 for a command dealt with here and 0 to let the default handling go on, which includes
// a declined depth and the unfolding of the panel.
UINT_PTR ChooserCommand(HWND child, int control, ChooserModel& model) {
  switch (control) {
    case kInfoButton: {
      HWND standard = GetParent(child);
      RECT box{};
      GetWindowRect(standard, &box);
      // If the taller dialog would pass the bottom of the screen, it grows upwards instead. With a
      // panel of 100 on a screen of 600, a bottom edge at 550 would reach 650, so the top moves up
      // by 100.
      const int move_up = box.bottom + kInfoPanelHeight > GetSystemMetrics(SM_CYSCREEN) ? kInfoPanelHeight : 0;
      ResizeBy(standard, kInfoPanelHeight, move_up);
      ShowInfoPanel(child, true);
      return 0;
    }
    case kHelpButton:
      WinHelpA(child, (model.HelpFolder() + "TellarionPlayer.hlp").c_str(), HELP_FINDER, 0);
      return 1;
    case kWebButton:
      model.SaveLogWithoutErrorSubject();
      OpenWithShell(model.HelpFolder() + "VisitNorv.html");
      return 1;
    case kMailButton: {
      model.SaveLog();
      const std::string program = model.HelpFolder() + "ContactNorv.exe";
      // The subject and address go as one argument of their own, never through a command line.
      const std::string request = "-bs " + model.SupportAddress() + " Tellarion Player Customer Support Question   ";
      const char* const arguments[] = {"ContactNorv.exe", request.c_str(), nullptr};
      // Does not wait for the mail program, so the dialog goes on answering meanwhile.
      _spawnv(_P_NOWAIT, program.c_str(), arguments);
      return 1;
    }
    case kRepeatBox:
      model.SetRepeat(IsDlgButtonChecked(child, kRepeatBox) == BST_CHECKED);
      return 1;
    case kColours256:
      // The model is asked before anything is stored, so a refusal leaves the old choice to go
      // back to.
      if (!model.AcceptPlayMode(0)) return KeepDepth(child, model);
      model.SetDepthChoice(0);
      CheckDepth(child, true);
      return 1;
    case kHighColour: {
      const int mode = HighColourPrefers15(model.Grade(1), model.Grade(2)) ? 1 : 2;
      if (!model.AcceptPlayMode(mode)) return KeepDepth(child, model);
      model.SetDepthChoice(mode);
      CheckDepth(child, false);
      return 1;
    }
    default: return 0;
  }
}

// The context numbers must match those in the help file: the base plus the control's id for the
// player's own controls, one shared topic for everything else.
ULONG_PTR ChooserHelpContext(int control) {
  constexpr ULONG_PTR kControlContexts = 65536;
  constexpr ULONG_PTR kOtherItemContext = 98307;
  if (control >= kHelpButton && control <= kHighColour) return kControlContexts + ULONG_PTR(control);
  return kOtherItemContext;
}

UINT_PTR ChooserHelp(HWND child, const HELPINFO& info, ChooserModel& model) {
  WinHelpA(child, (model.HelpFolder() + "TellarionPlayer.hlp").c_str(), HELP_CONTEXTPOPUP,
           ChooserHelpContext(info.iCtrlId));
  return 1;
}

// Finds the control by comparing rectangles with the cursor; where visible ones overlap, the
// highest id wins.
UINT_PTR ChooserContextMenu(HWND child) {
  constexpr UINT kWhatsThis = 1025;
  POINT cursor{};
  GetCursorPos(&cursor);
  HWND hit = nullptr;
  for (int id = kInfoButton; id <= kHighColour; ++id) {
    HWND control = GetDlgItem(child, id);
    RECT box{};
    // A folded-away control is not what the user points at.
    if (control == nullptr || !IsWindowVisible(control) || !GetWindowRect(control, &box)) continue;
    if (PtInRect(&box, cursor)) hit = control;
  }
  if (hit == nullptr) return 0;
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, kWhatsThis, "What's this?");
  // TPM_RETURNCMD makes the call return the chosen item, or 0 when the menu is dismissed, instead
  // of posting a command.
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, cursor.x, cursor.y, 0, child, nullptr));
  DestroyMenu(menu);
  if (chosen == kWhatsThis) {
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = GetDlgCtrlID(hit);
    info.hItemHandle = hit;
    info.dwContextId = 65536 + ULONG_PTR(info.iCtrlId);
    info.MousePos = cursor;
    // Sent as the message the help key produces, so both ways end in ChooserHelp, which finds the
    // topic from iCtrlId.
    SendMessageA(child, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  }
  return 0;
}

UINT_PTR CALLBACK ChooserHookProc(HWND child, UINT message, WPARAM wparam, LPARAM lparam) {
  if (g_model == nullptr) return 0;
  switch (message) {
    case WM_HELP:
      if (lparam == 0) return 0;
      return ChooserHelp(child, *reinterpret_cast<const HELPINFO*>(lparam), *g_model);
    case WM_CONTEXTMENU: return ChooserContextMenu(child);
    case WM_NOTIFY:
      // CDN_INITDONE comes after the system has arranged the dialog's controls; sizes changed
      // earlier could be overridden by that arrangement.
      if (lparam != 0 && reinterpret_cast<const NMHDR*>(lparam)->code == CDN_INITDONE) {
        InitChooserControls(child, *g_model);
      }
      return 0;
    // The low word holds the control's id, the high word the notification code, which is not
    // looked at.
    case WM_COMMAND: return ChooserCommand(child, static_cast<int>(wparam & 0xFFFF), *g_model);
    default: return 0;
  }
}

// A window enumeration callback: returning TRUE continues the search, so windows that do not match
// are simply passed over. Owner and title must both match, because the owner can have other
// windows.
BOOL CALLBACK CenterChooserDialog(HWND window, LPARAM new_screen_size) {
  if (g_owner == nullptr || GetWindow(window, GW_OWNER) != g_owner) return TRUE;
  char title[80] = {};
  GetWindowTextA(window, title, sizeof title);
  if (g_title != title) return TRUE;
  RECT box{};
  GetWindowRect(window, &box);
  const int width = box.right - box.left;
  const int height = box.bottom - box.top;
  // The new size comes packed, width in the low word and height in the high one. On 800 by 600, a
  // 400 by 300 dialog goes to (200, 150).
  const int screen_width = static_cast<int>(new_screen_size & 0xFFFF);
  const int screen_height = static_cast<int>((new_screen_size >> 16) & 0xFFFF);
  SetWindowPos(window, HWND_TOP, (screen_width - width) / 2, (screen_height - height) / 2, width, height,
               SWP_SHOWWINDOW);
  return TRUE;
}

bool OpenWithShell(const std::string& path) {
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  // Asks for the process handle, which the caller then has to close. It can be null even on
  // success, when a running program takes the document.
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = path.c_str();
  info.nShow = SW_SHOWNORMAL;
  ShellExecuteExA(&info);
  if (info.hProcess != nullptr) CloseHandle(info.hProcess);
  // The shell reports success as a value above 32; smaller ones are error codes.
  return reinterpret_cast<std::intptr_t>(info.hInstApp) > 32;
}

}  // namespace tellarionplayer
