// A cancelled install taken back from its run's journal: what the run made goes, what was there
// before it stays, and the uninstall records are as they were.
#include <algorithm>

#include "norv/temporary_file.h"
#include "setup/copy_thread.h"
#include "setup/debug_log.h"
#include "win/file.h"
#include "win/gdi_text.h"
#include "win/registry.h"
#include "win/user.h"

namespace setup {

namespace {

void DeleteRunOnce(const std::string& value) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0, KEY_SET_VALUE,
                    &key) != ERROR_SUCCESS)
    return;
  RegDeleteValueA(key, value.c_str());
  RegCloseKey(key);
}

// Deletes a file the run made; one in use goes at the next restart.
void DeleteMadeFile(const std::string& path, UndoResult& result) {
  if (DeleteFileA(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) {
    ++result.removed;
    return;
  }
  if (ReplaceAtReboot(path, nullptr)) {
    DebugLog("in use, deleted at the next restart: " + path);
    ++result.at_restart;
  }
}

// Puts back the old file the run replaced; one in use takes its place at the next restart.
void PutBackReplaced(const CopyJournal::File& file, UndoResult& result) {
  if (file.replaced.empty()) return;
  if (MoveFileExA(file.replaced.c_str(), file.path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    ++result.restored;
    return;
  }
  if (ReplaceAtReboot(file.replaced, file.path.c_str())) {
    DebugLog("in use, put back at the next restart: " + file.path);
    ++result.at_restart;
  }
}

// Puts a record back as it was before the run: deleted when the run made it, rewritten (through
// a temporary file beside it) when its old bytes are known, else left as it is.
void PutBack(const CopyJournal::Record& record) {
  if (record.path.empty()) return;
  if (!record.existed) {
    DeleteFileA(record.path.c_str());
    return;
  }
  if (!record.bytes) return;
  norv::TemporaryFile temporary(record.path, "Nrv");
  if (temporary.name().empty()) return;
  HANDLE file = CreateFileA(temporary.name().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  const bool whole = WriteFile(file, record.bytes->data(), DWORD(record.bytes->size()), &written, nullptr) &&
                     written == record.bytes->size();
  if (CloseHandle(file) && whole) temporary.replace(record.path);
}

}  // namespace

UndoResult UndoCopy(const CopyJournal& journal) {
  UndoResult result;
  for (auto file = journal.files.rbegin(); file != journal.files.rend(); ++file) {
    TakeBackRaise(file->raised, file->count_name, file->component);
    // A file that was there before stays, as it was, and so do the values that go with it.
    if (file->existed) {
      PutBackReplaced(*file, result);
      continue;
    }
    if (!file->run_once.empty()) DeleteRunOnce(file->run_once);
    if (file->font) {
      RemoveFontResourceA(file->path.c_str());
      PostMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
    }
    DeleteMadeFile(file->path, result);
  }
  PutBack(journal.log);
  PutBack(journal.storage);
  // Each path's folders were noted outermost first: the deepest go first.
  for (auto folder = journal.made_folders.rbegin(); folder != journal.made_folders.rend(); ++folder)
    RemoveDirectoryA(folder->c_str());
  return result;
}

void ForgetReplacedFiles(const CopyJournal& journal) {
  for (const CopyJournal::File& file : journal.files)
    if (!file.replaced.empty()) DeleteFileA(file.replaced.c_str());
}

}  // namespace setup
