/*
 * Runs a browser that shows one folder at a time out of a doubly linked history, with every folder
 * sharing one layout, draw surface and picon store. Init builds those partners and has to succeed
 * before a folder can be opened. OpenRoot and GoUp end in OpenChild, which cuts the forward
 * history and appends a folder, while GoBack and GoForward go straight to OpenFolder and leave the
 * chain alone. OpenFolder settles the view, watches the node and tells the receiver, but reads no
 * items; Rescan does that. Changes reported by the watched node come back through FolderEvents,
 * and the display's notices wait in a locked queue.
 */
#include "browser/browser_control.h"

#include <algorithm>
#include <new>

#include "binsrv/binsrv_ids.h"
#include "browser/bin_item.h"
#include "frame/class_table.h"
#include "win/com.h"
#include "win/timing.h"
#include "zxr/server_frame.h"

namespace binsrv {

namespace {

// Indexed by the view kind of the settings, so the order is part of the interface: kind 2 means
// CLSID_PiconViewB.
constexpr CLSID kViewClasses[] = {CLSID_PiconViewA, CLSID_FileDetailView, CLSID_PiconViewB, CLSID_ClipDetailView};

// Clears the pointer as well, so a second release does nothing and later null tests stay truthful.
template <class T>
void release(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// An all-zero class id stands for "no class given".
bool is_null(const CLSID& id) { return id == CLSID{}; }

}  // namespace

// The count starts at 0, so the caller must take the first reference. Gives null when memory runs
// out.
IUnknown* BinBrowserControl::Make() { return static_cast<IBinBrowserControl*>(new (std::nothrow) BinBrowserControl()); }

// The partners are members of the control and hold only a plain back pointer, since a counted one
// would keep the control alive for ever.
BinBrowserControl::BinBrowserControl() : defaultViewClass_(CLSID_PiconViewA) {
  ask_.control = this;
  viewHost_.control = this;
  folderEvents_.control = this;
  owner_.control = this;
  origin_ = GetTickCount();
  ++zxr::ServerObjectCount;
}

// The order matters: the folders were built on the layout, store and draw surface, so the history
// goes first, and the tip font is freed while the draw surface still exists. The display loses its
// owner before it is released, because it may live on and would otherwise call into a destroyed
// member.
BinBrowserControl::~BinBrowserControl() {
  Unwatch();
  Close();
  ClearHistory();
  FreeClassPictures();
  if (tipFont_ != nullptr && draw_ != nullptr) draw_->FreeFont(tipFont_);
  release(look_);
  release(draw_);
  release(bitmap_);
  release(layout_);
  release(store_);
  if (display_ != nullptr) display_->SetOwner(nullptr);
  release(display_);
  release(tree_);
  release(root_);
  --zxr::ServerObjectCount;
}

HRESULT BinBrowserControl::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IBinBrowserControl) {
    *out = static_cast<IBinBrowserControl*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG BinBrowserControl::AddRef() { return ++refs_; }

ULONG BinBrowserControl::Release() {
  // The count is copied because refs_ no longer exists after the delete.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// Unsigned subtraction stays right when the tick count wraps: origin 0xFFFFFFF0 and tick 0x10 give
// 0x20, that is 32 ms.
DWORD BinBrowserControl::Now() const { return GetTickCount() - origin_; }

// Each step has its own error code. A failure leaves the partners made so far in their members,
// where the destructor releases them.
HRESULT BinBrowserControl::Init(IDisplayView* display, const RECT* rect, IBinControlEvents* receiver) {
  if (display == nullptr || rect == nullptr) return E_POINTER;
  // Taking the new reference before dropping the old one keeps the display alive if the same one
  // is passed again.
  display->AddRef();
  release(display_);
  display_ = display;
  auto make = [](REFCLSID clsid, REFIID iid, auto** out) {
    return CreateObjectByClsid(clsid, iid, reinterpret_cast<void**>(out)) == S_OK && *out != nullptr;
  };
  if (!make(CLSID_PiconStore, IID_IPiconStore, &store_)) return BIN_E_PICON_STORE;
  if (!make(CLSID_BitmapSurface, IID_IBitmapSurface, &bitmap_)) return BIN_E_BITMAP_SURFACE;
  if (!make(CLSID_DrawSurface, IID_IDrawSurface, &draw_)) return BIN_E_DRAW_SURFACE;
  if (CoCreateInstance(CLSID_BinLook, nullptr, CLSCTX_INPROC_SERVER, IID_IBinLook, reinterpret_cast<void**>(&look_)) !=
          S_OK ||
      look_ == nullptr)
    return BIN_E_LOOK;
  if (!make(CLSID_FlowLayout, IID_IFlowLayout, &layout_)) return BIN_E_LAYOUT_OR_VIEW;
  if (!make(CLSID_DeviceTreeRoot, IID_INamespaceFolder, &root_)) return BIN_E_TREE_ROOT;
  if (root_->QueryInterface(IID_IDeviceTreeRoot, reinterpret_cast<void**>(&tree_)) != S_OK) return BIN_E_TREE_ROOT_INTERFACE;
  // receiver_ is never null; the silent receiver stands in, so callers need no test.
  receiver_ = receiver != nullptr ? receiver : &silent_;
  if (store_->Init() != S_OK) return BIN_E_PICON_STORE_INIT;
  draw_->Initialize(bitmap_);
  if (layout_->Init(display_, rect) != S_OK) return BIN_E_LAYOUT_INIT;
  // Done last, so the display starts reporting sprites only after every other step has succeeded.
  display_->SetOwner(&owner_);
  return S_OK;
}

// Tries CreateObjectByClsid first and registered COM classes second. The caller owns the one
// reference returned, or gets null if both fail.
IBinView* BinBrowserControl::MakeView(const CLSID& viewClass) {
  IBinView* view = nullptr;
  if (CreateObjectByClsid(viewClass, IID_IBinView, reinterpret_cast<void**>(&view)) != S_OK || view == nullptr) {
    view = nullptr;
    if (CoCreateInstance(viewClass, nullptr, CLSCTX_INPROC_SERVER, IID_IBinView, reinterpret_cast<void**>(&view)) != S_OK)
      view = nullptr;
  }
  if (view != nullptr) view->Init(draw_, layout_, &viewHost_);
  return view;
}

// The view gets the address of params inside the folder, so this must run again after a change of
// size, options or view. The flags are compared with 0 before the cast because a flag above bit 7
// would be cut off by BYTE.
void BinBrowserControl::GiveViewParams(BinPiconLoader* folder) {
  const DWORD options = options_.load();
  folder->params = {folder->piconWidth, folder->piconHeight, &classPictures_[std::size_t(ClassPicture::link)],
                    BYTE((options & BIN_OPTION_INDEX_NUMBERS) != 0), BYTE((options & BIN_OPTION_LINK_MARKS) != 0)};
  if (folder->view() != nullptr) folder->view()->SetViewParams(&folder->params);
}

// A node without INamespaceWatch is accepted: watch_ stays null and the folder simply reports no
// changes.
void BinBrowserControl::Watch(BinPiconLoader* folder) {
  Unwatch();
  if (folder->node() != nullptr &&
      folder->node()->QueryInterface(IID_INamespaceWatch, reinterpret_cast<void**>(&watch_)) == S_OK && watch_ != nullptr)
    watch_->SetWatcher(&folderEvents_);
  else
    watch_ = nullptr;
}

void BinBrowserControl::Unwatch() {
  if (watch_ == nullptr) return;
  // The node may outlive this reference, so it must forget folderEvents_ before the reference
  // goes.
  watch_->SetWatcher(nullptr);
  release(watch_);
}

// Appends a folder behind the current one and opens it. With history A, B, C and B current,
// opening D releases C and leaves A, B, D.
HRESULT BinBrowserControl::OpenChild(INamespaceFolder* node) {
  if (node == nullptr || layout_ == nullptr) return E_FAIL;
  // Folders after the current one leave the history.
  if (current_ != nullptr) {
    for (BinPiconLoader* folder = current_->next; folder != nullptr;) {
      // The link is read first because Release may destroy the folder.
      BinPiconLoader* after = folder->next;
      folder->StopLoading();
      folder->Release();
      folder = after;
    }
    current_->next = nullptr;
    last_ = current_;
  }
  auto* folder = new (std::nothrow) BinPiconLoader(this, layout_, display_, store_, draw_, node);
  if (folder == nullptr) return E_OUTOFMEMORY;
  // A new folder starts with the control's present settings; from then on it keeps its own size,
  // sort key and order for when it is revisited.
  folder->firstIndex = firstIndex_;
  folder->SetViewClass(defaultViewClass_);
  folder->sortKey = sortKey_;
  folder->order.reverse = (options_.load() & BIN_OPTION_REVERSE) != 0;
  folder->piconWidth = piconWidth_;
  folder->piconHeight = piconHeight_;
  folder->previous = last_;
  if (last_ != nullptr) last_->next = folder;
  else first_ = folder;
  last_ = folder;
  // The node may suggest how to show itself. A ready view object wins over a class id, and with
  // neither the default class set above stays.
  BinItemInfo info{};
  info.mask = BIN_INFO_VIEW;
  if (node->GetInfo(&info) == S_OK) {
    IBinView* view = nullptr;
    if (info.view != nullptr && info.view->QueryInterface(IID_IBinView, reinterpret_cast<void**>(&view)) == S_OK) {
      view->Init(draw_, layout_, &viewHost_);
      folder->SetView(view, info.viewClass);
      GiveViewParams(folder);
      // Drops only the local reference from QueryInterface; the folder is relied on to hold its
      // own after SetView.
      view->Release();
    } else if (!is_null(info.viewClass)) {
      folder->SetViewClass(info.viewClass);
    }
    if (info.view != nullptr) info.view->Release();
  }
  return OpenFolder(folder);
}

// Makes a folder of the history current. It must be a BinPiconLoader, since the cast is unchecked.
// current_ keeps naming the old folder until the view is settled, because the steps between
// compare the two.
HRESULT BinBrowserControl::OpenFolder(IBinPiconLoader* loader) {
  auto* folder = static_cast<BinPiconLoader*>(loader);
  if (folder == nullptr) return E_FAIL;
  Unwatch();
  HideTip();
  ForgetPointer();
  // Only the current folder keeps its items; one that is left is emptied and must be enumerated
  // again on return.
  if (current_ != nullptr) current_->Empty();
  // Class pictures are loaded for one size, so they are replaced only when this folder's size
  // differs.
  if (folder->piconWidth != lookWidth_ || folder->piconHeight != lookHeight_) LoadLook(folder->piconWidth, folder->piconHeight);
  piconWidth_ = folder->piconWidth;
  piconHeight_ = folder->piconHeight;
  // A view of another class cannot be reused, so it is released here. One of the same class stays,
  // to be moved below.
  if (current_ != nullptr && current_ != folder && !is_null(current_->viewClass()) &&
      current_->viewClass() != folder->viewClass())
    if (IBinView* old = current_->TakeView()) old->Release();
  if (folder->view() == nullptr) {
    if (current_ == nullptr || current_->viewClass() != folder->viewClass() || current_->view() == nullptr) {
      IBinView* view = MakeView(folder->viewClass());
      // If the wanted class cannot be made, the folder is switched to CLSID_PiconViewB, and its
      // class id changes with it so that later comparisons hold.
      if (view == nullptr) {
        folder->SetViewClass(CLSID_PiconViewB);
        view = MakeView(CLSID_PiconViewB);
      }
      folder->SetView(view, folder->viewClass());
      if (view != nullptr) view->Release();
    } else if (current_ != folder) {
      // TakeView hands the old folder's reference over, hence the Release after SetView.
      IBinView* moved = current_->TakeView();
      folder->SetView(moved, folder->viewClass());
      if (moved != nullptr) moved->Release();
    }
  }
  GiveViewParams(folder);
  current_ = folder;
  Watch(folder);
  receiver_->FolderOpened(folder);
  return S_OK;
}

HRESULT BinBrowserControl::OpenRoot(LONG kind) {
  INamespaceFolder* node = nullptr;
  if (tree_ == nullptr || tree_->CreateChildNode(&node, kind) != S_OK || node == nullptr) return E_FAIL;
  const HRESULT hr = OpenChild(node);
  node->Release();
  return hr;
}

// Rebuilds the current folder's items from its node: empty, enumerate, filter, place, then report.
// If enumeration fails, its error is returned and the watch is on again.
HRESULT BinBrowserControl::Rescan() {
  if (current_ == nullptr) return E_FAIL;
  current_->StopLoading();
  Close();
  // The watcher is off while enumerating, so a notice from the node cannot start another Rescan or
  // change the list halfway.
  if (watch_ != nullptr) watch_->SetWatcher(nullptr);
  const HRESULT enumerated = current_->Enumerate();
  if (watch_ != nullptr) watch_->SetWatcher(&folderEvents_);
  if (enumerated != S_OK) return enumerated;
  // A nonzero answer hides an item but does not remove it. Folders are never filtered, so
  // navigation stays possible.
  if (filter_ != nullptr)
    current_->ForEach([&](BinItem* item) {
      if (!item->folder && filter_(item, filterContext_) != 0) item->Set(kItemHidden);
    });
  ScrollTo(current_->scrollX, current_->scrollY);
  std::vector<BinItem*> items = current_->Place();
  // Copied because an array of BinItem pointers cannot be passed as an array of IBinItem pointers.
  std::vector<IBinItem*> added(items.begin(), items.end());
  receiver_->ItemsAdded(added.data(), LONG(added.size()));
  display_->Update();
  HandleShown();
  receiver_->Changed();
  return S_OK;
}

HRESULT BinBrowserControl::GoUp() {
  if (current_ == nullptr || current_->node() == nullptr) return E_FAIL;
  BinChildId parent = BIN_NO_CHILD;
  LONG count = 1;
  const HRESULT asked = current_->node()->EnumParents(&parent, 0, &count);
  // A node that cannot name parents at all leads to the device tree root; other failures are
  // returned as E_FAIL.
  if (asked == BIN_E_NOT_SUPPORTED) return OpenChild(root_);
  if (asked != S_OK || count < 1) return E_FAIL;
  INamespaceFolder* node = nullptr;
  INamespaceFolder* from = current_->node();
  // Held so that the node is still there to free the id it gave out.
  from->AddRef();
  const HRESULT located = from->Locate(&node, parent);
  from->FreeEnumerated(&parent, 1);
  from->Release();
  if (located != S_OK || node == nullptr) return E_FAIL;
  const HRESULT hr = OpenChild(node);
  node->Release();
  return hr;
}

// Bypasses OpenChild, so the folders ahead stay in the chain for GoForward.
HRESULT BinBrowserControl::GoBack() {
  if (current_ == nullptr || current_->previous == nullptr) return E_FAIL;
  return OpenFolder(current_->previous);
}

HRESULT BinBrowserControl::GoForward() {
  if (current_ == nullptr || current_->next == nullptr) return E_FAIL;
  return OpenFolder(current_->next);
}

// Watching stops first, so no notice arrives during the teardown. Only the current folder needs
// emptying, as the others were emptied when they were left.
HRESULT BinBrowserControl::ClearHistory() {
  Unwatch();
  for (BinPiconLoader* folder = first_; folder != nullptr;) {
    BinPiconLoader* after = folder->next;
    folder->StopLoading();
    if (folder == current_) folder->Empty();
    folder->Release();
    folder = after;
  }
  first_ = current_ = last_ = nullptr;
  return S_OK;
}

// On entry *count is the room in the array, on return the number filled in. Each folder given
// carries a reference the caller must release. With A, B, C, D, D current and room for 2, GetBack
// gives C, then B.
HRESULT BinBrowserControl::GetFolders(BinPiconLoader* from, BinPiconLoader* to, bool backwards,
                                      IBinPiconLoader** folders, LONG* count) {
  if (folders == nullptr || count == nullptr) return E_POINTER;
  LONG given = 0;
  for (BinPiconLoader* folder = from; folder != nullptr && given < *count;
       folder = backwards ? folder->previous : folder->next) {
    folder->AddRef();
    folders[given++] = folder;
    if (folder == to) break;
  }
  *count = given;
  return S_OK;
}

HRESULT BinBrowserControl::GetHistory(IBinPiconLoader** folders, LONG* count) {
  return GetFolders(first_, nullptr, false, folders, count);
}

HRESULT BinBrowserControl::GetForward(IBinPiconLoader** folders, LONG* count) {
  return GetFolders(current_ != nullptr ? current_->next : nullptr, nullptr, false, folders, count);
}

HRESULT BinBrowserControl::GetBack(IBinPiconLoader** folders, LONG* count) {
  return GetFolders(current_ != nullptr ? current_->previous : nullptr, nullptr, true, folders, count);
}

// The position counts from 1: with A, B, C, D and B current it reports 4 folders at position 2.
// Without a current folder the structure is left untouched.
HRESULT BinBrowserControl::GetState(BinBrowserState* state) {
  if (state == nullptr) return E_POINTER;
  if (current_ == nullptr) return S_OK;
  LONG folders = 0, position = 0;
  for (BinPiconLoader* folder = first_; folder != nullptr; folder = folder->next) {
    ++folders;
    if (folder == current_) position = folders;
  }
  *state = {current_->node(), current_->Count(), current_->folderCount, folders, position};
  return S_OK;
}

// Empties the display but keeps the history, the current folder and the watch, which is why Rescan
// can use it. The drag and the band end before the items they may refer to are gone.
HRESULT BinBrowserControl::Close() {
  if (dragSprite_ != nullptr || dragged_ != nullptr) EndDrag();
  EndBand();
  HideTip();
  ForgetPointer();
  if (current_ != nullptr) current_->Empty();
  return S_OK;
}

HRESULT BinBrowserControl::CreateFolder(const char* name) {
  if (current_ == nullptr || current_->node() == nullptr) return E_FAIL;
  INamespaceFolder* made = nullptr;
  if (current_->node()->CreateFolder(&made, name, 2) != S_OK) return E_FAIL;
  // Only success matters here, so the new node is let go; this method adds no item itself.
  if (made != nullptr) made->Release();
  return S_OK;
}

HRESULT BinBrowserControl::RefreshItems() {
  if (current_ == nullptr) return E_FAIL;
  const bool underscore = (options_.load() & BIN_OPTION_UNDERSCORE_NAMES) != 0;
  current_->ForEach([&](BinItem* item) {
    if (item->Has(kItemHidden)) return;
    // The mark is cleared in every other case, so switching the option off and refreshing removes
    // old marks.
    if (underscore && item->name[0] == '_' && !item->Has(kItemClassPicture)) item->Set(kItemUnderscore);
    else item->Clear(kItemUnderscore);
    item->Refresh(0);
  });
  display_->Update();
  return S_OK;
}

void BinBrowserControl::LayoutFlags(DWORD set, DWORD clear) {
  if (layout_ != nullptr && (set | clear) != 0) layout_->SetFlags(set, clear);
}

HRESULT BinBrowserControl::SetFlags(DWORD set, DWORD clear) {
  const DWORD before = options_.load();
  // Clearing comes after setting: options 0001 with set 0110 and clear 0010 become 0101.
  options_ = (before | set) & ~clear;
  LayoutFlags((set & BIN_OPTION_RELAYOUT_ON_RESIZE) != 0 ? BIN_FLOW_RELAYOUT_ON_RECT : 0,
              (clear & BIN_OPTION_RELAYOUT_ON_RESIZE) != 0 ? BIN_FLOW_RELAYOUT_ON_RECT : 0);
  // Scrolling by redraw is only ever switched on.
  LayoutFlags((set & BIN_OPTION_SCROLL_BY_REDRAW) != 0 ? BIN_FLOW_SCROLL_BY_LAYER : 0, 0);
  LayoutFlags((set & BIN_OPTION_RESERVE_ROW) != 0 ? BIN_FLOW_RESERVE_ROW : 0,
              (clear & BIN_OPTION_RESERVE_ROW) != 0 ? BIN_FLOW_RESERVE_ROW : 0);
  if (current_ != nullptr) {
    // The order changes only if its flag is named in set or clear; otherwise the folder keeps its
    // own, and the costly relay is skipped when nothing differs.
    const bool reverse = (set & BIN_OPTION_REVERSE) != 0 ? true : (clear & BIN_OPTION_REVERSE) != 0 ? false
                                                                                                   : current_->order.reverse;
    if (reverse != current_->order.reverse) {
      current_->order.reverse = reverse;
      HideTip();
      current_->Relay();
      HandleShown();
    }
    // The index number and link mark options reach the view only through its parameters.
    GiveViewParams(current_);
  }
  return S_OK;
}

// Applies the fields named in the mask. Cheap changes are made at once; a new view kind or picon
// size for an open folder is gathered into two flags, as both need the whole layout rebuilt.
HRESULT BinBrowserControl::SetSettings(const BinBrowserSettings* settings) {
  if (settings == nullptr) return E_POINTER;
  const DWORD mask = settings->mask;
  if ((mask & BIN_SET_FILTER) != 0) {
    filter_ = settings->filter;
    filterContext_ = settings->filterContext;
    // With no folder open this just fails, and the stored filter takes effect at the next Rescan.
    Rescan();
  }
  bool viewChange = false, sizeChange = false;
  if (current_ == nullptr) {
    if ((mask & BIN_SET_VIEW_KIND) != 0) viewKind_ = settings->viewKind;
    if ((mask & BIN_SET_PICON_SIZE) != 0) {
      piconWidth_ = settings->piconWidth;
      piconHeight_ = settings->piconHeight;
    }
  } else {
    viewChange = (mask & BIN_SET_VIEW_KIND) != 0 && settings->viewKind != viewKind_;
    sizeChange = (mask & BIN_SET_PICON_SIZE) != 0 &&
                 (settings->piconWidth != current_->piconWidth || settings->piconHeight != current_->piconHeight);
  }
  if ((mask & BIN_SET_RECEIVER) != 0) receiver_ = settings->receiver != nullptr ? settings->receiver : &silent_;
  // Keys outside 0 to 5 are ignored without an error, and the rest of the settings still apply.
  if ((mask & BIN_SET_SORT_KEY) != 0 && SortKey(settings->sortKey) != sortKey_ && settings->sortKey >= 0 &&
      settings->sortKey <= 5) {
    sortKey_ = SortKey(settings->sortKey);
    if (current_ != nullptr) {
      HideTip();
      current_->sortKey = sortKey_;
      current_->Relay();
    }
  }
  if ((mask & BIN_SET_FIRST_INDEX) != 0) {
    firstIndex_ = settings->firstIndex;
    if (current_ != nullptr) {
      current_->firstIndex = firstIndex_;
      current_->Renumber();
    }
  }
  if ((mask & BIN_SET_BACKGROUND) != 0 && layout_ != nullptr) {
    BinFlowMetrics metrics{};
    metrics.mask = BIN_METRICS_BACKGROUND;
    metrics.background = settings->background;
    layout_->SetMetrics(&metrics);
    display_->Update();
  }
  // Both flags are set only when a folder is open, so current_ is not null beyond this return.
  if (!viewChange && !sizeChange) {
    HandleShown();
    return S_OK;
  }
  HideTip();
  // Loading stops before the cells, records and picons it could touch are taken away.
  current_->StopLoading();
  layout_->ScrollTo(0, 0);
  layout_->GetInfo(&info_);
  current_->scrollX = info_.scrollX;
  current_->scrollY = info_.scrollY;
  layout_->Clear();
  // Clearing the layout leaves the items' cell pointers stale, so they are reset. Each record goes
  // back to the view that made it, which must happen before that view is released below.
  current_->ForEach([](BinItem* item) {
    item->cell = nullptr;
    if (item->record.view != nullptr) item->record.view->FreeRecord(&item->record);
  });
  if (sizeChange) {
    current_->piconWidth = settings->piconWidth;
    current_->piconHeight = settings->piconHeight;
    // The class pictures come first, because the class-picture items are typed again right after;
    // the other items drop the picon of the old size.
    LoadLook(current_->piconWidth, current_->piconHeight);
    current_->ForEach([](BinItem* item) {
      if (item->Has(kItemClassPicture)) item->Type();
      else item->DropPicon();
    });
  }
  if (viewChange) {
    if (IBinView* old = current_->TakeView()) old->Release();
    viewKind_ = settings->viewKind;
    // Kind 3 picks CLSID_ClipDetailView, while -1 or 4 keeps the folder's present class.
    const CLSID& chosen = viewKind_ >= 0 && viewKind_ < 4 ? kViewClasses[viewKind_] : current_->viewClass();
    IBinView* view = MakeView(chosen);
    if (view == nullptr) return BIN_E_LAYOUT_OR_VIEW;
    defaultViewClass_ = chosen;
    current_->SetView(view, chosen);
    view->Release();
  }
  // Copied back so that the next folder opened starts with the same size.
  piconWidth_ = current_->piconWidth;
  piconHeight_ = current_->piconHeight;
  GiveViewParams(current_);
  current_->Place();
  receiver_->Changed();
  display_->Update();
  HandleShown();
  return S_OK;
}

HRESULT BinBrowserControl::ScrollTo(LONG x, LONG y) {
  if (layout_ == nullptr) return E_FAIL;
  layout_->ScrollToClamped(x, y);
  // The layout may have clamped the request, so the position actually reached is read back and
  // stored for Rescan to restore.
  layout_->GetInfo(&info_);
  if (current_ != nullptr) {
    current_->scrollX = info_.scrollX;
    current_->scrollY = info_.scrollY;
  }
  receiver_->Scrolled();
  HandleShown();
  return S_OK;
}

HRESULT BinBrowserControl::SetRect(const RECT* rect) {
  if (layout_ == nullptr) return E_FAIL;
  layout_->SetRect(rect);
  layout_->GetInfo(&info_);
  receiver_->Changed();
  HandleShown();
  return S_OK;
}

HRESULT BinBrowserControl::GetInfo(BinFlowInfo* info) { return layout_ != nullptr ? layout_->GetInfo(info) : E_FAIL; }

HRESULT BinBrowserControl::SetDisplaySize(LONG width, LONG height) {
  return layout_ != nullptr ? layout_->SetDisplaySize(width, height) : E_FAIL;
}

HRESULT BinBrowserControl::Reserved31() { return E_FAIL; }
HRESULT BinBrowserControl::Reserved32() { return E_FAIL; }

// No reference is taken, so the receiver must outlive its use here; null brings back the silent
// one.
HRESULT BinBrowserControl::SetEventSink(IBinControlEvents* receiver) {
  receiver_ = receiver != nullptr ? receiver : &silent_;
  return S_OK;
}

HRESULT BinBrowserControl::GetDropTargetNode(LONG, INamespaceFolder** node) {
  if (node == nullptr) return E_POINTER;
  *node = nullptr;
  if (current_ == nullptr || current_->node() == nullptr) return E_FAIL;
  // With no item under the drag, the drop goes to the open folder itself.
  if (dropTarget_ == nullptr) return current_->GetNode(node);
  *node = ChildNode(dropTarget_);
  return *node != nullptr ? S_OK : E_FAIL;
}

HRESULT BinBrowserControl::GetCurrentFolder(IBinPiconLoader** folder) {
  if (folder == nullptr) return E_POINTER;
  *folder = current_;
  if (current_ == nullptr) return E_FAIL;
  // The caller must release this reference.
  current_->AddRef();
  return S_OK;
}

// ---- Partners ------------------------------------------------------------------------------

HRESULT BinBrowserControl::ViewHostSide::UpdateItemRecord(IBinItem* item, const BinCellRecord* record, LONG) {
  auto* own = static_cast<BinItem*>(item);
  if (own == nullptr) return E_FAIL;
  // A null record only asks for a redraw.
  if (record != nullptr) {
    // The cell's content points into own->record, so it is detached before the record is
    // overwritten. The old copy is freed only after that, and by the view that made it.
    if (own->cell != nullptr) own->cell->SetContent(nullptr, own->record.width, own->record.height, &own->record.box);
    BinCellRecord old = own->record;
    own->record = *record;
    if (old.view != nullptr) old.view->FreeRecord(&old);
    if (own->cell != nullptr) own->cell->SetContent(&own->record.content, own->record.width, own->record.height, &own->record.box);
  }
  if (own->cell != nullptr) own->cell->Invalidate();
  control->display_->Update();
  return S_OK;
}

HRESULT BinBrowserControl::ViewHostSide::BeginEditing(IBinItem*) {
  // A count rather than a flag, so tips stay off until the last of several overlapping edits has
  // ended.
  ++control->tipSuppression_;
  control->HideTip();
  return S_OK;
}

HRESULT BinBrowserControl::ViewHostSide::EndEditing(IBinItem*) {
  --control->tipSuppression_;
  return S_OK;
}

HRESULT BinBrowserControl::FolderEvents::FolderChanged(INamespaceFolder* node) {
  // A notice from a node other than the open one is ignored and still counts as success.
  if (control->current_ == nullptr || node != control->current_->node()) return S_OK;
  return control->Rescan();
}

HRESULT BinBrowserControl::FolderEvents::ItemsAdded(INamespaceFolder* node, const BinChildId* ids, LONG count) {
  if (control->current_ == nullptr || node != control->current_->node()) return S_OK;
  control->current_->ItemsAdded(ids, count);
  control->HandleShown();
  return S_OK;
}

HRESULT BinBrowserControl::FolderEvents::ItemsRemoved(INamespaceFolder* node, const BinChildId* ids, LONG count) {
  if (control->current_ == nullptr || node != control->current_->node()) return S_OK;
  // The control remembers items by plain pointer, so the pointer state is dropped before items are
  // removed.
  control->ForgetPointer();
  control->current_->ItemsRemoved(ids, count);
  control->HandleShown();
  return S_OK;
}

HRESULT BinBrowserControl::FolderEvents::ItemsUpdated(INamespaceFolder* node, const BinChildId* ids, LONG count) {
  if (control->current_ == nullptr || node != control->current_->node()) return S_OK;
  control->current_->ItemsUpdated(ids, count);
  return S_OK;
}

// Queues the serial number instead of an item pointer, since the item may be gone by the time the
// queue is handled.
void BinBrowserControl::Owner::SpriteShown(IDisplaySprite* sprite) {
  DWORD serial = 0;
  sprite->GetData(&serial);
  std::lock_guard guard(control->shownLock_);
  control->shown_.emplace_back(serial, true);
}

// Shares the queue with SpriteShown, so a cell that appears and disappears again is recorded in
// that order.
void BinBrowserControl::Owner::SpriteHidden(IDisplaySprite* sprite) {
  DWORD serial = 0;
  sprite->GetData(&serial);
  std::lock_guard guard(control->shownLock_);
  control->shown_.emplace_back(serial, false);
}

}  // namespace binsrv
