// The browser's parts, look, fonts, options and flags, its history moves, the item walk and the
// calls it hands on to the tile view.
#include "browser/browser_object.h"

#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "rvx/delete_routines.h"
#include "listing/bin_item.h"
#include "listing/shell_items.h"
#include "listing/item_sort.h"
#include "look/class_pictures.h"
#include "norv/registry_key.h"
#include "rvx/rvx_ids.h"
#include "win/com.h"
#include "win/crt.h"
#include "win/registry.h"
#include "zxr/server_frame.h"
#include "zxr/zxr_ids.h"

namespace rvx {

namespace {

// Accepts null and leaves the pointer null, so calling it twice is harmless. Create counts on
// that: its failure path and a repeated call may both clear a part that was never made.
template <class Interface>
void ReleaseAndClear(Interface*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// On success the caller owns one reference in out. On failure out is null, whatever the COM call
// left there, so a later "is it already made" test on the member stays correct.
template <class Interface>
bool CreateInProcess(const CLSID& clsid, const IID& iid, Interface** out) {
  *out = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(out)))) {
    *out = nullptr;
    return false;
  }
  return true;
}

// The order the look's class pictures are read in.
constexpr ClassPicture kLoadOrder[] = {ClassPicture::Unknown, ClassPicture::Folder, ClassPicture::Image,
                                       ClassPicture::Link,    ClassPicture::Audio,  ClassPicture::Music,
                                       ClassPicture::Rjv,     ClassPicture::Show};

// The hover font is built with these characters alone: a space and the ASCII letters, enough for
// the menu's fixed texts. An entry text with digits or other characters would need this set
// widened.
constexpr char kHoverCharacters[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

}  // namespace

IUnknown* BinBrowserObject::Make() { return new (std::nothrow) BinBrowserObject(); }

// Paired with the decrement that ends the destructor, so the server's count covers the object for
// its whole life, including the time spent joining threads.
BinBrowserObject::BinBrowserObject() { ++zxr::ServerObjectCount; }

// Teardown has a fixed order: raise the pass number, join the picon threads with the lock free,
// then dismantle under the lock. Releasing a part before the join would pull it from under a pass
// still working on an item.
BinBrowserObject::~BinBrowserObject() {
  {
    // Every pass stops at its next item; their threads are joined outside the lock they wait on.
    Lock lock(lock_);
    ++currentPass_;
  }
  JoinPasses(true);
  {
    Lock lock(lock_);
    Close();
    // Closing the menu or the rename box deletes sprites and composes through display_, so both
    // must happen before display_ is released below.
    if (menu_.body != nullptr) CloseMenu();
    if (renaming_) CloseRenameBox(false);
    // Picture buffers and fonts came from raster_ and can only go back to it, which is why raster_
    // is released after these two loops. A null raster_ means there was nothing to create them
    // with.
    for (ZxrSurface& picture : classPictures_) {
      if (picture.bits != nullptr && raster_ != nullptr) raster_->FreeBuffer(picture.bits);
      picture = {};
    }
    change_.close();
    for (ZxrFont* font : {itemFont_, menuFont_, hoverFont_}) {
      if (font != nullptr && raster_ != nullptr) raster_->FreeFont(font);
    }
    ReleaseAndClear(look_);
    ReleaseAndClear(display_);
    ReleaseAndClear(view_);
    ReleaseAndClear(raster_);
    ReleaseAndClear(cache_);
  }
  --zxr::ServerObjectCount;
}

