// Device I/O control codes: device type, required access, function and transfer method in one
// DWORD, as CTL_CODE builds them.
#pragma once

#include "win/types.h"

inline constexpr DWORD METHOD_BUFFERED = 0;
inline constexpr DWORD METHOD_IN_DIRECT = 1;
inline constexpr DWORD METHOD_OUT_DIRECT = 2;
inline constexpr DWORD METHOD_NEITHER = 3;
inline constexpr DWORD FILE_ANY_ACCESS = 0;
inline constexpr DWORD FILE_READ_ACCESS = 1;
inline constexpr DWORD FILE_WRITE_ACCESS = 2;

constexpr DWORD CTL_CODE(DWORD device_type, DWORD function, DWORD method, DWORD access) {
  return (device_type << 16) | (access << 14) | (function << 2) | method;
}

struct OVERLAPPED;

// A request to the device behind `device` (norv/device_driver.h says how requests travel).
BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID input, DWORD input_size, LPVOID output, DWORD output_size,
                     LPDWORD returned, OVERLAPPED* overlapped);
// Ends the handle's pending requests with ERROR_OPERATION_ABORTED.
BOOL CancelIo(HANDLE file);
