// The host's mouse, timer and key events: selection, the drag inside the view and out of it,
// the drop of a dragged file into a folder tile, auto-scroll, change polling and double clicks.
#include "browser/browser_object.h"
#include "listing/bin_item.h"
#include "listing/shell_items.h"
#include "win/file.h"
#include "win/user_constants.h"
#include "win/wait.h"

namespace rvx {

namespace {

// Depth of the strips inside the top and bottom edges where a held item makes the view scroll.
constexpr LONG kScrollBand = 24;

// The value stored with a tile is the address of its item. A null tile, as when a hit test finds
// nothing, gives a null item.
BinItem* ItemOfTile(IBinTileView& view, BinTile* tile) {
  if (tile == nullptr) return nullptr;
  BinTilePosition position{};
  view.GetTilePosition(tile, &position);
  return reinterpret_cast<BinItem*>(position.value);
}

}  // namespace

// Runs the host's code in the middle of an operation, often with lock_ held. The host may call
// back and replace the listing, so item pointers need checking again afterwards.
void BinBrowserObject::Report(LONG (IBinBrowserEvents::*routine)(BinItem*), BinItem* item) {
  if (sink_ != nullptr) (sink_->*routine)(item);
}

// Makes `tile` the only highlighted one and reports the change of selection; a null tile just
// clears it. Only a click sets the drag origin, so x and y are ignored otherwise. view_ must not
// be null.
void BinBrowserObject::Select(BinTile* tile, bool click, LONG x, LONG y) {
  view_->ClearHighlights();
  if (tile != nullptr) view_->AddHighlight(tile);
  view_->Compose();
  view_->Present();
  // The new tile's place and item are read first: a host may start a new listing from its
  // report of the deselection, and the tile would be gone by then.
  BinTilePosition position{};
  if (tile != nullptr) view_->GetTilePosition(tile, &position);
  const std::uint64_t generation = listingGeneration_;
  if (selected_ != nullptr) {
    BinItem* old = selected_;
    // Cleared before the report, so a call back from the host finds no selection and cannot report
    // the same item twice.
    selected_ = nullptr;
    Report(&IBinBrowserEvents::OnItemDeselected, old);
  }
  // A changed generation means the host started a new listing during the report; the item read
  // above may no longer exist.
  if (tile == nullptr || generation != listingGeneration_) return;
  if (click) {
    RefreshLayout();
    startX_ = position.x;
    startY_ = position.y;
    // Offset from the pointer to the tile's corner. Tile at 100, scroll -20, pointer at 90: the
    // offset is -10. With the pointer at 150, DragStep moves the tile to 150 - 10 + 20 = 160,
    // shown at 140, again 10 left of the pointer.
    grabX_ = position.x + layout_.scrollX - x;
    grabY_ = position.y + layout_.scrollY - y;
  }
  selected_ = reinterpret_cast<BinItem*>(position.value);
  Report(&IBinBrowserEvents::OnItemSelected, selected_);
}

// Needs a selected item. Outside the display area the tile stays where it is and the host is told
// on every step; draggingOut_ also makes DropEnter refuse the item as a drop from outside.
void BinBrowserObject::DragStep(LONG x, LONG y) {
  RefreshLayout();
  if (x < layout_.displayLeft || y < layout_.displayTop || x > layout_.displayRight || y > layout_.displayBottom) {
    draggingOut_ = true;
    Report(&IBinBrowserEvents::OnDragOut, selected_);
    return;
  }
  draggingOut_ = false;
  if (selected_->tile == nullptr) return;
  view_->MoveTileTo(selected_->tile, x + grabX_ - layout_.scrollX, y + grabY_ - layout_.scrollY);
  BinTile* under = nullptr;
  view_->TileFromPoint(x, y, BIN_HIT_TILES | BIN_HIT_HIGHLIGHTS, &under);
  view_->Compose();
  view_->Present();
  Report(&IBinBrowserEvents::OnItemDragged, selected_);
}

void BinBrowserObject::DropDragged(LONG x, LONG y) {
  BinItem* dragged = selected_;
  if (dragged->tile == nullptr) return;
  // The dragged tile itself lies under the pointer in the highlight layer: the tile layer
  // alone shows what it was dropped on.
  BinTile* under = nullptr;
  view_->Compose();
  view_->TileFromPoint(x, y, BIN_HIT_TILES, &under);
  BinItem* target = ItemOfTile(*view_, under);
  // After a plain click the tile lies over itself, hence the test against `dragged`. Only files
  // are moved, and only into folders.
  if (target != nullptr && target != dragged && target->attributes.folder && !dragged->attributes.folder) {
    char from[MAX_PATH] = "", folder[MAX_PATH] = "";
    GetItemPath(dragged, from);
    GetItemPath(target, folder);
    const std::string to = std::string(folder) + "\\" + dragged->name;
    // Never over an existing file: the layer's move refuses one.
    if (MoveFileA(from, to.c_str())) RescanUnlessWatched();
  }
  // The tile returns to where the press found it, whether or not the file moved; a moved file
  // leaves the view with the next scan.
  view_->MoveTileTo(dragged->tile, startX_, startY_);
  view_->Compose();
  view_->Present();
}

// Does two separate jobs: scrolls while an item is held near the top or bottom edge, and polls the
// folder's change notification.
void BinBrowserObject::TimerTick(LONG x, LONG y) {
  if (leftDown_ && selected_ != nullptr) {
    RefreshLayout();
    if (x >= layout_.displayLeft && x <= layout_.displayRight) {
      LONG delta = 0;
      if (y > layout_.displayTop && y < layout_.displayTop + kScrollBand) {
        // The nearer the edge, the larger the step. With the top at 0, y = 4 scrolls by 20 and y =
        // 23 by 1; with the bottom at 400, y = 390 scrolls by -14.
        delta = layout_.displayTop + kScrollBand - y;
      } else if (y > layout_.displayBottom - kScrollBand && y < layout_.displayBottom) {
        delta = -(y - (layout_.displayBottom - kScrollBand));
      }
      if (delta != 0) {
        view_->ScrollTo(layout_.scrollX, layout_.scrollY + delta);
        // Read again so that the history entry and the tile use the scroll the view actually took.
        RefreshLayout();
        if (HistoryEntry* current = history_.Current()) current->scrollY = layout_.scrollY;
        if (selected_->tile != nullptr) {
          // Same sum as in DragStep: the held tile stays under the pointer while the content
          // scrolls.
          view_->MoveTileTo(selected_->tile, x + grabX_ - layout_.scrollX, y + grabY_ - layout_.scrollY);
        }
        view_->Compose();
        view_->Present();
        Report(&IBinBrowserEvents::OnViewChanged, selected_);
      }
    }
  }
  const HANDLE change = change_.get();
  // A timeout of 0 only tests the handle, so the tick never waits.
  if (change_.valid() && WaitForMultipleObjects(1, &change, FALSE, 0) == WAIT_OBJECT_0) {
    // Re-arms the handle for the next change; without it later changes would not be signalled
    // properly.
    FindNextChangeNotification(change);
    scanWanted_ = true;
  }
}

// Adds the item's folder to the history and asks for a scan; the caller must then reach
// RunWantedScan. A resolved shortcut is handled first, by its target.
HRESULT BinBrowserObject::OpenItem(BinItem& item) {
  HistoryEntry* current = history_.Current();
  if (current == nullptr) return -1;
  if (item.shortcutResolved) {
    history_.OpenFolder(item.target);
  } else if (item.shellItem && current->shellFolder != nullptr) {
    LPCITEMIDLIST id = item.shellId.get();
    // In and out: on entry the attribute asked about, on return whether the item has it. One that
    // has it is opened as an ordinary folder by its path.
    ULONG attributes = SFGAO_FILESYSTEM;
    std::string name;
    current->shellFolder->GetAttributesOf(1, &id, &attributes);
    // Failures return before anything is pushed, so the history still matches the listing shown.
    if (!ShellDisplayName(current->shellFolder, id, name)) return BIN_E_SHELL_NAME;
    if (attributes & SFGAO_FILESYSTEM) {
      history_.OpenFolder(name);
    } else {
      IShellFolder* level = nullptr;
      if (current->shellFolder->BindToObject(id, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&level)) != S_OK ||
          level == nullptr) {
        return BIN_E_SHELL_NAME;
      }
      // The reference obtained from BindToObject passes to the history, so it is not released
      // here.
      history_.OpenShellLevel(name, level);
    }
  } else {
    history_.OpenFolder(current->text + item.name);
  }
  scanWanted_ = true;
  // The history already names the new folder, so if its scan fails RunWantedScan closes the
  // browser rather than keep the old listing under it.
  closeIfScanFails_ = true;
  return S_OK;
}