// Both accepted ids yield the same pointer with one more reference. For an unknown id out is set
// to null, so the caller never keeps a stale value.
HRESULT BinBrowserObject::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IBinBrowser) {
    *out = static_cast<IBinBrowser*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG BinBrowserObject::AddRef() { return ++references_; }

ULONG BinBrowserObject::Release() {
  // The new count is held in a local because the member no longer exists once delete has run.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// Builds the parts in order of need, with a separate error code for each stage. A part that
// already exists is reused, so a failed Create can be tried again. The folder argument is unnamed
// and ignored: nothing is opened or scanned here, so the host must do that afterwards.
HRESULT BinBrowserObject::Create(HWND window, const RECT* rect, const char*, DWORD displayFlags) {
  Lock lock(lock_);
  SetDeleteOwner(window);
  // These four values are reset on every Create, so a picon size or frame style given to
  // SetOptions earlier is lost; set them afterwards.
  piconWidth_ = 64;
  piconHeight_ = 48;
  frameStyle_ = 1;
  framesEnabled_ = true;
  // Only the view is dropped on failure; the cache, raster and look stay for the next try. The
  // null view_ is what the forwarding calls test before they answer -1.
  const auto fail = [this](HRESULT code) {
    ReleaseAndClear(view_);
    return code;
  };
  if (cache_ == nullptr && !CreateInProcess(CLSID_PiconCache, IID_IPiconCache, &cache_)) return fail(BIN_E_PICON_CACHE);
  if (cache_->Init() != S_OK) return fail(BIN_E_PICON_CACHE_INIT);
  if (raster_ == nullptr && !CreateInProcess(CLSID_ZXR, IID_IZXR, &raster_)) return fail(BIN_E_RASTER);
  if (look_ == nullptr && !CreateInProcess(CLSID_BinLook, IID_IBinLook, &look_)) return fail(BIN_E_LOOK_OBJECT);
  if (view_ == nullptr && !CreateInProcess(CLSID_BinTileView, IID_IBinTileView, &view_)) return fail(BIN_E_TILE_VIEW);
  // Must come before LoadLook and MakeFonts, which both allocate through the raster.
  raster_->Initialize();
  if (LoadLook() != S_OK) return fail(BIN_E_LOOK);
  if (MakeFonts() != S_OK) return fail(BIN_E_FONT);
  if (view_->Attach(window, rect, displayFlags) != S_OK) return fail(BIN_E_ATTACH);
  window_ = window;
  // A second Create would otherwise overwrite the display pointer and leak the reference it holds.
  ReleaseAndClear(display_);
  if (view_->GetDisplay(&display_, &overlay_) != S_OK) {
    display_ = nullptr;
    return fail(BIN_E_DISPLAY);
  }
  // Fills layout_ for the first time; the menu and the rename box place themselves by its view
  // edges.
  RefreshLayout();
  return S_OK;
}

HRESULT BinBrowserObject::LoadLook() {
  // The machine's look, named at any length (an install folder can be deep), else the one in the
  // current folder.
  std::string path = "rvx.rjv";
  norv::RegistryKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, "Software\\Norv\\BinRoamer", KEY_READ) == ERROR_SUCCESS) {
    // A missing or empty registry value leaves the default file name in place.
    if (std::optional<std::string> named = key.String("DefaultLook"); named && !named->empty()) path = *named;
  }
  if (look_->Open(1, path.c_str()) < 0) return BIN_E_LOOK_FILE;
  // The look file is already open at this point, so this failure has to close it, unlike the one
  // above.
  if (look_->SelectSize("64x48") < 0) {
    look_->Close();
    return BIN_E_LOOK_FILE;
  }
  // The reader allocates through these two callbacks, so every picture's bits belong to raster_
  // and can be freed there later. ZXR_FORMAT_RGB24 gets a 24-bit buffer and any other kind a
  // 32-bit one; a failed allocation is reported as null.
  const PictureBuffers buffers{
      [this](LONG kind, LONG width, LONG height) {
        BYTE* bits = nullptr;
        const HRESULT made = kind == ZXR_FORMAT_RGB24
                                 ? raster_->CreateBuffer24(nullptr, &bits, 0, width, height, nullptr, 0)
                                 : raster_->CreateBuffer32(nullptr, &bits, 0, width, height, nullptr, 0);
        return made == S_OK ? bits : nullptr;
      },
      [this](BYTE* bits) { raster_->FreeBuffer(bits); }};
  for (ClassPicture which : kLoadOrder) {
    ZxrSurface& picture = classPictures_[std::size_t(which)];
    // On a repeated Create the slot still holds the earlier picture, whose buffer goes back before
    // a new one is read.
    if (picture.bits != nullptr) raster_->FreeBuffer(picture.bits);
    // A missing or damaged class picture stays empty; the loading goes on.
    ReadClassPicture(*look_, std::string(ClassPictureName(which)).c_str(), buffers, picture);
  }
  look_->Close();
  return S_OK;
}

