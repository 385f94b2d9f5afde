// BinBrowser: one folder's items as tiles of picons in the host's window, with a history, a
// picon pass on a thread of its own, selection, drags, a context menu, renaming and drops.
//
// Threads: the host drives the browser from its window thread; the picon pass runs on the picon
// thread. The browser lock keeps the two apart: the pass takes it one item at a time, and every
// host call that reads or changes items or tiles takes it too, so the host waits at most for one
// picon. Each pass carries the number of the listing it serves; a new scan numbers a new one, so
// an older pass stops at its next item without touching the new listing. Finished threads are
// joined at the next scan, and every thread before destruction.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>

#include "browser/browser_history.h"
#include "listing/folder_listing.h"
#include "listing/item_class.h"
#include "listing/item_list.h"
#include "norv/owned_handle.h"
#include "rvx/ibin_browser.h"
#include "rvx/ibin_look.h"
#include "rvx/ibin_tile_view.h"
#include "rvx/ipicon_cache.h"
#include "zxr/izxr.h"

namespace rvx {

// The look of the item pictures: what the decorations draw with.
struct ItemLook {
  IZXR* raster = nullptr;
  ZxrFont* font = nullptr;
  const ZxrSurface* linkPicture = nullptr;
  LONG frameStyle = 1;
  bool framesEnabled = true;
  bool numbers = false;
  bool shortcutMarks = false;
};

class BinBrowserObject final : public IBinBrowser {
 public:
  // A new object with reference count 0, or null when there is no memory.
  static IUnknown* Make();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT Create(HWND window, const RECT* rect, const char* folder, DWORD displayFlags) override;
  HRESULT SetOptions(const BinBrowserOptions* options) override;
  HRESULT SetFlags(DWORD bits) override;
  HRESULT ClearFlags(DWORD bits) override;
  HRESULT GetState(BinBrowserState* state) override;
  HRESULT Close() override;
  HRESULT ReloadPicons() override;
  HRESULT WindowMoved() override;
  HRESULT SetEventSink(IBinBrowserEvents* sink) override;
  HRESULT HandleMessage(LONG x, LONG y, DWORD flags) override;
  HRESULT HandleKey(LONG code, DWORD flags) override;
  HRESULT GetItemPosition(BinItem* item, BinItemPosition* position) override;
  HRESULT GetItemPath(BinItem* item, char* path) override;
  HRESULT GetItemPicture(BinItem* item, ZxrSurface* record, DWORD flags) override;
  HRESULT DeleteItem(BinItem* item) override;
  HRESULT NotSupported(DWORD_PTR a, DWORD_PTR b) override;
  HRESULT SetFolder(const char* folder) override;
  HRESULT OpenFolder(const char* folder) override;
  HRESULT StartScan() override;
  HRESULT OpenParent() override;
  HRESULT Back() override;
  HRESULT Forward() override;
  HRESULT ClearHistory() override;
  HRESULT InvalidateRect(const RECT* rect) override;
  HRESULT InvalidateWindowRect(const RECT* rect) override;
  HRESULT Compose() override;
  HRESULT Present() override;
  HRESULT Update() override;
  HRESULT ScrollTo(LONG x, LONG y) override;
  HRESULT SetViewRect(const RECT* rect) override;
  HRESULT GetLayout(BinLayout* layout) override;
  HRESULT SetDisplaySize(LONG width, LONG height) override;
  HRESULT SelectPreviousItem(BinItem* item) override;
  HRESULT SelectNextVisibleItem(BinItem* item) override;
  HRESULT CreateFolder(const char* path) override;
  HRESULT DropEnter(void** handle, const char* path) override;
  HRESULT DropOver(void* handle, LONG x, LONG y) override;
  HRESULT DropFile(void* handle, DWORD flags) override;
  HRESULT DropLeave(void* handle) override;
  HRESULT HideItem(BinItem* item, DWORD flags) override;
  HRESULT ShowItem(BinItem* item, DWORD flags) override;
  HRESULT FindItem(BinItem** item, const char* name) override;
  HRESULT GetFirstItem(BinItem** item) override;
  HRESULT GetNextVisibleItem(BinItem** item) override;
  HRESULT GetNextItem(BinItem** item) override;
  HRESULT FindItemByNumber(BinItem** item, LONG number) override;
  HRESULT ScanFolder(DWORD flags) override;
  HRESULT OpenDesktop() override;

 private:
  BinBrowserObject();
  ~BinBrowserObject();

  using Lock = std::unique_lock<std::recursive_mutex>;

  // Parts and look (browser_object.cpp).
  HRESULT LoadLook();
  HRESULT MakeFonts();
  void RefreshLayout();
  bool ItemIsListed(const BinItem* item) const;

