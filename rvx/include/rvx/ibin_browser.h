// The bin browser as its hosts see it: one folder shown as a grid of picons in a window the host
// owns (CLSID_BinBrowser, rvx_ids.h). The host forwards its window's mouse, key, timer and paint
// events; the browser reports through a plain callback table.
//
// Calling order: CoCreateInstance(CLSID_BinBrowser, IID_IBinBrowser); SetEventSink; Create;
// SetOptions and SetFlags as wanted; SetFolder; StartScan. Then mouse and timer events go to
// HandleMessage, keys to HandleKey, WM_PAINT to InvalidateWindowRect (the paint rectangle) and
// Present, window moves to WindowMoved, size changes to SetDisplaySize and SetViewRect. After
// Back, Forward, OpenParent, OpenDesktop or SetFolder the host calls StartScan itself.
#pragma once

#include "win/unknown.h"
#include "zxr/zxr_types.h"

// {914F8401-FF2F-11CF-AB8F-0080AD1F62AD}
inline constexpr IID IID_IBinBrowser{0x914F8401, 0xFF2F, 0x11CF, {0xAB, 0x8F, 0x00, 0x80, 0xAD, 0x1F, 0x62, 0xAD}};

// An item of the current listing. Hosts hold it only as a handle; it lives until the next
// listing (StartScan), Close or the browser's destruction.
struct BinItem;

// Result codes.
inline constexpr HRESULT BIN_E_LIST_FOLDER = static_cast<HRESULT>(0xE8260001u);
inline constexpr HRESULT BIN_E_LOOK_FILE = static_cast<HRESULT>(0xE8260002u);
inline constexpr HRESULT BIN_E_SHORTCUT = static_cast<HRESULT>(0xE8260003u);
inline constexpr HRESULT BIN_E_ICON_MODULE = static_cast<HRESULT>(0xE8260004u);
inline constexpr HRESULT BIN_E_ICON_DC = static_cast<HRESULT>(0xE8260005u);
inline constexpr HRESULT BIN_E_ICON_DIB = static_cast<HRESULT>(0xE8260006u);
inline constexpr HRESULT BIN_E_ICON_SELECT = static_cast<HRESULT>(0xE8260007u);
inline constexpr HRESULT BIN_E_ICON_DRAW = static_cast<HRESULT>(0xE8260008u);
inline constexpr HRESULT BIN_E_SHELL_NAME = static_cast<HRESULT>(0xE8260009u);
inline constexpr HRESULT BIN_E_BUTTON_STATE = static_cast<HRESULT>(0xE826000Au);
inline constexpr HRESULT BIN_E_CREATE_FOLDER = static_cast<HRESULT>(0xE826000Bu);
inline constexpr HRESULT BIN_E_NO_ITEM = static_cast<HRESULT>(0xE826000Cu);
inline constexpr HRESULT BIN_E_PICON_CACHE = static_cast<HRESULT>(0xE826000Du);
inline constexpr HRESULT BIN_E_RASTER = static_cast<HRESULT>(0xE826000Eu);
inline constexpr HRESULT BIN_E_LOOK_OBJECT = static_cast<HRESULT>(0xE826000Fu);
inline constexpr HRESULT BIN_E_TILE_VIEW = static_cast<HRESULT>(0xE8260010u);
inline constexpr HRESULT BIN_E_FONT = static_cast<HRESULT>(0xE8260011u);
inline constexpr HRESULT BIN_E_START_SCAN = static_cast<HRESULT>(0xE8260012u);
inline constexpr HRESULT BIN_E_PICON_CACHE_INIT = static_cast<HRESULT>(0xE8260013u);
inline constexpr HRESULT BIN_E_LOOK = static_cast<HRESULT>(0xE8260014u);
inline constexpr HRESULT BIN_E_ATTACH = static_cast<HRESULT>(0xE8260015u);
inline constexpr HRESULT BIN_E_DISPLAY = static_cast<HRESULT>(0xE8260016u);
inline constexpr HRESULT BIN_E_OPEN_PARENT = static_cast<HRESULT>(0xE8260017u);
inline constexpr HRESULT BIN_E_OUT_OF_MEMORY = static_cast<HRESULT>(0xE8260018u);
// A refused rename: the new name is empty, "." or "..", holds a separator or a control
// character, or names a file that exists already.
inline constexpr HRESULT BIN_E_RENAME = static_cast<HRESULT>(0xE8260019u);
inline constexpr HRESULT BIN_S_LAST_ENTRY = 0x08260001;   // Forward reached the last history entry
inline constexpr HRESULT BIN_S_FIRST_ENTRY = 0x08260002;  // Back reached the first history entry