// Sorts one event in a fixed order: rename box, menu, timer tick, left button, right button, then
// plain movement. Work that changes the folder only sets scanWanted_; the scan follows once lock_
// is released.
HRESULT BinBrowserObject::HandleMessage(LONG x, LONG y, DWORD flags) {
  {
    Lock lock(lock_);
    if (view_ == nullptr) return -1;
    const bool left = flags & BIN_EVENT_LEFT;
    const bool right = flags & BIN_EVENT_RIGHT;
    const bool up = flags & BIN_EVENT_UP;
    // Keeps the button states right for events that the box or menu takes; otherwise the next
    // press or release could be refused with BIN_E_BUTTON_STATE.
    const auto trackButtons = [&] {
      if (right) rightDown_ = !up;
      if (left) leftDown_ = !up;
    };
    // An open rename box or menu takes the event first. When it closes on a press, the press
    // goes on as usual; a release that closed it ends there, so the release over a menu entry is
    // never taken for the drop of a dragged item.
    if (renaming_) {
      if (!RenameEvent(x, y, flags)) {
        trackButtons();
        return S_OK;
      }
      if (up) {
        trackButtons();
        return S_OK;
      }
    }
    if (menuState_ == 1) {
      if (!MenuEvent(x, y, flags)) {
        trackButtons();
        return S_OK;
      }
      const int entry = chosen_;
      // Cleared before acting, so one choice is carried out once.
      chosen_ = 0;
      ActOnMenuEntry(entry);
      if (up || (flags & BIN_EVENT_TICK) || !(left || right)) {
        trackButtons();
        // This return lies inside the locked block, so the lock is given up by hand before the
        // scan.
        lock.unlock();
        RunWantedScan();
        return S_OK;
      }
    }
    if (flags & BIN_EVENT_TICK) {
      TimerTick(x, y);
    } else if (left) {
      // A double click leaves leftDown_ alone, so it starts no drag.
      if (flags & BIN_EVENT_DOUBLE) {
        BinTile* tile = nullptr;
        view_->Compose();
        view_->TileFromPoint(x, y, BIN_HIT_TILES | BIN_HIT_HIGHLIGHTS, &tile);
        BinItem* item = ItemOfTile(*view_, tile);
        if (item != nullptr) {
          if (item->attributes.folder || item->shellItem) {
            OpenItem(*item);
          } else {
            Report(&IBinBrowserEvents::OnItemOpened, item);
          }
        }
      } else if (up) {
        if (!leftDown_) return BIN_E_BUTTON_STATE;
        leftDown_ = false;
        draggingOut_ = false;
        if (selected_ != nullptr) DropDragged(x, y);
      } else {
        if (leftDown_) return BIN_E_BUTTON_STATE;
        leftDown_ = true;
        BinTile* tile = nullptr;
        view_->Compose();
        view_->TileFromPoint(x, y, BIN_HIT_TILES | BIN_HIT_HIGHLIGHTS, &tile);
        Select(tile, true, x, y);
      }
    } else if (right) {
      if (up) {
        if (!rightDown_) return BIN_E_BUTTON_STATE;
        if (!leftDown_ && menuState_ == 0x80) OpenMenu(x, y);
        rightDown_ = false;
      } else {
        if (rightDown_) return BIN_E_BUTTON_STATE;
        rightDown_ = true;
        if (!leftDown_) {
          BinTile* tile = nullptr;
          view_->Compose();
          view_->TileFromPoint(x, y, BIN_HIT_TILES | BIN_HIT_HIGHLIGHTS, &tile);
          Select(tile, false, x, y);
          // Arms the menu: 0 is idle, 0x80 waits for the release of the right button, 1 is open. A
          // press while the left button is held does not arm it.
          if (menuState_ == 0) menuState_ = 0x80;
        }
      }
    } else if (leftDown_ && selected_ != nullptr) {
      // Neither a button nor a tick: the pointer moved with an item held.
      DragStep(x, y);
    }
  }
  RunWantedScan();
  return S_OK;
}