HRESULT BinBrowserObject::MakeFonts() {
  BYTE characters[256] = {};
  // An initializer list cannot hold plain references, so std::ref lets the loop clear the members
  // themselves rather than copies. Clearing first also means that a failure further down leaves
  // null for each font not yet made, and the destructor skips those.
  for (ZxrFont*& font : {std::ref(itemFont_), std::ref(menuFont_), std::ref(hoverFont_)}) {
    if (font != nullptr) raster_->FreeFont(font);
    font = nullptr;
  }
  raster_->GetDefaultCharacterSet(characters);
  if (raster_->CreateFont(&itemFont_, "Arial", 13, 50, 0xD0D0D0FF, characters) != S_OK) return BIN_E_FONT;
  raster_->GetDefaultCharacterSet(characters);
  if (raster_->CreateFont(&menuFont_, "Arial", 15, 75, 0xD0D0D0FF, characters) != S_OK) return BIN_E_FONT;
  // AddToCharacterSet adds to what the table already holds, so the default set must be wiped first
  // for the hover font to get only its own letters.
  std::memset(characters, 0, sizeof characters);
  raster_->AddToCharacterSet(characters, kHoverCharacters);
  if (raster_->CreateFont(&hoverFont_, "Arial", 15, 75, 0xA5EBA8FF, characters) != S_OK) return BIN_E_FONT;
  return S_OK;
}

void BinBrowserObject::RefreshLayout() {
  if (view_ != nullptr) view_->GetLayout(&layout_);
}

// Only the groups named in mask are read; the other fields may hold anything. Groups are applied
// from top to bottom, with the filter last because it leaves the function through a new scan.
HRESULT BinBrowserObject::SetOptions(const BinBrowserOptions* options) {
  if (options == nullptr) return E_POINTER;
  Lock lock(lock_);
  const DWORD mask = options->mask;
  if (mask & BIN_OPT_PICON_SIZE) {
    piconWidth_ = options->piconWidth;
    piconHeight_ = options->piconHeight;
  }
  if (mask & BIN_OPT_CAPTION) caption_ = options->caption != nullptr ? options->caption : "";
  if ((mask & BIN_OPT_BACKGROUND) && options->background != nullptr && view_ != nullptr) {
    view_->SetBackground(options->background);
  }
  // A style other than 0 also switches frames on. Style 0 is stored but leaves framesEnabled_ as
  // it was.
  if (mask & BIN_OPT_FRAME) {
    frameStyle_ = options->frameStyle;
    if (frameStyle_ != 0) framesEnabled_ = true;
  }
  if (mask & (BIN_OPT_GAPS | BIN_OPT_MARGINS)) {
    if (mask & BIN_OPT_GAPS) {
      margins_.horizontalGap = options->horizontalGap;
      margins_.verticalGap = options->verticalGap;
      margins_.horizontalSpacing = options->horizontalSpacing;
      margins_.verticalSpacing = options->verticalSpacing;
    }
    if (mask & BIN_OPT_MARGINS) {
      margins_.left = options->leftMargin;
      margins_.top = options->topMargin;
      margins_.right = options->rightMargin;
      margins_.bottom = options->bottomMargin;
    }
    // The view gets a copy whose mask names only the groups changed in this call: gaps alone give
    // BIN_MARGINS_GAPS. margins_ keeps its own mask and the full set of values, even while there
    // is no view.
    BinMargins changed = margins_;
    changed.mask = ((mask & BIN_OPT_GAPS) ? BIN_MARGINS_GAPS : 0) | ((mask & BIN_OPT_MARGINS) ? BIN_MARGINS_EDGES : 0);
    if (view_ != nullptr) view_->SetMargins(&changed);
  }
  if (mask & BIN_OPT_FIRST_NUMBER) {
    firstNumber_ = options->firstNumber;
    Renumber();
  }
  // A mode outside the range from BIN_SORT_GROUPS to BIN_SORT_DATE is ignored without an error,
  // and the mode already in use does not cost a re-sort.
  if ((mask & BIN_OPT_SORT) && options->sortMode >= BIN_SORT_GROUPS && options->sortMode <= BIN_SORT_DATE &&
      options->sortMode != sortMode_) {
    sortMode_ = options->sortMode;
    Resort();
  }
  // Unlike caption_, which copies its text, this keeps the host's pointer. The string must outlive
  // every later drawing of the menu, or until another caption is set.
  if (mask & BIN_OPT_MENU_CAPTION) menuCaption_ = options->menuCaption != nullptr ? options->menuCaption : "View";
  if (mask & BIN_OPT_FILTER) {
    filter_ = {options->filter, options->filterValue};
    // A scan joins finished picon threads, and those take this same lock, so it must be let go
    // before StartScan. The scan's result becomes the result of SetOptions, though all other
    // options are already applied.
    lock.unlock();
    return StartScan();
  }
  return S_OK;
}

