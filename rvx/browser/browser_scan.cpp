// Listing the current history entry, classifying and showing its items, the orders, and the
// picon pass on its own thread.
#include <ctime>

#include "browser/browser_object.h"
#include "browser/item_decorations.h"
#include "listing/bin_item.h"
#include "listing/extension_code.h"
#include "listing/item_sort.h"
#include "listing/shell_items.h"
#include "win/com.h"
#include "win/file.h"
#include "win/thread.h"
#include "win/wait.h"

namespace rvx {

namespace {

constexpr DWORD kWatchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                  FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
constexpr DWORD kPlaceholderGrey = 0x80808080;

}  // namespace

// The fields are filled by position, so this order must match the declaration of ItemLook. The
// look borrows the raster, the font and the Link class picture and owns none of them.
ItemLook BinBrowserObject::Look() const {
  return {raster_, itemFont_, &classPictures_[std::size_t(ClassPicture::Link)], frameStyle_, framesEnabled_,
          numbers_, shortcutMarks_};
}

// Reaps finished picon threads. With all false each thread is polled with a zero timeout and
// running ones stay listed; with all true the call blocks until they end. A pass needs lock_ to go
// on, so a caller that waits for them must not hold it.
void BinBrowserObject::JoinPasses(bool all) {
  for (auto it = passes_.begin(); it != passes_.end();) {
    if (it->thread != nullptr && WaitForSingleObject(it->thread, all ? INFINITE : 0) != WAIT_OBJECT_0) {
      ++it;
      continue;
    }
    if (it->thread != nullptr) CloseHandle(it->thread);
    // The thread reads its PiconPass through the pointer it was started with, so a running pass
    // keeps its entry until the wait has seen it end.
    it = passes_.erase(it);
  }
}

void BinBrowserObject::CloseListing() {
  // The sink is told first, while the item it is handed still exists.
  if (selected_ != nullptr && sink_ != nullptr) sink_->OnItemDeselected(selected_);
  selected_ = nullptr;
  // The tiles were given the addresses of the items' pictures, so the view lets go of them before
  // the buffers are freed and the items destroyed.
  if (view_ != nullptr) view_->Clear();
  for (auto& item : items_) {
    if (item->picture.bits != nullptr && raster_ != nullptr) raster_->FreeBuffer(item->picture.bits);
  }
  items_.clear();
  folderCount_ = 0;
  numberCounter_ = firstNumber_;
  // A picon walk compares this count after regaining the lock, and so learns that its position in
  // items_ no longer holds.
  ++listingGeneration_;
}

HRESULT BinBrowserObject::Close() {
  Lock lock(lock_);
  CloseListing();
  return S_OK;
}

HRESULT BinBrowserObject::ListCurrentEntry(FolderListing& listing) {
  HistoryEntry* current = history_.Current();
  if (current == nullptr) return BIN_E_LIST_FOLDER;
  if (current->shellFolder != nullptr) return ListShellLevel(current->shellFolder, window_, listing);
  return ListFolder(current->text, listing);
}

// Lists the new entry before touching the old one, so a failed listing leaves the shown items and
// the running pass as they were. Out of memory is passed on; other failures become
// BIN_E_START_SCAN. RunScan takes lock_ again on this thread, so the lock has to be recursive.
HRESULT BinBrowserObject::StartScan() {
  Lock lock(lock_);
  FolderListing listing;
  const HRESULT listed = ListCurrentEntry(listing);
  if (listed != S_OK) return listed == BIN_E_OUT_OF_MEMORY ? listed : BIN_E_START_SCAN;
  // A running pass stops at its next item: it serves an older listing.
  const std::uint64_t pass = ++currentPass_;
  JoinPasses(false);
  CloseListing();
  change_.close();
  HistoryEntry* current = history_.Current();
  // A shell level has no path to watch. For a real folder, FALSE limits the watch to the folder
  // itself, without its subfolders.
  if (current->shellFolder == nullptr)
    change_.reset(FindFirstChangeNotificationA(current->text.c_str(), FALSE, kWatchedChanges));
  items_ = std::move(listing.items);
  folderCount_ = listing.folderCount;
  SortListing(items_, sortMode_, reverse_);
  // Without BIN_SCAN_REPORT the first showing of the items makes no OnItemAdded calls. The class
  // pictures are up before the slower picon thread starts.
  RunScan(BIN_SCAN_ALL_ITEMS, pass);
  ScrollTo(current->scrollX, current->scrollY);
  PiconPass& started = passes_.emplace_back(PiconPass{this, pass});
  DWORD id = 0;
  started.thread = CreateThread(nullptr, 0, &BinBrowserObject::PiconThread, &started, 0, &id);
  if (started.thread == nullptr) passes_.pop_back();
  if (sink_ != nullptr) sink_->OnFolderOpened(history_.Current()->text.c_str());
  return S_OK;
}

DWORD WINAPI BinBrowserObject::PiconThread(LPVOID argument) {
  const PiconPass& pass = *static_cast<const PiconPass*>(argument);
  // COM is set up per thread, and this one works with shell folders and shortcuts.
  CoInitialize(nullptr);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  // The id was fixed at the start. If a newer scan has raised currentPass_ by now, RunScan returns
  // at once.
  pass.browser->RunScan(BIN_SCAN_PICONS | BIN_SCAN_REPORT, pass.id);
  CoUninitialize();
  return 0;
}

// Gives the item a picture of its own: a copy of its class picture, or a grey 24-bit one of picon
// size. It frees whatever picture the item still holds, which is why ClassifyAndShow moves the old
// one aside first. An invisible item ends with no picture, as does one whose buffer can't be made.
void BinBrowserObject::MakeClassPicture(BinItem& item) {
  const ClassRule& rule = RuleOf(ClassOf(item));
  if (item.picture.bits != nullptr) raster_->FreeBuffer(item.picture.bits);
  item.picture = {};
  if (!item.visible) return;
  const ZxrSurface& classPicture = classPictures_[std::size_t(rule.picture)];
  // A look without this class picture shows the grey placeholder instead.
  if (!rule.placeholder && classPicture.bits != nullptr) {
    // A copy is needed because decorations are drawn into the item's pixels, while the class
    // picture is shared by the items of its class.
    ZxrSurface copy{};
    if (raster_->CopyBuffer(&classPicture, &copy) == S_OK && copy.bits != nullptr) {
      item.picture = copy;
      return;
    }
  }
  BYTE* bits = nullptr;
  if (raster_->CreateBuffer24(nullptr, &bits, 0, piconWidth_, piconHeight_, nullptr, 0) != S_OK || bits == nullptr) {
    return;
  }
  raster_->Fill24(kPlaceholderGrey, bits, piconWidth_, piconHeight_, piconWidth_ * 3);
  item.picture = {bits, ZXR_FORMAT_RGB24, piconWidth_ * 3, piconWidth_, piconHeight_};
}

// Adds a tile for a new item or refreshes the one it has. Decorations are drawn into the pixels
// here, so callers bring a picture that has not been decorated before.
void BinBrowserObject::ShowItem(BinItem& item, DWORD scanFlags) {
  if (!item.visible || item.picture.bits == nullptr) return;
  const bool fresh = item.tile == nullptr;
  // The number must be set before decorating, since it is drawn into the picture. The counter
  // moves on only once the tile exists: if number 7 fails to get a tile, the next item becomes 7.
  // An item with a tile keeps its number.
  if (fresh) item.number = numberCounter_;
  DecorateItem(Look(), item);
  if (!fresh) {
    view_->SetTileSource(item.tile, &item.picture);
    view_->InvalidateTile(item.tile);
    return;
  }
  BinTile* tile = nullptr;
  if (view_->AddTile(&tile, &item.picture) != S_OK || tile == nullptr) return;
  // The tile carries the item's address. Sorting is harmless to it, because items_ holds pointers
  // and the items themselves stay put.
  view_->SetTileData(tile, reinterpret_cast<LONG_PTR>(&item));
  item.tile = tile;
  ++numberCounter_;
  if ((scanFlags & BIN_SCAN_REPORT) && sink_ != nullptr) sink_->OnItemAdded(&item);
}

void BinBrowserObject::ClassifyAndShow(BinItem& item, DWORD scanFlags) {
  const ZxrSurface old = item.picture;
  // Emptied so that MakeClassPicture does not free the buffer the tile may still be showing.
  item.picture = {};
  ClassifyItem(item, picturesOnly_, filter_);
  MakeClassPicture(item);
  if (item.visible && item.picture.bits != nullptr) {
    ShowItem(item, scanFlags);
  } else if (item.tile != nullptr) {
    view_->RemoveTile(item.tile);
    item.tile = nullptr;
    if (selected_ == &item) selected_ = nullptr;
  }
  // The tile shows the new picture before the old one goes.
  if (old.bits != nullptr) raster_->FreeBuffer(old.bits);
}

// Handles one item with lock_ held by RunScan: first resolves a shortcut, then replaces the class
// picture with a picon. Returns true only when a picon was made; redrawNow is set only when the
// cache reports PICON_MADE.
bool BinBrowserObject::PiconStep(BinItem& item, bool& redrawNow) {
  HistoryEntry* current = history_.Current();
  if (current == nullptr) return false;
  const bool shellLevel = current->shellFolder != nullptr;
  // Once resolved, the item takes its target's extension and flag, so a later pass does not follow
  // the link again.
  if (!shellLevel && item.extension == MakeExtensionCode("lnk") && !item.shortcutResolved) {
    std::string target;
    // A shortcut whose target is gone counts as unresolved: it stays a shortcut file.
    const DWORD attributes = ResolveShortcut(current->text + item.name, target) == S_OK
                                 ? GetFileAttributesA(target.c_str())
                                 : INVALID_FILE_ATTRIBUTES;
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      item.attributes.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // Access 0 is enough to query the file's information. The target's time is wanted because
      // GetPicon below is given the target's path together with lastWrite. If the open fails,
      // which includes a folder target as FILE_FLAG_BACKUP_SEMANTICS is not given, the item keeps
      // the time it had.
      const HANDLE file = CreateFileA(target.c_str(), 0, 0, nullptr, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION information{};
        if (GetFileInformationByHandle(file, &information)) item.lastWrite = information.ftLastWriteTime;
        CloseHandle(file);
      }
      item.target = target;
      item.shortcutResolved = true;
      item.extension = ExtensionCode(target, false);
      // The target can belong to another class than the shortcut, so the item is classified again
      // and may gain or lose its tile here.
      ClassifyAndShow(item, BIN_SCAN_REPORT);
    }
  }
  if (!item.visible || !item.piconWanted || item.picture.bits == nullptr) return false;
  bool made = false;
  if (shellLevel) {
    // Here the icon is drawn straight into the item's present picture, with no buffer of its own
    // and no cache.
    made = item.shellId != nullptr &&
           DrawShellIcon(current->shellFolder, item.shellId.get(), window_, item.picture) == S_OK;
  } else {
    const std::string path = item.shortcutResolved ? item.target : current->text + item.name;
    // The picon is made into a buffer of its own: a failed attempt leaves the class picture.
    BYTE* fresh = nullptr;
    if (raster_->CreateBuffer24(nullptr, &fresh, 0, item.picture.width, item.picture.height, nullptr, 0) != S_OK ||
        fresh == nullptr) {
      item.piconWanted = false;
      return false;
    }
    ZxrSurface record{fresh, ZXR_FORMAT_RGB24, item.picture.width * 3, item.picture.width, item.picture.height};
    // Makers that draw over what is there (a file's icon) find the item's first picture, made
    // afresh, so that a second pass draws on the same ground as the first.
    const ClassRule& rule = RuleOf(ClassOf(item));
    const ZxrSurface& classPicture = classPictures_[std::size_t(rule.picture)];
    if (rule.placeholder || classPicture.bits == nullptr || raster_->ResampleBuffer(&classPicture, &record) != S_OK) {
      raster_->Fill24(kPlaceholderGrey, fresh, record.width, record.height, record.stride);
    }
    const HRESULT got = cache_->GetPicon(path.c_str(), PICON_INTO_RECORD | 0x02, &record,
                                         item.lastWrite.dwLowDateTime, item.lastWrite.dwHighDateTime);
    // Success also requires that the record still points at the buffer made here; otherwise that
    // buffer is freed and the item keeps its picture.
    made = got >= 0 && record.bits == fresh;
    if (made) {
      if (got == PICON_MADE) redrawNow = true;
      const ZxrSurface old = item.picture;
      item.picture = record;
      // The tile is pointed at the new bits before the old ones are freed.
      if (item.tile != nullptr) view_->SetTileSource(item.tile, &item.picture);
      raster_->FreeBuffer(old.bits);
    } else {
      raster_->FreeBuffer(fresh);
    }
  }
  if (!made) {
    // Later passes then stop at the piconWanted test instead of trying again.
    item.piconWanted = false;
    return false;
  }
  item.frameWanted = true;
  item.nameBandWanted = namesOnPicons_;
  // The frame changes the pixels themselves, so it is drawn before ShowItem lays the name band,
  // number and mark over it.
  if (framesEnabled_ && item.frameWanted) DrawFrame(item.picture, frameStyle_);
  ShowItem(item, BIN_SCAN_REPORT);
  return true;
}

