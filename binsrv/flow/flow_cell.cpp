/*
 * Implements one cell of the flow: a reference-counted object that pairs a place in the layout's
 * linked list with a display sprite. The sprite holds the position and visibility, so the geometry
 * methods ask it rather than keep copies, and they still succeed when there is no sprite. Changes
 * to the picture follow one pattern: invalidate the old area, change the sprite, invalidate the
 * new area. Through its back pointer the cell reads the layout's flags and header height, and
 * unlinks itself if it dies while still in the list.
 */
#include "flow/flow_layout_object.h"

namespace binsrv {

FlowCell::~FlowCell() {
  if (sprite != nullptr) sprite->Release();
}

HRESULT FlowCell::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IFlowCell) {
    *out = static_cast<IFlowCell*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG FlowCell::AddRef() { return ++refs_; }

ULONG FlowCell::Release() {
  const ULONG left = --refs_;
  if (left != 0) return left;
  // A cell that is still linked must leave the list before it is deleted, or its neighbours would
  // point at freed memory. After unlink the pointer is null and this step is skipped.
  if (layout != nullptr) layout->unlink(*this);
  delete this;
  return 0;
}

HRESULT FlowCell::GetPrevious(IFlowCell** cell) {
  if (cell == nullptr) return E_POINTER;
  *cell = previous;
  // The end of the list is reported as E_FAIL with *cell already set to null; otherwise the caller
  // owns the reference added below.
  if (previous == nullptr) return E_FAIL;
  previous->AddRef();
  return S_OK;
}

HRESULT FlowCell::GetNext(IFlowCell** cell) {
  if (cell == nullptr) return E_POINTER;
  *cell = next;
  if (next == nullptr) return E_FAIL;
  next->AddRef();
  return S_OK;
}

HRESULT FlowCell::Invalidate() {
  if (sprite == nullptr || (layout != nullptr && (layout->flags() & kFlowNoCellInvalidate) != 0)) return S_OK;
  return sprite->Invalidate();
}

HRESULT FlowCell::SetContent(const BinGroupRecord* record, LONG width, LONG height, const BinCellBox* newBox) {
  if (newBox == nullptr) return E_POINTER;
  if (sprite != nullptr) {
    // A null record keeps the cell's place in the flow but draws nothing.
    content = {static_cast<SHORT>(record != nullptr ? BIN_ELEMENT_GROUPS : 0), 1, record};
    sprite->Lock();
    Invalidate();
    sprite->SetElements(&content);
    sprite->SetSize(width, height);
    LONG left = 0, top = 0;
    sprite->GetPosition(&left, &top);
    // The sprite moves by the change in the box's offset, so the cell keeps its slot without a new
    // layout. With the sprite at 100, an old box x of 4 and a new one of 6, it lands at 102.
    sprite->MoveTo(left + newBox->x - box.x, top + newBox->y - box.y);
    Invalidate();
    sprite->Unlock();
  }
  // Stored even without a sprite, because the next Layout places the cell by this box. It must
  // follow the move above, which still needs the old offsets.
  box = *newBox;
  return S_OK;
}

HRESULT FlowCell::SetData(DWORD callerValue) {
  value = callerValue;
  return S_OK;
}

// The sprite's rectangle is moved down by the header height, and only vertically. Without a sprite
// the rectangle is empty, at the header's height.
HRESULT FlowCell::GetRect(BinCellRect* rect) {
  if (rect == nullptr) return E_POINTER;
  BinSpriteInfo info{};
  if (sprite != nullptr) sprite->GetInfo(&info);
  const LONG header = layout != nullptr ? layout->header_height() : 0;
  *rect = {info.left, info.top + header, info.right - info.left, info.bottom - info.top + header, value};
  return S_OK;
}

DWORD FlowCell::ModifyState(DWORD set, DWORD clear) {
  // With nothing to set or clear this is a query that refreshes BIN_CELL_SHOWN from the sprite's
  // visible flag.
  if (set == 0 && clear == 0) {
    BinSpriteInfo info{};
    if (sprite != nullptr) sprite->GetInfo(&info);
    state = (state & ~BIN_CELL_SHOWN) | ((info.flags & BIN_SPRITE_VISIBLE) != 0 ? BIN_CELL_SHOWN : 0);
    return state;
  }
  if (sprite != nullptr) {
    if (set & BIN_CELL_HIDDEN_WHILE_CHANGED) sprite->SetFlags(BIN_SPRITE_HIDDEN, 0);
    // Acts only on a real change from shown to hidden, and invalidates while the sprite can still
    // be seen; showing it again below does the reverse, invalidating afterwards.
    if ((set & BIN_CELL_HIDDEN) != 0 && (state & BIN_CELL_HIDDEN) == 0) {
      state |= BIN_CELL_HIDDEN;
      Invalidate();
      sprite->SetFlags(BIN_SPRITE_HIDDEN, 0);
    }
    // The end of a change shows the sprite again unless the cell stays hidden.
    const bool staysHidden = (((state | set) & ~clear) & BIN_CELL_HIDDEN) != 0;
    if ((clear & BIN_CELL_HIDDEN_WHILE_CHANGED) != 0 && !staysHidden) sprite->SetFlags(0, BIN_SPRITE_HIDDEN);
    if ((clear & BIN_CELL_HIDDEN) != 0 && (state & BIN_CELL_HIDDEN) != 0) {
      state &= ~BIN_CELL_HIDDEN;
      sprite->SetFlags(0, BIN_SPRITE_HIDDEN);
      Invalidate();
    }
  }
  state = (state | set) & ~clear;
  return state;
}

HRESULT FlowCell::MoveTo(LONG x, LONG y) {
  if (sprite == nullptr) return S_OK;
  Invalidate();
  sprite->MoveTo(x, y);
  Invalidate();
  return S_OK;
}

DWORD FlowCell::GetState() { return state; }
DWORD FlowCell::GetData() { return value; }

HRESULT FlowCell::GetPosition(LONG* x, LONG* y) {
  if (x == nullptr || y == nullptr) return E_POINTER;
  *x = *y = 0;
  if (sprite != nullptr) sprite->GetPosition(x, y);
  return S_OK;
}

}  // namespace binsrv
