// The geometry of display-list elements: where a record's box lands in the clip (rectangles that
// only touch the clip are outside it), lines cut to the clip in 16.16, the 9.23 gradient set-up
// and the rows or columns that rules fall on.
#pragma once

#include <cstdint>
#include <optional>

#include "binsrv/bitmap_surface.h"

namespace binsrv {

// A record's box, in 64 bits so that x + width cannot overflow.
struct ElementBox {
  std::int64_t left, top, right, bottom;

  static ElementBox of(LONG x, LONG y, std::int64_t width, std::int64_t height) {
    return {x, y, x + width, y + height};
  }
  LONG width() const { return static_cast<LONG>(right - left); }
  LONG height() const { return static_cast<LONG>(bottom - top); }
};

// The part of the box to draw: the box itself when it lies within the clip, the intersection
// when it overlaps it, nothing otherwise.
std::optional<ElementBox> visible_part(const ElementBox& box, const RECT& clip);

// A segment between 16.16 end points.
struct Segment {
  std::int64_t x0, y0, x1, y1;
};
// Cohen-Sutherland against the clip taken as inclusive 16.16 bounds (left << 16 to
// (right << 16) - 1, top << 16 to (bottom << 16) - 1), crossings computed in double precision
// and truncated; nothing when the segment lies outside.
std::optional<Segment> clip_segment(Segment s, const RECT& clip);

// The gradient record of a box with four corner levels (one channel each of A, R, G, B), started
// at the box's pixel (columns, rows) from its top-left.
struct CornerLevels {
  LONG topLeft, topRight, bottomLeft, bottomRight;
};
struct GradientCorners {
  CornerLevels a, r, g, b;
};
BinGradientRecord gradient_record(const GradientCorners& corners, LONG width, LONG height, LONG columns, LONG rows,
                                  LONG drawnWidth, LONG drawnHeight);

// The first of the coordinates from `first` on where coordinate + phase is a multiple of
// spacing (spacing above 0).
std::int64_t first_rule(std::int64_t first, LONG phase, LONG spacing);

}  // namespace binsrv
