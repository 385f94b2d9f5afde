// The shell's namespace (the desktop, its drives level, file-system folders), its special
// folders, the folder browser and shell links.
#pragma once

#include "win/com.h"
#include "win/file.h"
#include "win/types.h"
#include "win/unknown.h"

inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PROGRAMS = 0x0002;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_STARTUP = 0x0007;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_DRIVES = 0x0011;
inline constexpr int CSIDL_COMMON_PROGRAMS = 0x0017;
inline constexpr int CSIDL_WINDOWS = 0x0024;
inline constexpr int CSIDL_SYSTEM = 0x0025;
inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;

// The folder for `csidl` as a Windows path in `path` (MAX_PATH characters): the desktop and
// documents are the user's XDG folders, the programs menu is $XDG_DATA_HOME/applications (the
// machine has one user, so the all-users programs menu is the same folder), the start-up
// folder $XDG_CONFIG_HOME/autostart; Windows, system and program files are in NORV_ROOT. A
// missing folder is made when `create` is set, else the call fails (ERROR_FILE_NOT_FOUND).
// FALSE for an unknown folder id and for the drives level, which is no folder on disk.
BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create);

// ---- Item identifier lists -----------------------------------------------------------------
// A list is a run of item ids, each a 16-bit byte count (the count included) followed by bytes
// that only the folder that made it reads, ended by a zero count. A list is relative to a
// folder; an absolute list is relative to the desktop, and the empty list is the desktop
// itself. Lists the shell hands out live in task memory: free them with CoTaskMemFree or the
// shell's allocator (SHGetMalloc).
#pragma pack(push, 1)
struct SHITEMID {
  USHORT cb;
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
#pragma pack(pop)
static_assert(sizeof(SHITEMID) == 3);
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

// The shell's allocator: task memory.
HRESULT SHGetMalloc(IMalloc** allocator);

// The desktop folder: one object for the process, whose children are the drives level ("My
// Computer"; its children are the mapped drives, NORV_DRIVE_<letter>) and the entries of the
// desktop folder on disk (CSIDL_DESKTOPDIRECTORY).
struct IShellFolder;
HRESULT SHGetDesktopFolder(IShellFolder** folder);
// The absolute list of a special folder: the desktop is the empty list, the drives level one
// virtual item, every other folder its path under the drives level. E_INVALIDARG for an unknown
// id; HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when the folder is missing.
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, LPITEMIDLIST* list);
// The file-system path of an absolute list into `path` (MAX_PATH characters): the desktop's is
// the desktop folder. FALSE (and `path` empty) for the drives level and for lists that are no
// path or whose path is too long.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path);

