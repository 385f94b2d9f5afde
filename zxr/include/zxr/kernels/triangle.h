// Textured triangles: setup into span records, clipping to a rectangle, one level of
// perspective subdivision, and the span renderers over a 256 x 256 wrapping texture.
#pragma once

#include <vector>

#include "zxr/zxr_types.h"

namespace zxr {

// Appends one or two spans for a triangle whose corners are sorted by y (none when it covers
// no whole row).
void setup_transform(const ZxrTriangle& triangle, std::vector<ZxrSpan>& spans);
// How a corner made where an edge crosses a clip side gets its other coordinates: the graphics
// library truncates the interpolated difference and adds it, the bin browser truncates the sum
// computed in double precision.
enum class CrossingMath { integer, truncated_double };

// Clips the triangle to the rectangle (left, right, top, bottom in that order), fans what is left
// from its first corner into triangles and sets each up.
void clip_and_setup(const ZxrTriangle& triangle, const RECT& clip, std::vector<ZxrSpan>& spans,
                    CrossingMath math = CrossingMath::integer);
// Splits a perspective triangle at its edge midpoints (texture coordinates corrected by depth)
// and sets up the four parts, clipping those that reach outside the rectangle.
void setup_perspective(const ZxrTriangle& work, const ZxrVertex& a, const ZxrVertex& b, const ZxrVertex& c,
                       const RECT& clip, std::vector<ZxrSpan>& spans);

// Nearest-texel renderers; u and v wrap modulo 256.
void draw_span_16(const ZxrSpan& span);     // 16-bit texels into 16-bit pixels
void draw_span_32(const ZxrSpan& span);     // 32-bit texels into 32-bit pixels
void draw_span_alpha(const ZxrSpan& span);  // 32-bit texels' colour bytes into 24-bit pixels

}  // namespace zxr
