/*
 * Fills a folder's list from its namespace node, shows the items as layout cells and replaces
 * their class pictures with picons on a background thread. Enumerate reads and sorts, Place then
 * numbers the items and makes their cells, and Relay repeats sorting and placing for items already
 * read. QueueItem starts a pass when none is running, and Pass works through the queue one item at
 * a time. The recursive listLock_ guards the list and the items' pictures, while loaderLock_
 * guards the decision whether a pass is running. The list holds one reference to an item, the one
 * it was created with.
 */
#include "browser/bin_picon_loader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "browser/bin_item.h"
#include "win/com.h"
#include "win/timing.h"
#include "zxr/server_frame.h"

namespace binsrv {

namespace {

// One loading pass at a time in the process.
std::mutex& pass_lock() {
  static std::mutex lock;
  return lock;
}

// The queued mark lives in the item's own flags, so the queue reads and writes it through these
// functions.
PiconQueue<BinItem>::Access queue_access() {
  return {[](const BinItem* item) { return item->Has(kItemInView); },
          [](const BinItem* item) { return item->Has(kItemQueued); },
          [](BinItem* item, bool queued) { queued ? item->Set(kItemQueued) : item->Clear(kItemQueued); }};
}

}  // namespace

// The five interfaces are held by reference; context_ is not, so the context has to outlive the
// folder.
BinPiconLoader::BinPiconLoader(BrowserContext* context, IFlowLayout* layout, IDisplayView* display, IPiconStore* store,
                               IDrawSurface* draw, INamespaceFolder* node)
    : context_(context), layout_(layout), display_(display), store_(store), draw_(draw), node_(node),
      queue_(queue_access()) {
  for (IUnknown* held : std::initializer_list<IUnknown*>{layout_, display_, store_, draw_, node_})
    if (held != nullptr) held->AddRef();
  ++zxr::ServerObjectCount;
}

// Empty clears the queue so the pass runs dry, and the join then waits for the thread before the
// interfaces it uses are released. The join is made with listLock_ free, since the pass needs that
// lock to finish. A finished thread has to be joined as well: destroying a joinable std::thread
// terminates the process.
BinPiconLoader::~BinPiconLoader() {
  Empty();
  if (loader_.joinable()) loader_.join();
  if (view_ != nullptr) view_->Release();
  for (IUnknown* held : std::initializer_list<IUnknown*>{layout_, display_, store_, draw_, node_})
    if (held != nullptr) held->Release();
  --zxr::ServerObjectCount;
}

HRESULT BinPiconLoader::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown) {
    *out = static_cast<IBinPiconLoader*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG BinPiconLoader::AddRef() { return ++refs_; }

ULONG BinPiconLoader::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

void BinPiconLoader::SetView(IBinView* view, const CLSID& viewClass) {
  // Taking the new reference first keeps the view alive when the same one is set again.
  if (view != nullptr) view->AddRef();
  if (view_ != nullptr) view_->Release();
  view_ = view;
  viewClass_ = viewClass;
}

// The folder's reference passes to the caller, who must release it.
IBinView* BinPiconLoader::TakeView() {
  IBinView* view = view_;
  view_ = nullptr;
  return view;
}

LONG BinPiconLoader::Count() {
  std::lock_guard guard(listLock_);
  return LONG(items_.size());
}

// Rebuilds the neighbour pointers from the list order. Callers hold listLock_ and call it after
// changing items_.
void BinPiconLoader::Link() {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    items_[i]->previous = i > 0 ? items_[i - 1] : nullptr;
    items_[i]->next = i + 1 < items_.size() ? items_[i + 1] : nullptr;
  }
}

void BinPiconLoader::ForEach(const std::function<void(BinItem*)>& visit) {
  std::lock_guard guard(listLock_);
  // Walks a copy, so a visitor may change the list on this thread. The copy takes no references: a
  // visitor must not release an item still to be visited.
  const std::vector<BinItem*> items = items_;
  for (BinItem* item : items) visit(item);
}

