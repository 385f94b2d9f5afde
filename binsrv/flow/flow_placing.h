// Placing cells in a flow: the running position, the row (column) maxima and the extent of one
// pass over the cells, and where each cell (or the insertion mark's slot) goes.
#pragma once

#include "binsrv/flow_layout.h"

namespace binsrv {

struct FlowMetrics {
  LONG beforeX = 0, beforeY = 0, afterX = 0, afterY = 0;
  LONG marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
};

// Internal flag bits.
inline constexpr DWORD kFlowRelayoutOnRect = 0x01;
inline constexpr DWORD kFlowVertical = 0x02;
inline constexpr DWORD kFlowScrollByLayer = 0x04;
inline constexpr DWORD kFlowNoCellInvalidate = 0x08;
inline constexpr DWORD kFlowReserveRow = 0x10;
inline constexpr DWORD kFlowWrap = 0x20;

// The caller's flag bits as internal ones.
DWORD internal_flow_flags(DWORD caller);

// How the reserve row is tested: a whole layout pass keeps it once it starts; adding a cell
// tests that cell alone; the mark's slot tests as a pass does without keeping it.
enum class ReserveRule { pass, single, mark };

class FlowPass {
 public:
  FlowPass(const FlowMetrics& metrics, DWORD flags, const RECT& area) : m_(metrics), flags_(flags), area_(area) {}

  // The starting position; row maxima and extent are left as they are.
  void restart();
  // Row maxima 0, extent all 0, no reserve in force.
  void reset_totals();
  // Places a box; `first` says no cell was placed before it (no new row is started for it).
  // Returns where the cell goes.
  POINT place(const BinCellBox& box, bool first, ReserveRule rule);

  POINT position() const { return {x_, y_}; }
  void set_position(POINT p) { x_ = p.x, y_ = p.y; }
  LONG row_width() const { return rowWidth_; }
  LONG row_height() const { return rowHeight_; }
  const RECT& extent() const { return extent_; }
  void set_extent(const RECT& e) { extent_ = e; }
  void set_area(const RECT& area) { area_ = area; }
  void set_metrics(const FlowMetrics& m) { m_ = m; }
  void set_flags(DWORD flags) { flags_ = flags; }

 private:
  void grow_extent(LONG px, LONG py, LONG boxWidth, LONG boxHeight);

  FlowMetrics m_;
  DWORD flags_;
  RECT area_;
  LONG x_ = 0, y_ = 0;
  LONG rowWidth_ = 0, rowHeight_ = 0;
  RECT extent_{};
  LONG passExtra_ = 0;
};

}  // namespace binsrv
