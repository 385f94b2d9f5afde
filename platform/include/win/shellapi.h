// Files dropped from the desktop (WM_DROPFILES): the HDROP a window receives and its queries.
#pragma once

#include "win/types.h"

NORV_DECLARE_HANDLE(HDROP);

// The block an HDROP holds, in global memory: this header, then the file names (Windows path
// text), each ended by a zero, the list ended by one more zero.
struct DROPFILES {
  DWORD pFiles;  // offset of the first name from the start of the block
  POINT pt;      // where the files were dropped, in the client area of the receiving window
  BOOL fNC;      // dropped on the non-client area
  BOOL fWide;    // names are UTF-16 (never for drops the layer makes)
};
static_assert(sizeof(DROPFILES) == 20);

// The number of files (index 0xFFFFFFFF), a name's length without its zero (null buffer), or the
// characters copied.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT buffer_size);
BOOL DragQueryPoint(HDROP drop, LPPOINT point);
void DragFinish(HDROP drop);
void DragAcceptFiles(HWND hwnd, BOOL accept);

// ---- File types and icons ------------------------------------------------------------------
inline constexpr UINT SHGFI_LARGEICON = 0x00000000;
inline constexpr UINT SHGFI_SMALLICON = 0x00000001;
inline constexpr UINT SHGFI_PIDL = 0x00000008;
inline constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x00000010;
inline constexpr UINT SHGFI_ICON = 0x00000100;
inline constexpr UINT SHGFI_DISPLAYNAME = 0x00000200;
inline constexpr UINT SHGFI_TYPENAME = 0x00000400;
inline constexpr UINT SHGFI_ATTRIBUTES = 0x00000800;
inline constexpr UINT SHGFI_ICONLOCATION = 0x00001000;

struct SHFILEINFOA {
  HICON hIcon;
  int iIcon;
  DWORD dwAttributes;
  CHAR szDisplayName[260];
  CHAR szTypeName[80];
};

// `path` is a Windows path, or with SHGFI_PIDL an absolute item id list (win/shlobj.h).
// SHGFI_TYPENAME: the type name registered for the name's extension (HKEY_CLASSES_ROOT\.ext
// names a class whose default value is the text), else the system's own names for the common
// kinds ("File Folder", "Application", "HTML Document", ...), else "EXT File"; the drives level
// is a "System Folder" and a drive a "Local Disk". SHGFI_DISPLAYNAME: the name without its
// folder (the namespace's name for a list). SHGFI_ATTRIBUTES: the item's SFGAO_* attributes.
// SHGFI_ICON: a new icon (the system's large size, or small with SHGFI_SMALLICON) in hIcon,
// which the caller destroys, and its number in iIcon; SHGFI_ICONLOCATION: where the icon comes
// from in szDisplayName and iIcon (win/shlobj.h's IExtractIconA tells the icons apart).
// Without SHGFI_USEFILEATTRIBUTES the file must exist (else 0); with it, `attributes` says
// whether the name is a folder. Nonzero on success. Texts too long for the record's fields are
// cut at the field (the record's own bound).
DWORD_PTR SHGetFileInfoA(LPCSTR path, DWORD attributes, SHFILEINFOA* info, UINT info_size, UINT flags);

// The icon of a file's type (as SHGetFileInfoA's SHGFI_ICON gives it) at the system's icon size.
// `path` (MAX_PATH characters) receives where the icon comes from and `index` its number there;
// the caller destroys the icon.
HICON ExtractAssociatedIconA(HINSTANCE instance, LPSTR path, WORD* index);

// ---- File operations -----------------------------------------------------------------------
inline constexpr UINT FO_MOVE = 0x0001;
inline constexpr UINT FO_COPY = 0x0002;
inline constexpr UINT FO_DELETE = 0x0003;
inline constexpr UINT FO_RENAME = 0x0004;

using FILEOP_FLAGS = WORD;
inline constexpr FILEOP_FLAGS FOF_MULTIDESTFILES = 0x0001;
inline constexpr FILEOP_FLAGS FOF_SILENT = 0x0004;
inline constexpr FILEOP_FLAGS FOF_NOCONFIRMATION = 0x0010;
inline constexpr FILEOP_FLAGS FOF_ALLOWUNDO = 0x0040;
inline constexpr FILEOP_FLAGS FOF_FILESONLY = 0x0080;
inline constexpr FILEOP_FLAGS FOF_SIMPLEPROGRESS = 0x0100;
inline constexpr FILEOP_FLAGS FOF_NOCONFIRMMKDIR = 0x0200;
inline constexpr FILEOP_FLAGS FOF_NOERRORUI = 0x0400;

struct SHFILEOPSTRUCTA {
  HWND hwnd;
  UINT wFunc;
  LPCSTR pFrom;  // names, each ended by a zero, the list by one more zero
  LPCSTR pTo;    // a folder, or with FOF_MULTIDESTFILES one target per source, listed the same way
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  LPVOID hNameMappings;
  LPCSTR lpszProgressTitle;
};
using LPSHFILEOPSTRUCTA = SHFILEOPSTRUCTA*;

// Copies, moves, renames or deletes files and folders (whole trees). A source's last component
// may hold wildcards. FO_DELETE with FOF_ALLOWUNDO moves the items to the desktop's trash
// (the freedesktop layout: $XDG_DATA_HOME/Trash/files and info/NAME.trashinfo); without it they
// are removed. Copies and moves into an existing folder keep their names; otherwise the target
// is the new name. No confirmation or progress is ever shown (callers ask their own questions).
// A file that another open does not share for deleting is left alone, and the call answers
// ERROR_SHARING_VIOLATION. Returns 0 on success, else a Win32 error code.
int SHFileOperationA(LPSHFILEOPSTRUCTA operation);