// Unlike the Find calls, this adds no reference to the item it returns.
BinItem* BinPiconLoader::ItemOfSerial(DWORD serial) {
  std::lock_guard guard(listLock_);
  for (BinItem* item : items_)
    if (item->serial == serial) return item;
  return nullptr;
}

HRESULT BinPiconLoader::GetName(char* buffer, LONG size) {
  if (buffer == nullptr || size < 1) return E_POINTER;
  // Emptied first, so that a node that gives no name leaves an empty string; the result is S_OK
  // either way.
  buffer[0] = '\0';
  BinItemInfo info{};
  info.mask = BIN_INFO_NAME;
  info.name = buffer;
  info.nameSize = DWORD(size);
  if (node_ != nullptr) node_->GetInfo(&info);
  return S_OK;
}

HRESULT BinPiconLoader::GetNode(INamespaceFolder** node) {
  if (node == nullptr) return E_POINTER;
  *node = node_;
  if (node_ != nullptr) node_->AddRef();
  return S_OK;
}

BinItem* BinPiconLoader::MakeItem(BinChildId id, const char* name) {
  // Serial numbers are never reused in the process: a report about a cell of a folder that was
  // emptied meanwhile finds no item.
  static std::atomic<DWORD> serials{1};
  auto* item = new (std::nothrow) BinItem(this, name, id, serials++);
  // Set before Type has run, so that the picture is not taken for an owned buffer.
  if (item != nullptr) item->Set(kItemClassPicture);
  return item;
}

// Reads the node without the list lock and takes it only to put the new list in place. The old
// pointers are dropped without a release, so Empty has to come first.
HRESULT BinPiconLoader::Enumerate() {
  NameBuckets buckets;
  LONG folders = 0;
  for (LONG start = 0;; ++start) {
    BinChildId id = BIN_NO_CHILD;
    LONG count = 1;
    const HRESULT hr = node_->EnumChildren(&id, start, &count);
    if (hr != S_OK || count < 1) {
      // Only a failure on the very first child is an error, and no item exists yet that would need
      // releasing. A later failure ends the reading, and the items read so far are kept.
      if (start == 0 && hr != BIN_S_ENUM_END) return BIN_E_ENUMERATION;
      break;
    }
    BinItemInfo info{};
    info.mask = BIN_INFO_NAME | BIN_INFO_FLAGS;
    const char* name = "Unnamed";
    DWORD attributes = 0;
    if (node_->GetChildInfo(id, &info) == S_OK) {
      name = info.text != nullptr ? info.text : name;
      attributes = info.flags;
    }
    BinItem* item = MakeItem(id, name);
    if (item == nullptr) break;
    char32_t bucket = name_bucket(name);
    if ((attributes & BIN_FLAG_FOLDER) != 0) {
      // Set before Type, which reads it.
      item->folder = true;
      item->Set(kItemFolder);
      ++folders;
      // Folders share bucket 0, whatever their names.
      bucket = 0;
    }
    item->Type();
    buckets[bucket].push_back(item);
  }
  std::lock_guard guard(listLock_);
  folderCount = folders;
  const ItemList list = first_reading(buckets, sortKey, order, {node_, store_});
  items_.clear();
  for (OrderedItem* item : list) items_.push_back(static_cast<BinItem*>(item));
  Link();
  return S_OK;
}

