// The drop shadow that the views put under a picon: five shaded rectangles along the right and
// bottom edges of the rectangle, drawn as one gradient element (kind 12) of five records.
#pragma once

#include <array>

#include "binsrv/draw_surface.h"

namespace binsrv {

inline std::array<BinGradientRect, 5> BuildShadowRects(LONG x, LONG y, LONG width, LONG height, LONG dx, LONG dy) {
  // Corner values are shading strengths: 160 along the edges fading to 16 and 0 at the ends.
  return {{
      {x + width, y, dx, dy, 16, 0, 160, 16},                  // right, top corner
      {x + width, y + dy, dx, height - dy, 160, 16, 160, 16},  // right edge
      {x, y + height, dx, dy, 16, 160, 0, 16},                 // bottom, left corner
      {x + dx, y + height, width - dx, dy, 160, 160, 16, 16},  // bottom edge
      {x + width, y + height, dx, dy, 160, 16, 16, 0},         // bottom-right corner
  }};
}

}  // namespace binsrv