HRESULT BinBrowserObject::ScanFolder(DWORD flags) { return RunScan(flags, currentPass_); }

// Runs the steps named by the flags for the given pass, and returns -1 if that pass is out of date
// or the view or raster is missing. BIN_SCAN_ALL_ITEMS takes precedence over
// BIN_SCAN_NO_PICON_ITEMS; the picon walk can follow either.
HRESULT BinBrowserObject::RunScan(DWORD flags, std::uint64_t pass) {
  Lock lock(lock_);
  if (view_ == nullptr || raster_ == nullptr || pass != currentPass_) return -1;
  if (flags & BIN_SCAN_ALL_ITEMS) {
    for (auto& item : items_) ClassifyAndShow(*item, flags);
  } else if (flags & BIN_SCAN_NO_PICON_ITEMS) {
    for (auto& item : items_) {
      if (!RuleOf(ClassOf(*item)).piconWanted) ClassifyAndShow(*item, flags);
    }
  }
  if (flags & BIN_SCAN_PICONS) {
    // One item at a time under the lock, so the host waits for at most one picon; a re-sort or
    // a new listing meanwhile restarts or ends the walk.
    std::uint64_t generation = listingGeneration_;
    std::size_t next = 0;
    std::time_t lastRedraw = std::time(nullptr);
    // These marks let a restarted walk skip what it has done. If A is finished and a re-sort gives
    // C, A, B, the walk starts again at C, passes over A and goes on to B.
    for (auto& item : items_) item->piconDone = false;
    while (pass == currentPass_) {
      if (generation != listingGeneration_) {
        generation = listingGeneration_;
        next = 0;
      }
      if (next >= items_.size()) break;
      BinItem& item = *items_[next++];
      if (item.piconDone) continue;
      item.piconDone = true;
      bool redrawNow = false;
      PiconStep(item, redrawNow);
      if (flags & BIN_SCAN_REPORT) {
        const std::time_t now = std::time(nullptr);
        // A newly made picon is shown at once. Others wait until the clock's second changes, so a
        // run of quick cache hits does not cost a redraw each.
        if (redrawNow || now != lastRedraw) {
          lastRedraw = now;
          view_->Compose();
          view_->Present();
        }
      }
      // The gap lets a waiting thread change or close the listing. The item reference must not be
      // used past this point; the loop tests pass, generation and size again before it takes the
      // next one.
      lock.unlock();
      lock.lock();
    }
    // A superseded pass leaves without drawing or closing the cache, which the newer pass may be
    // using.
    if (pass != currentPass_) return S_OK;
    if (flags & BIN_SCAN_REPORT) {
      view_->Compose();
      view_->Present();
    }
    cache_->CloseCache();
  }
  return S_OK;
}

