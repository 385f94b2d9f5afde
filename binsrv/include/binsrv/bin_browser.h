// binsrv2's media-bin browser control: a namespace folder's items as cells of a flow layout drawn
// by an exchangeable view, with a history of folders, picons loaded in the background, sorting
// and a manual order, an info tip, and pointer input with selection and drag and drop. Also the
// folder object of its history and the host's event receiver. Methods in slot order after
// IUnknown's three.
#pragma once

#include "binsrv/bin_view.h"
#include "binsrv/display_window.h"

inline constexpr IID IID_IBinBrowserControl{0x8335E670, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};

// Results of the control.
inline constexpr HRESULT BIN_E_PICON_STORE = static_cast<HRESULT>(0xE8260001u);
inline constexpr HRESULT BIN_E_DRAW_SURFACE = static_cast<HRESULT>(0xE8260002u);
inline constexpr HRESULT BIN_E_LOOK = static_cast<HRESULT>(0xE8260003u);
inline constexpr HRESULT BIN_E_LAYOUT_OR_VIEW = static_cast<HRESULT>(0xE8260004u);
inline constexpr HRESULT BIN_E_TREE_ROOT = static_cast<HRESULT>(0xE8260005u);
inline constexpr HRESULT BIN_E_TREE_ROOT_INTERFACE = static_cast<HRESULT>(0xE8260006u);
inline constexpr HRESULT BIN_E_BITMAP_SURFACE = static_cast<HRESULT>(0xE8260007u);
inline constexpr HRESULT BIN_E_LAYOUT_INIT = static_cast<HRESULT>(0xE8260008u);
inline constexpr HRESULT BIN_E_PICON_STORE_INIT = static_cast<HRESULT>(0xE8260009u);
inline constexpr HRESULT BIN_E_LOOK_PICTURE = static_cast<HRESULT>(0xE826000Au);
inline constexpr HRESULT BIN_E_ENUMERATION = static_cast<HRESULT>(0xE826000Bu);

struct IBinPiconLoader;

// The host's receiver (a plain call table; results are ignored).
struct IBinControlEvents {
  virtual LONG ItemsAdded(IBinItem** items, LONG count) = 0;  // 0
  virtual LONG Reserved1(LONG a, LONG b) = 0;
  virtual LONG ItemsSelected(IBinItem** items, LONG count) = 0;
  virtual LONG ItemsDeselected(IBinItem** items, LONG count) = 0;
  virtual LONG DragOver(IBinItem** items, LONG count) = 0;
  virtual LONG ItemsOpened(IBinItem** items, LONG count) = 0;
  virtual LONG DragOutside(IBinItem** items, LONG count) = 0;
  virtual LONG FolderOpened(IBinPiconLoader* folder) = 0;
  virtual LONG Scrolled() = 0;
  virtual LONG Changed() = 0;
  virtual LONG Ask(BinQuestion* question) = 0;  // 10

 protected:
  ~IBinControlEvents() = default;
};

// A filter hides the items (other than folder items) for which it answers not 0.
using BinItemFilter = LONG (*)(IBinItem* item, void* context);

// Settings mask bits.
inline constexpr DWORD BIN_SET_SORT_KEY = 0x01;
inline constexpr DWORD BIN_SET_VIEW_KIND = 0x02;
inline constexpr DWORD BIN_SET_FIRST_INDEX = 0x04;
inline constexpr DWORD BIN_SET_RECEIVER = 0x08;
inline constexpr DWORD BIN_SET_FILTER = 0x10;
inline constexpr DWORD BIN_SET_BACKGROUND = 0x20;
inline constexpr DWORD BIN_SET_PICON_SIZE = 0x40;

struct BinBrowserSettings {
  DWORD mask;
  LONG sortKey;
  LONG viewKind;
  LONG firstIndex;
  IBinControlEvents* receiver;
  BinItemFilter filter;
  void* filterContext;
  BinElementHeader background;
  LONG piconWidth;
  LONG piconHeight;
};

struct BinBrowserState {
  INamespaceFolder* node;
  LONG items;
  LONG folderItems;
  LONG folders;   // in the history
  LONG position;  // of the current folder in the history, from 1
};

