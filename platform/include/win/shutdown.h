// Ending the session: ExitWindowsEx asks the process's windows as Windows would and records the
// request in NORV_ROOT; it never logs off, restarts or shuts down the host. norvrestart reports
// the recorded requests when it applies the restart-time work (norv/restart.h).
#pragma once

#include "win/types.h"

inline constexpr UINT EWX_LOGOFF = 0x00000000;
inline constexpr UINT EWX_SHUTDOWN = 0x00000001;
inline constexpr UINT EWX_REBOOT = 0x00000002;
inline constexpr UINT EWX_FORCE = 0x00000004;
inline constexpr UINT EWX_POWEROFF = 0x00000008;
inline constexpr UINT EWX_FORCEIFHUNG = 0x00000010;

inline constexpr LPARAM ENDSESSION_LOGOFF = static_cast<LPARAM>(0x80000000u);

// A shutdown, restart or power-off needs the shutdown privilege enabled in the process token
// (win/security.h), else FALSE with ERROR_PRIVILEGE_NOT_HELD. Unless EWX_FORCE is given, every
// top-level window gets WM_QUERYENDSESSION; when one answers FALSE the request is dropped and the
// windows asked get WM_ENDSESSION(FALSE), as Windows cancels a session end; otherwise every
// window gets WM_ENDSESSION(TRUE) and the request is recorded. TRUE in both cases: on Windows the
// answers come after the call has returned.
BOOL ExitWindowsEx(UINT flags, DWORD reason);
