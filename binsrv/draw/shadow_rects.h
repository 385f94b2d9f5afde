// The drop shadow that the views put under a picon: five shaded rectangles along the right and
// bottom edges of the rectangle, drawn as one gradient element of five records.
#pragma once

#include <array>

#include "binsrv/draw_surface.h"

namespace binsrv {

std::array<BinGradientRect, 5> BuildShadowRects(LONG x, LONG y, LONG width, LONG height, LONG dx, LONG dy);

}  // namespace binsrv
