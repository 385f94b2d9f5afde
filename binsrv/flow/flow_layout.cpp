// The flow layout: cells placed by flow/flow_placing, its background, header, overlay and
// insertion mark sprites, and its scrolling.
#include <algorithm>
#include <new>
#include <vector>

#include "flow/flow_layout_object.h"
#include "frame/class_table.h"
#include "zxr/kernels/rect_list.h"
#include "zxr/server_frame.h"

namespace binsrv {

namespace {

// Two of these still add up to 0x7FFFFFFE, so an offset plus a side stays within a signed 32-bit
// LONG.
constexpr LONG kWhole = 0x3FFFFFFF;

// Moves the top edge alone, so the rectangle loses height: top 0, bottom 100 and dy 20 give 20 to
// 100.
RECT offset_top(RECT r, LONG dy) {
  r.top += dy;
  return r;
}

}  // namespace

// The new object starts with a count of 0, so the receiver must take a reference before anything
// calls Release. Null means the allocation failed.
IUnknown* FlowLayout::Make() { return new (std::nothrow) FlowLayout(); }

FlowLayout::FlowLayout() { ++zxr::ServerObjectCount; }

FlowLayout::~FlowLayout() {
  // Cells still linked are let go here, so none is left pointing at a layout that is gone.
  while (first_ != nullptr) {
    FlowCell* cell = first_;
    // Unlinking first clears the cell's back pointer, so its Release does not call into this
    // object again. It also uses mark_, which is why mark_ is released only after the loop.
    unlink(*cell);
    cell->Release();
  }
  if (mark_ != nullptr) mark_->Release();
  if (backgroundSprite_ != nullptr) backgroundSprite_->Release();
  if (display_ != nullptr) display_->Release();
  if (draw_ != nullptr) draw_->Release();
  --zxr::ServerObjectCount;
}

HRESULT FlowLayout::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IFlowLayout) {
    *out = static_cast<IFlowLayout*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG FlowLayout::AddRef() { return ++refs_; }

ULONG FlowLayout::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT FlowLayout::Init(IDisplayView* display, const RECT* window) {
  if (display == nullptr || window == nullptr) return E_POINTER;
  if (draw_ == nullptr && CreateObjectByClsid(CLSID_DrawSurface, IID_IDrawSurface, reinterpret_cast<void**>(&draw_)) != S_OK) {
    return E_FAIL;
  }
  // The new display is referenced before the old one is released, so passing the display already
  // held cannot drop its last reference.
  display->AddRef();
  if (display_ != nullptr) display_->Release();
  display_ = display;
  window_ = area_ = *window;
  pass_.set_area(area_);
  display_->CreateSprite(0, &backgroundSprite_, kBackground, 0, 0, kWhole, kWhole, BIN_SPRITE_OPAQUE);
  if (backgroundSprite_ != nullptr) backgroundSprite_->SetElements(&background_);
  // The mark is a fill inset by one pixel, top and left edges two pixels thick, and bottom and
  // right edges one pixel thick. place_mark rewrites entries 3 and 4 by index, so their order
  // matters.
  markRecords_ = {{{1, 1, kWhole, kWhole, 0x00000020},
                   {0, 0, kWhole, 2, 0x00000070},
                   {0, 0, 2, kWhole, 0x00000070},
                   {1, kWhole - 1, kWhole, 1, 0xFFFFFF70},
                   {kWhole - 1, 1, 1, kWhole, 0xFFFFFF70}}};
  // Created empty and hidden; place_mark gives it a size and TrackInsertMark shows it.
  display_->CreateSprite(0, &mark_, kBackground, 0, 0, 0, 0, BIN_SPRITE_HIDDEN);
  if (mark_ != nullptr) {
    const BinElementHeader header{BIN_ELEMENT_RECTS, 5, markRecords_.data()};
    mark_->SetElements(&header);
  }
  return S_OK;
}

// Copies only the groups named in the mask and leaves the others as they were. Cells already
// placed stay where they are until Layout runs.
HRESULT FlowLayout::SetMetrics(const BinFlowMetrics* m) {
  if (m == nullptr) return E_POINTER;
  if (m->mask & BIN_METRICS_SPACING) {
    metrics_.beforeX = m->beforeX, metrics_.beforeY = m->beforeY;
    metrics_.afterX = m->afterX, metrics_.afterY = m->afterY;
  }
  if (m->mask & BIN_METRICS_MARGINS) {
    metrics_.marginLeft = m->marginLeft, metrics_.marginTop = m->marginTop;
    metrics_.marginRight = m->marginRight, metrics_.marginBottom = m->marginBottom;
  }
  pass_.set_metrics(metrics_);
  if ((m->mask & BIN_METRICS_BACKGROUND) != 0 && backgroundSprite_ != nullptr) {
    background_ = m->background;
    backgroundSprite_->Invalidate();
    backgroundSprite_->SetElements(&background_);
    backgroundSprite_->Invalidate();
  }
  return S_OK;
}

HRESULT FlowLayout::SetFlags(DWORD set, DWORD clear) {
  flags_ |= internal_flow_flags(set);
  // Clearing comes second, so a bit given in both set and clear ends up clear.
  flags_ &= ~internal_flow_flags(clear);
  pass_.set_flags(flags_);
  return S_OK;
}

void FlowLayout::invalidate_area(const RECT& r) {
  if (display_ == nullptr) return;
  display_->InvalidateRect(&r);
  display_->InvalidateWindowRect(&r);
}

void FlowLayout::move_header(LONG x) {
  // headerX_ remembers the last position, so a purely vertical scroll costs nothing here. The
  // header takes only the horizontal offset; its y stays 0. A header exists only if there is a
  // display, so display_ needs no test.
  if (header_ == nullptr || headerX_ == x) return;
  header_->MoveTo(x, 0);
  header_->Invalidate();
  headerX_ = x;
  display_->Update();
}

void FlowLayout::scroll_layers(LONG x, LONG y) {
  // The header's height is added to the offset, which puts content row 0 just below the header.
  const LONG shownY = y + headerHeight_;
  // With this flag the cells' offset is set directly and the background is repainted in place.
  // Without it the cells go through ScrollLayer and the background scrolls along with them.
  if (flags_ & kFlowScrollByLayer) {
    display_->SetLayerScroll(kCells, x, shownY);
    if (backgroundSprite_ != nullptr) backgroundSprite_->Invalidate();
  } else {
    display_->ScrollLayer(kCells, x, shownY);
    display_->SetLayerScroll(kBackground, x, shownY);
  }
  display_->SetLayerScroll(kOverlay, x, shownY);
  display_->SetLayerScroll(kCells, x, shownY);
}

// Takes the offset as given, without limits; ScrollToClamped is the variant that keeps the content
// in view. Before Init the request is dropped, not remembered.
HRESULT FlowLayout::ScrollTo(LONG x, LONG y) {
  if (display_ == nullptr) return S_OK;
  scrollX_ = x;
  scrollY_ = y;
  move_header(x);
  scroll_layers(x, y);
  return S_OK;
}

// Offsets are added to content coordinates, so scrolling forward makes them negative. With an area
// of 0 to 200 and an extent of 0 to 300, x = -150 would end the content at 150, so it becomes
// -100. The left and top tests run last and win when the content is smaller than the area: an
// extent of 0 to 80 first gives 120, then 0.
POINT FlowLayout::limited_scroll(LONG x, LONG y) const {
  const RECT& e = pass_.extent();
  if (x + e.right < area_.right) x = area_.right - e.right;
  if (area_.left < e.left + x) x = -e.left;
  // The header height is taken off because scrolling adds it back. With area bottom 320, header 20
  // and extent bottom 500, the limit is -200, shown as -180, which puts the last row at 320.
  if (y + e.bottom < area_.bottom - headerHeight_) y = area_.bottom - headerHeight_ - e.bottom;
  if (e.top + y > 0) y = -e.top;
  return {x, y};
}

// Sets the layer offsets directly and never uses ScrollLayer, so the background is invalidated in
// both scroll modes.
HRESULT FlowLayout::ScrollToClamped(LONG x, LONG y) {
  if (display_ == nullptr) return S_OK;
  const POINT s = limited_scroll(x, y);
  scrollX_ = s.x;
  scrollY_ = s.y;
  move_header(s.x);
  const LONG shownY = s.y + headerHeight_;
  display_->SetLayerScroll(kCells, s.x, shownY);
  if ((flags_ & kFlowScrollByLayer) == 0) display_->SetLayerScroll(kBackground, s.x, shownY);
  if (backgroundSprite_ != nullptr) backgroundSprite_->Invalidate();
  display_->SetLayerScroll(kOverlay, s.x, shownY);
  display_->SetLayerScroll(kCells, s.x, shownY);
  return S_OK;
}

// Keeps the window's top-left corner and leaves area_ alone; the cells' area changes through
// SetRect.
HRESULT FlowLayout::SetDisplaySize(LONG width, LONG height) {
  window_.right = window_.left + width;
  window_.bottom = window_.top + height;
  if (display_ != nullptr) display_->SetDisplayRect(&window_);
  return S_OK;
}

HRESULT FlowLayout::SetRect(const RECT* rect) {
  if (rect == nullptr) return E_POINTER;
  // Must be worked out before area_ is replaced: it is the part of the old area that the new
  // rectangle no longer covers. Shrinking a 300 wide area to 250 leaves the strip from 250 to 300
  // to repaint.
  std::vector<RECT> uncovered{area_};
  zxr::subtract_rect_from_list(uncovered, *rect);
  area_ = offset_top(*rect, headerHeight_);
  pass_.set_area(area_);
  // Placing the cells again comes before the scroll limits, because limited_scroll reads the
  // extent that this pass produces.
  if (flags_ & kFlowRelayoutOnRect) Layout(FALSE);
  if (display_ == nullptr) return S_OK;
  const POINT s = limited_scroll(scrollX_, scrollY_);
  if (s.x != scrollX_ || s.y != scrollY_) {
    scrollX_ = s.x;
    scrollY_ = s.y;
    scroll_layers(s.x, s.y);
    display_->Update();
  }
  // The header layer is left out: SetHeader gives it a rectangle of its own.
  for (const LONG layer : {kBackground, kOverlay, kCells}) display_->SetLayerRect(layer, &area_);
  for (auto it = uncovered.rbegin(); it != uncovered.rend(); ++it) invalidate_area(*it);
  return S_OK;
}

HRESULT FlowLayout::GetInfo(BinFlowInfo* info) {
  if (info == nullptr) return E_POINTER;
  *info = {scrollX_, scrollY_, offset_top(window_, headerHeight_), area_, pass_.extent()};
  return S_OK;
}

HRESULT FlowLayout::SetHeader(const BinGroupRecord* record, LONG width, LONG height) {
  if (display_ == nullptr) return S_OK;
  if (header_ != nullptr) {
    // Gives the old header's strip back before headerHeight_ is reset. Replacing a header of 20 by
    // one of 30 takes the top from 20 to 0 and then to 30. A null record stops after this part and
    // so just removes the header.
    area_.top -= headerHeight_;
    for (const LONG layer : {kBackground, kOverlay, kCells}) display_->SetLayerRect(layer, &area_);
    header_->Invalidate();
    header_->Release();
    header_ = nullptr;
    headerHeight_ = 0;
  }
  if (record != nullptr) {
    // The sprite is created at the current scroll offset, so move_header must regard it as already
    // there.
    headerX_ = scrollX_;
    display_->CreateSprite(0, &header_, kHeader, scrollX_, 0, width, height, 0);
    if (header_ != nullptr) {
      const BinElementHeader content{BIN_ELEMENT_GROUPS, 1, record};
      header_->SetElements(&content);
      const RECT strip{0, 0, width, height};
      display_->SetLayerRect(kHeader, &strip);
      header_->Invalidate();
      // Space is taken only when the sprite exists. If creating it failed, headerHeight_ stays 0
      // and the cells use the full area.
      area_.top += height;
      headerHeight_ = height;
      for (const LONG layer : {kBackground, kOverlay, kCells}) display_->SetLayerRect(layer, &area_);
    }
  }
  pass_.set_area(area_);
  // The header height is part of the vertical offset, so it must be applied again even though the
  // scroll position has not changed.
  for (const LONG layer : {kBackground, kOverlay, kCells}) display_->SetLayerScroll(layer, scrollX_, scrollY_ + headerHeight_);
  return S_OK;
}

// Replaces the overlay, or removes it when the record is null. It sits at 0, 0 in a layer that
// gets the same offsets as the cells, so it scrolls with them and takes no space from the area.
HRESULT FlowLayout::SetOverlay(const BinGroupRecord* record, LONG width, LONG height) {
  if (display_ == nullptr) return S_OK;
  if (overlay_ != nullptr) {
    overlay_->Invalidate();
    overlay_->Release();
    overlay_ = nullptr;
  }
  if (record != nullptr) {
    display_->CreateSprite(0, &overlay_, kOverlay, 0, 0, width, height, 0);
    if (overlay_ != nullptr) {
      const BinElementHeader content{BIN_ELEMENT_GROUPS, 1, record};
      overlay_->SetElements(&content);
      overlay_->Invalidate();
    }
  }
  return S_OK;
}

void FlowLayout::place_mark(FlowPass& pass, const FlowCell& marked, bool first) {
  // Reserves a slot shaped like the marked cell's box, so the cells after it move along. This
  // happens even without a mark sprite, and it must precede row_width and row_height, which are
  // read from the pass afterwards.
  const POINT slot = pass.place(marked.box, first, ReserveRule::mark);
  if (mark_ == nullptr) return;
  mark_->Invalidate();
  const LONG w = pass.row_width(), h = pass.row_height();
  // Moves the bottom and right edges to the new size: for a mark of 60 by 40, y becomes 39 and x
  // becomes 59.
  markRecords_[3].y = h - 1;
  markRecords_[4].x = w - 1;
  mark_->SetSize(w, h);
  // area_.top already includes the header, so the difference takes off only the top the area would
  // have without it. With top 30, header 20 and slot y 50, the mark goes to 20 - 30 + 50 = 40.
  mark_->MoveTo(slot.x, headerHeight_ - area_.top + slot.y);
  mark_->Invalidate();
}

// Places every cell again from the start, in list order. With invalidate set, both the old and the
// new extent are repainted; otherwise only what MoveTo invalidates for cells and mark.
HRESULT FlowLayout::Layout(BOOL invalidate) {
  if (invalidate) invalidate_area(pass_.extent());
  pass_.restart();
  pass_.reset_totals();
  bool first = true;
  for (FlowCell* cell = first_; cell != nullptr; cell = cell->next) {
    LONG x = 0, y = 0;
    cell->GetPosition(&x, &y);
    // The mark takes its slot before or after the marked cell. When it goes before the first cell,
    // the mark opens the flow and that cell no longer counts as first.
    if (cell == marked_ && !markAfter_) {
      place_mark(pass_, *cell, first);
      first = false;
    }
    const POINT at = pass_.place(cell->box, first, ReserveRule::pass);
    first = false;
    // Cells that stay put are skipped, since MoveTo invalidates the sprite twice.
    if (at.x != x || at.y != y) cell->MoveTo(at.x, at.y);
    if (cell == marked_ && markAfter_) place_mark(pass_, *cell, false);
  }
  if (invalidate) invalidate_area(pass_.extent());
  return S_OK;
}

HRESULT FlowLayout::GetFirstCell(IFlowCell** cell) {
  if (cell == nullptr) return E_POINTER;
  *cell = first_;
  if (first_ == nullptr) return E_FAIL;
  first_->AddRef();
  return S_OK;
}

FlowCell* FlowLayout::cell_of(IDisplaySprite* sprite) const {
  // A sprite's caller value is 32 bits and cannot name a cell: the cell is found by its sprite.
  for (FlowCell* cell = first_; cell != nullptr; cell = cell->next) {
    if (cell->sprite == sprite) return cell;
  }
  return nullptr;
}

HRESULT FlowLayout::CellFromPoint(IFlowCell** cell, LONG x, LONG y) {
  if (cell == nullptr) return E_POINTER;
  *cell = nullptr;
  if (display_ == nullptr) return S_OK;
  IDisplaySprite* sprite = nullptr;
  // A point that hits no cell is not an error: the result is S_OK with a null cell. A cell that is
  // found carries a reference for the caller.
  display_->SpriteFromPointInLayer(kCells, &sprite, x, y);
  FlowCell* found = sprite != nullptr ? cell_of(sprite) : nullptr;
  if (found != nullptr) {
    found->AddRef();
    *cell = found;
  }
  return S_OK;
}

HRESULT FlowLayout::AddCell(IFlowCell** out, LONG width, LONG height, const BinCellBox* box, LONG, LONG, DWORD value) {
  if (out == nullptr || box == nullptr) return E_POINTER;
  *out = nullptr;
  if (display_ == nullptr) return E_UNEXPECTED;
  // The pass keeps its position between calls, so a new cell follows the last one without a walk
  // over the list. Only an empty list has to start over.
  if (first_ == nullptr) pass_.restart();
  auto* cell = new (std::nothrow) FlowCell(*this, *box, value);
  if (cell == nullptr) return E_OUTOFMEMORY;
  // Must run before the cell is linked, because an empty list is what marks it as the first.
  const POINT at = pass_.place(*box, first_ == nullptr, ReserveRule::single);
  cell->previous = last_;
  if (last_ != nullptr) last_->next = cell;
  if (first_ == nullptr) first_ = cell;
  last_ = cell;
  ++count_;
  // If no sprite comes back, the cell still stays in the list and keeps its slot, and the call
  // succeeds. The pointer returned below carries no reference of its own: the cell's single
  // reference belongs to the list.
  display_->CreateSprite(value, &cell->sprite, kCells, at.x, at.y, width, height, 0);
  if (cell->sprite != nullptr) cell->sprite->SetElements(&cell->content);
  cell->Invalidate();
  *out = cell;
  return S_OK;
}

// The neighbours and list ends are rejoined before the cell's own links are cleared, so a caller
// walking the list must fetch the next cell first. The cell must belong to this layout, since
// count_ drops regardless.
void FlowLayout::unlink(FlowCell& cell) {
  if (cell.previous != nullptr) cell.previous->next = cell.next;
  if (cell.next != nullptr) cell.next->previous = cell.previous;
  if (first_ == &cell) first_ = cell.next;
  if (last_ == &cell) last_ = cell.previous;
  cell.previous = cell.next = nullptr;
  cell.layout = nullptr;
  if (marked_ == &cell) {
    marked_ = nullptr;
    if (mark_ != nullptr) mark_->SetFlags(BIN_SPRITE_HIDDEN, 0);
  }
  --count_;
}

HRESULT FlowLayout::RemoveCell(IFlowCell* cell) {
  if (cell == nullptr) return E_POINTER;
  auto* flowCell = static_cast<FlowCell*>(cell);
  // A cell removed earlier has a null layout and is refused too, so the list's reference is
  // released only once. The cast needs a real FlowCell, as this test already reads its member.
  if (flowCell->layout != this) return E_INVALIDARG;
  unlink(*flowCell);
  flowCell->Release();
  return S_OK;
}

// A cell that someone else still references lives on, detached from the list.
HRESULT FlowLayout::Clear() {
  if (first_ == nullptr) return S_OK;
  while (last_ != nullptr) {
    FlowCell* cell = last_;
    unlink(*cell);
    cell->Release();
  }
  // The extent has to be read before reset_totals. Its bottom is extended because the cells are
  // shown lower by the header's height.
  RECT e = pass_.extent();
  e.bottom += headerHeight_;
  invalidate_area(e);
  pass_.restart();
  pass_.reset_totals();
  return S_OK;
}

HRESULT FlowLayout::TrackInsertMark(LONG x, LONG y, IFlowCell** out, BYTE* after) {
  if (out == nullptr || after == nullptr) return E_POINTER;
  *out = nullptr;
  if (display_ == nullptr) return S_OK;
  const bool vertical = (flags_ & kFlowVertical) != 0;
  // The search reaches 64 units each way along the flow and has no width across it.
  const RECT search = vertical ? RECT{x, y - 64, x, y + 64} : RECT{x - 64, y, x + 64, y};
  IDisplaySprite* sprite = nullptr;
  display_->SpriteNearPoint(kCells, &sprite, x, y, &search);
  FlowCell* cell = sprite != nullptr ? cell_of(sprite) : nullptr;
  // The existing mark is left in place when no suitable cell is near; *out is then null and *after
  // is not written.
  if (cell == nullptr || (cell->state & BIN_CELL_NOT_DROP_NEIGHBOUR) != 0) return S_OK;
  LONG originX = 0, originY = 0;
  display_->GetLayerOrigin(kCells, &originX, &originY);
  BinSpriteInfo info{};
  sprite->GetInfo(&info);
  // The point is brought into the layer's coordinates to compare with the sprite's. With origin
  // 200, x = 350 becomes 150; a sprite from 100 to 180 has its middle at 140, so the mark goes
  // after it. A point exactly on the middle counts as before.
  const LONG along = vertical ? y - originY : x - originX;
  const LONG middle = vertical ? (info.top + info.bottom) / 2 : (info.left + info.right) / 2;
  const bool markAfter = along > middle;
  // Repeated calls on the same half of the same cell skip the new layout. The cell is returned
  // without an added reference, unlike in CellFromPoint.
  if (cell != marked_ || markAfter != markAfter_) {
    marked_ = cell;
    markAfter_ = markAfter;
    if (mark_ != nullptr) mark_->SetFlags(0, BIN_SPRITE_HIDDEN);
    Layout(FALSE);
  }
  *out = marked_;
  *after = markAfter_ ? 1 : 0;
  return S_OK;
}

HRESULT FlowLayout::ClearInsertMark() {
  if (marked_ == nullptr) return S_OK;
  if (mark_ != nullptr) {
    mark_->Invalidate();
    mark_->SetFlags(BIN_SPRITE_HIDDEN, 0);
  }
  // Must be null before Layout runs, or the pass would reserve the mark's slot again.
  marked_ = nullptr;
  return Layout(TRUE);
}

}  // namespace binsrv
