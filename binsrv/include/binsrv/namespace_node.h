// The namespace of binsrv2: nodes over the device tree, the drives, the file system's folders
// and files, and the shell's desktop. A folder names its entries by child ids, small numbers it
// hands out while enumerating and keeps until they are freed; the other operations take those
// ids. Interfaces list their methods in slot order after IUnknown's three.
#pragma once

#include "binsrv/bitmap_surface.h"
#include "win/types.h"

namespace binsrv {
constexpr IID namespace_iid(DWORD data1) { return {data1, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}}; }
}  // namespace binsrv

// The folder form and the item form of a node share one identifier and one table.
inline constexpr IID IID_INamespaceFolder = binsrv::namespace_iid(0x8335E692);
inline constexpr IID IID_INamespaceNode = IID_INamespaceFolder;
inline constexpr IID IID_INamespaceWatch = binsrv::namespace_iid(0x8335E694);
inline constexpr IID IID_IDeviceTreeRoot = binsrv::namespace_iid(0x8335E695);
inline constexpr IID IID_INamespaceStorage = binsrv::namespace_iid(0x8335E696);
inline constexpr IID IID_IDesktopIcon = binsrv::namespace_iid(0x8335E698);

// Results of the namespace besides S_OK and E_FAIL.
inline constexpr HRESULT BIN_S_ENUM_END = static_cast<HRESULT>(0x80000001u);  // no further entry
inline constexpr HRESULT BIN_E_NO_START = static_cast<HRESULT>(0x80000002u);  // start index past the end
inline constexpr HRESULT BIN_E_NOT_SUPPORTED = static_cast<HRESULT>(0x80000004u);

// Fields of the item information record, by mask bit. A request with mask 0 answers the mask of
// the fields the node can give; asking for any other field fails.
inline constexpr DWORD BIN_INFO_NAME = 0x01;
inline constexpr DWORD BIN_INFO_TIMES = 0x02;
inline constexpr DWORD BIN_INFO_TOTAL_BYTES = 0x04;  // a drive's size
inline constexpr DWORD BIN_INFO_FLAGS = 0x08;
inline constexpr DWORD BIN_INFO_IDENTIFIER = 0x10;
inline constexpr DWORD BIN_INFO_SIZE = 0x20;  // a file's size
inline constexpr DWORD BIN_INFO_KIND = 0x40;
inline constexpr DWORD BIN_INFO_VIEW = 0x80;  // a folder's own view object or view class
inline constexpr DWORD BIN_INFO_FREE_BYTES = 0x100;

// Kinds (mask 0x40). Items whose kind has bit 0x10 can be renamed in place.
inline constexpr DWORD BIN_ITEM_DRIVE = 4;
inline constexpr DWORD BIN_ITEM_FOLDER = 5;
inline constexpr DWORD BIN_ITEM_DEVICE_FOLDER = 8;
inline constexpr DWORD BIN_ITEM_DEVICES = 24;
inline constexpr DWORD BIN_ITEM_FILE = 29;
inline constexpr DWORD BIN_ITEM_RENAMABLE = 0x10;

// Flag word (mask 8).
inline constexpr DWORD BIN_FLAG_HIDDEN = 0x01;
inline constexpr DWORD BIN_FLAG_OFFLINE = 0x04;
inline constexpr DWORD BIN_FLAG_FOLDER = 0x08;
inline constexpr DWORD BIN_FLAG_LINK = 0x10;
inline constexpr DWORD BIN_FLAG_READ_ONLY = 0x20;
inline constexpr DWORD BIN_FLAG_ARCHIVE = 0x40;

inline constexpr int BIN_IDENTIFIER_SIZE = 2 * MAX_PATH + 8;

// The item information record. With mask 1 a null `name` asks for the node's own text in
// `text` (valid while the node lives); otherwise the name is copied into `name`, `nameSize`
// bytes with its terminator.
struct BinItemInfo {
  DWORD mask;
  DWORD kind;
  char* name;
  DWORD nameSize;
  DWORD flags;
  char identifier[BIN_IDENTIFIER_SIZE];
  ULONGLONG size;
  FILETIME created;
  FILETIME written;
  ULONGLONG totalBytes;
  ULONGLONG freeBytes;
  const char* text;
  IUnknown* view;  // mask 0x80: a view object with a reference added, or null and a class
  CLSID viewClass;
};

// A folder's handle for one of its entries; -1 is none.
using BinChildId = LONG;
inline constexpr BinChildId BIN_NO_CHILD = -1;

// A question for the user: kind 0 asks yes or no and the host writes the answer (not 0 = yes);
// kind 1 only tells.
inline constexpr LONG BIN_QUESTION_YES_NO = 0;
inline constexpr LONG BIN_QUESTION_NOTICE = 1;
struct BinQuestion {
  LONG kind;
  LONG answer;
  const char* text;
  const char* caption;
};

