// SHGetSpecialFolderPathA over the layer's special folders.
#include <sys/stat.h>

#include <optional>

#include "kernel/files/path_map.h"
#include "kernel/files/special_folders.h"
#include "win/kernel.h"
#include "win/shlobj.h"

namespace norv::platform {
namespace {

// Several CSIDL values may share one folder: both desktop values give the desktop, and the common
// programs folder is the user's own. A value not listed gives nullopt, which the caller reports as
// an invalid parameter.
std::optional<SpecialFolder> folder_of(int csidl) {
  switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: return SpecialFolder::desktop;
    case CSIDL_PROGRAMS:
    case CSIDL_COMMON_PROGRAMS: return SpecialFolder::programs;
    case CSIDL_PERSONAL: return SpecialFolder::documents;
    case CSIDL_STARTUP: return SpecialFolder::startup;
    case CSIDL_WINDOWS: return SpecialFolder::windows;
    case CSIDL_SYSTEM: return SpecialFolder::system;
    case CSIDL_PROGRAM_FILES: return SpecialFolder::program_files;
    default: return std::nullopt;
  }
}

}  // namespace
}  // namespace norv::platform

using namespace norv::platform;

BOOL SHGetSpecialFolderPathA(HWND, LPSTR path, int csidl, BOOL create) {
  auto which = folder_of(csidl);
  if (!which || path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::filesystem::path folder = create ? special_folder(*which) : special_folder_location(*which);
  struct stat info {};
  // Checked whichever way the folder was obtained, so success means that a directory exists there;
  // a plain file of that name counts as not found.
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // A result of MAX_PATH or more means that the path and its terminator didn't fit the caller's
  // buffer, which must hold MAX_PATH characters.
  if (copy_to_buffer(to_windows_path(folder), path, MAX_PATH) >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  return TRUE;
}