// Hidden items get neither a number nor a cell: with firstIndex 1 and the second of three items
// hidden, the others become 1 and 2. The returned copy still contains hidden items and carries no
// references.
std::vector<BinItem*> BinPiconLoader::Place() {
  std::lock_guard guard(listLock_);
  counter_ = firstIndex;
  for (BinItem* item : items_) {
    if (item->Has(kItemHidden)) continue;
    item->index = counter_++;
    // After a Relay the record is already there and is used again; only the cell is new. It must
    // be built before AddCell, which takes its size.
    if (item->record.view == nullptr && view_ != nullptr) view_->BuildFirstRecord(item, &item->record, 0);
    IFlowCell* cell = nullptr;
    // The serial goes with the cell instead of a pointer, and ItemOfSerial turns it back into an
    // item.
    if (layout_->AddCell(&cell, item->record.width, item->record.height, &item->record.box, 0, 0, item->serial) == S_OK)
      item->cell = cell;
    if (cell != nullptr && item->record.view != nullptr)
      cell->SetContent(&item->record.content, item->record.width, item->record.height, &item->record.box);
  }
  return items_;
}

// Numbers by the same rule as Place, leaving the cells as they are.
void BinPiconLoader::Renumber() {
  std::lock_guard guard(listLock_);
  counter_ = firstIndex;
  for (BinItem* item : items_)
    if (!item->Has(kItemHidden)) item->index = counter_++;
}

// Loading stops first, then positions are saved, cells removed and items released, in that order.
void BinPiconLoader::Empty() {
  StopLoading();
  std::lock_guard guard(listLock_);
  if (items_.empty()) return;
  // A manual order is made of cell positions, so it has to be written while the cells exist. An
  // item without a cell is saved with a zero position.
  if (order.manualLoaded) {
    ItemList list(items_.begin(), items_.end());
    for (BinItem* item : items_) {
      item->position = {};
      if (item->cell != nullptr) item->cell->GetPosition(&item->position.x, &item->position.y);
    }
    write_manual_order(list, {node_, store_});
    order.manualLoaded = false;
  }
  for (BinItem* item : items_) {
    // Done here and not left to the item's destructor, which may run much later if someone else
    // holds a reference. The receiver is not told.
    if (item->Has(kItemSelected)) Selected(item, false);
    item->RemoveCell();
  }
  layout_->Clear();
  // The list is empty before the first release, so code reached from an item's destruction finds
  // no dying items in it.
  const std::vector<BinItem*> items = std::move(items_);
  items_.clear();
  for (BinItem* item : items) {
    // An item that outlives the list through another reference must not lead to released
    // neighbours.
    item->previous = item->next = nullptr;
    item->Release();
  }
  folderCount = 0;
  counter_ = firstIndex;
}

// The same items go back in a new order, so no references change hands. The old cells have to go
// first because Place makes a new one for each item not hidden.
void BinPiconLoader::Relay() {
  StopLoading();
  {
    std::lock_guard guard(listLock_);
    for (BinItem* item : items_) item->RemoveCell();
    layout_->Clear();
    ItemList list(items_.begin(), items_.end());
    resort(list, sortKey, order, {node_, store_});
    items_.clear();
    for (OrderedItem* item : list) items_.push_back(static_cast<BinItem*>(item));
    Link();
  }
  Place();
  // With items queued, the pass updates the display itself.
  if (queue_.Size() == 0) display_->Update();
}

// Counts without looking at the flag, so a caller must check kItemSelected first; selecting twice
// would count the item twice.
void BinPiconLoader::Selected(BinItem* item, bool selected) {
  if (selected) {
    item->Set(kItemSelected);
    ++selectedCount;
  } else {
    item->Clear(kItemSelected);
    --selectedCount;
  }
}

void BinPiconLoader::Expire(DWORD now) {
  ForEach([&](BinItem* item) {
    const DWORD expiry = item->expiry.load();
    // Zero means no expiry is set. An expiry of 5000 survives now = 5000 and goes at 5001.
    if (expiry == 0 || expiry >= now) return;
    item->expiry = 0;
    if (item->record.view != nullptr && item->cell != nullptr) {
      // The cell lets go of the content before the view frees the record behind it.
      item->cell->SetContent(nullptr, item->record.width, item->record.height, &item->record.box);
      item->record.view->FreeRecord(&item->record);
    }
    item->DropPicon();
  });
}

// ---- Loading -------------------------------------------------------------------------------

