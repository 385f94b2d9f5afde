// The textured span renderers of the two tables. The plain one is the graphics library's
// bilinear span (12-bit fractions, weights summing to 4095 squared) that steps back from the
// left edge by (step >> 8) * f, draws a pixel only where u > 0 and v > 0, and updates the
// record. The MMX one has 8-bit fractions and weights, draws every pixel and leaves the record.
#pragma once

#include "binsrv/bitmap_surface.h"

namespace binsrv {

void draw_textured_spans_plain(BinSpanRecord& span);
void draw_textured_spans_mmx(const BinSpanRecord& span);

}  // namespace binsrv
