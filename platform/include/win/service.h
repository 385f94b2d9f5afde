// The service control manager, as far as asking whether a service runs. Services are the
// subkeys of HKLM\System\CurrentControlSet\Services; nothing is started or stopped here, so a
// service runs when it is one the system starts by itself (its "Start" is 0, 1 or 2: boot,
// system or automatic).
#pragma once

#include "win/types.h"

struct SC_HANDLE__;
using SC_HANDLE = SC_HANDLE__*;

inline constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
inline constexpr DWORD SC_MANAGER_ENUMERATE_SERVICE = 0x0004;
inline constexpr DWORD SERVICE_QUERY_STATUS = 0x0004;
inline constexpr DWORD SERVICE_INTERROGATE = 0x0080;
inline constexpr DWORD SERVICE_CONTROL_INTERROGATE = 0x00000004;
inline constexpr DWORD SERVICE_STOPPED = 1;
inline constexpr DWORD SERVICE_RUNNING = 4;
inline constexpr DWORD SERVICE_KERNEL_DRIVER = 0x1;
inline constexpr DWORD ERROR_SERVICE_DOES_NOT_EXIST = 1060;
inline constexpr DWORD ERROR_SERVICE_NOT_ACTIVE = 1062;

struct SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
};

// Only the local machine's active database (both names null).
SC_HANDLE OpenSCManagerA(LPCSTR machine, LPCSTR database, DWORD access);
// Null with ERROR_SERVICE_DOES_NOT_EXIST when there is no such service key.
SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access);
// Only SERVICE_CONTROL_INTERROGATE: TRUE with the state for a running service, FALSE with
// ERROR_SERVICE_NOT_ACTIVE for one that does not run.
BOOL ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS* status);
BOOL CloseServiceHandle(SC_HANDLE handle);