HRESULT BinPiconLoader::QueueItem(IBinItem* item) {
  auto* own = static_cast<BinItem*>(item);
  if (own == nullptr || !queue_.Push(own)) return S_OK;
  std::lock_guard guard(loaderLock_);
  // The running pass will find the new item, since it checks the queue again under this lock
  // before it ends.
  if (loading_) return S_OK;
  // A thread that is not loading has finished its pass.
  if (loader_.joinable()) loader_.join();
  // Set before the thread starts and under the lock, so that a second caller cannot start another
  // one.
  loading_ = true;
  loader_ = std::thread([this] {
    // COM is initialized per thread, and the pass calls COM interfaces.
    CoInitialize(nullptr);
    Pass();
    CoUninitialize();
  });
  return S_OK;
}

// Handles one item per turn, newest first, until the queue is empty. Passes of other folders wait
// at the process-wide lock. Each turn takes listLock_ afresh, and leaving the turn, by continue
// too, gives it back.
void BinPiconLoader::Pass() {
  std::lock_guard process(pass_lock());
  // The display is first updated after 250 ms, then at 500 ms steps. With 100 ms per item that is
  // after the third item (300 ms) and again after the eighth (800 ms).
  DWORD start = GetTickCount(), interval = 250;
  while (true) {
    // The list lock is held for one item at a time: the window thread's work on the items waits
    // for the item being loaded, not for the whole pass.
    std::lock_guard list(listLock_);
    // No reference is taken: the item stays valid because removals clear the queue and then need
    // the list lock held here.
    BinItem* item = queue_.TakeNewest();
    if (item == nullptr) {
      store_->CloseCache();
      // An item queued since the queue ran dry found this pass loading and started none: the
      // pass ends only with the queue empty under the lock that decides whether one starts.
      std::lock_guard guard(loaderLock_);
      if (queue_.Size() != 0) continue;
      loading_ = false;
      break;
    }
    // The item may have been scrolled away while it waited.
    if (!item->Has(kItemInView)) continue;
    INamespaceFolder* childNode = nullptr;
    if (node_->CreateChild(&childNode, item->child) != S_OK && node_->Locate(&childNode, item->child) != S_OK)
      childNode = nullptr;
    BinImageDescriptor picon{0, SHORT(piconWidth), SHORT(piconHeight), nullptr, 0};
    BYTE created = 0;
    const HRESULT got = childNode != nullptr ? store_->GetPicon(childNode, &picon, &created) : E_FAIL;
    if (childNode != nullptr) childNode->Release();
    if (FAILED(got) || picon.bits == nullptr) {
      draw_->FreeBuffer(picon.bits);
      // Keeps ItemsUpdated from queueing the item again; the picture it had stays.
      item->Clear(kItemPiconMayExist);
    } else {
      const bool owned = !item->Has(kItemClassPicture);
      // An earlier picon is freed only after Refresh has rebuilt the record with the new one, so
      // the record is not left on freed bits. A class picture is never freed here.
      BYTE* old = owned ? item->picture.bits : nullptr;
      item->picture = picon;
      item->Clear(kItemClassPicture);
      if (created != 0 && (context_->Options() & BIN_OPTION_UNDERSCORE_NAMES) != 0 && item->name[0] == '_')
        item->Set(kItemUnderscore);
      // Must be 0: reclassifying would free the picon just stored and queue the item again.
      item->Refresh(0);
      if (item->cell != nullptr) item->cell->Invalidate();
      draw_->FreeBuffer(old);
    }
    if (GetTickCount() - start >= interval) {
      start = GetTickCount();
      interval = 500;
      display_->Update();
    }
  }
  display_->Update();
}

// Does not end the thread; it leaves the pass nothing to take. Once the lock has been obtained no
// item is being loaded, though the thread may still be finishing. A caller already holding the
// lock passes straight through.
HRESULT BinPiconLoader::StopLoading() {
  queue_.Clear();
  // Waits for a running pass to finish its current item.
  std::lock_guard guard(listLock_);
  return S_OK;
}

