/*
 * Implements one folder entry: its flags, its picture, the record a view builds for it and the
 * cell that shows the record. The state sits in atomic flag bits, and kItemClassPicture decides
 * who owns picture.bits: set, the bits belong to the context's class table; clear, the item frees
 * them. Selection and drop highlight calls change a flag first and then go through Refresh, which
 * rebuilds the record under the folder's list lock and hands it to the cell. The folder pointer is
 * held without a reference.
 */
#include "browser/bin_item.h"

#include <cstring>
#include <mutex>

#include "browser/bin_picon_loader.h"
#include "browser/item_types.h"
#include "zxr/server_frame.h"

namespace binsrv {

BinItem::BinItem(BinPiconLoader* folder, const char* itemName, BinChildId id, DWORD serialNumber)
    : serial(serialNumber), folder_(folder) {
  name = itemName;
  child = id;
  ++zxr::ServerObjectCount;
}

// Runs from Release at the last reference. The cell goes before the record, because the cell was
// given a pointer to record.content.
BinItem::~BinItem() {
  if (Has(kItemSelected)) folder_->Selected(this, false);
  RemoveCell();
  if (!Has(kItemClassPicture)) folder_->draw()->FreeBuffer(picture.bits);
  if (record.view != nullptr) record.view->FreeRecord(&record);
  if (child != BIN_NO_CHILD) folder_->node()->FreeEnumerated(&child, 1);
  --zxr::ServerObjectCount;
}

HRESULT BinItem::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IBinItem) {
    *out = static_cast<IBinItem*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG BinItem::AddRef() { return ++refs_; }

ULONG BinItem::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

void BinItem::RemoveCell() {
  if (cell == nullptr) return;
  IFlowCell* gone = cell;
  cell = nullptr;
  folder_->layout()->RemoveCell(gone);
}

// Overwrites picture without freeing it, so an owned picon must be freed before the call, as
// Refresh does. The folder member must be set by then too: it steers the classification and
// exempts folders from the pictures-only hiding.
void BinItem::Type() {
  Clear(kItemUnderscore | kItemPictureType);
  Set(kItemClassPicture | kItemPiconMayExist);
  const DWORD options = folder_->context()->Options();
  if ((options & BIN_OPTION_UNDERSCORE_NAMES) != 0 && name[0] == '_') Set(kItemUnderscore);
  const ItemType type = classify_item(name, folder);
  if (type.pictureType) Set(kItemPictureType);
  if (!type.piconMayExist) Clear(kItemPiconMayExist);
  picture = folder_->context()->ClassPictures()[static_cast<int>(type.picture)];
  if ((options & BIN_OPTION_PICTURES_ONLY) != 0 && !type.pictureType && !folder) Set(kItemHidden);
}

// Falls back to the table's unknown entry, not to the class Type chose; a Refresh with reclassify
// set picks by name again.
void BinItem::DropPicon() {
  if (Has(kItemClassPicture)) return;
  folder_->draw()->FreeBuffer(picture.bits);
  Set(kItemClassPicture);
  picture = folder_->context()->ClassPictures()[static_cast<int>(ClassPicture::unknown)];
}

HRESULT BinItem::GetInfo(BinItemRecord* out) {
  if (out == nullptr) return E_POINTER;
  // Without a cell, x and y keep what the caller had in them and the result is still S_OK.
  if ((out->mask & BIN_ITEM_POSITION) != 0 && cell != nullptr) {
    BinCellRect rect{};
    cell->GetRect(&rect);
    out->x = rect.left;
    out->y = rect.top;
  }
  if ((out->mask & BIN_ITEM_INDEX) != 0) out->index = index;
  if ((out->mask & BIN_ITEM_PICTURE) != 0) out->picture = picture;
  // The caption goes only when an underscore item shows its picon; while the class picture stands
  // in, the name is still shown.
  if ((out->mask & BIN_ITEM_CAPTION) != 0) out->captionShown = Has(kItemUnderscore) && !Has(kItemClassPicture) ? 0 : 1;
  if ((out->mask & BIN_ITEM_NODE) != 0) {
    out->node = folder_->node();
    out->child = child;
  }
  return S_OK;
}

HRESULT BinItem::GetPictureScaled(BinImageDescriptor* destination) {
  if (picture.bits == nullptr) return E_FAIL;
  return folder_->draw()->ResizeImage(&picture, destination);
}

HRESULT BinItem::Delete() { return folder_->node()->DeleteChild(child, folder_->context()->AskHost()); }

HRESULT BinItem::Move(const char* target) { return folder_->node()->MoveChild(child, target); }

// Renaming is started by passing the record's view a click on the caption, so an item without a
// built record fails.
HRESULT BinItem::BeginRename() {
  BinItemInfo info{};
  info.mask = BIN_INFO_KIND;
  if (folder_->node()->GetChildInfo(child, &info) != S_OK || (info.kind & BIN_ITEM_RENAMABLE) == 0) return E_FAIL;
  if (record.view == nullptr) return E_FAIL;
  record.view->ClickPart(this, &record, BIN_PART_CAPTION, 0, 0);
  return S_OK;
}

// Only bit 0 of each mask counts. With set and clear both 1 the state flips: a shown item takes
// the first branch, a hidden one the second.
HRESULT BinItem::SetHidden(DWORD set, DWORD clear) {
  if ((set & 1) != 0 && !Has(kItemHidden)) {
    Set(kItemHidden);
    if (cell != nullptr) cell->ModifyState(BIN_CELL_HIDDEN, 0);
    folder_->display()->Update();
  } else if ((clear & 1) != 0 && Has(kItemHidden)) {
    Clear(kItemHidden);
    if (cell != nullptr) cell->ModifyState(0, BIN_CELL_HIDDEN);
    folder_->display()->Update();
  }
  return S_OK;
}

// At the end of the list null is stored along with E_FAIL; otherwise the caller owns a reference.
HRESULT BinItem::GetNext(IBinItem** item) {
  if (item == nullptr) return E_POINTER;
  *item = next;
  if (next == nullptr) return E_FAIL;
  next->AddRef();
  return S_OK;
}

HRESULT BinItem::GetPrevious(IBinItem** item) {
  if (item == nullptr) return E_POINTER;
  *item = previous;
  if (previous == nullptr) return E_FAIL;
  previous->AddRef();
  return S_OK;
}

HRESULT BinItem::Refresh(BYTE reclassify) {
  // An item out of view with no expiry is left alone, even for reclassify; its flags have changed
  // already.
  if (!Has(kItemInView) && expiry.load() == 0) return S_OK;
  // The loading pass and ForEach call in here with this lock held, which works because it is
  // recursive.
  std::lock_guard guard(folder_->listLock());
  if (cell != nullptr) {
    cell->Invalidate();
    // The cell is hidden while the record it points to is rebuilt, and shown again once the new
    // content is set.
    cell->ModifyState(BIN_CELL_HIDDEN_WHILE_CHANGED, 0);
  }
  if (reclassify != 0) {
    if (!Has(kItemClassPicture)) folder_->draw()->FreeBuffer(picture.bits);
    Type();
  }
  // A drop target outranks a selection, so a selected item under a drag is drawn as the target.
  const LONG mode = Has(kItemDropTarget) ? BIN_MODE_DROP_TARGET : Has(kItemSelected) ? BIN_MODE_SELECTED : BIN_MODE_NORMAL;
  // A record is rebuilt by the view that built it, even if the folder has since been given another
  // one.
  IBinView* view = record.view != nullptr ? record.view : folder_->view();
  if (view != nullptr) {
    if (record.view == nullptr) view->BuildRecord(this, &record, mode);
    else view->RebuildRecord(this, &record, mode);
  }
  if (cell != nullptr) {
    if (mode == BIN_MODE_SELECTED) cell->ModifyState(BIN_CELL_NOT_DROP_NEIGHBOUR, 0);
    else if (mode == BIN_MODE_NORMAL) cell->ModifyState(0, BIN_CELL_NOT_DROP_NEIGHBOUR);
    cell->SetContent(record.view != nullptr ? &record.content : nullptr, record.width, record.height, &record.box);
    cell->ModifyState(0, BIN_CELL_HIDDEN_WHILE_CHANGED);
    cell->Invalidate();
  }
  // Reclassifying threw the picon away, so it is requested again.
  if (reclassify != 0 && Has(kItemPiconMayExist)) folder_->QueueItem(this);
  return S_OK;
}

HRESULT BinItem::Select() {
  // Returning 1 for no change keeps the selected count and the receiver's notices to real changes.
  if (Has(kItemSelected)) return 1;
  folder_->Selected(this, true);
  IBinItem* self = this;
  folder_->context()->Receiver()->ItemsSelected(&self, 1);
  return Refresh(0);
}

HRESULT BinItem::Deselect() {
  if (!Has(kItemSelected)) return 1;
  folder_->Selected(this, false);
  IBinItem* self = this;
  folder_->context()->Receiver()->ItemsDeselected(&self, 1);
  return Refresh(0);
}

HRESULT BinItem::SetDropHighlight() {
  if (Has(kItemDropTarget)) return 1;
  Set(kItemDropTarget);
  return Refresh(0);
}

HRESULT BinItem::ClearDropHighlight() {
  if (!Has(kItemDropTarget)) return 1;
  Clear(kItemDropTarget);
  return Refresh(0);
}

// A partly visible cell counts as out of view. With scrollY -100 and window bottom 400, a cell at
// top 80 is out (80 < 100), and so is one at top 460 with height 60 (460 + 60 - 100 = 420 > 400).
BOOL BinItem::IsOutOfView() {
  if (cell == nullptr) return FALSE;
  BinCellRect rect{};
  BinFlowInfo info{};
  cell->GetRect(&rect);
  folder_->layout()->GetInfo(&info);
  return rect.top + rect.height + info.scrollY > info.window.bottom || rect.top < -info.scrollY;
}

HRESULT BinItem::ScrollIntoView() {
  if (cell == nullptr) return E_FAIL;
  BinCellRect rect{};
  BinFlowInfo info{};
  cell->GetRect(&rect);
  folder_->layout()->GetInfo(&info);
  // A cell already in view keeps the scroll where it is.
  LONG scrollY = info.scrollY;
  // Scrolls just far enough: with window bottom 400, top 460 and height 60, scrollY becomes -120
  // and the cell's lower edge lands on 400. A cell at top 80 above the view gives -80.
  if (rect.top + rect.height + info.scrollY > info.window.bottom) scrollY = info.window.bottom - rect.top - rect.height;
  else if (rect.top < -info.scrollY) scrollY = -rect.top;
  const HRESULT hr = folder_->layout()->ScrollTo(info.scrollX, scrollY);
  folder_->context()->Receiver()->Scrolled();
  return hr;
}

}  // namespace binsrv