// Option flags of SetFlags.
inline constexpr DWORD BIN_OPTION_PICTURES_ONLY = 0x0001;
inline constexpr DWORD BIN_OPTION_LINK_MARKS = 0x0002;
inline constexpr DWORD BIN_OPTION_STORED_ONLY = 0x0004;
inline constexpr DWORD BIN_OPTION_RELAYOUT_ON_RESIZE = 0x0008;
inline constexpr DWORD BIN_OPTION_INDEX_NUMBERS = 0x0040;
inline constexpr DWORD BIN_OPTION_REVERSE = 0x0080;
inline constexpr DWORD BIN_OPTION_SCROLL_BY_REDRAW = 0x0100;
inline constexpr DWORD BIN_OPTION_INFO_TIPS = 0x0200;
inline constexpr DWORD BIN_OPTION_UNDERSCORE_NAMES = 0x0400;
inline constexpr DWORD BIN_OPTION_RESERVE_ROW = 0x0800;
inline constexpr DWORD BIN_OPTION_RENAME_ON_CLICK = 0x1000;
inline constexpr DWORD BIN_OPTION_INSERTION_MARK = 0x2000;
inline constexpr DWORD BIN_OPTION_SAME_TYPE_TARGETS = 0x4000;

// A folder of the history with its items (answered only under IUnknown's identifier).
struct IBinPiconLoader : IUnknown {
  virtual HRESULT GetName(char* buffer, LONG size) = 0;  // 3
  virtual HRESULT GetNode(INamespaceFolder** node) = 0;
  virtual HRESULT QueueItem(IBinItem* item) = 0;
  virtual HRESULT StopLoading() = 0;
  virtual HRESULT GetFirstItem(IBinItem** item) = 0;
  virtual HRESULT FindItemByName(IBinItem** item, const char* name) = 0;
  virtual HRESULT FindItemById(IBinItem** item, BinChildId child) = 0;
  virtual HRESULT FindItemByIndex(IBinItem** item, LONG index) = 0;
  // 11: the selected items that have cells, each with a reference, in reverse list order; the
  // array is freed by ReleaseItems.
  virtual HRESULT GetSelectedItems(IBinItem*** items, LONG* count) = 0;
  virtual HRESULT SelectAll() = 0;
  virtual HRESULT DeselectAll() = 0;
  virtual HRESULT InvertSelection() = 0;
  virtual HRESULT DeleteItems(IBinItem** items, LONG count) = 0;
  virtual HRESULT ReleaseItems(IBinItem** items, LONG count) = 0;  // 16
};

struct IBinBrowserControl : IUnknown {
  virtual HRESULT Init(IDisplayView* display, const RECT* rect, IBinControlEvents* receiver) = 0;  // 3
  virtual HRESULT SetSettings(const BinBrowserSettings* settings) = 0;
  virtual HRESULT SetFlags(DWORD set, DWORD clear) = 0;
  virtual HRESULT GetState(BinBrowserState* state) = 0;
  virtual HRESULT Close() = 0;
  virtual HRESULT CreateFolder(const char* name) = 0;
  virtual HRESULT RefreshItems() = 0;
  virtual HRESULT HandleMouse(LONG x, LONG y, DWORD bits) = 0;  // 10
  virtual HRESULT Tick() = 0;
  virtual HRESULT OpenFolder(IBinPiconLoader* folder) = 0;
  virtual HRESULT OpenChild(INamespaceFolder* node) = 0;
  virtual HRESULT OpenRoot(LONG kind) = 0;
  virtual HRESULT Rescan() = 0;  // 15
  virtual HRESULT GoUp() = 0;
  virtual HRESULT GoBack() = 0;
  virtual HRESULT GoForward() = 0;
  virtual HRESULT ClearHistory() = 0;
  virtual HRESULT GetHistory(IBinPiconLoader** folders, LONG* count) = 0;  // 20
  virtual HRESULT GetForward(IBinPiconLoader** folders, LONG* count) = 0;
  virtual HRESULT GetBack(IBinPiconLoader** folders, LONG* count) = 0;
  virtual HRESULT ScrollTo(LONG x, LONG y) = 0;
  virtual HRESULT SetRect(const RECT* rect) = 0;
  virtual HRESULT GetInfo(BinFlowInfo* info) = 0;  // 25
  virtual HRESULT SetDisplaySize(LONG width, LONG height) = 0;
  virtual HRESULT BeginExternalDrag(const char** handle, const char* data, LONG length) = 0;
  virtual HRESULT ExternalDragOver(LONG unused, LONG x, LONG y) = 0;
  virtual HRESULT ExternalDrop(LONG unused, LONG mode) = 0;
  virtual HRESULT EndExternalDrag() = 0;  // 30
  virtual HRESULT Reserved31() = 0;
  virtual HRESULT Reserved32() = 0;
  virtual HRESULT SetEventSink(IBinControlEvents* receiver) = 0;
  virtual HRESULT GetDropTargetNode(LONG unused, INamespaceFolder** node) = 0;
  virtual HRESULT GetCurrentFolder(IBinPiconLoader** folder) = 0;  // 35
};
