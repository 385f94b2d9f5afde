// FlowLayout and FlowCell. The layout holds one reference on each of its cells (a doubly linked
// list); cells point back at the layout without holding it. Used from the display's thread.
#pragma once

#include <array>
#include <atomic>

#include "binsrv/flow_layout.h"
#include "flow/flow_placing.h"

namespace binsrv {

class FlowLayout;

// The data members are public because FlowLayout edits the links, the sprite and the mark test
// directly.
class FlowCell final : public IFlowCell {
 public:
  // Does not link the cell or create its sprite; AddCell does both.
  FlowCell(FlowLayout& layout, const BinCellBox& box, DWORD value) : layout(&layout), box(box), value(value) {}

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetPrevious(IFlowCell** cell) override;
  HRESULT GetNext(IFlowCell** cell) override;
  HRESULT Invalidate() override;
  HRESULT SetContent(const BinGroupRecord* record, LONG width, LONG height, const BinCellBox* box) override;
  HRESULT SetData(DWORD value) override;
  HRESULT GetRect(BinCellRect* rect) override;
  DWORD ModifyState(DWORD set, DWORD clear) override;
  HRESULT MoveTo(LONG x, LONG y) override;
  DWORD GetState() override;
  DWORD GetData() override;
  HRESULT GetPosition(LONG* x, LONG* y) override;

  // The links hold no references. Only unlink and AddCell change them, together with the layout's
  // first_ and last_.
  FlowCell* previous = nullptr;
  FlowCell* next = nullptr;
  // unlink clears it for a removed cell too, and RemoveCell relies on that.
  FlowLayout* layout;  // null once the layout is gone
  // Owned by the cell and released in its destructor. It is null if creation failed, so each use
  // is guarded.
  IDisplaySprite* sprite = nullptr;
  // Input to the placing, not the cell's current rectangle; that comes from the sprite.
  BinCellBox box;
  DWORD state = 0;
  DWORD value;
  // Starts with type 0 and no record, so there is nothing to draw until SetContent.
  BinElementHeader content{0, 1, nullptr};

 private:
  // Private, so a cell can end only through Release.
  ~FlowCell();
  // Starts at 1: this is the list's reference, which RemoveCell, Clear or the layout's destructor
  // gives up.
  std::atomic<ULONG> refs_{1};
};

class FlowLayout final : public IFlowLayout {
 public:
  static IUnknown* Make();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT Init(IDisplayView* display, const RECT* window) override;
  HRESULT SetMetrics(const BinFlowMetrics* metrics) override;
  HRESULT SetFlags(DWORD set, DWORD clear) override;
  HRESULT ScrollTo(LONG x, LONG y) override;
  HRESULT SetDisplaySize(LONG width, LONG height) override;
  HRESULT SetRect(const RECT* area) override;
  HRESULT GetInfo(BinFlowInfo* info) override;
  HRESULT SetHeader(const BinGroupRecord* record, LONG width, LONG height) override;
  HRESULT SetOverlay(const BinGroupRecord* record, LONG width, LONG height) override;
  HRESULT Layout(BOOL invalidate) override;
  HRESULT GetFirstCell(IFlowCell** cell) override;
  HRESULT CellFromPoint(IFlowCell** cell, LONG x, LONG y) override;
  HRESULT AddCell(IFlowCell** cell, LONG width, LONG height, const BinCellBox* box, LONG unused1, LONG unused2,
                  DWORD value) override;
  HRESULT Clear() override;
  HRESULT RemoveCell(IFlowCell* cell) override;
  HRESULT TrackInsertMark(LONG x, LONG y, IFlowCell** cell, BYTE* after) override;
  HRESULT ClearInsertMark() override;
  HRESULT ScrollToClamped(LONG x, LONG y) override;

  // For the cells.
  DWORD flags() const { return flags_; }
  LONG header_height() const { return headerHeight_; }
  // Takes a cell out of the list (its links cleared); the reference it held is the caller's.
  void unlink(FlowCell& cell);

 private:
  FlowLayout();
  ~FlowLayout();

  // Layer numbers. The first three share the scroll offsets and the area rectangle, while the
  // header has its own.
  static constexpr LONG kBackground = 0, kOverlay = 1, kCells = 2, kHeader = 4;

  FlowCell* cell_of(IDisplaySprite* sprite) const;
  void invalidate_area(const RECT& r);
  void place_mark(FlowPass& pass, const FlowCell& marked, bool first);
  POINT limited_scroll(LONG x, LONG y) const;
  void move_header(LONG x);
  void scroll_layers(LONG x, LONG y);

  // Starts at 0, unlike a cell's count, so whoever calls Make takes the first reference.
  std::atomic<ULONG> refs_{0};
  IDrawSurface* draw_ = nullptr;
  IDisplayView* display_ = nullptr;
  RECT window_{};
  // The cells' area with the header's strip already taken off its top; pass_ must be told whenever
  // it changes.
  RECT area_{};
  LONG scrollX_ = 0, scrollY_ = 0;
  // Must be declared before pass_, whose initialiser reads it.
  FlowMetrics metrics_;
  // Holds the bits as translated by internal_flow_flags, not those passed to SetFlags.
  DWORD flags_ = 0;
  FlowPass pass_{metrics_, 0, RECT{}};
  BinRectRecord backgroundRecord_{0, 0, 0x3FFFFFFF, 0x3FFFFFFF, 0x808080FF};
  // Points at the record above until SetMetrics replaces it.
  BinElementHeader background_{BIN_ELEMENT_RECTS, 1, &backgroundRecord_};
  IDisplaySprite* backgroundSprite_ = nullptr;
  FlowCell* first_ = nullptr;
  FlowCell* last_ = nullptr;
  LONG count_ = 0;
  IDisplaySprite* overlay_ = nullptr;
  IDisplaySprite* header_ = nullptr;
  LONG headerX_ = 0;
  // 0 while there is no header, so it can be added to offsets without a test.
  LONG headerHeight_ = 0;
  // Holds no reference; unlink resets it when the marked cell leaves the list.
  FlowCell* marked_ = nullptr;
  // Has a meaning only while marked_ is set.
  bool markAfter_ = false;
  IDisplaySprite* mark_ = nullptr;
  std::array<BinRectRecord, 5> markRecords_{};
};

}  // namespace binsrv
