// The shell's special folders.
#pragma once

#include "win/types.h"

inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PROGRAMS = 0x0002;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_STARTUP = 0x0007;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_WINDOWS = 0x0024;
inline constexpr int CSIDL_SYSTEM = 0x0025;
inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;

// The folder for `csidl` as a Windows path in `path` (MAX_PATH characters): the desktop and
// documents are the user's XDG folders, the programs menu is $XDG_DATA_HOME/applications, the
// start-up folder $XDG_CONFIG_HOME/autostart; Windows, system and program files are in
// NORV_ROOT. A missing folder is made when `create` is set, else the call fails
// (ERROR_FILE_NOT_FOUND). FALSE for an unknown folder id.
BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create);
