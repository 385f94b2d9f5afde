// Span scalers: fill the rows of one trapezoid from a texture, stepping texture coordinates
// per pixel and per row (all 16.16).
#pragma once

#include "zxr/zxr_types.h"

namespace zxr {

// How a bilinear span starts its rows and which pixels it draws. Before a row's first pixel the
// texture position moves back by the left edge's fraction f (its bits 8-15) times the per-pixel
// steps: (f * step) >> 8, or (step >> 8) * f.
struct SpanRule {
  bool stepShiftedFirst = false;
  bool onlyPositive = false;  // a pixel is drawn only where u > 0 and v > 0
};

void scale_span_bilinear_24(const ZxrSpan& span, SpanRule rule = {});  // 24-bit to 24-bit
void scale_span_bilinear_32(const ZxrSpan& span);   // 32-bit over 32-bit, alpha laid over
void scale_span_bilinear_24b(const ZxrSpan& span);  // 32-bit with alpha over 24-bit
void scale_span_nearest_24(const ZxrSpan& span);    // 24-bit to 24-bit, nearest texel

}  // namespace zxr
