/*
 * Deletes a file or a folder tree, asking the user first when told to or when an entry is
 * read-only. DeleteWithConfirmation puts the one question for a whole folder, DeleteFolderContents
 * walks it depth first, and both leave each single removal to DeleteEntry, which alone changes the
 * disk. The owner window and dialog module are shared by all threads, while the Yes To All answer
 * is kept per thread and carries from one entry to the next. The dialog module starts out null, so
 * it is set before any deletion that may need the dialog.
 */
#include "rvx/delete_routines.h"

#include <atomic>
#include <string>

#include "norv/owned_handle.h"
#include "win/crt.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/user_dialog.h"

namespace rvx {

namespace {

constexpr int kDeleteDialog = 101;
constexpr int kQuestionText = 1001;
constexpr int kYesToAll = 3;

std::atomic<HWND> g_owner{nullptr};
std::atomic<HINSTANCE> g_dialog_module{nullptr};
// Set by Yes To All and cleared by every DeleteWithConfirmation; the walk runs on one thread (the
// owner window's), so each thread keeps its own.
thread_local bool t_yes_to_all = false;

bool is_link(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
// A link to a folder counts as no folder here, which is what keeps the walk out of the link's
// target.
bool is_folder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !is_link(attributes); }

bool user_says_yes(const std::string& text, const char* caption) {
  return MessageBoxA(g_owner.load(), text.c_str(), caption, MB_YESNO) == IDYES;
}

// Closes a search on every path out of the walk.
using FindHandle = norv::OwnedFindHandle;

}  // namespace

void SetDeleteOwner(HWND owner) { g_owner.store(owner); }

void SetDeleteDialogModule(HINSTANCE module) { g_dialog_module.store(module); }

DWORD DeleteWithConfirmation(const char* path, bool recurse, bool confirm, bool remove_folder) {
  t_yes_to_all = false;
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError();
  if (!is_folder(attributes)) return DeleteEntry(path, confirm);
  if (confirm && !user_says_yes(std::string("Are you sure you want to delete the folder ") + path +
                                    " and all its contents?",
                                "Confirm Folder Delete"))
    return 0;
  // The walk puts no plain question per entry, even with `confirm`, since the folder question
  // covers them; read-only entries still bring up the dialog.
  if (const DWORD result = DeleteFolderContents(path, recurse); result != 0) return result;
  if (!remove_folder) return 0;
  return DeleteEntry(path, false);
}

DWORD DeleteFolderContents(const char* folder, bool recurse) {
  WIN32_FIND_DATAA entry{};
  const FindHandle search(FindFirstFileA((std::string(folder) + "\\*").c_str(), &entry));
  if (!search.valid()) return GetLastError();
  do {
    // Tested before the dot names are skipped, so a "." entry marked system stops the walk too;
    // entries removed earlier stay removed.
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) return ERROR_DIR_NOT_EMPTY;
    if (_stricmp(entry.cFileName, ".") == 0 || _stricmp(entry.cFileName, "..") == 0) continue;
    const std::string path = std::string(folder) + "\\" + entry.cFileName;
    if (is_folder(entry.dwFileAttributes)) {
      if (!recurse) return ERROR_DIR_NOT_EMPTY;
      // RemoveDirectoryA takes only an empty folder, so the subfolder is emptied before
      // DeleteEntry below removes it.
      if (const DWORD result = DeleteFolderContents(path.c_str(), true); result != 0) return result;
    }
    if (const DWORD result = DeleteEntry(path.c_str(), false); result != 0) return result;
  } while (FindNextFileA(search.get(), &entry));
  // FindNextFileA returns false both at the end and on failure; only the error code, read before
  // another call can change it, tells them apart.
  const DWORD error = GetLastError();
  return error == ERROR_NO_MORE_FILES ? 0 : error;
}

DWORD DeleteEntry(const char* path, bool confirm) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError();
  const bool folder = is_folder(attributes);
  // A link's read-only attribute is its target's: deleting the link neither asks nor changes it.
  if ((attributes & FILE_ATTRIBUTE_READONLY) && !is_link(attributes)) {
    if (!t_yes_to_all) {
      const std::string question = std::string(folder ? "Are you sure you want to delete the read-only folder "
                                                      : "Are you sure you want to delete the read-only file ") +
                                   path + "?";
      // The call returns only when the dialog has ended, so the question's buffer stays valid for
      // DeleteDialogProc.
      const INT_PTR answer = DialogBoxParamA(g_dialog_module.load(), MAKEINTRESOURCEA(kDeleteDialog), g_owner.load(),
                                             &DeleteDialogProc, reinterpret_cast<LPARAM>(question.c_str()));
      if (answer == IDCANCEL) return 0;
      if (answer == kYesToAll) t_yes_to_all = true;
      // Anything but the three buttons: the dialog could not be shown, so nothing is deleted.
      else if (answer != IDYES) return answer == -1 ? GetLastError() : 0;
    }
    // DeleteFileA refuses a read-only file, so that bit goes first and the others stay: 0x21
    // becomes 0x20.
    if (!SetFileAttributesA(path, attributes & ~FILE_ATTRIBUTE_READONLY)) return GetLastError();
  } else if (confirm &&
             !user_says_yes(std::string("Are you sure you want to delete ") + path + "?", "Confirm File Delete")) {
    return 0;
  }
  const BOOL removed = folder ? RemoveDirectoryA(path) : DeleteFileA(path);
  return removed ? 0 : GetLastError();
}

INT_PTR DeleteDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextA(dialog, kQuestionText, reinterpret_cast<const char*>(lparam));
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id == IDCANCEL || id == kYesToAll || id == IDYES) {
        // The id becomes DialogBoxParamA's result, which DeleteEntry compares with the same three
        // values.
        EndDialog(dialog, id);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace rvx
