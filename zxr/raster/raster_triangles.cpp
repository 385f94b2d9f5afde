// Textured triangles: setup, clipping, perspective subdivision and the span renderers. Spans
// are appended at the caller's array from its count on; the caller gives the room.
#include <algorithm>
#include <new>
#include <vector>

#include "zxr/kernels/triangle.h"
#include "zxr_raster.h"

namespace zxr {

namespace {

// The spans are collected in a local vector and copied out once setup has finished, so running out
// of memory leaves both the caller's array and the count unchanged. With *count at 3 and two new
// spans, entries 3 and 4 are written and the count becomes 5.
template <class Setup>
HRESULT append_spans(ZxrSpan* spans, LONG* count, Setup&& setup) {
  try {
    std::vector<ZxrSpan> made;
    setup(made);
    std::copy(made.begin(), made.end(), spans + *count);
    *count += static_cast<LONG>(made.size());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return 0;
}

// Draws in array order, so where spans overlap the later one is drawn over the earlier. A zero or
// negative count draws nothing.
template <class Draw>
HRESULT draw_each(const ZxrSpan* spans, LONG count, Draw&& draw) {
  for (LONG i = 0; i < count; ++i) draw(spans[i]);
  return 0;
}

}  // namespace

// No clip rectangle is taken here, unlike in the two methods below. The triangle, the array and
// the count are used unchecked and must not be null.
HRESULT ZxrRaster::SetupTransform(const ZxrTriangle* triangle, ZxrSpan* spans, LONG* count) {
  return append_spans(spans, count, [&](std::vector<ZxrSpan>& out) { setup_transform(*triangle, out); });
}

// The unnamed argument is ignored; the clipping works from the triangle and the clip rectangle
// alone.
HRESULT ZxrRaster::DrawQuad(const ZxrTriangle* triangle, ZxrSpan* spans, LONG* count, LONG, const RECT* clip) {
  return append_spans(spans, count, [&](std::vector<ZxrSpan>& out) { clip_and_setup(*triangle, *clip, out); });
}

// The work triangle is passed on as a writable reference while the three vertices stay const, so
// the caller should not count on its contents surviving the call.
HRESULT ZxrRaster::DrawTransformed(const RECT* clip, ZxrTriangle* work, const ZxrVertex* a, const ZxrVertex* b,
                                   const ZxrVertex* c, ZxrSpan* spans, LONG* count) {
  return append_spans(spans, count,
                      [&](std::vector<ZxrSpan>& out) { setup_perspective(*work, *a, *b, *c, *clip, out); });
}

HRESULT ZxrRaster::DrawSpans24(const ZxrSpan* spans, LONG count) { return draw_each(spans, count, draw_span_16); }
HRESULT ZxrRaster::DrawSpans32(const ZxrSpan* spans, LONG count) { return draw_each(spans, count, draw_span_32); }
HRESULT ZxrRaster::DrawSpansAlpha(const ZxrSpan* spans, LONG count) {
  return draw_each(spans, count, draw_span_alpha);
}

}  // namespace zxr
