// KERNEL services: handles and the calling thread's last error. The areas of the kernel
// (files, synchronisation, threads, memory, modules) have headers of their own.
#pragma once

#include "win/errors.h"
#include "win/types.h"

BOOL CloseHandle(HANDLE handle);

// a * b / c with the 64-bit product, rounded half away from zero; -1 when c is 0 or the result
// does not fit in an int.
int MulDiv(int a, int b, int c);

// Security descriptors have no meaning here; the record keeps its shape for callers that fill it.
struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Standard access rights shared by every kind of kernel object.
inline constexpr DWORD DELETE = 0x00010000;
inline constexpr DWORD READ_CONTROL = 0x00020000;
inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD STANDARD_RIGHTS_REQUIRED = 0x000F0000;
inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD GENERIC_EXECUTE = 0x20000000;
inline constexpr DWORD GENERIC_ALL = 0x10000000;

// Exit code of a thread or process that is still running.
inline constexpr DWORD STILL_ACTIVE = 259;