std::recursive_mutex& BinPiconLoader::listLock() { return listLock_; }

// ---- Finding and selecting -----------------------------------------------------------------

HRESULT BinPiconLoader::GetFirstItem(IBinItem** item) {
  if (item == nullptr) return E_POINTER;
  std::lock_guard guard(listLock_);
  *item = items_.empty() ? nullptr : items_.front();
  if (*item == nullptr) return E_FAIL;
  (*item)->AddRef();
  return S_OK;
}

HRESULT BinPiconLoader::FindItemByName(IBinItem** item, const char* name) {
  if (item == nullptr || name == nullptr) return E_POINTER;
  std::lock_guard guard(listLock_);
  // Names match by compare_names, not byte by byte, and the first match in list order wins.
  const auto found = std::find_if(items_.begin(), items_.end(), [&](BinItem* i) { return compare_names(i->name, name) == 0; });
  *item = found != items_.end() ? *found : nullptr;
  if (*item == nullptr) return E_FAIL;
  (*item)->AddRef();
  return S_OK;
}

HRESULT BinPiconLoader::FindItemById(IBinItem** item, BinChildId child) {
  if (item == nullptr) return E_POINTER;
  std::lock_guard guard(listLock_);
  const auto found = std::find_if(items_.begin(), items_.end(), [&](BinItem* i) { return i->child == child; });
  *item = found != items_.end() ? *found : nullptr;
  if (*item == nullptr) return E_FAIL;
  (*item)->AddRef();
  return S_OK;
}

HRESULT BinPiconLoader::FindItemByIndex(IBinItem** item, LONG index) {
  if (item == nullptr) return E_POINTER;
  std::lock_guard guard(listLock_);
  // A hidden item keeps its old index, which Renumber may since have given to another item, so
  // hidden ones are passed over.
  const auto found = std::find_if(items_.begin(), items_.end(),
                                  [&](BinItem* i) { return !i->Has(kItemHidden) && i->index == index; });
  *item = found != items_.end() ? *found : nullptr;
  if (*item == nullptr) return E_FAIL;
  (*item)->AddRef();
  return S_OK;
}

// Lists the selection from the end of the list to its start. Selected items without a cell are
// left out, so count can be lower than selectedCount.
HRESULT BinPiconLoader::GetSelectedItems(IBinItem*** items, LONG* count) {
  if (items == nullptr || count == nullptr) return E_POINTER;
  std::lock_guard guard(listLock_);
  std::vector<IBinItem*> selected;
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if ((*it)->Has(kItemSelected) && (*it)->cell != nullptr) {
      (*it)->AddRef();
      selected.push_back(*it);
    }
  // Only the entries stored are handed out, with their count.
  *count = LONG(selected.size());
  *items = static_cast<IBinItem**>(std::malloc(sizeof(IBinItem*) * std::max<std::size_t>(selected.size(), 1)));
  // Room for at least one entry is requested, so null means lack of memory and not an empty
  // selection. The references already taken are then given back.
  if (*items == nullptr) {
    for (IBinItem* item : selected) item->Release();
    *count = 0;
    return E_OUTOFMEMORY;
  }
  std::copy(selected.begin(), selected.end(), *items);
  return S_OK;
}

// Frees the array with free, so it accepts only arrays from GetSelectedItems or others made with
// malloc.
HRESULT BinPiconLoader::ReleaseItems(IBinItem** items, LONG count) {
  if (items == nullptr) return S_OK;
  for (LONG i = count - 1; i >= 0; --i) items[i]->Release();
  std::free(items);
  return S_OK;
}

// Each item goes through its own Select, so the receiver gets one notice per newly selected item,
// with the list lock held.
HRESULT BinPiconLoader::SelectAll() {
  ForEach([](BinItem* item) { item->Select(); });
  return S_OK;
}

