// Modules: shared libraries loaded by their Windows names ("PIXVERT2.DLL" loads pixvert2.so),
// and the built-in system modules (DDRAW, DSOUND, DINPUT, MAPI32, TAPI32, VERSION, MSVCRT,
// KERNEL32, USER32, GDI32, SHELL32).
//
// A name without a folder is looked for beside the calling module, then in the program folder,
// then in the folders listed (separated by ';') in the value "Path" of
// HKEY_LOCAL_MACHINE\Software\Norv\Modules. ".dll" (or no extension) becomes ".so"; the file
// name is matched case-insensitively. Module file names are reported as Windows paths
// ("C:\opt\norv\bin\pixvert2.so").
#pragma once

#include "win/types.h"

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr DWORD DLL_THREAD_ATTACH = 2;
inline constexpr DWORD DLL_THREAD_DETACH = 3;

HMODULE LoadLibraryA(LPCSTR name);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// Null gives the program itself.
DWORD GetModuleFileNameA(HMODULE module, LPSTR file_name, DWORD size);
HMODULE GetModuleHandleA(LPCSTR name);
// Thread notifications are never sent; kept for libraries that switch them off.
BOOL DisableThreadLibraryCalls(HMODULE module);

inline constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
inline constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
inline constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
// The process's error mode is bookkeeping: the layer never shows a system error box, so the
// value is only kept and reported. Returns the previous mode.
UINT SetErrorMode(UINT mode);
UINT GetErrorMode();