// Numbers the items that have tiles, in list order. Only the stored values change; the digits in
// the pictures stay until the item is decorated again.
void BinBrowserObject::Renumber() {
  numberCounter_ = firstNumber_;
  for (auto& item : items_) {
    if (item->tile != nullptr) item->number = numberCounter_++;
  }
}

// Rebuilds the tiles in the new order while keeping the pictures, so without numbers no picon has
// to be made again.
void BinBrowserObject::Resort() {
  if (view_ == nullptr) return;
  view_->Clear();
  // Clearing the view ended these tiles, so the pointers are dropped before anything can use them.
  for (auto& item : items_) item->tile = nullptr;
  ResortListing(items_, sortMode_, reverse_);
  ++listingGeneration_;
  numberCounter_ = firstNumber_;
  for (auto& item : items_) {
    if (!item->visible || item->picture.bits == nullptr) continue;
    BinTile* tile = nullptr;
    if (view_->AddTile(&tile, &item->picture) != S_OK || tile == nullptr) continue;
    view_->SetTileData(tile, reinterpret_cast<LONG_PTR>(item.get()));
    item->tile = tile;
    item->number = numberCounter_++;
  }
  // The selected item survives the sort but its tile is new, so the highlight is added again.
  if (selected_ != nullptr && selected_->tile != nullptr) view_->AddHighlight(selected_->tile);
  // Numbers are part of the pixels and have changed with the order. Items without picons are
  // rebuilt from their class pictures, and the picon walk remakes the rest.
  if (numbers_) {
    RunScan(BIN_SCAN_NO_PICON_ITEMS | BIN_SCAN_PICONS | BIN_SCAN_REPORT, currentPass_);
  } else {
    view_->Compose();
    view_->Present();
  }
}

}  // namespace rvx
