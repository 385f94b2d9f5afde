/*
 * Runs the unpacking dialog: the user picks a drive and a show name, and OK carries out the whole
 * unpack on the dialog's own thread before the dialog ends. SelfOpenerDialogProc gets the
 * SelfOpener with WM_INITDIALOG and keeps it in the dialog's user slot, so later messages work on
 * the same state. InitSelfOpener has to succeed first, because the drive list, the suggested name
 * and the required size come from fields it fills. ExtractShow dispatches messages between files,
 * which lets Cancel clear the `running` flag that the unpack request points to.
 */
#include "dialog/opener_dialog.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "launch/player_launch.h"
#include "launch/show_registration.h"
#include "package/entry_name.h"
#include "package/unpacker.h"
#include "norv/file_access.h"
#include "win/file.h"
#include "win/message.h"
#include "win/module.h"
#include "win/process.h"
#include "win/timing.h"
#include "win/resource.h"
#include "win/user.h"

namespace selfopener {

namespace {

constexpr double kMegabyte = 1048576.0;

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Drive 'D' and show "Demo" give "D:\Norv\Content\Shows\Unpackaged\Demo". The name is joined as it
// stands; on_unpack checks a typed one before building the path.
std::string unpack_folder_of(char drive, const std::string& show_name) {
  return std::string(1, drive) + ":\\Norv\\Content\\Shows\\Unpackaged\\" + show_name;
}

// Shows one decimal: 1572864 bytes are 1.5 megabytes and appear as "1.5".
void set_megabytes(HWND dialog, int control, double megabytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%2.1f", megabytes);
  SetDlgItemTextA(dialog, control, text);
}

// The installer's files go to a folder of this run alone, made fresh under the temporary folder
// and closed to other users, so nobody can plant or swap the program that is about to run.
std::string make_private_folder() {
  char temp[MAX_PATH] = {};
  const DWORD length = GetTempPathA(MAX_PATH, temp);
  // GetTempPathA answers the size it needs when the buffer is too small, so a length of MAX_PATH
  // or more means there is no usable path.
  if (length == 0 || length >= MAX_PATH) return {};
  std::string base(temp, length);
  while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  return norv::create_private_folder(base, "NorvOpener-");
}

// Needs `drive` and `total_size` set. When no listed drive has room, nothing is selected and the
// available figure is left alone.
void fill_drive_list(SelfOpener* opener) {
  HWND dialog = opener->dialog;
  int selected = -1;
  char selected_drive = 0;
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    const std::string root = std::string(1, letter) + ":\\";
    const UINT type = GetDriveTypeA(root.c_str());
    if (type != DRIVE_REMOVABLE && type != DRIVE_FIXED && type != DRIVE_REMOTE) continue;
    char label[MAX_PATH] = {};
    std::string item = root;
    // The label is only decoration: a drive whose volume cannot be read is still listed by its
    // root. The letter must stay first in the item, since selected_drive reads it back from there.
    if (GetVolumeInformationA(root.c_str(), label, MAX_PATH, nullptr, nullptr, nullptr, nullptr, 0) && label[0])
      item += std::string(" (") + label + ")";
    const auto index = static_cast<int>(
        SendDlgItemMessageA(dialog, kControlDrives, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str())));
    // The first drive with room, unless the content drive comes later with room of its own.
    if (selected < 0 || letter == opener->drive) {
      // With C and D both having room and D as the content drive, C is taken first and D then
      // replaces it. If D is full, C stays selected.
      if ((selected < 0 || selected_drive != opener->drive) && GetFreeMegabytes(letter) > 0) {
        selected = index;
        selected_drive = letter;
      }
    }
  }
  if (selected >= 0) {
    SendDlgItemMessageA(dialog, kControlDrives, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    set_megabytes(dialog, kControlAvailable, GetFreeMegabytes(selected_drive));
  }
  set_megabytes(dialog, kControlRequired, static_cast<double>(opener->total_size) / kMegabyte);
}

// Answers 0 when nothing is selected or the item's text cannot be read, so callers must test for 0
// before building a path.
char selected_drive(HWND dialog) {
  const auto index = SendDlgItemMessageA(dialog, kControlDrives, CB_GETCURSEL, 0, 0);
  if (index < 0) return 0;
  char text[MAX_PATH] = {};
  if (SendDlgItemMessageA(dialog, kControlDrives, CB_GETLBTEXT, static_cast<WPARAM>(index),
                          reinterpret_cast<LPARAM>(text)) <= 0)
    return 0;
  return upper(text[0]);
}

// Checks the input, asks before overwriting, then unpacks and ends the dialog. A refused name or a
// declined overwrite returns early, with the controls still enabled for another try.
void on_unpack(SelfOpener* opener) {
  HWND dialog = opener->dialog;
  char name[257] = {};
  GetDlgItemTextA(dialog, kControlShowName, name, sizeof name);
  const char drive = selected_drive(dialog);
  // The typed name becomes a folder: one that would reach elsewhere is refused.
  if (drive == 0 || !IsSafeSingleName(name) || unpack_folder_of(drive, name).size() + 5 > kLongestPath) {
    ShowOpenerError(*opener, kMessageCreatingFolders, name, 0);
    return;
  }
  opener->show_name = name;
  // Only an existing folder brings up the question; a plain file of that name does not.
  const DWORD attributes = GetFileAttributesA(unpack_folder_of(drive, name).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
      MessageBoxA(dialog, "The show already exists.\n\nOverwrite?", "Tellarion Warning",
                  MB_YESNO | MB_ICONWARNING | MB_SETFOREGROUND) != IDYES)
    return;
  // Messages are still dispatched during the unpack, so the controls that could start another or
  // change the drive are disabled. They are not enabled again, because the dialog ends below
  // whatever the result.
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  EnableWindow(GetDlgItem(dialog, kControlDrives), FALSE);
  opener->play_after = IsDlgButtonChecked(dialog, kControlPlayAfter) == BST_CHECKED;
  ExtractShow(opener, drive);
  EndDialog(dialog, -1);
}

}  // namespace