// Bits that are 0 change nothing; turning a flag off takes ClearFlags. The first four flags are
// only stored, without a redraw here. Auto reflow is skipped entirely without a view, so the
// member and the view cannot disagree.
HRESULT BinBrowserObject::SetFlags(DWORD bits) {
  Lock lock(lock_);
  if (bits & BIN_PICTURES_ONLY) picturesOnly_ = true;
  if (bits & BIN_SHORTCUT_MARKS) shortcutMarks_ = true;
  if (bits & BIN_NAMES_ON_PICONS) namesOnPicons_ = true;
  if (bits & BIN_NUMBERS) numbers_ = true;
  if ((bits & BIN_AUTO_REFLOW) && view_ != nullptr) {
    autoReflow_ = true;
    view_->SetFlags(BIN_VIEW_AUTO_REFLOW);
  }
  // Tested against the current state because Resort reorders the whole listing; asking for the
  // order already in use does nothing.
  if ((bits & BIN_REVERSE) && !reverse_) {
    reverse_ = true;
    Resort();
  }
  return S_OK;
}

// The mirror of SetFlags: a bit that is 1 names a flag to turn off, so passing 0 leaves everything
// as it is.
HRESULT BinBrowserObject::ClearFlags(DWORD bits) {
  Lock lock(lock_);
  if (bits & BIN_PICTURES_ONLY) picturesOnly_ = false;
  if (bits & BIN_SHORTCUT_MARKS) shortcutMarks_ = false;
  if (bits & BIN_NAMES_ON_PICONS) namesOnPicons_ = false;
  if (bits & BIN_NUMBERS) numbers_ = false;
  if ((bits & BIN_AUTO_REFLOW) && view_ != nullptr) {
    autoReflow_ = false;
    view_->ClearFlags(BIN_VIEW_AUTO_REFLOW);
  }
  if ((bits & BIN_REVERSE) && reverse_) {
    reverse_ = false;
    Resort();
  }
  return S_OK;
}

// The folder text is a pointer into the current history entry, not a copy, so the host should use
// it before the next history call. It is null when the history has no current entry. The item
// count includes hidden items.
HRESULT BinBrowserObject::GetState(BinBrowserState* state) {
  if (state == nullptr) return E_POINTER;
  Lock lock(lock_);
  const HistoryEntry* current = history_.Current();
  *state = {current != nullptr ? current->text.c_str() : nullptr, LONG(items_.size()), folderCount_,
            history_.LastIndex(), history_.CurrentIndex()};
  return S_OK;
}

HRESULT BinBrowserObject::ReloadPicons() { return ScanFolder(BIN_SCAN_PICONS | BIN_SCAN_REPORT); }

HRESULT BinBrowserObject::WindowMoved() { return view_ != nullptr ? view_->WindowMoved() : -1; }

HRESULT BinBrowserObject::SetEventSink(IBinBrowserEvents* sink) {
  Lock lock(lock_);
  // The pointer is stored without AddRef, so the host must keep the sink alive until it sets
  // another. Null turns the events off.
  sink_ = sink;
  return S_OK;
}

HRESULT BinBrowserObject::GetItemPosition(BinItem* item, BinItemPosition* position) {
  Lock lock(lock_);
  if (position == nullptr || !ItemIsListed(item)) return -1;
  // An item without a tile (hidden) has its name but no place.
  BinTilePosition at{};
  if (item->tile != nullptr && view_ != nullptr) view_->GetTilePosition(item->tile, &at);
  *position = {item->name.c_str(), at.x, at.y};
  return -1;
}

HRESULT BinBrowserObject::NotSupported(DWORD_PTR, DWORD_PTR) { return -1; }

HRESULT BinBrowserObject::SetFolder(const char* folder) { return OpenFolder(folder); }

HRESULT BinBrowserObject::OpenFolder(const char* folder) {
  if (folder == nullptr) return E_POINTER;
  Lock lock(lock_);
  history_.OpenFolder(folder);
  return S_OK;
}

