/*
 * Runs the multi-select open dialog with the player's template and hook, and turns the answer into
 * the show list. Filter, title and start folder are gathered first, then waiting input is dropped
 * and a model is bound for the hook. The dialog runs again with a larger buffer while the
 * selection does not fit. Only an accepted dialog reaches ReadChosenFiles, so a cancelled one
 * leaves the caller's list and count untouched.
 */
#include "chooser/show_chooser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "chooser/chooser_hook.h"
#include "chooser/chosen_files.h"
#include "chooser/player_chooser_model.h"
#include "program/player_program.h"
#include "win/commdlg.h"
#include "win/crt.h"
#include "win/registry.h"
#include "win/resource.h"
#include "win/user.h"
#include "window/player_commands.h"

namespace tellarionplayer {

namespace {

constexpr UINT kFilterStrings[] = {18, 19, 24, 25};
constexpr UINT kTitleString = 4;
constexpr UINT kCaptionString = 1;
constexpr UINT kTooManyShowsString = 1026;
constexpr std::size_t kFirstBufferSize = 2048;
constexpr int kReadAccess = 4;

std::string LoadString(HINSTANCE instance, UINT id) {
  std::array<char, 256> text{};
  const int length = LoadStringA(instance, id, text.data(), static_cast<int>(text.size()));
  return std::string(text.data(), static_cast<std::size_t>(length > 0 ? length : 0));
}

// The shows folder under the content folder the installation recorded; empty without one.
std::string InitialFolder() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  std::array<char, 260> content{};
  // In and out value: it goes in as the buffer's capacity in bytes.
  DWORD size = static_cast<DWORD>(content.size());
  DWORD type = 0;
  const LSTATUS status =
      RegQueryValueExA(key, "Content", nullptr, &type, reinterpret_cast<BYTE*>(content.data()), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return {};
  // A registry string may be stored without its NUL; ending the buffer here keeps the string
  // construction below inside the array.
  content.back() = '\0';
  const std::string folder(content.data());
  return folder.empty() ? std::string() : folder + "\\Shows";
}

}  // namespace

bool RunShowChooser(TellarionPlayerProgram& program, ShowPathList* list, int* selected_count) {
  HINSTANCE instance = program.instance();
  std::string filter;
  for (UINT id : kFilterStrings) {
    filter += LoadString(instance, id);
    filter += '\0';
  }
  // The filter is a run of NUL-terminated description and pattern pairs, closed by one extra NUL
  // that ends the list.
  filter += '\0';
  const std::string title = LoadString(instance, kTitleString);
  const std::string initial_folder = InitialFolder();
  std::vector<char> files(kFirstBufferSize, '\0');
  OPENFILENAMEA record{};
  record.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  record.hwndOwner = program.main_hwnd();
  record.hInstance = instance;
  record.lpstrFilter = filter.c_str();
  record.nFilterIndex = 1;
  // These pointers borrow from local strings, which must outlive the dialog loop; null leaves the
  // choice of folder to the dialog.
  record.lpstrInitialDir = initial_folder.empty() ? nullptr : initial_folder.c_str();
  record.lpstrTitle = title.c_str();
  record.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST |
                 OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_LONGNAMES;
  record.lpstrDefExt = ".tlv";
  record.lpfnHook = ChooserHookProc;
  record.lpTemplateName = "Dialog_OpenFilesExtension";
  SetChooserOwnerAndTitle(record.hwndOwner, title);

  // Keys and clicks meant for a show must not reach the dialog.
  MSG pending{};
  while (PeekMessageA(&pending, nullptr, kFirstKeyMessage, kLastKeyMessage, PM_REMOVE)) {
  }
  while (PeekMessageA(&pending, nullptr, kFirstMouseMessage, kLastMouseMessage, PM_REMOVE)) {
  }
  PlayerChooserModel model(program, program.playback());
  // Declared after the model so that it is destroyed first: the hook is unbound before the model
  // it points to goes away, on each return path.
  ScopedChooserModel bound(&model);
  for (;;) {
    // Set again on each round, because growing the vector can move its storage.
    record.lpstrFile = files.data();
    record.nMaxFile = static_cast<DWORD>(files.size());
    if (GetOpenFileNameA(&record)) break;
    // Cancel also makes the dialog call return false, but with an extended error of 0, so it
    // leaves here together with real failures.
    if (CommDlgExtendedError() != FNERR_BUFFERTOOSMALL) return false;
    // More names than the buffer holds: the choice is not lost silently. The user is told and
    // chooses again with room for what was chosen.
    WORD needed = 0;
    // On this error the dialog puts the size it needs into the first two bytes of the buffer, so
    // it must be read before the buffer is cleared.
    std::memcpy(&needed, files.data(), sizeof needed);
    // At least doubles: from 2048, a need of 3000 gives 4096 and a need of 5000 gives 5001. The
    // zero fill also keeps the size bytes from being taken for a preset file name.
    files.assign(std::max<std::size_t>(std::size_t(needed) + 1, files.size() * 2), '\0');
    const std::string caption = LoadString(instance, kCaptionString);
    MessageBoxA(record.hwndOwner, LoadString(instance, kTooManyShowsString).c_str(), caption.c_str(),
                MB_OK | MB_ICONINFORMATION);
  }
  *selected_count = ReadChosenFiles(
      files, record.nFileOffset, [](const std::string& path) { return _access(path.c_str(), kReadAccess) == 0; },
      list);
  return true;
}

}  // namespace tellarionplayer