// The first figure from GetDiskFreeSpaceExA is what the calling user may still use, which under a
// disk quota can be less than the volume's free space.
double GetFreeMegabytes(char drive) {
  const std::string root = std::string(1, drive) + ":\\";
  ULARGE_INTEGER free_bytes{};
  if (!GetDiskFreeSpaceExA(root.c_str(), &free_bytes, nullptr, nullptr)) return 0;
  return static_cast<double>(free_bytes.QuadPart) / kMegabyte;
}

// Builds the text in up to three parts: the string resource or a fixed fallback, then `text` after
// a colon, then the system's message after a blank line. An empty `text` or an `error` of 0 leaves
// its part out.
void ShowOpenerError(const SelfOpener& opener, int id, const std::string& text, DWORD error) {
  char loaded[500] = {};
  std::string message = LoadStringA(opener.instance, static_cast<UINT>(id), loaded, sizeof loaded) > 0
                            ? std::string(loaded)
                            : std::string("Error decompressing archive");
  if (!text.empty()) message += ":  " + text;
  if (error != 0) {
    char system[500] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, 0, system, sizeof system, nullptr);
    message += std::string("\n\n") + system;
  }
  MessageBoxA(opener.dialog, message.c_str(), "Decompression Status", MB_ICONERROR | MB_SETFOREGROUND);
}

