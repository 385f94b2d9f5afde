/*
 * Asks the system version which restart mechanism applies, then either hands the paths to
 * MoveFileExA or builds a WinInit.ini line from the file's short path.
 */
#include "foundation/restart_schedule.h"

#include "norv/restart.h"
#include "win/file.h"
#include "win/sysinfo.h"

namespace norv::foundation {

bool ScheduleAtRestart(const std::string& existing, const char* newName, norv::restart::RepeatedLine repeated) {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    const DWORD flags = MOVEFILE_DELAY_UNTIL_REBOOT | (newName != nullptr ? MOVEFILE_REPLACE_EXISTING : 0);
    return MoveFileExA(existing.c_str(), newName, flags) != FALSE;
  }
  char shortPath[MAX_PATH];
  const DWORD length = GetShortPathNameA(existing.c_str(), shortPath, MAX_PATH);
  // For a buffer that is too small the call returns the size it needs and leaves no usable path,
  // hence the upper check.
  if (length == 0 || length >= MAX_PATH) return false;
  char windows[MAX_PATH];
  const UINT folderLength = GetWindowsDirectoryA(windows, MAX_PATH);
  if (folderLength == 0 || folderLength >= MAX_PATH) return false;
  return norv::restart::add_wininit_line(windows, norv::restart::wininit_line(shortPath, newName), repeated);
}

}  // namespace norv::foundation