HRESULT BinBrowserObject::HandleKey(LONG code, DWORD flags) {
  if (!(flags & BIN_KEY_ON)) return S_OK;
  HRESULT result = S_OK;
  {
    Lock lock(lock_);
    if (view_ == nullptr) return -1;
    const bool virtualKey = flags & BIN_KEY_VIRTUAL;
    if (renaming_) {
      // Characters edit the name; of the virtual keys only Enter and Escape reach the box.
      if (!virtualKey) {
        result = RenameKey(code);
      } else if (code == VK_RETURN || code == VK_ESCAPE) {
        result = RenameKey(code == VK_RETURN ? 13 : 27);
      }
    } else if (code == 13 && selected_ != nullptr) {
      // VK_RETURN is 13 too, so Enter opens the item whether it arrives as a key or as a
      // character.
      Report(&IBinBrowserEvents::OnItemOpened, selected_);
    } else if (virtualKey && code == VK_ADD && selected_ != nullptr) {
      SelectNextVisibleItem(selected_);
    } else if (virtualKey && code == VK_SUBTRACT && selected_ != nullptr) {
      SelectPreviousItem(selected_);
    } else if (virtualKey && code == VK_DELETE && selected_ != nullptr) {
      // The selection is dropped before the file goes, so selected_ never refers to a deleted
      // item. The host may start a new listing from the report, hence the second look with
      // ItemIsListed.
      BinItem* doomed = selected_;
      view_->ClearHighlights();
      selected_ = nullptr;
      Report(&IBinBrowserEvents::OnItemDeselected, doomed);
      if (ItemIsListed(doomed)) DeleteItemLocked(*doomed);
      // Tells the host that the key was a delete, whatever came of it.
      result = 1;
    }
  }
  RunWantedScan();
  return result;
}

