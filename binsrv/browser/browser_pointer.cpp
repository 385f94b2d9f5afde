// Pointer input of the browser control: clicks, toggles and ranges of selection, opening by a
// double click, renaming by a second click on a caption, and the start of a drag or a rubber band.
#include <cstdlib>

#include "browser/bin_item.h"
#include "browser/browser_control.h"

namespace binsrv {

namespace {

// Bits of HandleMouse's argument. kRelease turns a button bit from press into release, and no
// button bit at all means a move.
constexpr DWORD kLeft = 0x01, kRight = 0x02, kRelease = 0x04, kDouble = 0x08, kRange = 0x20, kToggle = 0x40;

}  // namespace

// The anchor and the last item are plain pointers to items, so they must be dropped before those
// items go away, as DoubleClick does ahead of opening another folder.
void BinBrowserControl::ForgetPointer() {
  anchor_ = lastItem_ = nullptr;
  clicks_ = 0;
  lastPart_ = 0;
}

// Finds the cell under the point, then its item by the serial in the rectangle's value, then the
// part of the item. It also leaves clickedRect_ and info_ set for this hit, and LeftRelease uses
// them afterwards.
BinItem* BinBrowserControl::HitItem(LONG x, LONG y, LONG* part) {
  *part = BIN_PART_NONE;
  IFlowCell* cell = nullptr;
  if (current_ == nullptr || layout_->CellFromPoint(&cell, x, y) != S_OK || cell == nullptr) return nullptr;
  cell->GetRect(&clickedRect_);
  cell->Release();
  BinItem* item = current_->ItemOfSerial(clickedRect_.value);
  if (item == nullptr) return nullptr;
  layout_->GetInfo(&info_);
  // The point is made relative to the cell. With x = 150, a scroll offset of -40 and a cell at
  // 160, the result is 30. An item without a view keeps BIN_PART_NONE.
  if (item->record.view != nullptr)
    item->record.view->HitTest(item, &item->record, part, x - info_.scrollX - clickedRect_.left,
                               y - info_.scrollY - clickedRect_.top);
  return item;
}

HRESULT BinBrowserControl::HandleMouse(LONG x, LONG y, DWORD bits) {
  // Stored even without a folder, since Tick compares it to see whether the pointer rests.
  pointer_ = {x, y};
  if (current_ == nullptr) return S_OK;
  HRESULT result = S_OK;
  // The double click is tested first, so its other bits do not also count as a press.
  if ((bits & kDouble) != 0) {
    result = DoubleClick(x, y);
  } else if ((bits & kLeft) != 0) {
    (bits & kRelease) != 0 ? LeftRelease(x, y, bits) : LeftPress(x, y, bits);
  } else if ((bits & kRight) != 0) {
    if ((bits & kRelease) != 0) {
      rightHeld_ = false;
      if (dragSprite_ != nullptr) Drop();
      EndBand();
    } else {
      RightPress(x, y, bits);
    }
  } else {
    Move(x, y);
  }
  display_->Update();
  // Handles the cells that this input scrolled into view or out of it, without waiting for the
  // next tick.
  HandleShown();
  return result;
}

// With a button held this continues a drag, starts one, or stretches the rubber band. A press on a
// picture or caption leads to a drag; other presses lead to the band.
void BinBrowserControl::Move(LONG x, LONG y) {
  if (leftHeld_ || rightHeld_) {
    if (dragSprite_ != nullptr) {
      DragMove(x, y);
    } else if (current_->selectedCount.load() > 0 && lastItem_ != nullptr &&
               (lastPart_ == BIN_PART_PICTURE || lastPart_ == BIN_PART_CAPTION)) {
      // A drag begins once the pointer is more than 4 pixels away from the press.
      if (std::abs(x - pressed_.x) > 4 || std::abs(y - pressed_.y) > 4) {
        // A toggling press does not select its item until release, so it is selected here to be
        // part of the drag.
        lastItem_->Select();
        BeginDrag();
        if (dragSprite_ != nullptr) DragMove(x, y);
      }
    } else {
      UpdateBand(x, y, (heldBits_ & kToggle) != 0);
    }
  }
  hover_ = 10;
  HideTip();
}

// Moves the end of the range from lastItem_ to `item` while the anchor stays, and touches only the
// items whose state changes.
void BinBrowserControl::SelectRange(BinItem* item) {
  if (anchor_ == nullptr || lastItem_ == nullptr) {
    item->Select();
    anchor_ = lastItem_ = item;
    return;
  }
  // a is the anchor, p the former end, n the new end, and d the direction from p to n.
  const LONG a = anchor_->index, p = lastItem_->index, n = item->index, d = n < p ? -1 : 1;
  // Covers `from` up to but not including `to`, so `to` must lie in direction d from it or the
  // loop would not end.
  auto each = [&](LONG from, LONG to, bool select) {
    for (LONG i = from; i != to; i += d) {
      IBinItem* found = nullptr;
      if (current_->FindItemByIndex(&found, i) != S_OK) continue;
      select ? found->Select() : found->Deselect();
      found->Release();
    }
  };
  // Negative when the way from p to n leads back toward the anchor.
  if ((a - p) * (p - n) < 0) {
    // The end moves back toward the anchor: on the same side it shrinks, past it it crosses.
    if ((a - n) * (p - n) < 0) {
      // Anchor 2, end 6, new end 4: items 6 and 5 are deselected and 4 remains.
      each(p, n, false);
    } else {
      each(p, a, false);
      // Anchor 4, end 6, new end 2: items 6 and 5 were deselected above, and 3 and 2 are selected
      // here. The anchor itself is not touched.
      each(a + d, n + d, true);
    }
  } else if (p != n) {
    // Anchor 2, end 4, new end 6: items 5 and 6 are added.
    each(p + d, n + d, true);
  }
  lastItem_ = item;
}

// Plain and range presses change the selection at once; a toggling press only notes the item and
// leaves the change to LeftRelease, so that it can still turn into a drag.
void BinBrowserControl::LeftPress(LONG x, LONG y, DWORD bits) {
  leftHeld_ = true;
  heldBits_ = bits;
  pressed_ = {x, y};
  LONG part = 0;
  BinItem* item = HitItem(x, y, &part);
  if (item == nullptr) {
    // With a modifier held, a press on empty ground keeps the selection, so a band can add to it.
    if ((bits & (kRange | kToggle)) == 0) {
      current_->DeselectAll();
      ForgetPointer();
    }
    return;
  }
  // Counts presses on the same item. The first press on an unselected item sets it to 1 below, and
  // the next makes it 2, which is what LeftRelease needs for a rename.
  if (item == lastItem_) ++clicks_;
  lastPart_ = part;
  if ((bits & kToggle) != 0) {
    if (part == BIN_PART_NONE) return;
    if (lastItem_ == nullptr) anchor_ = item;
    lastItem_ = item;
  } else if ((bits & kRange) != 0) {
    SelectRange(item);
  } else if (part == BIN_PART_NONE) {
    current_->DeselectAll();
    ForgetPointer();
  } else {
    // A press on an item that is already selected keeps the others selected, so the whole
    // selection can be dragged.
    if (!item->Has(kItemSelected)) {
      current_->DeselectAll();
      clicks_ = 1;
      anchor_ = item;
    }
    item->Select();
    lastItem_ = item;
  }
}

void BinBrowserControl::LeftRelease(LONG x, LONG y, DWORD bits) {
  leftHeld_ = false;
  if (dragSprite_ != nullptr) {
    Drop();
    return;
  }
  if (bandSprite_ != nullptr) {
    EndBand();
    return;
  }
  // A drag was begun but got no sprite; its items still have to be released.
  if (dragged_ != nullptr) EndDrag();
  LONG part = 0;
  BinItem* item = HitItem(x, y, &part);
  if (item == nullptr) return;
  if ((bits & kToggle) != 0) {
    if (item == lastItem_ && part != BIN_PART_NONE) item->Has(kItemSelected) ? item->Deselect() : item->Select();
    return;
  }
  if ((bits & kRange) != 0) return;
  // Released over another item than the one pressed: this is no click, and the selection is
  // dropped.
  if (item != lastItem_) {
    current_->DeselectAll();
    ForgetPointer();
    return;
  }
  // The second click must also end on the part it began on.
  if (clicks_ < 2 || part != lastPart_) return;
  if (part == BIN_PART_CAPTION && (options_.load() & BIN_OPTION_RENAME_ON_CLICK) != 0) {
    item->BeginRename();
  } else if (item->record.view != nullptr) {
    item->record.view->ClickPart(item, &item->record, part, x - info_.scrollX - clickedRect_.left,
                                 y - info_.scrollY - clickedRect_.top);
  }
}

// Selects at the press and not at the release, keeping a selection that already contains the item.
void BinBrowserControl::RightPress(LONG x, LONG y, DWORD bits) {
  rightHeld_ = true;
  pressed_ = {x, y};
  LONG part = 0;
  BinItem* item = HitItem(x, y, &part);
  if (item == nullptr) {
    if ((bits & kToggle) == 0) current_->DeselectAll();
    return;
  }
  if ((bits & kToggle) == 0 && part != BIN_PART_NONE) {
    if (!item->Has(kItemSelected)) {
      current_->DeselectAll();
      clicks_ = 0;
    }
    item->Select();
    ++clicks_;
  }
  if (part != BIN_PART_NONE) {
    lastPart_ = part;
    lastItem_ = item;
  } else {
    // Without a last item, Move starts a band here instead of a drag.
    lastItem_ = nullptr;
    clicks_ = 0;
  }
}

// A folder opens inside the control; for other items the whole selection goes to the receiver, and
// the array is released once it returns.
HRESULT BinBrowserControl::DoubleClick(LONG x, LONG y) {
  LONG part = 0;
  BinItem* item = HitItem(x, y, &part);
  if (item == nullptr || part == BIN_PART_NONE) return S_OK;
  if (!item->folder || current_->node() == nullptr) {
    IBinItem** items = nullptr;
    LONG count = 0;
    if (current_->GetSelectedItems(&items, &count) == S_OK) {
      receiver_->ItemsOpened(items, count);
      current_->ReleaseItems(items, count);
    }
    return S_OK;
  }
  INamespaceFolder* node = nullptr;
  INamespaceFolder* folder = current_->node();
  // Locate is the second way to the node when CreateChild fails; either way the reference is
  // released after OpenChild.
  if (folder->CreateChild(&node, item->child) != S_OK && folder->Locate(&node, item->child) != S_OK) return E_FAIL;
  ForgetPointer();
  const HRESULT hr = OpenChild(node);
  node->Release();
  return hr;
}

}  // namespace binsrv