// The caller's way to ask the user (a plain call table, not counted).
struct IBinAskHost {
  virtual HRESULT Ask(BinQuestion* question) = 0;

 protected:
  ~IBinAskHost() = default;
};

struct INamespaceFolder;

// What a watched folder reports to its watcher (a plain call table, not counted).
struct IBinFolderEvents {
  virtual HRESULT FolderChanged(INamespaceFolder* node) = 0;
  virtual HRESULT ItemsAdded(INamespaceFolder* node, const BinChildId* ids, LONG count) = 0;
  virtual HRESULT ItemsRemoved(INamespaceFolder* node, const BinChildId* ids, LONG count) = 0;
  virtual HRESULT ItemsUpdated(INamespaceFolder* node, const BinChildId* ids, LONG count) = 0;

 protected:
  ~IBinFolderEvents() = default;
};

// A node. Folders answer every slot; file and link nodes answer GetInfo and "not supported"
// elsewhere.
struct INamespaceFolder : IUnknown {
  // 3: the node of a child id (a reference added); ids from EnumParents give the parent.
  virtual HRESULT Locate(INamespaceFolder** node, BinChildId child) = 0;
  // 4: the entry of that name, or for the drive list a full path.
  virtual HRESULT OpenChild(INamespaceFolder** node, const char* name) = 0;
  // 5: a new folder (kind 2) of that name, opened.
  virtual HRESULT CreateFolder(INamespaceFolder** node, const char* name, LONG kind) = 0;
  virtual HRESULT GetInfo(BinItemInfo* info) = 0;
  // 7: ids of the entries from `start`, at most *count of them; *count receives how many came.
  // BIN_S_ENUM_END at the end, BIN_E_NO_START for a start that does not exist.
  virtual HRESULT EnumChildren(BinChildId* ids, LONG start, LONG* count) = 0;
  // 8: the parent's id (start 0, one entry); BIN_E_NOT_SUPPORTED at the top.
  virtual HRESULT EnumParents(BinChildId* ids, LONG start, LONG* count) = 0;
  // 9: gives ids back; their nodes are released.
  virtual HRESULT FreeEnumerated(const BinChildId* ids, LONG count) = 0;
  virtual HRESULT DeleteChildren(const BinChildId* ids, LONG count, IBinAskHost* site) = 0;
  virtual HRESULT DeleteChild(BinChildId child, IBinAskHost* site) = 0;
  // 12: the entry renamed (a name) or moved into a folder (a full path of a folder).
  virtual HRESULT MoveChild(BinChildId child, const char* target) = 0;
  virtual HRESULT Reserved13() = 0;
  virtual HRESULT GetChildInfo(BinChildId child, BinItemInfo* info) = 0;
  virtual HRESULT CreateChild(INamespaceFolder** node, BinChildId child) = 0;
};
using INamespaceNode = INamespaceFolder;

// A folder's change watch: the watcher set (null detaches), polled (a change found is reported
// as FolderChanged) and waited on.
struct INamespaceWatch : IUnknown {
  virtual HRESULT SetWatcher(IBinFolderEvents* watcher) = 0;
  // 4: starts watching, and later reports whether the folder changed (S_OK) or not (S_FALSE).
  virtual HRESULT WatchChanges() = 0;
  // 5: S_OK when the folder changed within `timeout` milliseconds, S_FALSE when not.
  virtual HRESULT WaitForChange(DWORD timeout) = 0;
};

// Paths of a node in buffers of MAX_PATH characters: where its data is kept (a link's ".lnk"
// file) and the file it stands for (a link's target).
struct INamespaceStorage : IUnknown {
  virtual HRESULT GetStorePath(char* path) = 0;
  virtual HRESULT GetPath(char* path) = 0;
  virtual HRESULT Reserved5() = 0;
};

struct IDesktopIcon : IUnknown {
  // 3: the item's shell icon as a picture (type 1 or 2) in a buffer the caller then owns
  // (freed with the drawing surface's FreeBuffer); `flag` is the picon store's.
  virtual HRESULT GetIconBitmap(BinImageDescriptor* picture, LONG flag) = 0;
  virtual HRESULT GetIconSize(LONG* width, LONG* height) = 0;
};

// The top of the namespace. Kinds of CreateChildNode: 0 the desktop, 1 the drives, and 2, 3 the
// device folders when their class is installed.
struct IDeviceTreeRoot : IUnknown {
  virtual HRESULT CreateChildNode(INamespaceFolder** node, LONG kind) = 0;
  virtual HRESULT Reserved4() = 0;
  virtual HRESULT Reserved5() = 0;
};
