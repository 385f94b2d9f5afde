// Resources of a module: the bundle the resource compiler linked into it (see
// norv/resource_bundle.h). Names and types are numbers (MAKEINTRESOURCEA, "#12") or texts,
// matched ignoring case.
#pragma once

#include "win/kernel.h"

#ifndef MAKEINTRESOURCEA
#define NORV_RESOURCE_ID(id) reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(id))
#define MAKEINTRESOURCEA(id) NORV_RESOURCE_ID(static_cast<WORD>(id))
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#endif

#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_ACCELERATOR MAKEINTRESOURCEA(9)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEA(12)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)
#define RT_VERSION MAKEINTRESOURCEA(16)

struct HRSRC__ {
  int unused;
};
using HRSRC = HRSRC__*;

// `module` null: the program itself.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);
// The string as UTF-8, cut to fit `size` (never inside a character); its length, 0 if missing.
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);

inline constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
inline constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
// A resource-only library is loaded like any other; the flags change nothing here.
HMODULE LoadLibraryExA(LPCSTR name, HANDLE reserved, DWORD flags);

// ---- Version information ------------------------------------------------------------------
struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);
inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
inline constexpr DWORD VFT_APP = 1;
inline constexpr DWORD VFT_DLL = 2;
inline constexpr DWORD VOS_NT_WINDOWS32 = 0x00040004;

// The version block of a module file (a Windows path), loaded or not. `handle` is unused.
DWORD GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle);
BOOL GetFileVersionInfoA(LPCSTR file, DWORD handle, DWORD size, LPVOID data);
// "\" gives the VS_FIXEDFILEINFO, "\VarFileInfo\Translation" the language and code page
// pairs, "\StringFileInfo\040904E4\CompanyName" a value as UTF-8 text (its length in
// characters with the terminator in *length).
BOOL VerQueryValueA(LPCVOID block, LPCSTR sub_block, LPVOID* buffer, UINT* length);
