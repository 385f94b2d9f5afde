/*
 * Computes where the next box of a flow goes, filling rows left to right or, with kFlowVertical,
 * columns top to bottom. Successive calls share one running position: place adds the leading gap,
 * wraps if needed, grows the extent and steps past the box. A fresh pass needs both restart and
 * reset_totals before its first box, since neither resets what the other does.
 */
#include "flow/flow_placing.h"

#include <algorithm>

namespace binsrv {

// Caller bits without a counterpart here are dropped.
DWORD internal_flow_flags(DWORD caller) {
  DWORD out = 0;
  if (caller & BIN_FLOW_RELAYOUT_ON_RECT) out |= kFlowRelayoutOnRect;
  if (caller & BIN_FLOW_VERTICAL) out |= kFlowVertical;
  if (caller & BIN_FLOW_SCROLL_BY_LAYER) out |= kFlowScrollByLayer;
  if (caller & BIN_FLOW_NO_CELL_INVALIDATE) out |= kFlowNoCellInvalidate;
  if (caller & BIN_FLOW_RESERVE_ROW) out |= kFlowReserveRow;
  if (caller & BIN_FLOW_WRAP) out |= kFlowWrap;
  return out;
}

void FlowPass::restart() {
  x_ = m_.marginLeft;
  y_ = m_.marginTop;
  if (flags_ & kFlowVertical) {
    x_ += m_.beforeX;
  } else {
    y_ += m_.beforeY;
  }
}

void FlowPass::reset_totals() {
  rowWidth_ = rowHeight_ = 0;
  extent_ = {};
  passExtra_ = 0;
}

void FlowPass::grow_extent(LONG px, LONG py, LONG boxWidth, LONG boxHeight) {
  extent_.left = std::min(extent_.left, px);
  extent_.top = std::min(extent_.top, py);
  extent_.right = std::max(extent_.right, px + boxWidth + 2);
  extent_.bottom = std::max(extent_.bottom, py + boxHeight + 2);
  extent_.left = std::max<LONG>(extent_.left, 0);
  extent_.top = std::max<LONG>(extent_.top, 0);
}

POINT FlowPass::place(const BinCellBox& box, bool first, ReserveRule rule) {
  const bool wrap = (flags_ & kFlowWrap) != 0;
  if ((flags_ & kFlowVertical) == 0) {
    const LONG step = m_.afterX + box.width;
    x_ += m_.beforeX;
    if (wrap && x_ + step + m_.marginRight >= area_.right) {
      x_ = m_.marginLeft + m_.beforeX;
      // The finished row's height must be used before it is cleared below; its trailing gap and
      // the new row's leading gap are both added.
      if (!first) y_ += rowHeight_ + m_.beforeY + m_.afterY;
      rowHeight_ = 0;
    }
    LONG extra = 0;
    if ((flags_ & kFlowReserveRow) != 0) {
      const LONG rowExtra = m_.marginBottom + m_.afterY + box.height;
      // True when another box of this size would wrap after this one. With beforeX, afterX and
      // marginRight 10, width 50 and area right 200, x_ = 80 gives 80 + 120 + 10 + 10 = 220, so a
      // row is reserved.
      const bool full = x_ + 2 * step + m_.beforeX + m_.marginRight >= area_.right;
      if (rule == ReserveRule::pass) {
        if (full) passExtra_ = rowExtra;
        extra = passExtra_;
      } else if (rule == ReserveRule::mark) {
        extra = full ? rowExtra : 0;
      } else if (x_ + box.x + 2 * (m_.marginRight + m_.afterX + box.width) >= area_.right) {
        extra = rowExtra;
      }
    }
    const POINT at{x_ + box.x, y_ + box.y};
    grow_extent(at.x, at.y, m_.marginRight + step, extra + m_.afterY + m_.marginBottom + box.height);
    x_ += step;
    rowWidth_ = std::max<LONG>(rowWidth_, box.width);
    rowHeight_ = std::max<LONG>(rowHeight_, box.height);
    return at;
  }
  // Columns mirror the row case with the axes swapped, but kFlowReserveRow has no effect here.
  const LONG step = m_.afterY + box.height;
  y_ += m_.beforeY;
  if (wrap && y_ + step + m_.marginBottom >= area_.bottom) {
    y_ = m_.marginTop + m_.beforeY;
    if (!first) x_ += rowWidth_ + m_.beforeX + m_.afterX;
    rowWidth_ = 0;
  }
  const POINT at{x_ + box.x, y_ + box.y};
  grow_extent(at.x, at.y, m_.marginRight + m_.afterX + box.width, step + m_.marginBottom);
  y_ += step;
  rowWidth_ = std::max<LONG>(rowWidth_, box.width);
  rowHeight_ = std::max<LONG>(rowHeight_, box.height);
  return at;
}

}  // namespace binsrv