// Three cases: a shell folder goes to the desktop, a drive root goes to the folder of drives, and
// any other path loses its last part. Only the history moves; no scan is started here.
HRESULT BinBrowserObject::OpenParent() {
  Lock lock(lock_);
  HistoryEntry* current = history_.Current();
  if (current == nullptr || current->text.empty()) return -1;
  if (current->shellFolder != nullptr) {
    IShellFolder* desktop = nullptr;
    if (SHGetDesktopFolder(&desktop) != S_OK || desktop == nullptr) return BIN_E_OPEN_PARENT;
    // The desktop has no parent. That counts as success, with no new history step, and the
    // reference just obtained is given back.
    if (desktop == current->shellFolder) {
      desktop->Release();
      return S_OK;
    }
    // The desktop reference goes to the history with the call, which is why no Release follows,
    // unlike in the branch above.
    history_.OpenShellLevel("Desktop", desktop);
    return S_OK;
  }
  const std::string& text = current->text;
  // Matches exactly the "C:\" form: three characters with a colon in second place.
  const bool driveRoot = text.size() == 3 && text[1] == ':';
  if (!driveRoot) {
    // C:\a\b\ leads to C:\a\: cut before the last-but-one "\".
    const std::size_t last = text.find_last_of('\\', text.size() >= 2 ? text.size() - 2 : 0);
    if (last == std::string::npos) return BIN_E_OPEN_PARENT;
    history_.OpenFolder(text.substr(0, last + 1));
    return S_OK;
  }
  IShellFolder* desktop = nullptr;
  if (SHGetDesktopFolder(&desktop) != S_OK || desktop == nullptr) return BIN_E_OPEN_PARENT;
  LPITEMIDLIST drives = nullptr;
  // Stays a failure unless the id list, the name and the bound folder are all obtained, so each
  // nested step can simply fall through to the cleanup.
  HRESULT result = BIN_E_OPEN_PARENT;
  if (SHGetSpecialFolderLocation(window_, CSIDL_DRIVES, &drives) == S_OK && drives != nullptr) {
    std::string name;
    if (ShellDisplayName(desktop, drives, name)) {
      IShellFolder* level = nullptr;
      if (desktop->BindToObject(drives, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&level)) == S_OK &&
          level != nullptr) {
        history_.OpenShellLevel(name, level);
        result = S_OK;
      }
    }
    CoTaskMemFree(drives);
  }
  // Here the desktop only served to reach the drives folder. The history receives level, so this
  // reference is released on success and failure alike.
  desktop->Release();
  return result;
}

HRESULT BinBrowserObject::OpenDesktop() {
  Lock lock(lock_);
  IShellFolder* desktop = nullptr;
  if (SHGetDesktopFolder(&desktop) != S_OK || desktop == nullptr) return BIN_E_OPEN_PARENT;
  history_.OpenShellLevel("Desktop", desktop);
  return S_OK;
}

HRESULT BinBrowserObject::Back() {
  Lock lock(lock_);
  return history_.Back();
}

HRESULT BinBrowserObject::Forward() {
  Lock lock(lock_);
  return history_.Forward();
}

HRESULT BinBrowserObject::ClearHistory() {
  Lock lock(lock_);
  history_.Clear();
  return S_OK;
}

HRESULT BinBrowserObject::InvalidateRect(const RECT* rect) { return view_ != nullptr ? view_->InvalidateRect(rect) : -1; }

HRESULT BinBrowserObject::InvalidateWindowRect(const RECT* rect) {
  return view_ != nullptr ? view_->InvalidateWindowRect(rect) : -1;
}

HRESULT BinBrowserObject::Compose() { return view_ != nullptr ? view_->Compose() : -1; }

HRESULT BinBrowserObject::Present() { return view_ != nullptr ? view_->Present() : -1; }

HRESULT BinBrowserObject::Update() {
  const HRESULT composed = Compose();
  // A failed compose is returned as it is, and nothing is presented after it.
  return composed != S_OK ? composed : Present();
}

HRESULT BinBrowserObject::ScrollTo(LONG x, LONG y) {
  Lock lock(lock_);
  if (view_ == nullptr) return -1;
  const HRESULT result = view_->ScrollTo(x, y);
  RefreshLayout();
  // The history entry takes the position from the refreshed layout, not from x and y, so it
  // records where the view says it ended up.
  if (HistoryEntry* current = history_.Current()) {
    current->scrollX = layout_.scrollX;
    current->scrollY = layout_.scrollY;
  }
  // The sink is called with the lock held. The mutex is recursive, so a handler may call back into
  // the browser on this thread, but the picon pass waits until it returns.
  if (sink_ != nullptr) sink_->OnViewChanged(selected_);
  return result;
}