HRESULT BinBrowserObject::SelectPreviousItem(BinItem* item) {
  Lock lock(lock_);
  if (!ItemIsListed(item) || view_ == nullptr) return BIN_E_NO_ITEM;
  BinItem* previous = item->previous;
  if (previous == nullptr) return BIN_E_NO_ITEM;
  // Not a click, so the zeros are not used and the drag origin stays as it was.
  Select(previous->tile, false, 0, 0);
  return S_OK;
}

HRESULT BinBrowserObject::SelectNextVisibleItem(BinItem* item) {
  Lock lock(lock_);
  if (!ItemIsListed(item) || view_ == nullptr) return BIN_E_NO_ITEM;
  // Passes over items that are hidden or have no tile, and leaves the selection alone when none is
  // left.
  for (BinItem* next = item->next; next != nullptr; next = next->next) {
    if (next->visible && next->tile != nullptr) {
      Select(next->tile, false, 0, 0);
      return S_OK;
    }
  }
  return BIN_E_NO_ITEM;
}

HRESULT BinBrowserObject::RunWantedScan() {
  bool closeOnFailure = false;
  {
    Lock lock(lock_);
    if (!scanWanted_) return S_OK;
    // Both flags are taken and cleared under the lock before the scan starts, so a request made
    // during the scan is kept for the next call.
    scanWanted_ = false;
    closeOnFailure = closeIfScanFails_;
    closeIfScanFails_ = false;
  }
  const HRESULT result = StartScan();
  if (result != S_OK && closeOnFailure) Close();
  return result;
}

}  // namespace rvx
