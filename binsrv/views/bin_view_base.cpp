/*
 * Carries a view's shared life and the course of a rename. ClickPart builds a record holding the
 * open editor, keeps a copy and passes it to the host; the editor then reports back through
 * RedrawEdit and EndEdit. The edit ends for good when FreeRecord is given the record with the same
 * elements pointer, which closes the editor and clears the edit state. Records hold a reference to
 * their view, so a view lives as long as a record names it.
 */
#include "views/bin_view_base.h"

#include <cstdlib>
#include <cstring>

#include "zxr/server_frame.h"

namespace binsrv {

HRESULT item_facts(IBinItem* item, DWORD itemMask, DWORD childMask, bool filterBySupported, ItemFacts* facts) {
  if (item == nullptr) return E_FAIL;
  facts->item.mask = itemMask;
  if (item->GetInfo(&facts->item) != S_OK || facts->item.node == nullptr) return E_FAIL;
  DWORD mask = childMask;
  if (filterBySupported) {
    BinItemInfo supported{};
    if (facts->item.node->GetChildInfo(facts->item.child, &supported) != S_OK) return E_FAIL;
    // Only fields both sides know are asked for: a childMask of 7 against a supported mask of 5
    // leaves 5. If nothing is left, the second query is skipped and the result is still S_OK.
    mask = supported.mask & childMask;
  }
  facts->child = {};
  facts->child.mask = mask;
  if (mask != 0 && facts->item.node->GetChildInfo(facts->item.child, &facts->child) != S_OK) return E_FAIL;
  // The call may have changed the mask, so it is set back to what was asked.
  facts->child.mask = mask;
  facts->name = (mask & BIN_INFO_NAME) != 0 ? facts->child.text : nullptr;
  return S_OK;
}

BinViewBase::BinViewBase() { ++zxr::ServerObjectCount; }

BinViewBase::~BinViewBase() {
  // The font is freed through the surface that made it, so this must happen before the surface is
  // released.
  editor_.Close();
  if (font_ != nullptr && draw_ != nullptr) draw_->FreeFont(font_);
  if (draw_ != nullptr) draw_->Release();
  if (layout_ != nullptr) layout_->Release();
  --zxr::ServerObjectCount;
}

HRESULT BinViewBase::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IBinView) {
    *out = static_cast<IBinView*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG BinViewBase::AddRef() { return ++refs_; }

ULONG BinViewBase::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT BinViewBase::Init(IDrawSurface* draw, IFlowLayout* layout, IBinViewHost* host) {
  // New objects gain their reference before the old ones lose theirs, so passing the same object
  // again cannot destroy it. The host is not counted and must outlive its use here.
  if (draw != nullptr) draw->AddRef();
  if (layout != nullptr) layout->AddRef();
  if (draw_ != nullptr) draw_->Release();
  if (layout_ != nullptr) layout_->Release();
  draw_ = draw;
  layout_ = layout;
  host_ = host;
  return S_OK;
}

HRESULT BinViewBase::MakeFont(const ViewFont& font) {
  // Once a font exists, later calls succeed without looking at the face, height or colour they
  // pass.
  if (font_ != nullptr) return S_OK;
  if (draw_ == nullptr) return E_FAIL;
  BYTE characters[BIN_CHARACTER_CODES] = {};
  if (draw_->GetDefaultCharacterSet(characters) != S_OK ||
      draw_->CreateFont(&font_, font.face, font.height, 50, font.colour, characters) != S_OK)
    return E_FAIL;
  fontHeight_ = font.height;
  return S_OK;
}

HRESULT BinViewBase::BuildRecord(IBinItem* item, BinCellRecord* record, LONG mode) {
  if (record == nullptr || mode < BIN_MODE_NORMAL || mode > BIN_MODE_DRAG) return E_FAIL;
  // Building into a local record leaves the caller's record as it was when Build fails.
  BinCellRecord built{};
  const HRESULT hr = Build(item, &built, mode, false);
  if (hr == S_OK) *record = built;
  return hr;
}

HRESULT BinViewBase::RebuildRecord(IBinItem* item, BinCellRecord* record, LONG mode) {
  FreeRecord(record);
  return BuildRecord(item, record, mode);
}

void BinViewBase::NameView(BinCellRecord* record) {
  record->view = this;
  AddRef();
}

HRESULT BinViewBase::FreeRecord(BinCellRecord* record) {
  if (record == nullptr) return E_POINTER;
  // Comparing the elements pointer tells the record being edited from other records of this view.
  if (editing() && record->content.elements == editRecord_.content.elements) {
    IBinItem* item = editItem_;
    if (EndEditingFirst() && host_ != nullptr) host_->EndEditing(item);
    editor_.Close();
    if (!EndEditingFirst() && host_ != nullptr) host_->EndEditing(item);
    editRecord_ = {};
    editItem_ = nullptr;
  }
  // The elements must come from malloc as one block, since a single free gives them back.
  std::free(const_cast<BinElementHeader*>(record->content.elements));
  record->content.elements = nullptr;
  record->content.count = 0;
  FreeViewWord(record);
  record->viewWord = 0;
  IBinView* view = record->view;
  record->view = nullptr;
  // This may drop the last reference and destroy the view, so no member is touched afterwards.
  if (view != nullptr) view->Release();
  return S_OK;
}

HRESULT BinViewBase::ClickPart(IBinItem* item, BinCellRecord* record, LONG part, LONG, LONG) {
  if (!StartsEditing(part)) return E_FAIL;
  if (editing()) return S_OK;
  if (item == nullptr || record == nullptr) return E_FAIL;
  BinCellRecord built{};
  const HRESULT hr = Build(item, &built, BIN_MODE_NORMAL, true);
  if (hr != S_OK) return hr;
  // The item is kept without a reference. Both fields are set before the host is called, so a call
  // back from it already finds the edit.
  editItem_ = item;
  editRecord_ = built;
  if (host_ != nullptr) {
    host_->UpdateItemRecord(item, &editRecord_, 0);
    host_->BeginEditing(item);
  }
  return S_OK;
}

HRESULT BinViewBase::GetTipText(IBinItem*, char*, LONG) { return E_FAIL; }

void BinViewBase::OpenEditor(BinClippedGroupRecord* out, const char* text, LONG x, LONG y, LONG right, LONG bottom,
                             DWORD box, DWORD selection) {
  const BinEditorRecord record{text, x, y, right, bottom, font_, fontHeight_, draw_, 0, box, selection};
  // Open's result is dropped: the element is filled even when the keyboard cannot be taken, so the
  // record can still be drawn.
  editor_.Open(out, record, 0);
}

void BinViewBase::RedrawEdit(const RECT&, BYTE) {
  // The editor changes its own records in place, so no new record is passed. During ClickPart's
  // Build editItem_ is still null and the redraw from Open goes nowhere.
  if (host_ != nullptr && editItem_ != nullptr) host_->UpdateItemRecord(editItem_, nullptr, 0);
}

void BinViewBase::EndEdit(const std::string* text) {
  IBinItem* item = editItem_;
  if (item == nullptr) return;
  // Held because editItem_ has no reference of its own and the host's update may lead to
  // FreeRecord, which clears it. A cancelled edit skips the move but still gets a fresh selected
  // record.
  item->AddRef();
  if (text != nullptr) item->Move(text->c_str());
  BinCellRecord selected{};
  if (Build(item, &selected, BIN_MODE_SELECTED, false) == S_OK && host_ != nullptr)
    host_->UpdateItemRecord(item, &selected, 0);
  item->Release();
}

}  // namespace binsrv