// SetFlags / ClearFlags.
inline constexpr DWORD BIN_PICTURES_ONLY = 0x01;
inline constexpr DWORD BIN_SHORTCUT_MARKS = 0x02;
inline constexpr DWORD BIN_NAMES_ON_PICONS = 0x04;
inline constexpr DWORD BIN_AUTO_REFLOW = 0x08;
inline constexpr DWORD BIN_NUMBERS = 0x40;
inline constexpr DWORD BIN_REVERSE = 0x80;

// Sort modes (BinBrowserOptions::sortMode).
inline constexpr LONG BIN_SORT_GROUPS = 0;  // first-character groups in listing order
inline constexpr LONG BIN_SORT_NAME = 1;
inline constexpr LONG BIN_SORT_SIZE = 2;
inline constexpr LONG BIN_SORT_TYPE = 3;
inline constexpr LONG BIN_SORT_DATE = 4;

// HandleMessage event flags; 0 is a mouse move. Coordinates are the host window's client ones.
inline constexpr DWORD BIN_EVENT_LEFT = 0x01;
inline constexpr DWORD BIN_EVENT_RIGHT = 0x02;
inline constexpr DWORD BIN_EVENT_UP = 0x04;
inline constexpr DWORD BIN_EVENT_DOUBLE = 0x08;
inline constexpr DWORD BIN_EVENT_TICK = 0x10;

// HandleKey flags. Without BIN_KEY_ON the key is ignored. A character (WM_CHAR) goes to the
// rename box while it is open; Enter (13) also opens the selected item. A virtual key
// (WM_KEYDOWN, with BIN_KEY_VIRTUAL) acts on the selection: VK_RETURN opens it, VK_DELETE deletes
// it after confirmation, VK_ADD and VK_SUBTRACT move it.
inline constexpr DWORD BIN_KEY_ON = 0x01;
inline constexpr DWORD BIN_KEY_VIRTUAL = 0x02;

// ScanFolder flags.
inline constexpr DWORD BIN_SCAN_NO_PICON_ITEMS = 0x01;  // classify and show the items that want no picon
inline constexpr DWORD BIN_SCAN_PICONS = 0x02;          // the picon pass
inline constexpr DWORD BIN_SCAN_ALL_ITEMS = 0x04;       // classify and show every item
inline constexpr DWORD BIN_SCAN_REPORT = 0x08;          // report added items, redraw as it goes

// SetOptions mask bits.
inline constexpr DWORD BIN_OPT_PICON_SIZE = 0x0001;
inline constexpr DWORD BIN_OPT_GAPS = 0x0002;
inline constexpr DWORD BIN_OPT_CAPTION = 0x0004;
inline constexpr DWORD BIN_OPT_BACKGROUND = 0x0040;
inline constexpr DWORD BIN_OPT_FRAME = 0x0080;
inline constexpr DWORD BIN_OPT_MARGINS = 0x0100;
inline constexpr DWORD BIN_OPT_FIRST_NUMBER = 0x0200;
inline constexpr DWORD BIN_OPT_SORT = 0x0400;
inline constexpr DWORD BIN_OPT_MENU_CAPTION = 0x1000;
inline constexpr DWORD BIN_OPT_FILTER = 0x2000;

// Returns non-zero to hide a non-folder item.
using BinFilter = LONG (*)(BinItem* item, LONG_PTR callerValue);

struct BinBrowserOptions {
  DWORD mask;
  LONG piconWidth;
  LONG piconHeight;
  LONG reserved1[2];
  const char* caption;  // kept, not used
  LONG reserved2[3];
  const ZxrSurface* background;  // the view owns 24- and 32-bit buffers from then on
  LONG frameStyle;               // 0 none, 1 raised, 2 sunken
  LONG horizontalGap;
  LONG verticalGap;
  LONG horizontalSpacing;
  LONG verticalSpacing;
  LONG leftMargin;
  LONG topMargin;
  LONG rightMargin;
  LONG bottomMargin;
  LONG firstNumber;
  LONG sortMode;
  LONG reserved3;
  const char* menuCaption;  // not copied: the text must outlive the browser
  BinFilter filter;         // setting it starts StartScan at once
  LONG_PTR filterValue;
};

struct BinBrowserState {
  const char* folder;
  LONG itemCount;
  LONG folderCount;
  LONG lastHistoryIndex;
  LONG currentHistoryIndex;
};

// Scroll, view rectangle, content bounds and display rectangle, as the tile view keeps them.
struct BinLayout {
  LONG scrollX;
  LONG scrollY;
  LONG viewLeft;
  LONG viewTop;
  LONG viewRight;
  LONG viewBottom;
  LONG contentMinX;
  LONG contentMinY;
  LONG contentMaxX;
  LONG contentMaxY;
  LONG displayLeft;
  LONG displayTop;
  LONG displayRight;
  LONG displayBottom;
};
static_assert(sizeof(BinLayout) == 14 * 4);

struct BinItemPosition {
  const char* name;
  LONG x;
  LONG y;
};

