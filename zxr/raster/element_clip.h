// Clip tests shared by the element drawers and the display list: a box x, y, width, height
// against a clip rectangle, where touching the clip counts as inside.
#pragma once

#include <algorithm>
#include <cstdint>

#include "win/types.h"

namespace zxr {

struct Box {
  std::int64_t left, top, right, bottom;

  static Box of(LONG x, LONG y, std::int64_t width, std::int64_t height) { return {x, y, x + width, y + height}; }
  bool outside(const RECT& c) const { return right < c.left || bottom < c.top || c.right < left || c.bottom < top; }
  bool within(const RECT& c) const {
    return left >= c.left && top >= c.top && right <= c.right && bottom <= c.bottom;
  }
  Box clipped(const RECT& c) const {
    return {std::max<std::int64_t>(left, c.left), std::max<std::int64_t>(top, c.top),
            std::min<std::int64_t>(right, c.right), std::min<std::int64_t>(bottom, c.bottom)};
  }
  bool empty() const { return right <= left || bottom <= top; }
  LONG width() const { return static_cast<LONG>(right - left); }
  LONG height() const { return static_cast<LONG>(bottom - top); }
};

// Where an element lands after clipping: nothing, the box as it is, or a smaller box.
enum class Placement { skipped, whole, clipped };

inline Placement place(const Box& box, const RECT& clip, Box& out) {
  if (box.outside(clip)) return Placement::skipped;
  if (box.within(clip)) {
    out = box;
    return Placement::whole;
  }
  out = box.clipped(clip);
  return out.empty() ? Placement::skipped : Placement::clipped;
}

}  // namespace zxr
