// Span scalers: fill the rows of one trapezoid from a texture, stepping texture coordinates
// per pixel and per row (all 16.16).
#pragma once

#include "zxr/zxr_types.h"

namespace zxr {

void scale_span_bilinear_24(const ZxrSpan& span);   // 24-bit to 24-bit
void scale_span_bilinear_32(const ZxrSpan& span);   // 32-bit over 32-bit, alpha laid over
void scale_span_bilinear_24b(const ZxrSpan& span);  // 32-bit with alpha over 24-bit
void scale_span_nearest_24(const ZxrSpan& span);    // 24-bit to 24-bit, nearest texel

}  // namespace zxr