// The host's callback table. Every routine is called on the thread that drives the browser,
// except OnItemAdded: during the picon pass that StartScan starts it arrives on the picon
// thread, and a host must not call back into the browser from it.
struct IBinBrowserEvents {
  virtual LONG OnFolderOpened(const char* folder) = 0;
  virtual LONG OnItemSelected(BinItem* item) = 0;
  virtual LONG OnItemDeselected(BinItem* item) = 0;
  virtual LONG OnItemDragged(BinItem* item) = 0;
  virtual LONG OnItemOpened(BinItem* item) = 0;
  virtual LONG OnViewChanged(BinItem* selected) = 0;
  virtual LONG OnItemAdded(BinItem* item) = 0;
  // The dragged item left the display rectangle: the host takes the drag over.
  virtual LONG OnDragOut(BinItem* item) = 0;
  virtual LONG Reserved1(LONG_PTR) { return 0; }
  virtual LONG Reserved2(LONG_PTR) { return 0; }

 protected:
  ~IBinBrowserEvents() = default;
};

struct IBinBrowser : IUnknown {
  virtual HRESULT Create(HWND window, const RECT* rect, const char* folder, DWORD displayFlags) = 0;
  virtual HRESULT SetOptions(const BinBrowserOptions* options) = 0;
  virtual HRESULT SetFlags(DWORD bits) = 0;
  virtual HRESULT ClearFlags(DWORD bits) = 0;
  virtual HRESULT GetState(BinBrowserState* state) = 0;
  virtual HRESULT Close() = 0;
  virtual HRESULT ReloadPicons() = 0;
  virtual HRESULT WindowMoved() = 0;
  virtual HRESULT SetEventSink(IBinBrowserEvents* sink) = 0;
  virtual HRESULT HandleMessage(LONG x, LONG y, DWORD flags) = 0;
  virtual HRESULT HandleKey(LONG code, DWORD flags) = 0;
  // Fills the record and returns -1.
  virtual HRESULT GetItemPosition(BinItem* item, BinItemPosition* position) = 0;
  virtual HRESULT GetItemPath(BinItem* item, char* path /* 260 bytes */) = 0;
  virtual HRESULT GetItemPicture(BinItem* item, ZxrSurface* record, DWORD flags) = 0;
  virtual HRESULT DeleteItem(BinItem* item) = 0;
  virtual HRESULT NotSupported(DWORD_PTR a, DWORD_PTR b) = 0;
  virtual HRESULT SetFolder(const char* folder) = 0;
  virtual HRESULT OpenFolder(const char* folder) = 0;
  virtual HRESULT StartScan() = 0;
  virtual HRESULT OpenParent() = 0;
  virtual HRESULT Back() = 0;
  virtual HRESULT Forward() = 0;
  virtual HRESULT ClearHistory() = 0;
  virtual HRESULT InvalidateRect(const RECT* rect) = 0;
  virtual HRESULT InvalidateWindowRect(const RECT* rect) = 0;
  virtual HRESULT Compose() = 0;
  virtual HRESULT Present() = 0;
  virtual HRESULT Update() = 0;
  virtual HRESULT ScrollTo(LONG x, LONG y) = 0;
  virtual HRESULT SetViewRect(const RECT* rect) = 0;
  virtual HRESULT GetLayout(BinLayout* layout) = 0;
  virtual HRESULT SetDisplaySize(LONG width, LONG height) = 0;
  virtual HRESULT SelectPreviousItem(BinItem* item) = 0;
  virtual HRESULT SelectNextVisibleItem(BinItem* item) = 0;
  virtual HRESULT CreateFolder(const char* path) = 0;
  virtual HRESULT DropEnter(void** handle, const char* path) = 0;
  virtual HRESULT DropOver(void* handle, LONG x, LONG y) = 0;
  // Flags: 0x01 copy, 0x02 move; neither replaces an existing file.
  virtual HRESULT DropFile(void* handle, DWORD flags) = 0;
  virtual HRESULT DropLeave(void* handle) = 0;
  virtual HRESULT HideItem(BinItem* item, DWORD flags) = 0;
  virtual HRESULT ShowItem(BinItem* item, DWORD flags) = 0;
  // 0 when found (names compared without regard to case), 1 when not.
  virtual HRESULT FindItem(BinItem** item, const char* name) = 0;
  virtual HRESULT GetFirstItem(BinItem** item) = 0;
  virtual HRESULT GetNextVisibleItem(BinItem** item) = 0;
  virtual HRESULT GetNextItem(BinItem** item) = 0;
  virtual HRESULT FindItemByNumber(BinItem** item, LONG number) = 0;
  virtual HRESULT ScanFolder(DWORD flags) = 0;
  // Pushes the shell's desktop level onto the history (the host calls StartScan).
  virtual HRESULT OpenDesktop() = 0;
};