// ---- Folders -------------------------------------------------------------------------------
inline constexpr IID IID_IShellFolder{0x000214E6, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IEnumIDList{0x000214F2, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IExtractIconA{0x000214EB, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// EnumObjects: what to list.
inline constexpr DWORD SHCONTF_FOLDERS = 0x0020;
inline constexpr DWORD SHCONTF_NONFOLDERS = 0x0040;
inline constexpr DWORD SHCONTF_INCLUDEHIDDEN = 0x0080;

// GetDisplayNameOf: which name.
inline constexpr DWORD SHGDN_NORMAL = 0x0000;
inline constexpr DWORD SHGDN_INFOLDER = 0x0001;
inline constexpr DWORD SHGDN_FOREDITING = 0x1000;
inline constexpr DWORD SHGDN_FORADDRESSBAR = 0x4000;
inline constexpr DWORD SHGDN_FORPARSING = 0x8000;

// GetAttributesOf: what an item is and allows.
inline constexpr ULONG SFGAO_CANCOPY = 0x00000001;
inline constexpr ULONG SFGAO_CANMOVE = 0x00000002;
inline constexpr ULONG SFGAO_CANLINK = 0x00000004;
inline constexpr ULONG SFGAO_CANRENAME = 0x00000010;
inline constexpr ULONG SFGAO_CANDELETE = 0x00000020;
inline constexpr ULONG SFGAO_DROPTARGET = 0x00000100;
inline constexpr ULONG SFGAO_LINK = 0x00010000;
inline constexpr ULONG SFGAO_READONLY = 0x00040000;
inline constexpr ULONG SFGAO_HIDDEN = 0x00080000;
inline constexpr ULONG SFGAO_VALIDATE = 0x01000000;
inline constexpr ULONG SFGAO_FILESYSANCESTOR = 0x10000000;
inline constexpr ULONG SFGAO_FOLDER = 0x20000000;
inline constexpr ULONG SFGAO_FILESYSTEM = 0x40000000;
inline constexpr ULONG SFGAO_HASSUBFOLDER = 0x80000000;

// A name handed back by GetDisplayNameOf: UTF-16 text in task memory (the caller frees it), an
// offset into the item id, or UTF-8 text in place. The shell's own folders answer STRRET_CSTR
// when the name fits and STRRET_WSTR otherwise.
inline constexpr UINT STRRET_WSTR = 0;
inline constexpr UINT STRRET_OFFSET = 1;
inline constexpr UINT STRRET_CSTR = 2;
struct STRRET {
  UINT uType;
  union {
    LPWSTR pOleStr;
    UINT uOffset;
    char cStr[MAX_PATH];
  };
};

struct IEnumIDList : IUnknown {
  // Each item is a one-item list in task memory. S_OK when `count` items came, else S_FALSE.
  virtual HRESULT Next(ULONG count, LPITEMIDLIST* items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumIDList** copy) = 0;
};

struct IBindCtx;

// A folder of the namespace. Item lists passed in are relative to the folder; one-item lists
// except where a method walks them (BindToObject, GetDisplayNameOf, CompareIDs). Names in
// and out are UTF-8 in STRRET_CSTR and UTF-16 in the wide arguments. An item's attributes and
// the times and sizes its id carries are those of the moment it was listed or parsed.
//  - ParseDisplayName: the desktop takes full paths ("C:"), a drive ("C:"), the drives
//    level's parsing name and names below it, or a name on the desktop folder; the drives level
//    takes full paths; a file-system folder takes relative names ("a"). Every component must
//    exist (HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)).
//  - EnumObjects lists what FindFirstFileA lists, in its order, without "." and "..", hidden
//    entries only with SHCONTF_INCLUDEHIDDEN.
//  - GetDisplayNameOf: SHGDN_NORMAL the name shown ("Desktop", "My Computer", "Local Disk (C:)",
//    a file's name); SHGDN_FORPARSING the full path (the drives level's is its class text
//    "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"), with SHGDN_INFOLDER the name in its folder.
//  - CompareIDs: the low word of `column` is 0 for names (folders first, then the name without
//    regard to case), 1 sizes, 3 times; the result's code is negative, zero or positive.
//  - GetUIObjectOf answers IID_IExtractIconA for one item.
//  - BindToStorage, CreateViewObject and SetNameOf answer E_NOTIMPL.
struct IShellFolder : IUnknown {
  virtual HRESULT ParseDisplayName(HWND owner, IBindCtx* context, LPWSTR name, ULONG* eaten, LPITEMIDLIST* list,
                                   ULONG* attributes) = 0;
  virtual HRESULT EnumObjects(HWND owner, DWORD flags, IEnumIDList** items) = 0;
  virtual HRESULT BindToObject(LPCITEMIDLIST list, IBindCtx* context, REFIID riid, void** ppv) = 0;
  virtual HRESULT BindToStorage(LPCITEMIDLIST list, IBindCtx* context, REFIID riid, void** ppv) = 0;
  virtual HRESULT CompareIDs(LPARAM column, LPCITEMIDLIST first, LPCITEMIDLIST second) = 0;
  virtual HRESULT CreateViewObject(HWND owner, REFIID riid, void** ppv) = 0;
  // `attributes` holds the ones asked for and receives those that every item has.
  virtual HRESULT GetAttributesOf(UINT count, LPCITEMIDLIST const* items, ULONG* attributes) = 0;
  virtual HRESULT GetUIObjectOf(HWND owner, UINT count, LPCITEMIDLIST const* items, REFIID riid, UINT* reserved,
                                void** ppv) = 0;
  virtual HRESULT GetDisplayNameOf(LPCITEMIDLIST list, DWORD flags, STRRET* name) = 0;
  virtual HRESULT SetNameOf(HWND owner, LPCITEMIDLIST list, LPCWSTR name, DWORD flags, LPITEMIDLIST* out) = 0;
};
using LPSHELLFOLDER = IShellFolder*;

// ---- Icons of items ------------------------------------------------------------------------
// GetIconLocation flags in and out.
inline constexpr UINT GIL_OPENICON = 0x0001;
inline constexpr UINT GIL_FORSHELL = 0x0002;
inline constexpr UINT GIL_PERINSTANCE = 0x0002;
inline constexpr UINT GIL_PERCLASS = 0x0004;
inline constexpr UINT GIL_NOTFILENAME = 0x0008;

// An item's icon: GetIconLocation names where it comes from (a module file and an index; the
// layer's own set is "shell32.dll"), always with GIL_NOTFILENAME so that callers ask Extract.
// Extract makes the large and small icons (sizes in the low and high words of `sizes`; 0 takes
// the system's) from any location GetIconLocation gave; the caller destroys them.
struct IExtractIconA : IUnknown {
  virtual HRESULT GetIconLocation(UINT flags, LPSTR file, UINT size, int* index, UINT* out_flags) = 0;
  virtual HRESULT Extract(LPCSTR file, UINT index, HICON* large, HICON* small, UINT sizes) = 0;
};

// ---- The folder browser --------------------------------------------------------------------
using BFFCALLBACK = int (*)(HWND dialog, UINT message, LPARAM lparam, LPARAM data);

struct BROWSEINFOA {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;  // the top of what can be chosen; null: the desktop
  LPSTR pszDisplayName;    // receives the chosen item's name (MAX_PATH characters)
  LPCSTR lpszTitle;        // the text above the folders
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;              // receives the chosen item's icon number in the layer's set
};
using LPBROWSEINFOA = BROWSEINFOA*;

inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
inline constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x0002;
inline constexpr UINT BIF_STATUSTEXT = 0x0004;
inline constexpr UINT BIF_RETURNFSANCESTORS = 0x0008;
inline constexpr UINT BIF_EDITBOX = 0x0010;
inline constexpr UINT BIF_VALIDATE = 0x0020;
inline constexpr UINT BIF_BROWSEINCLUDEFILES = 0x4000;

// Sent to the callback.
inline constexpr UINT BFFM_INITIALIZED = 1;
inline constexpr UINT BFFM_SELCHANGED = 2;
inline constexpr UINT BFFM_VALIDATEFAILEDA = 3;
// Sent to the dialog (WM_USER + n).
inline constexpr UINT BFFM_SETSTATUSTEXTA = 0x0400 + 100;
inline constexpr UINT BFFM_ENABLEOK = 0x0400 + 101;
inline constexpr UINT BFFM_SETSELECTIONA = 0x0400 + 102;

// The folder browser: a modal dialog of the layer's own controls over the namespace below
// `pidlRoot`. The list (lst1) shows the current folder's folders (with BIF_BROWSEINCLUDEFILES
// its files too; stc4 names the folder, stc1 holds the title, stc2 the status text); a double
// click opens one, ".." goes up, and OK chooses the selected item, or the current folder when
// nothing is selected. With BIF_EDITBOX a typed name (full,
// or relative to the current folder) is chosen instead; one that names nothing goes to the
// callback as BFFM_VALIDATEFAILEDA with BIF_VALIDATE (a nonzero answer keeps the dialog open)
// and is refused otherwise. BIF_RETURNONLYFSDIRS disables OK on items with no path. The
// callback gets BFFM_INITIALIZED and BFFM_SELCHANGED (lparam: the absolute list) and may send
// BFFM_SETSELECTIONA (wparam TRUE: lparam is a path; FALSE: an absolute list),
// BFFM_SETSTATUSTEXTA and BFFM_ENABLEOK. Returns the chosen absolute list in task memory, or
// null when cancelled. Tests answer it through the modal dialog hook (norv/desktop_test.h).
LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info);

// ---- Shell links ---------------------------------------------------------------------------
// Links hold their target as a path; item id lists are not kept in them.

inline constexpr CLSID CLSID_ShellLink{0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IShellLinkA{0x000214EE, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

inline constexpr DWORD SLGP_SHORTPATH = 0x1;
inline constexpr DWORD SLGP_UNCPRIORITY = 0x2;
inline constexpr DWORD SLGP_RAWPATH = 0x4;
inline constexpr DWORD SLR_NO_UI = 0x1;
inline constexpr DWORD SLR_ANY_MATCH = 0x2;
inline constexpr DWORD SLR_UPDATE = 0x4;
inline constexpr DWORD SLR_NOUPDATE = 0x8;
inline constexpr DWORD SLR_NOSEARCH = 0x10;
inline constexpr DWORD SLR_NOTRACK = 0x20;
inline constexpr int INFOTIPSIZE = 1024;

// A shortcut (CoCreateInstance of CLSID_ShellLink, in process; IPersistFile loads and saves
// .lnk files in the shell-link binary format). Get* copy at most `cch` - 1 characters and a
// zero. Paths longer than MAX_PATH - 1 and texts longer than INFOTIPSIZE - 1 are refused with
// E_INVALIDARG. Resolve never shows a dialog: a present target answers S_OK (SLR_UPDATE saves
// changed target details back to the loaded file); a missing one answers
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) or (its folder missing) ERROR_PATH_NOT_FOUND.
struct IShellLinkA : IUnknown {
  virtual HRESULT GetPath(LPSTR pszFile, int cch, WIN32_FIND_DATAA* pfd, DWORD fFlags) = 0;
  virtual HRESULT GetIDList(LPITEMIDLIST* ppidl) = 0;
  virtual HRESULT SetIDList(LPCITEMIDLIST pidl) = 0;
  virtual HRESULT GetDescription(LPSTR pszName, int cch) = 0;
  virtual HRESULT SetDescription(LPCSTR pszName) = 0;
  virtual HRESULT GetWorkingDirectory(LPSTR pszDir, int cch) = 0;
  virtual HRESULT SetWorkingDirectory(LPCSTR pszDir) = 0;
  virtual HRESULT GetArguments(LPSTR pszArgs, int cch) = 0;
  virtual HRESULT SetArguments(LPCSTR pszArgs) = 0;
  virtual HRESULT GetHotkey(WORD* pwHotkey) = 0;
  virtual HRESULT SetHotkey(WORD wHotkey) = 0;
  virtual HRESULT GetShowCmd(int* piShowCmd) = 0;
  virtual HRESULT SetShowCmd(int iShowCmd) = 0;
  virtual HRESULT GetIconLocation(LPSTR pszIconPath, int cch, int* piIcon) = 0;
  virtual HRESULT SetIconLocation(LPCSTR pszIconPath, int iIcon) = 0;
  virtual HRESULT SetRelativePath(LPCSTR pszPathRel, DWORD dwReserved) = 0;
  virtual HRESULT Resolve(HWND hwnd, DWORD fFlags) = 0;
  virtual HRESULT SetPath(LPCSTR pszFile) = 0;
};
using LPSHELLLINKA = IShellLinkA*;
