// binsrv2's line: the graphics library's line runs, started from 16.16 end points with the
// fractional part of the start carried into the first run, and plotted with an opacity.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxr/kernels/pixel.h"

namespace binsrv {

// A line between (x0, y0) and (x1, y1) in signed 16.16 pixel coordinates of the 24-bit buffer
// whose row 0 starts at bits. It stops at its last whole step along the minor axis, so
// horizontal and vertical lines, and those whose minor extent is under one pixel, draw nothing.
// Opacity 255 writes the colour; otherwise each byte becomes (d * (255 - a) + c * a) >> 8.
void draw_line_24(std::uint8_t* bits, std::ptrdiff_t stride, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                  std::int32_t y1, zxr::Px24 colour, std::uint8_t opacity);

}  // namespace binsrv
