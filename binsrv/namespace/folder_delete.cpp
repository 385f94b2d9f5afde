// Deleting a folder node's entries: the user is asked through the caller's site, read-only
// entries are made writable, and the shell's file operation sends them to the desktop's trash
// while the Recycle Bin is on, or removes them.
#include <cstdio>
#include <string>

#include "namespace/folder_node.h"
#include "win/registry.h"
#include "win/shellapi.h"

namespace binsrv {

namespace {

// The Recycle Bin is on unless the purge bit (bit 3 of the fifth byte from the end of
// "PurgeInfo") is set.
bool recycle_bin_on() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return true;
  BYTE data[256] = {};
  // On input this is the room in data; the query replaces it with the length of the value, which
  // the test below counts back from.
  DWORD size = sizeof data;
  DWORD type = 0;
  const LONG read = RegQueryValueExA(key, "PurgeInfo", nullptr, &type, data, &size);
  RegCloseKey(key);
  // A value that is missing, longer than the buffer or shorter than five bytes counts as on. The
  // lower bound also keeps the unsigned size - 5 from wrapping round.
  if (read != ERROR_SUCCESS || size < 5) return true;
  return (data[size - 5] & 0x08) == 0;
}

std::string question_of(bool folder, bool readOnly, bool recycle, const std::string& name) {
  // The combined case has to come first: after it, readOnly alone means a file and folder alone
  // means a writable folder. The name appears only in the Recycle Bin wordings.
  if (folder && readOnly)
    return recycle ? "Are you sure you want to remove the read-only folder " + name +
                         " and move all its contents to the Recycle Bin?"
                   : " Are you sure you want to delete this read-only folder and all its contents?";
  if (readOnly)
    return recycle ? "Are you sure you want to send the read-only file " + name + " to the Recycle Bin?"
                   : " Are you sure you want to delete this read-only file?";
  if (folder)
    return recycle ? "Are you sure you want to remove the folder " + name + " and move all its contents to the Recycle Bin?"
                   : " Are you sure you want to delete this folder and all its contents?";
  return recycle ? "Are you sure you want to send " + name + " to the Recycle Bin?"
                 : " Are you sure you want to delete this file?";
}

bool ask(IBinAskHost* site, const std::string& text, const char* caption) {
  // With no site there is nobody to ask, which counts as consent.
  if (site == nullptr) return true;
  // The host gets bare pointers into the caller's strings, good only until Ask returns. The answer
  // starts at zero, so a host that leaves it alone has said no.
  BinQuestion question{BIN_QUESTION_YES_NO, 0, text.c_str(), caption};
  site->Ask(&question);
  return question.answer != 0;
}

void tell(IBinAskHost* site, int code) {
  if (site == nullptr) return;
  char text[64];
  std::snprintf(text, sizeof text, "Delete was unable to complete. Error Code[%d]", code);
  BinQuestion notice{BIN_QUESTION_NOTICE, 0, text, nullptr};
  site->Ask(&notice);
}

// The shell's delete of one path; 0 or its error.
int shell_delete(const std::string& path, bool recycle) {
  std::string from = path;
  from.push_back('\0');  // the list ends with a second terminator
  SHFILEOPSTRUCTA operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  // The shell's own prompts, progress and error boxes are all turned off because asking and
  // reporting go through the site. FOF_ALLOWUNDO is what makes the delete go to the Recycle Bin.
  operation.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | (recycle ? FOF_ALLOWUNDO : 0);
  return SHFileOperationA(&operation);
}

}  // namespace

// Returns S_OK when the entry is deleted, S_FALSE when the user declines and E_FAIL when the shell
// reports an error, which the user is told first. Callers that have already asked pass false for
// askFirst.
HRESULT FolderNode::DeleteOne(const std::string& path, bool folder, DWORD attributes, const std::string& shown,
                              IBinAskHost* site, bool askFirst) {
  const bool recycle = recycle_bin_on();
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a failed lookup would
  // pass for read-only.
  const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (askFirst && !ask(site, question_of(folder, readOnly, recycle, shown),
                       folder ? "Confirm Folder Delete" : "Confirm File Delete"))
    return S_FALSE;
  // Done only after the question, so that declining leaves the entry's attributes as they were.
  if (readOnly) SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  const int code = shell_delete(path, recycle);
  if (code == 0) return S_OK;
  tell(site, code);
  return E_FAIL;
}

HRESULT FolderNode::DeleteChild(BinChildId child, IBinAskHost* site) {
  bool folder = false;
  DWORD attributes = 0;
  std::string shown;
  const std::string path = ChildPath(child, &folder, &attributes, &shown);
  // An empty path means that the id is unknown or its node is neither a file nor a folder of this
  // kind.
  if (path.empty()) return E_FAIL;
  return DeleteOne(path, folder, attributes, shown, site, true);
}

HRESULT FolderNode::DeleteChildren(const BinChildId* ids, LONG count, IBinAskHost* site) {
  if (ids == nullptr || count < 1) return E_FAIL;
  // A single entry gets the more exact question of DeleteOne, worded for its kind; several entries
  // share one question that gives only their number.
  if (count == 1) return DeleteChild(ids[0], site);
  char text[128];
  std::snprintf(text, sizeof text,
                recycle_bin_on() ? "Are you sure you want to send these %d items to the Recycle Bin?"
                                 : "Are you sure you want to delete these %d items?",
                int(count));
  if (!ask(site, text, nullptr)) return S_FALSE;
  for (LONG i = 0; i < count; ++i) {
    bool folder = false;
    DWORD attributes = 0;
    std::string shown;
    const std::string path = ChildPath(ids[i], &folder, &attributes, &shown);
    if (path.empty()) return E_FAIL;
    const HRESULT deleted = DeleteOne(path, folder, attributes, shown, site, false);
    // The first failure ends the run and nothing is rolled back: if the third of five fails, two
    // are gone and the last two are untouched.
    if (deleted != S_OK) return deleted;
  }
  return S_OK;
}

}  // namespace binsrv
