/*
 * Runs the modal dialog that lists the removable shows and deletes the chosen ones.
 * RunRemovalDialog passes a DialogState from its stack to RemovalDialogProc, whose WM_INITDIALOG
 * has Load fill the catalog and the list box while a notice window runs on a second thread.
 * WM_COMMAND then switches between removing everything and removing chosen rows, or calls Remove.
 * Rows are tied to the catalog by their text, so a list line has to stay exactly as
 * LoadShowCatalog made it.
 */
#include "setup/removal_dialog.h"

#include <atomic>
#include <optional>
#include <vector>

#include "common/ascii.h"
#include "player/player_paths.h"
#include "setup/folders.h"
#include "setup/install_paths.h"
#include "setup/player_program.h"
#include "setup/show_removal.h"
#include "win/file.h"
#include "win/message.h"
#include "win/module.h"
#include "win/resource.h"
#include "win/thread.h"
#include "win/user.h"
#include "win/user_dialog.h"
#include "win/wait.h"

namespace setup {
namespace {

constexpr char kSuiteNote[] = "(please uninstall Wexlo before selecting this option)  ";
constexpr char kNoticeClass[] = "NorvPlayerUninstallNotice";

// The loading notice: a small window of its own thread. Closing it (by the user) ends the thread,
// which is what the loading asks between files.
struct Notice {
  HANDLE thread = nullptr;
  std::atomic<HWND> window{nullptr};
  // Manual-reset event, set once `window` holds its final value, even when that value is null.
  HANDLE shown = nullptr;
};

LRESULT CALLBACK NoticeProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    // DefWindowProcA answers WM_CLOSE by destroying the window. The quit message posted here then
    // ends NoticeThread's loop, and so the thread that Load watches.
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

DWORD WINAPI NoticeThread(LPVOID parameter) {
  auto* notice = static_cast<Notice*>(parameter);
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = NoticeProc;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = kNoticeClass;
  RegisterClassA(&window_class);
  HWND window = CreateWindowExA(0, kNoticeClass, kNoticeCaption, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                                100, 100, 300, 120, nullptr, nullptr, window_class.hInstance, nullptr);
  if (window) CreateWindowExA(0, "static", kNoticeText, WS_CHILD | WS_VISIBLE, 10, 10, 270, 60, window, nullptr,
                              window_class.hInstance, nullptr);
  notice->window = window;
  // Signalled even when no window could be made, because Load waits for it without a time limit.
  // The thread then ends at once, which the loading takes as a stop when it next asks.
  SetEvent(notice->shown);
  if (!window) return 0;
  MSG message{};
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}

struct DialogState {
  std::string own_path;
  std::optional<ShowCatalog> catalog;
  // The selection by row index, saved when ChooseEverything overrides it; empty until then.
  std::vector<bool> kept_selection;
  bool suite_installed = false;
};

std::string ItemText(HWND list, int index) {
  const auto length = SendMessageA(list, LB_GETTEXTLEN, WPARAM(index), 0);
  if (length < 0) return {};
  // LB_GETTEXT also writes a terminating null, so the buffer is one character longer than the text
  // and is cut back afterwards.
  std::string text(std::size_t(length) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, WPARAM(index), LPARAM(text.data()));
  text.resize(std::size_t(length));
  return text;
}

int ItemCount(HWND list) { return int(SendMessageA(list, LB_GETCOUNT, 0, 0)); }

void SelectEverything(HWND list) {
  for (int i = 0; i < ItemCount(list); ++i) SendMessageA(list, LB_SETSEL, TRUE, i);
}

void ChooseEverything(HWND dialog, DialogState& state) {
  HWND list = GetDlgItem(dialog, kControlShows);
  // The selection is saved before SelectEverything overwrites it, so that ChooseSelectedShows can
  // put it back.
  state.kept_selection.assign(std::size_t(ItemCount(list)), false);
  for (int i = 0; i < ItemCount(list); ++i) state.kept_selection[std::size_t(i)] = SendMessageA(list, LB_GETSEL, WPARAM(i), 0) > 0;
  SelectEverything(list);
  EnableWindow(list, FALSE);
  EnableWindow(GetDlgItem(dialog, kControlSelectAll), FALSE);
}

void ChooseSelectedShows(HWND dialog, DialogState& state) {
  HWND list = GetDlgItem(dialog, kControlShows);
  // The saved size bounds the loop as well: before ChooseEverything has run it is 0, and the
  // present selection is left as it is.
  for (int i = 0; i < ItemCount(list) && std::size_t(i) < state.kept_selection.size(); ++i)
    SendMessageA(list, LB_SETSEL, state.kept_selection[std::size_t(i)], i);
  EnableWindow(list, TRUE);
  EnableWindow(GetDlgItem(dialog, kControlSelectAll), TRUE);
}

// Everything of the suite's player on every fixed drive and the install records go with it.
void RemoveEverythingElse(const std::string& own_path) {
  // For an own path of C:\P\X.EXE this is C:\P; its first two characters later give the drive of
  // the install records.
  const std::string own_folder = StripTrailingSlash(ParentWithSlash(own_path));
  RemovePlayer(own_folder);
  for (char drive = 'C'; drive <= 'Z'; ++drive) {
    const std::string root = std::string(1, drive) + ":\\";
    if (GetDriveTypeA(root.c_str()) != DRIVE_FIXED) continue;
    // The pattern names what is inside the cache folder, so the cache folder itself stays here.
    for (const char* cache : {"Icon64x48", "Icon96x72"}) DeleteTree(root + "Program Files\\Norv\\Cache\\" + cache + "\\*");
  }
  const std::string records = own_folder.substr(0, 2) + "\\Program Files\\Norv";
  DeleteFileA((records + "\\Uninstall.log").c_str());
  DeleteFileA((records + "\\Unins.stg").c_str());
  // The two record files are deleted first because this call and RemoveDirectoryA take away only
  // empty folders. A file left in one of them keeps that folder in place.
  RemoveEmptyTree(records + "\\*");
  RemoveDirectoryA(records.c_str());
  UninstallWhenNoShowsLeft(own_path);
}

void Remove(HWND dialog, DialogState& state) {
  if (MessageBoxA(dialog, "Are you sure you want to remove the selected files?", "Confirm File Removal",
                  MB_YESNO | MB_ICONWARNING) != IDYES)
    return;
  HWND list = GetDlgItem(dialog, kControlShows);
  std::vector<std::string> chosen;
  // Runs from the last row to the first, since deleting a row moves the later ones up. With rows 1
  // and 3 chosen, deleting 1 first would turn 3 into 2 and the loop would miss it.
  for (int i = ItemCount(list) - 1; i >= 0; --i) {
    if (SendMessageA(list, LB_GETSEL, WPARAM(i), 0) <= 0) continue;
    chosen.push_back(ItemText(list, i));
    SendMessageA(list, LB_DELETESTRING, WPARAM(i), 0);
  }
  // Needs a loaded catalog, which holds here because a failed Load ends the dialog.
  RemoveShows(*state.catalog, chosen);
  if (IsDlgButtonChecked(dialog, kControlEverything) == BST_CHECKED) {
    RemoveEverythingElse(state.own_path);
    EndDialog(dialog, IDOK);
    return;
  }
  // Clicks and keys given while the removal ran are not meant for what the dialog shows now.
  MSG waiting{};
  while (PeekMessageA(&waiting, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
  while (PeekMessageA(&waiting, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
}

bool Load(HWND dialog, DialogState& state) {
  Notice notice;
  notice.shown = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  notice.thread = CreateThread(nullptr, 0, NoticeThread, &notice, 0, nullptr);
  // After this wait `window` is settled, so the close request below cannot come too early and
  // leave the thread running.
  if (notice.thread) WaitForSingleObject(notice.shown, INFINITE);
  const auto notice_open = [&] {
    DWORD code = 0;
    // Without a thread there is nothing the user could close, so the loading runs to its end.
    return !notice.thread || (GetExitCodeThread(notice.thread, &code) && code == STILL_ACTIVE);
  };
  const std::optional<char> suite_drive = SuiteDrive();
  state.suite_installed = suite_drive.has_value();
  state.catalog = LoadShowCatalog(suite_drive, notice_open);
  if (notice.thread) {
    // Posted rather than destroyed directly, because a window can be destroyed only by the thread
    // that created it.
    if (HWND window = notice.window.load()) PostMessageA(window, WM_CLOSE, 0, 0);
    // The thread uses `notice`, which lives on this stack, so it must have ended before the event
    // is closed and Load returns.
    WaitForSingleObject(notice.thread, INFINITE);
    CloseHandle(notice.thread);
  }
  CloseHandle(notice.shown);
  if (!state.catalog) return false;
  HWND list = GetDlgItem(dialog, kControlShows);
  for (const std::string& line : state.catalog->lines) SendMessageA(list, LB_ADDSTRING, 0, LPARAM(line.c_str()));
  if (state.suite_installed) {
    SetDlgItemTextA(dialog, kControlNote, kSuiteNote);
    EnableWindow(GetDlgItem(dialog, kControlEverything), FALSE);
    CheckRadioButton(dialog, kControlEverything, kControlSelectedShows, kControlSelectedShows);
  } else {
    CheckRadioButton(dialog, kControlEverything, kControlSelectedShows, kControlEverything);
    // Has to follow the filling of the list, because it records and selects the rows present at
    // this moment.
    ChooseEverything(dialog, state);
  }
  return true;
}

INT_PTR CALLBACK RemovalDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      // Uses lparam, since `state` was read before the pointer was stored and is still null in
      // this call.
      if (!Load(dialog, *reinterpret_cast<DialogState*>(lparam))) EndDialog(dialog, IDCANCEL);
      return TRUE;
    case WM_COMMAND: {
      // Messages can reach the procedure before WM_INITDIALOG has stored the state.
      if (!state) return FALSE;
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      if (id == IDOK || (id == kControlShows && code == LBN_DBLCLK)) Remove(dialog, *state);
      else if (id == IDCANCEL) EndDialog(dialog, IDCANCEL);
      else if (id == kControlEverything) ChooseEverything(dialog, *state);
      else if (id == kControlSelectedShows) ChooseSelectedShows(dialog, *state);
      else if (id == kControlSelectAll) SelectEverything(GetDlgItem(dialog, kControlShows));
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace

void RunRemovalDialog(HINSTANCE instance, const std::string& own_path) {
  // May live on the stack because DialogBoxParamA returns only after the dialog has ended.
  DialogState state;
  state.own_path = own_path;
  DialogBoxParamA(instance, MAKEINTRESOURCEA(kRemovalDialogId), nullptr, RemovalDialogProc, reinterpret_cast<LPARAM>(&state));
}

}  // namespace setup
