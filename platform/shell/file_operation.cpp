// SHFileOperationA: copies, moves, renames and deletes through the layer's file calls, so share
// modes and the drive mapping hold; deletes that may be undone go to the desktop's trash.
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kernel/files/path_map.h"
#include "kernel/files/share_modes.h"
#include "kernel/files/stored_attributes.h"
#include "shell/trash.h"
#include "win/file.h"
#include "win/kernel.h"
#include "win/shellapi.h"

namespace norv::platform {
namespace {

namespace fs = std::filesystem;

// A list of names, each ended by a zero, the list by an empty name.
std::vector<std::string> name_list(LPCSTR list) {
  std::vector<std::string> names;
  // Each step passes a name and its zero: `a\0b\0\0` gives `a` and `b`. A null list gives no
  // names, which run relies on for a missing target.
  for (const char* p = list; p != nullptr && *p != '\0'; p += names.back().size() + 1) names.emplace_back(p);
  return names;
}

std::string_view folder_part(std::string_view path) {
  auto slash = path.find_last_of("\\/");
  // The separator stays: `C:\a\*.txt` gives `C:\a\`, and a bare name gives an empty view. The view
  // points into `path`, which must outlive it.
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::string join(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // No backslash after a colon: `C:` and `x` must give `C:x`, relative to the drive's current
  // folder, and not `C:\x` at its root.
  if (!out.empty() && out.back() != '\\' && out.back() != '/' && out.back() != ':') out += '\\';
  return out + std::string(name);
}

// The sources a name stands for: itself, or what its wildcards match in its folder.
DWORD expand(const std::string& source, bool files_only, std::vector<std::string>* out) {
  // A plain name passes through unchecked, even a folder under `files_only`; whether it exists is
  // found out by look_up.
  if (std::string_view(source).find_first_of("*?") == std::string_view::npos) {
    out->push_back(source);
    return ERROR_SUCCESS;
  }
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA(source.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : error;
  }
  do {
    std::string_view name = found.cFileName;
    // These two would turn the operation on the folder itself and on its parent.
    if (name == "." || name == "..") continue;
    if (files_only && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    // The search reports bare names, so the folder of the pattern is put back in front.
    out->push_back(join(folder_part(source), name));
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return ERROR_SUCCESS;
}

// One thing under two names: `windows` goes to the Win32 calls, `host` to the direct file system
// work. look_up fills both from the same name, and they must stay in step.
struct Item {
  std::string windows;
  fs::path host;
  bool folder = false;
};

DWORD look_up(const std::string& name, Item* item) {
  DWORD error = ERROR_SUCCESS;
  auto host = to_host_path(name, &error);
  if (!host) return error;
  struct stat info {};
  // lstat does not follow links, so a link to a folder is taken as the link and not as a tree.
  if (lstat(host->c_str(), &info) != 0) return win32_error_from_errno(errno, *host);
  *item = {name, *host, S_ISDIR(info.st_mode)};
  return ERROR_SUCCESS;
}

// A file somewhere in the tree that another open does not share for deleting.
bool tree_in_use(const Item& item) {
  if (!item.folder) return access_denied_by_others(item.host, kShareDelete);
  std::error_code failed;
  for (fs::recursive_directory_iterator it(item.host, failed), end; !failed && it != end; it.increment(failed))
    if (!it->is_directory(failed) && access_denied_by_others(it->path(), kShareDelete)) return true;
  return false;
}

DWORD delete_item(const Item& item, bool to_trash) {
  // Checked over the whole tree before anything is removed, so a file found in use leaves the tree
  // complete.
  if (tree_in_use(item)) return ERROR_SHARING_VIOLATION;
  if (to_trash) return move_to_trash(item.host);
  std::error_code failed;
  fs::remove_all(item.host, failed);
  if (failed) return win32_error_from_errno(failed.value(), item.host);
  // Stored attributes are dropped only once the removal has succeeded.
  attributes_removed(item.host);
  return ERROR_SUCCESS;
}

DWORD copy_tree(const Item& item, const std::string& target) {
  // FALSE lets CopyFileA replace an existing target file.
  if (!item.folder) return CopyFileA(item.windows.c_str(), target.c_str(), FALSE) ? ERROR_SUCCESS : GetLastError();
  // A folder that already exists is accepted, so the copy merges into it.
  if (!CreateDirectoryA(target.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return GetLastError();
  DWORD mapping_error = ERROR_SUCCESS;
  if (auto target_host = to_host_path(target, &mapping_error)) attributes_copied(item.host, *target_host);
  std::error_code failed;
  for (fs::directory_iterator it(item.host, failed), end; !failed && it != end; it.increment(failed)) {
    Item child{join(item.windows, it->path().filename().string()), it->path(), it->is_directory(failed)};
    // The first failure ends the copy; what was copied before it stays in place.
    if (DWORD error = copy_tree(child, join(target, it->path().filename().string())); error != ERROR_SUCCESS)
      return error;
  }
  // The loop ends both at the last entry and on a listing error, and only `failed` tells which it
  // was.
  return failed ? win32_error_from_errno(failed.value(), item.host) : ERROR_SUCCESS;
}

DWORD move_item(const Item& item, const std::string& target) {
  if (MoveFileExA(item.windows.c_str(), target.c_str(), MOVEFILE_COPY_ALLOWED)) return ERROR_SUCCESS;
  DWORD error = GetLastError();
  // Only this error leads to the copy below; any other is final, and the source is not deleted
  // here.
  if (error != ERROR_NOT_SAME_DEVICE) return error;
  // A folder onto another file system: copy the tree, then remove the original.
  if ((error = copy_tree(item, target)) != ERROR_SUCCESS) return error;
  // Reached only after a complete copy, so a failed one never costs the original. The trash is
  // bypassed because the contents now exist at the target.
  return delete_item(item, false);
}

bool is_folder(const std::string& name) {
  DWORD attributes = GetFileAttributesA(name.c_str());
  // The invalid value has every bit set, so testing the directory bit alone would take a missing
  // name for a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether `inner` is `outer` or lies below it (copying a folder into itself never ends).
bool inside(const fs::path& inner, const fs::path& outer) {
  auto a = inner.lexically_normal().string(), b = outer.lexically_normal().string();
  // The slash test keeps siblings apart: `/a/bc` starts with `/a/b` but is not inside it, while
  // `/a/b/c` is.
  return a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '/');
}

DWORD run(const SHFILEOPSTRUCTA& op) {
  bool files_only = (op.fFlags & FOF_FILESONLY) != 0;
  std::vector<std::string> sources;
  for (const auto& name : name_list(op.pFrom))
    if (DWORD error = expand(name, files_only, &sources); error != ERROR_SUCCESS) return error;
  if (sources.empty()) return ERROR_FILE_NOT_FOUND;
  // All sources are looked up before the first change, so one missing name fails the call with
  // nothing touched.
  std::vector<Item> items(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i)
    if (DWORD error = look_up(sources[i], &items[i]); error != ERROR_SUCCESS) return error;

  // Handled before the targets are read, since a delete needs none.
  if (op.wFunc == FO_DELETE) {
    for (const auto& item : items)
      if (DWORD error = delete_item(item, (op.fFlags & FOF_ALLOWUNDO) != 0); error != ERROR_SUCCESS) return error;
    return ERROR_SUCCESS;
  }
  std::vector<std::string> targets = name_list(op.pTo);
  if (targets.empty()) return ERROR_INVALID_PARAMETER;
  if (op.wFunc == FO_RENAME) {
    if (items.size() != 1) return ERROR_INVALID_PARAMETER;
    // A bare new name stays in the source's folder: `C:\docs\a.txt` renamed to `b.txt` becomes
    // `C:\docs\b.txt`.
    std::string target = folder_part(targets[0]).empty() ? join(folder_part(items[0].windows), targets[0]) : targets[0];
    if (GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES) return ERROR_ALREADY_EXISTS;
    return MoveFileExA(items[0].windows.c_str(), target.c_str(), 0) ? ERROR_SUCCESS : GetLastError();
  }
  if (op.wFunc != FO_COPY && op.wFunc != FO_MOVE) return ERROR_INVALID_PARAMETER;
  bool several_targets = (op.fFlags & FOF_MULTIDESTFILES) != 0;
  // Sources and targets pair up by position, so the counts must agree, and wildcards have already
  // been expanded in the count.
  if (several_targets && targets.size() != items.size()) return ERROR_INVALID_PARAMETER;
  // Several sources into one target make it a folder.
  if (!several_targets && items.size() > 1 && !is_folder(targets[0]) &&
      !CreateDirectoryA(targets[0].c_str(), nullptr))
    return GetLastError();
  for (std::size_t i = 0; i < items.size(); ++i) {
    // With `D:\out` an existing folder, `C:\a.txt` goes to `D:\out\a.txt`; otherwise `D:\out` is
    // itself the new name.
    const std::string& named = several_targets ? targets[i] : targets[0];
    // The name on disk, not as the caller spelled it.
    std::string target = is_folder(named) ? join(named, items[i].host.filename().string()) : named;
    DWORD error = ERROR_SUCCESS;
    auto target_host = to_host_path(target, &error);
    if (!target_host) return error;
    // Compared as host paths, once the final target is known. Items handled earlier in the loop
    // are not undone.
    if (items[i].folder && inside(*target_host, items[i].host)) return ERROR_INVALID_PARAMETER;
    error = op.wFunc == FO_COPY ? copy_tree(items[i], target) : move_item(items[i], target);
    if (error != ERROR_SUCCESS) return error;
  }
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace norv::platform

int SHFileOperationA(LPSHFILEOPSTRUCTA operation) {
  if (operation == nullptr || operation->pFrom == nullptr) return int(ERROR_INVALID_PARAMETER);
  // Both result fields are reset before the work starts, so they are defined on failure too; the
  // error itself is the return value.
  operation->fAnyOperationsAborted = FALSE;
  operation->hNameMappings = nullptr;
  return int(norv::platform::run(*operation));
}
