// The flow layout: cells placed one after another in rows (or columns) of an area of a display
// window, wrapping at its edge when asked, with a background, an optional header strip and
// overlay, and an insertion mark that opens a gap between two cells. Each cell is one sprite of
// the cell layer. Methods in slot order after IUnknown's three.
#pragma once

#include "binsrv/display_list.h"
#include "binsrv/display_window.h"

// Caller flags of SetFlags.
inline constexpr DWORD BIN_FLOW_RELAYOUT_ON_RECT = 0x04;  // SetRect lays the cells out again
inline constexpr DWORD BIN_FLOW_VERTICAL = 0x02;          // columns instead of rows
inline constexpr DWORD BIN_FLOW_SCROLL_BY_LAYER = 0x08;   // scroll by moving the layer, not the window
inline constexpr DWORD BIN_FLOW_NO_CELL_INVALIDATE = 0x10;
inline constexpr DWORD BIN_FLOW_RESERVE_ROW = 0x20;       // a full row's extent is one row taller
inline constexpr DWORD BIN_FLOW_WRAP = 0x40;

// Cell states.
inline constexpr DWORD BIN_CELL_SHOWN = 0x01;
inline constexpr DWORD BIN_CELL_HIDDEN = 0x04;
inline constexpr DWORD BIN_CELL_HIDDEN_WHILE_CHANGED = 0x08;
inline constexpr DWORD BIN_CELL_NOT_DROP_NEIGHBOUR = 0x10;

// Metrics mask bits.
inline constexpr DWORD BIN_METRICS_SPACING = 1;
inline constexpr DWORD BIN_METRICS_MARGINS = 2;
inline constexpr DWORD BIN_METRICS_BACKGROUND = 4;

struct BinFlowMetrics {
  DWORD mask;
  LONG beforeX, beforeY, afterX, afterY;
  LONG marginLeft, marginTop, marginRight, marginBottom;
  BinElementHeader background;
};

// What GetInfo writes: the scroll, the window rectangle (its top below the header), the area
// and the extent of everything placed.
struct BinFlowInfo {
  LONG scrollX, scrollY;
  RECT window;
  RECT area;
  RECT extent;
};

// A cell's layout box: drawn at the placing position plus the offsets; the flow advances by the
// width and height.
struct BinCellBox {
  SHORT x, y, width, height;
};
static_assert(sizeof(BinCellBox) == 8);

// What a cell's GetRect writes.
struct BinCellRect {
  LONG left, top, width, height;
  DWORD value;
};

struct IFlowCell : IUnknown {
  virtual HRESULT GetPrevious(IFlowCell** cell) = 0;  // 3: E_FAIL at the first cell
  virtual HRESULT GetNext(IFlowCell** cell) = 0;      // 4: E_FAIL at the last cell
  virtual HRESULT Invalidate() = 0;
  // 6: the cell shows the group record (or nothing), its sprite gets the size, and it moves by
  // the change of the box's offsets; the new box is kept.
  virtual HRESULT SetContent(const BinGroupRecord* record, LONG width, LONG height, const BinCellBox* box) = 0;
  virtual HRESULT SetData(DWORD value) = 0;
  virtual HRESULT GetRect(BinCellRect* rect) = 0;
  virtual DWORD ModifyState(DWORD set, DWORD clear) = 0;  // 9: returns the new state
  virtual HRESULT MoveTo(LONG x, LONG y) = 0;
  virtual DWORD GetState() = 0;
  virtual DWORD GetData() = 0;
  virtual HRESULT GetPosition(LONG* x, LONG* y) = 0;
};

struct IFlowLayout : IUnknown {
  virtual HRESULT Init(IDisplayView* display, const RECT* window) = 0;  // 3
  virtual HRESULT SetMetrics(const BinFlowMetrics* metrics) = 0;
  virtual HRESULT SetFlags(DWORD set, DWORD clear) = 0;
  virtual HRESULT ScrollTo(LONG x, LONG y) = 0;
  virtual HRESULT SetDisplaySize(LONG width, LONG height) = 0;
  virtual HRESULT SetRect(const RECT* area) = 0;
  virtual HRESULT GetInfo(BinFlowInfo* info) = 0;
  virtual HRESULT SetHeader(const BinGroupRecord* record, LONG width, LONG height) = 0;   // 10
  virtual HRESULT SetOverlay(const BinGroupRecord* record, LONG width, LONG height) = 0;  // 11
  virtual HRESULT Layout(BOOL invalidate) = 0;
  virtual HRESULT GetFirstCell(IFlowCell** cell) = 0;                       // 13: E_FAIL without cells
  virtual HRESULT CellFromPoint(IFlowCell** cell, LONG x, LONG y) = 0;      // 14: null when none
  // 15: the layout holds the only reference; *cell is not an extra one.
  virtual HRESULT AddCell(IFlowCell** cell, LONG width, LONG height, const BinCellBox* box, LONG unused1,
                          LONG unused2, DWORD value) = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT RemoveCell(IFlowCell* cell) = 0;
  // 18: the marked cell (no reference added) and whether the gap opens after it.
  virtual HRESULT TrackInsertMark(LONG x, LONG y, IFlowCell** cell, BYTE* after) = 0;
  virtual HRESULT ClearInsertMark() = 0;
  virtual HRESULT ScrollToClamped(LONG x, LONG y) = 0;  // 20
};
