// A folder of the browser's history (IBinPiconLoader): the folder's items in list order, their
// selection, the view that draws them, the saved scroll and sort, and a queue served by one
// loader thread that fetches the items' picons from the picon store newest request first.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "binsrv/bin_browser.h"
#include "binsrv/picon_store.h"
#include "browser/browser_context.h"
#include "browser/item_order.h"
#include "browser/picon_queue.h"

namespace binsrv {

class BinItem;

class BinPiconLoader final : public IBinPiconLoader {
 public:
  BinPiconLoader(BrowserContext* context, IFlowLayout* layout, IDisplayView* display, IPiconStore* store,
                 IDrawSurface* draw, INamespaceFolder* node);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetName(char* buffer, LONG size) override;
  HRESULT GetNode(INamespaceFolder** node) override;
  HRESULT QueueItem(IBinItem* item) override;
  HRESULT StopLoading() override;
  HRESULT GetFirstItem(IBinItem** item) override;
  HRESULT FindItemByName(IBinItem** item, const char* name) override;
  HRESULT FindItemById(IBinItem** item, BinChildId child) override;
  HRESULT FindItemByIndex(IBinItem** item, LONG index) override;
  HRESULT GetSelectedItems(IBinItem*** items, LONG* count) override;
  HRESULT SelectAll() override;
  HRESULT DeselectAll() override;
  HRESULT InvertSelection() override;
  HRESULT DeleteItems(IBinItem** items, LONG count) override;
  HRESULT ReleaseItems(IBinItem** items, LONG count) override;

  // The control's side.
  BrowserContext* context() const { return context_; }
  IFlowLayout* layout() const { return layout_; }
  IDisplayView* display() const { return display_; }
  IDrawSurface* draw() const { return draw_; }
  INamespaceFolder* node() const { return node_; }
  IBinView* view() const { return view_; }
  void SetView(IBinView* view, const CLSID& viewClass);
  IBinView* TakeView();
  const CLSID& viewClass() const { return viewClass_; }
  void SetViewClass(const CLSID& viewClass) { viewClass_ = viewClass; }

  // Reads the node's entries into the list by the sort key (the watch is the control's).
  HRESULT Enumerate();
  // Every item not hidden gets its index number, its first record and a cell.
  std::vector<BinItem*> Place();
  // Empties the list (the manual order written first when loaded).
  void Empty();
  // Re-sorts and places the items again after a change of key or order.
  void Relay();
  void Renumber();
  void Selected(BinItem* item, bool selected);
  // Items whose picons expired give them back.
  void Expire(DWORD now);
  void ForEach(const std::function<void(BinItem*)>& visit);
  BinItem* ItemOfSerial(DWORD serial);
  // Folder events of the node.
  void ItemsAdded(const BinChildId* ids, LONG count);
  void ItemsRemoved(const BinChildId* ids, LONG count);
  void ItemsUpdated(const BinChildId* ids, LONG count);

  BinPiconLoader* previous = nullptr;
  BinPiconLoader* next = nullptr;
  LONG firstIndex = 1;
  LONG piconWidth = 64, piconHeight = 48;
  SortKey sortKey = SortKey::name;
  OrderState order;
  LONG scrollX = 0, scrollY = 0;
  std::atomic<LONG> selectedCount{0};
  LONG folderCount = 0;
  BinViewParams params{};

  LONG Count();
  // Held while an item's picture, record or cell changes.
  std::recursive_mutex& listLock();

 private:
  ~BinPiconLoader();
  void Link();
  void Pass();
  BinItem* MakeItem(BinChildId id, const char* name);
  void Unlink(BinItem* item);

  std::atomic<ULONG> refs_{1};
  BrowserContext* context_;
  IFlowLayout* layout_;
  IDisplayView* display_;
  IPiconStore* store_;
  IDrawSurface* draw_;
  INamespaceFolder* node_;
  IBinView* view_ = nullptr;
  CLSID viewClass_{};
  std::recursive_mutex listLock_;
  std::vector<BinItem*> items_;
  LONG counter_ = 1;
  PiconQueue<BinItem> queue_;
  std::mutex loaderLock_;
  bool loading_ = false;
  // Joined before the folder goes: the loader never outlives what it works on.
  std::thread loader_;
};

}  // namespace binsrv
