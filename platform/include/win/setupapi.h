// A subset of the Setup API: setup information (INF) files opened, read line by line and field by
// field, and install sections applied: their registry changes (AddReg, DelReg), .ini-file
// changes (UpdateInis) and file copies (CopyFiles). Other directives of an install section are
// left out. Nothing of the device installer is here.
#pragma once

#include "win/kernel.h"
#include "win/registry.h"

using HINF = PVOID;

struct INFCONTEXT {
  PVOID Inf;
  PVOID CurrentInf;
  UINT Section;
  UINT Line;
};
using PINFCONTEXT = INFCONTEXT*;

// Errors of the Setup API (GetLastError).
inline constexpr DWORD ERROR_EXPECTED_SECTION_NAME = 0xE0000000;
inline constexpr DWORD ERROR_BAD_SECTION_NAME_LINE = 0xE0000001;
inline constexpr DWORD ERROR_SECTION_NAME_TOO_LONG = 0xE0000002;
inline constexpr DWORD ERROR_GENERAL_SYNTAX = 0xE0000003;
inline constexpr DWORD ERROR_WRONG_INF_STYLE = 0xE0000100;
inline constexpr DWORD ERROR_SECTION_NOT_FOUND = 0xE0000101;
inline constexpr DWORD ERROR_LINE_NOT_FOUND = 0xE0000102;

inline constexpr DWORD INF_STYLE_NONE = 0x0;
inline constexpr DWORD INF_STYLE_OLDNT = 0x1;
inline constexpr DWORD INF_STYLE_WIN4 = 0x2;

// Opens a Windows 4 style file: its [Version] section names the signature "$Windows NT$",
// "$Chicago$" or "$Windows 95$" (ERROR_WRONG_INF_STYLE otherwise, and for INF_STYLE_OLDNT
// alone). `inf_class` is not checked. INVALID_HANDLE_VALUE on failure, with the line where
// reading stopped in *error_line for a file that is no INF file.
HINF SetupOpenInfFileA(LPCSTR file_name, LPCSTR inf_class, DWORD inf_style, UINT* error_line);
void SetupCloseInfFile(HINF inf);

// Directory ids name folders in fields (%10%\win.ini): 1 the folder of the INF file (or the
// source path given to the install), 10 the Windows folder, 11 the system folder, 12 its
// "Drivers", 17 the Windows folder's "Inf", 20 its "Fonts", 24 the root of the Windows folder's
// drive, 16422 the program files folder, and from 0x8000 on those that the caller sets.
inline constexpr DWORD DIRID_USER = 0x8000;
// `folder` null removes the id; id 0 removes every id the caller set.
BOOL SetupSetDirectoryIdA(HINF inf, DWORD id, LPCSTR folder);

// The first line of `section` (with `key`, matched without case, when given). FALSE with
// ERROR_SECTION_NOT_FOUND or ERROR_LINE_NOT_FOUND.
BOOL SetupFindFirstLineA(HINF inf, LPCSTR section, LPCSTR key, PINFCONTEXT context);
// Field `index` of the line (0: its key, empty for a line without one), substituted. `text` null:
// only *required (the size with the NUL). FALSE with ERROR_INVALID_PARAMETER past the last field,
// ERROR_INSUFFICIENT_BUFFER when `size` is too small.
BOOL SetupGetStringFieldA(PINFCONTEXT context, DWORD index, LPSTR text, DWORD size, LPDWORD required);

inline constexpr UINT SPINST_LOGCONFIG = 0x00000001;
inline constexpr UINT SPINST_INIFILES = 0x00000002;
inline constexpr UINT SPINST_REGISTRY = 0x00000004;
inline constexpr UINT SPINST_INI2REG = 0x00000008;
inline constexpr UINT SPINST_FILES = 0x00000010;
inline constexpr UINT SPINST_ALL = 0x0000001F;

inline constexpr DWORD SP_COPY_NOOVERWRITE = 0x00000008;

using PSP_FILE_CALLBACK_A = UINT (*)(PVOID context, UINT notification, UINT_PTR param1, UINT_PTR param2);

// Applies the install section: CopyFiles (SPINST_FILES: from `source_root`, else the INF file's
// folder, to the folders of [DestinationDirs]), UpdateInis (SPINST_INIFILES), then DelReg and
// AddReg (SPINST_REGISTRY; root HKR is `relative_key_root`). The callback, window and device
// arguments are not used. Stops at the first failure with its error; ERROR_SECTION_NOT_FOUND when
// the section or a section it names is missing.
BOOL SetupInstallFromInfSectionA(HWND owner, HINF inf, LPCSTR section, UINT flags, HKEY relative_key_root,
                                 LPCSTR source_root, UINT copy_flags, PSP_FILE_CALLBACK_A callback, PVOID context,
                                 PVOID device_info_set, PVOID device_info_data);
