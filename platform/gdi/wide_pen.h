// Lines of pens wider than a pixel, drawn as their outline: the round nib swept along every
// segment of a path makes one shape (two edges offset by half the width and a round end at each
// point), and that shape is filled once, row by row within the clip. The cost follows the
// pixels the line covers, never the line's length times the nib's area, and every pixel is
// written once whatever the mix mode.
#pragma once

#include <cstdint>
#include <span>

#include "gdi/raster.h"

namespace norv::gdi {

// Strokes the path through `points` (device coordinates) with a round pen `width` pixels wide
// (2 or more). The nib at point (x, y) covers what a nib stamped there covers: pixel rows whose
// centres lie within width / 2 of the nib's centre, which is (x + 0.5, y + 0.5) for odd widths
// and (x + 0.5, y) for even ones. A closed path also joins its last point to its first; an open
// one leaves out its last point, as a line leaves out its end pixel.
void stroke_wide_path(Painter& painter, std::span<const POINT> points, bool closed, int width,
                      std::uint32_t value, int rop2);

}  // namespace norv::gdi