  // Listing and picons (browser_scan.cpp).
  struct PiconPass {
    BinBrowserObject* browser;
    std::uint64_t id;
    HANDLE thread = nullptr;
  };
  void JoinPasses(bool all);
  HRESULT RunScan(DWORD flags, std::uint64_t pass);
  HRESULT ListCurrentEntry(FolderListing& result);
  void CloseListing();
  void MakeClassPicture(BinItem& item);
  void ShowItem(BinItem& item, DWORD scanFlags);
  void ClassifyAndShow(BinItem& item, DWORD scanFlags);
  bool PiconStep(BinItem& item, bool& redrawNow);
  void Resort();
  void Renumber();
  ItemLook Look() const;
  static DWORD WINAPI PiconThread(LPVOID browser);

  // Input (browser_input.cpp).
  void Select(BinTile* tile, bool click, LONG x, LONG y);
  void DragStep(LONG x, LONG y);
  void DropDragged(LONG x, LONG y);
  void TimerTick(LONG x, LONG y);
  HRESULT OpenItem(BinItem& item);
  void Report(LONG (IBinBrowserEvents::*routine)(BinItem*), BinItem* item);

  // Menu and rename box (browser_overlay.cpp).
  void OpenMenu(LONG x, LONG y);
  // True when the menu closed.
  bool MenuEvent(LONG x, LONG y, DWORD flags);
  void DrawMenu();
  void CloseMenu();
  void ActOnMenuEntry(int entry);
  void OpenRenameBox();
  bool RenameEvent(LONG x, LONG y, DWORD flags);
  // BIN_E_RENAME when Enter finds the name refused.
  HRESULT RenameKey(LONG code);
  void DrawRenameBox();
  void CloseRenameBox(bool rename);

  // Files (browser_files.cpp).
  HRESULT RenameItem(BinItem& item, const std::string& newName);
  std::string CurrentFolderText();
  void RescanUnlessWatched();
  // Runs the scan that scanWanted_ asks for; only at the end of a host call, outside the lock.
  HRESULT RunWantedScan();
  HRESULT DeleteItemLocked(BinItem& item);
  HRESULT CreateFolderLocked(const char* path);

  std::atomic<ULONG> references_{0};
  std::recursive_mutex lock_;
  IPiconCache* cache_ = nullptr;
  IBinTileView* view_ = nullptr;
  IZXR* raster_ = nullptr;
  IBinLook* look_ = nullptr;
  std::string dropText_;
  bool dropActive_ = false;
  LONG dropX_ = 0;
  LONG dropY_ = 0;
  HWND window_ = nullptr;
  norv::OwnedChangeHandle change_;
  ZxrFont* itemFont_ = nullptr;
  ZxrFont* menuFont_ = nullptr;
  ZxrFont* hoverFont_ = nullptr;
  LONG firstNumber_ = 0;
  LONG numberCounter_ = 0;
  std::string caption_;
  LONG piconWidth_ = 64;
  LONG piconHeight_ = 48;
  BinMargins margins_{BIN_MARGINS_GAPS | BIN_MARGINS_EDGES, 2, 2, 2, 2, 0, 0, 0, 0};
  LONG frameStyle_ = 1;
  LONG sortMode_ = BIN_SORT_NAME;
  LONG folderCount_ = 0;
  bool namesOnPicons_ = false;
  bool numbers_ = false;
  bool shortcutMarks_ = false;
  bool framesEnabled_ = true;
  bool picturesOnly_ = false;
  bool autoReflow_ = false;
  bool leftDown_ = false;
  bool rightDown_ = false;
  bool draggingOut_ = false;
  int menuState_ = 0;  // 0 closed, 0x80 pending, 1 open
  bool renaming_ = false;
  std::atomic<std::uint64_t> currentPass_{0};
  std::uint64_t listingGeneration_ = 0;  // renewed by every listing and re-sort
  bool reverse_ = false;
  BinItem* selected_ = nullptr;
  LONG grabX_ = 0;
  LONG grabY_ = 0;
  LONG startX_ = 0;
  LONG startY_ = 0;
  BinHistory history_;
  ItemRecords items_;
  IBinBrowserEvents* sink_ = nullptr;
  BinLayout layout_{};
  std::list<PiconPass> passes_;  // guarded by the browser lock
  // Set under the lock by what changed the folder; the host call then rescans once unlocked.
  bool scanWanted_ = false;
  bool closeIfScanFails_ = false;
  std::array<ZxrSurface, std::size_t(ClassPicture::Count)> classPictures_{};
  ItemFilter filter_;
  const char* menuCaption_ = "View";
  IWMX* display_ = nullptr;
  LONG overlay_ = BIN_LAYER_OVERLAY;
  int chosen_ = 0;

  // The open menu: its place, its sprites and its picture.
  struct Overlay {
    LONG x = 0, y = 0, width = 0, height = 0;
    WmxSprite* shadow = nullptr;
    WmxSprite* body = nullptr;
    WmxSprite* caret = nullptr;
    std::vector<BYTE> bits;
    int blink = 10;
  };
  Overlay menu_;
  Overlay renameBox_;
  std::string renameText_;
  BinItem* renamed_ = nullptr;
};

}  // namespace rvx