HRESULT BinBrowserObject::SetViewRect(const RECT* rect) {
  Lock lock(lock_);
  if (view_ == nullptr) return -1;
  const HRESULT result = view_->SetViewRect(rect);
  // layout_ is a cached copy, so every call that changes the view's geometry must refresh it
  // before the lock is released.
  RefreshLayout();
  return result;
}

HRESULT BinBrowserObject::GetLayout(BinLayout* layout) {
  Lock lock(lock_);
  if (view_ == nullptr) return -1;
  return view_->GetLayout(layout);
}

HRESULT BinBrowserObject::SetDisplaySize(LONG width, LONG height) {
  Lock lock(lock_);
  if (view_ == nullptr) return -1;
  const HRESULT result = view_->SetDisplaySize(width, height);
  RefreshLayout();
  return result;
}

// Compares addresses only and never reads through item, so it can be asked about a pointer whose
// item has since left the listing. Callers hold the lock and must test here before they touch any
// field of an item handed in by the host.
bool BinBrowserObject::ItemIsListed(const BinItem* item) const {
  if (item == nullptr) return false;
  for (const auto& listed : items_) {
    if (listed.get() == item) return true;
  }
  return false;
}

HRESULT BinBrowserObject::HideItem(BinItem* item, DWORD flags) {
  Lock lock(lock_);
  if (!ItemIsListed(item)) return -1;
  // The tile image is the only part handled, so other flags alone succeed without a change.
  if (!(flags & BIN_TILE_IMAGE)) return S_OK;
  // Set even for an item without a tile, because GetNextVisibleItem goes by this field and not by
  // the tile.
  item->visible = false;
  if (item->tile != nullptr) view_->HideTileImage(item->tile, BIN_TILE_IMAGE);
  Update();
  return S_OK;
}

HRESULT BinBrowserObject::ShowItem(BinItem* item, DWORD flags) {
  Lock lock(lock_);
  if (!ItemIsListed(item)) return -1;
  if (!(flags & BIN_TILE_IMAGE)) return S_OK;
  item->visible = true;
  if (item->tile != nullptr) view_->ShowTileImage(item->tile, BIN_TILE_IMAGE);
  Update();
  return S_OK;
}

// Ignores case and returns the first match. No match gives 1, which SUCCEEDED also accepts, so
// compare with S_OK or test the pointer. The item stays owned by the listing; the host must not
// free it.
HRESULT BinBrowserObject::FindItem(BinItem** item, const char* name) {
  if (item == nullptr || name == nullptr) return E_POINTER;
  Lock lock(lock_);
  *item = nullptr;
  for (const auto& listed : items_) {
    if (_stricmp(listed->name.c_str(), name) == 0) {
      *item = listed.get();
      return S_OK;
    }
  }
  return 1;
}

HRESULT BinBrowserObject::GetFirstItem(BinItem** item) {
  if (item == nullptr) return E_POINTER;
  // An empty listing is not an error: the answer is S_OK with a null item.
  Lock lock(lock_);
  *item = items_.empty() ? nullptr : items_.front().get();
  return S_OK;
}

// The argument is both the starting point and the result. -1 means the item is not listed or is
// the last one; BIN_E_NO_ITEM means that only hidden items follow. In either case the caller's
// pointer is left unchanged.
HRESULT BinBrowserObject::GetNextVisibleItem(BinItem** item) {
  if (item == nullptr) return E_POINTER;
  Lock lock(lock_);
  if (!ItemIsListed(*item)) return -1;
  BinItem* next = (*item)->next;
  if (next == nullptr) return -1;
  for (; next != nullptr; next = next->next) {
    if (next->visible) {
      *item = next;
      return S_OK;
    }
  }
  return BIN_E_NO_ITEM;
}

HRESULT BinBrowserObject::GetNextItem(BinItem** item) {
  if (item == nullptr) return E_POINTER;
  Lock lock(lock_);
  if (!ItemIsListed(*item) || (*item)->next == nullptr) return -1;
  *item = (*item)->next;
  return S_OK;
}

HRESULT BinBrowserObject::FindItemByNumber(BinItem** item, LONG number) {
  if (item == nullptr) return E_POINTER;
  Lock lock(lock_);
  *item = nullptr;
  // Items without a tile are passed over even if their number matches. The call returns S_OK in
  // any case, so only a null item tells that nothing was found.
  for (const auto& listed : items_) {
    if (listed->tile != nullptr && listed->number == number) {
      *item = listed.get();
      break;
    }
  }
  return S_OK;
}

}  // namespace rvx