HRESULT BinPiconLoader::DeselectAll() {
  ForEach([](BinItem* item) { item->Deselect(); });
  return S_OK;
}

HRESULT BinPiconLoader::InvertSelection() {
  ForEach([](BinItem* item) { item->Has(kItemSelected) ? item->Deselect() : item->Select(); });
  return S_OK;
}

// Only asks the node to delete, in one call for all ids; the list itself is changed by
// ItemsRemoved.
HRESULT BinPiconLoader::DeleteItems(IBinItem** items, LONG count) {
  if (items == nullptr || count < 1) return S_OK;
  std::vector<BinChildId> ids;
  for (LONG i = 0; i < count; ++i) ids.push_back(static_cast<BinItem*>(items[i])->child);
  node_->DeleteChildren(ids.data(), LONG(ids.size()), context_->AskHost());
  return S_OK;
}

// ---- Folder events -------------------------------------------------------------------------

void BinPiconLoader::ItemsAdded(const BinChildId* ids, LONG count) {
  // Each item is inserted at the front, so going backwards keeps the given order: ids 7, 8, 9 end
  // up first in the list as 7, 8, 9. They are not sorted in and keep index 0 until Relay or
  // Renumber runs.
  for (LONG i = count - 1; i >= 0; --i) {
    BinItemInfo info{};
    info.mask = BIN_INFO_NAME;
    const char* name = node_->GetChildInfo(ids[i], &info) == S_OK && info.text != nullptr ? info.text : " ";
    BinItem* item = MakeItem(ids[i], name);
    if (item == nullptr) continue;
    item->Type();
    if (view_ != nullptr) view_->BuildFirstRecord(item, &item->record, 0);
    IFlowCell* cell = nullptr;
    if (layout_->AddCell(&cell, item->record.width, item->record.height, &item->record.box, 0, 0, item->serial) == S_OK)
      item->cell = cell;
    {
      std::lock_guard guard(listLock_);
      items_.insert(items_.begin(), item);
      Link();
    }
    IBinItem* added = item;
    context_->Receiver()->ItemsAdded(&added, 1);
  }
  context_->Receiver()->Changed();
}

// Takes the item out of the list but leaves the list's reference for the caller to release.
void BinPiconLoader::Unlink(BinItem* item) {
  std::lock_guard guard(listLock_);
  items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
  item->previous = item->next = nullptr;
  Link();
}

void BinPiconLoader::ItemsRemoved(const BinChildId* ids, LONG count) {
  // The loader must not meet an item that goes.
  StopLoading();
  for (LONG i = count - 1; i >= 0; --i) {
    IBinItem* found = nullptr;
    if (FindItemById(&found, ids[i]) != S_OK) continue;
    auto* item = static_cast<BinItem*>(found);
    if (item->cell != nullptr) item->cell->Invalidate();
    // Done while the item is still listed and has its cell, so the count falls and the receiver
    // hears of it before the item goes.
    item->Deselect();
    item->RemoveCell();
    Unlink(item);
    // Two references end here: first the list's, then the one FindItemById added.
    item->Release();
    found->Release();
    display_->Update();
  }
  // Sorts and places what is left, which closes the gaps in the index numbers.
  Relay();
  context_->Receiver()->Changed();
}

void BinPiconLoader::ItemsUpdated(const BinChildId* ids, LONG count) {
  for (LONG i = 0; i < count; ++i) {
    IBinItem* found = nullptr;
    if (FindItemById(&found, ids[i]) != S_OK) continue;
    auto* item = static_cast<BinItem*>(found);
    // Other items have nothing on show to renew. A queued item keeps its present picture until the
    // pass brings the new one.
    if (item->Has(kItemInView) || item->expiry.load() != 0) {
      if (item->Has(kItemPiconMayExist)) QueueItem(item);
      else item->Refresh(0);
    }
    found->Release();
  }
  display_->Update();
}

}  // namespace binsrv