bool InitSelfOpener(SelfOpener* opener, HWND dialog) {
  opener->dialog = dialog;
  opener->carries_player = false;
  opener->player_found = false;
  if (opener->own_path.empty()) {
    char own[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, own, MAX_PATH);
    // A path too long for the buffer is cut and reported as MAX_PATH characters, so that length
    // counts as failure rather than opening a wrong file.
    if (length == 0 || length >= MAX_PATH) return false;
    opener->own_path.assign(own, length);
  }
  const auto separator = opener->own_path.find_last_of("\\/");
  std::string name = separator == std::string::npos ? opener->own_path : opener->own_path.substr(separator + 1);
  // Only the last extension goes: "My.Show.exe" suggests "My.Show". A name whose only dot comes
  // first is kept whole, so the suggestion does not become empty.
  if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  opener->show_name = name;
  const PlayerFolder player = FindPlayerFolder();
  opener->player_folder = player.folder;
  opener->player_found = player.found;
  // FindPlayerFolder falls back to a default folder, so there is a first character to read. A
  // recorded content folder then overrides this drive.
  opener->drive = upper(player.folder[0]);
  if (const std::string content = ReadContentFolder(); !content.empty()) opener->drive = upper(content[0]);
  const HANDLE package = CreateFileA(opener->own_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (package == INVALID_HANDLE_VALUE) {
    ShowOpenerError(*opener, kMessageOpening, {}, GetLastError());
    return false;
  }
  PackageDirectory directory;
  const int message = ReadPackageDirectory(package, &directory);
  // Saved before CloseHandle, which may change the last error.
  const DWORD error = GetLastError();
  CloseHandle(package);
  if (message != kMessageNone) {
    // The system's code is passed on only for a scanning failure; with other messages it could be
    // left over from an unrelated call.
    ShowOpenerError(*opener, message, {}, message == kMessageScanning ? error : 0);
    return false;
  }
  opener->total_size = directory.total_size;
  opener->carries_player = directory.carries_player;
  return true;
}

// Does everything before returning: unpack, installer, clean-up, shortcut, player. The installer
// must come before the player starts, since it may be what puts the player in place.
bool ExtractShow(SelfOpener* opener, char drive) {
  opener->running = true;
  opener->drive = drive;
  // Without a player found, the chosen drive's program folder becomes both the installer's target
  // and the place the player is started from.
  if (!opener->player_found) opener->player_folder = std::string(1, drive) + ":\\Program Files\\Norv\\Wexlo\\Tellarion";
  HWND dialog = opener->dialog;
  SetDlgItemTextA(dialog, kControlProgress, "0%");
  UpdateWindow(dialog);
  const HCURSOR cursor = SetCursor(LoadCursorA(nullptr, IDC_APPSTARTING));

  UnpackRequest request;
  request.package_path = opener->own_path;
  request.unpack_folder = unpack_folder_of(drive, opener->show_name);
  request.show_name = opener->show_name;
  request.running = &opener->running;
  request.between_files = [dialog] {
    MSG message{};
    // Takes at most one message a call, so the unpack is not held up for long. The filter on
    // `dialog` covers its child controls too, so a click on Cancel gets through.
    if (PeekMessageA(&message, dialog, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  };
  request.progress = [dialog](std::uint64_t written, std::uint64_t total) {
    char text[32];
    // Multiplying first keeps the fraction: 3 of 8 bytes give 300 / 8, shown as 37%. An empty
    // package counts as 100% and avoids dividing by zero.
    std::snprintf(text, sizeof text, "%d%% done", total == 0 ? 100 : static_cast<int>(written * 100 / total));
    SetDlgItemTextA(dialog, kControlProgress, text);
  };
  bool succeeded = false;
  const std::string private_folder = opener->carries_player ? make_private_folder() : std::string();
  if (opener->carries_player && private_folder.empty()) {
    ShowOpenerError(*opener, kMessageCreatingFolders, {}, GetLastError());
  } else {
    request.installer_folder = private_folder;
    const UnpackResult result = UnpackPackage(request);
    if (!result.ok()) {
      // A cancelled unpack ends without a message, as the user asked for it.
      if (!result.cancelled) ShowOpenerError(*opener, result.message, result.message_text, result.system_error);
    } else {
      if (result.carries_player) RunPlayerInstaller(result.installer_files, opener->player_folder);
      // Only the files this unpack made are removed, then their private folder.
      for (const auto& file : result.installer_files) DeleteFileA(file.c_str());
      RegisterShow(opener->player_folder, request.unpack_folder, opener->show_name, result.show_path);
      if (opener->play_after && !result.show_path.empty()) {
        if (const int message = StartPlayer(opener->player_folder, result.show_path); message != kMessageNone)
          ShowOpenerError(*opener, message, {}, 0);
      }
      succeeded = true;
    }
  }
  // RemoveDirectoryA removes only an empty folder, so this has to follow the deletion of the
  // installer's files.
  if (!private_folder.empty()) RemoveDirectoryA(private_folder.c_str());
  opener->running = false;
  SetCursor(cursor);
  SetDlgItemTextA(dialog, kControlProgress, " ");
  return succeeded;
}

INT_PTR SelfOpenerDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* opener = reinterpret_cast<SelfOpener*>(lparam);
    SetWindowLongPtrA(dialog, DWLP_USER, lparam);
    if (!InitSelfOpener(opener, dialog)) {
      EndDialog(dialog, -1);
      return TRUE;
    }
    fill_drive_list(opener);
    SetDlgItemTextA(dialog, kControlShowName, opener->show_name.c_str());
    CheckDlgButton(dialog, kControlPlayAfter, opener->play_after ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
  }
  auto* opener = reinterpret_cast<SelfOpener*>(GetWindowLongPtrA(dialog, DWLP_USER));
  // Messages can arrive before WM_INITDIALOG has stored the state; they find null here and get the
  // default handling.
  if (message != WM_COMMAND || opener == nullptr) return FALSE;
  switch (LOWORD(wparam)) {
    case IDOK:
      if (!opener->running) on_unpack(opener);
      return TRUE;
    case kControlDrives:
      if (HIWORD(wparam) == CBN_SELCHANGE)
        if (const char drive = selected_drive(dialog); drive != 0)
          set_megabytes(dialog, kControlAvailable, GetFreeMegabytes(drive));
      return TRUE;
    case kControlCancel:
      // During an unpack, Cancel only clears the flag. The dialog ends once ExtractShow has
      // returned to on_unpack, so the state is not dropped while in use.
      if (opener->running) opener->running = false;
      else EndDialog(dialog, -1);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace selfopener
