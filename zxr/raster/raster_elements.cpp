// Element lists drawn with clipping: the list walk and one drawer per element kind.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "element_clip.h"
#include "zxr/kernels/scale_walk.h"
#include "zxr/kernels/span_scale.h"
#include "zxr/kernels/triangle.h"
#include "zxr/zxr_elements.h"
#include "zxr_raster.h"

namespace zxr {

namespace {

// Draws element lists onto a 24-bit surface, clipping each element as it is drawn. DrawElement
// walks the entries in list order and either draws a kind itself or passes the record to the
// drawer for that kind. The drawers cut their area with Box and place, or with clip_segment for
// lines, and then call the raster's fill, line, text and blit methods with surface addresses from
// pixel_at. Scale factors change only pictures and the two stand-alone fill drawers; the other
// kinds ignore them. The clip must lie inside the surface, because nothing here tests against the
// surface's own size.
BYTE* pixel_at(const ZxrSurface& s, std::int64_t x, std::int64_t y) {
  return s.bits + static_cast<std::ptrdiff_t>(y) * s.stride + static_cast<std::ptrdiff_t>(x) * 3;
}

// The block of a translucent fill over an area of the surface: the colour rides in the source
// pointer, as BlendFill24 takes it.
ZxrBlitBlock blend_fill_block(const ZxrSurface& s, std::int64_t left, std::int64_t top, LONG width, LONG height,
                              DWORD colour) {
  // Starts zeroed, so the source stride, steps and fractions that a plain fill does not set are 0.
  ZxrBlitBlock block{};
  block.destination = pixel_at(s, left, top);
  block.destinationStride = s.stride;
  block.width = width;
  block.height = height;
  block.source = reinterpret_cast<const BYTE*>(static_cast<std::uintptr_t>(colour));
  return block;
}

// A 0.32 step for a scale factor: the reciprocal when enlarging, the factor itself when
// reducing, and 1 for an unscaled axis.
DWORD step_for(float scale) {
  // Either branch gives a fraction of a whole pixel that fits 32 bits: a scale of 2.0 and a scale
  // of 0.5 both yield 2147483648. The step therefore does not tell enlarging from reducing, and
  // the caller has to pick the kernel by the scale itself.
  if (scale > 1.0f) return static_cast<DWORD>(4294967296.0 / scale);
  if (scale == 1.0f) return 1;
  return static_cast<DWORD>(static_cast<double>(scale) * 4294967296.0);
}

// trunc(v * scale) in single precision, as a length; scales that are not positive numbers
// give nothing to draw.
std::int64_t scaled(LONG v, float scale) {
  // Written as a negated comparison so that NaN, which fails every comparison, also ends here.
  if (!(scale > 0.0f)) return 0;
  const float product = static_cast<float>(v) * scale;
  // The fraction is dropped, so a length of 5 at scale 0.5 gives 2. The clamp keeps a huge product
  // within a range that the conversion to a 64-bit integer can hold.
  return static_cast<std::int64_t>(std::clamp(std::trunc(product), -2147483648.0f, 2147483647.0f));
}

// Outcodes of the line clipper against inclusive bounds.
constexpr int kLeft = 1, kRight = 2, kAbove = 4, kBelow = 8;

struct Bounds {
  std::int64_t left, top, right, bottom;  // inclusive
};

int outcode(std::int64_t x, std::int64_t y, const Bounds& b) {
  return (x < b.left ? kLeft : 0) | (x > b.right ? kRight : 0) | (y < b.top ? kAbove : 0) | (y > b.bottom ? kBelow : 0);
}

// Cuts the segment to the bounds; false when nothing of it is left.
bool clip_segment(std::int64_t& x0, std::int64_t& y0, std::int64_t& x1, std::int64_t& y1, const Bounds& b) {
  int c0 = outcode(x0, y0, b), c1 = outcode(x1, y1, b);
  // Each turn moves one outside end point onto one bound and computes its outcode again, since the
  // new point may still lie outside on the other axis. With bounds 0 to 9 on both axes, the
  // segment from (-5, 0) to (5, 10) first becomes (0, 5) to (5, 10) and then (0, 5) to (4, 9).
  while (c0 != 0 || c1 != 0) {
    // A shared bit means both ends lie beyond the same bound, so no part can be visible. Past this
    // test the two ends differ on the axis being cut, which keeps the divisions below from
    // dividing by zero.
    if ((c0 & c1) != 0) return false;
    const bool first = c0 != 0;
    const int code = first ? c0 : c1;
    std::int64_t x = 0, y = 0;
    if (code & kBelow) {
      y = b.bottom;
      // Multiplying before dividing keeps the slope's fraction until the end; the integer division
      // then truncates toward zero.
      x = x0 + (y - y0) * (x1 - x0) / (y1 - y0);
    } else if (code & kAbove) {
      y = b.top;
      x = x0 + (y - y0) * (x1 - x0) / (y1 - y0);
    } else if (code & kRight) {
      x = b.right;
      y = y0 + (x - x0) * (y1 - y0) / (x1 - x0);
    } else {
      x = b.left;
      y = y0 + (x - x0) * (y1 - y0) / (x1 - x0);
    }
    if (first) {
      x0 = x, y0 = y, c0 = outcode(x0, y0, b);
    } else {
      x1 = x, y1 = y, c1 = outcode(x1, y1, b);
    }
  }
  return true;
}

}  // namespace

HRESULT ZxrRaster::DrawElementAt(const ZxrSurface* surface, const ZxrElementList* elements, const RECT* clip) {
  return DrawElement(surface, elements, clip, 1.0f, 1.0f);
}

HRESULT ZxrRaster::DrawElement(const ZxrSurface* surface, const ZxrElementList* elements, const RECT* clip,
                               float scaleX, float scaleY) {
  if (surface == nullptr || elements == nullptr || clip == nullptr) return E_POINTER;
  for (DWORD i = 0; i < elements->count; ++i) {
    const ZxrElementEntry& entry = elements->entries[i];
    // The low 16 bits hold the kind and the high 16 bits a record count, so 0x30000 added to a
    // kind means three records in a row. Without high bits the count is 1. Only fills, gradients
    // and ruled lines use the count; the other kinds draw a single record.
    const LONG kind = static_cast<LONG>(entry.kind & 0xFFFF);
    const LONG count = entry.kind >= 0x10000 ? static_cast<LONG>(entry.kind >> 16) : 1;
    const void* record = entry.record;
    switch (kind) {
      case ZXR_ELEMENT_FILL:
      case ZXR_ELEMENT_BLEND_FILL: {
        const auto* fills = static_cast<const ZxrFillRecord*>(record);
        for (LONG k = 0; k < count; ++k) {
          const ZxrFillRecord& f = fills[k];
          Box area{};
          // Whole and clipped boxes are treated alike because place has written the area to draw
          // in both cases. Fills in a list keep their recorded size whatever the scale is.
          if (place(Box::of(f.x, f.y, f.width, f.height), *clip, area) == Placement::skipped) continue;
          if (kind == ZXR_ELEMENT_FILL) {
            Fill24(f.colour, pixel_at(*surface, area.left, area.top), area.width(), area.height(), surface->stride);
          } else {
            const ZxrBlitBlock block =
                blend_fill_block(*surface, area.left, area.top, area.width(), area.height(), f.colour);
            BlendFill24(&block);
          }
        }
        break;
      }
      case ZXR_ELEMENT_LINE: DrawLineElement(surface, record, clip, scaleX, scaleY); break;
      case ZXR_ELEMENT_TEXT_AT: DrawTextElementAt(surface, record, clip, scaleX, scaleY); break;
      case ZXR_ELEMENT_TEXT: DrawTextElement(surface, record, clip, scaleX, scaleY); break;
      case ZXR_ELEMENT_TEXT_BOX_AT: DrawTextBoxElementAt(surface, record, clip, scaleX, scaleY); break;
      case ZXR_ELEMENT_TEXT_BOX: DrawTextBoxElement(surface, record, clip, scaleX, scaleY); break;
      case ZXR_ELEMENT_QUADS: DrawPolygonElement(surface, record, clip, scaleX, scaleY); break;
      case ZXR_ELEMENT_NOTHING:
        DrawNothingElement(reinterpret_cast<LONG_PTR>(surface), reinterpret_cast<LONG_PTR>(record),
                           reinterpret_cast<LONG_PTR>(clip), scaleX, scaleY);
        break;
      case ZXR_ELEMENT_IMAGE24: DrawImageElement24(surface, record, clip, scaleX, scaleY); break;
      case ZXR_ELEMENT_IMAGE32: DrawImageElement32(surface, record, clip, scaleX, scaleY); break;
      case ZXR_ELEMENT_GRADIENTS: GradientRects24(surface, record, clip, count); break;
      case ZXR_ELEMENT_BLEND_GRADIENTS: BlendGradientRects24(surface, record, clip, count); break;
      case ZXR_ELEMENT_RULED_LINES: {
        const auto* rules = static_cast<const ZxrRuleRecord*>(record);
        for (LONG k = 0; k < count; ++k) {
          const ZxrRuleRecord& r = rules[k];
          const std::int64_t left = std::max<std::int64_t>(clip->left, r.x);
          const std::int64_t right = std::min<std::int64_t>(clip->right, std::int64_t{r.x} + r.width);
          // A step of zero or less is skipped here, since the code below divides by the step and
          // advances the row by it.
          if (right - left <= 0 || r.step <= 0) continue;
          // Rows on multiples of the step counted from the surface's row 0, from the clip's top.
          const std::int64_t step = r.step;
          // Rounds the clip's top up to a multiple of the step. A top of 10 with step 4 gives 12;
          // a top of -10 gives -8, which is why the negative case divides the positive value and
          // negates the result.
          const std::int64_t first = clip->top >= 0 ? (clip->top + step - 1) / step * step : -(-clip->top / step * step);
          // The end is exclusive. With y 5, step 4 and count 3 it is 17, so a clip from 10 to 100
          // gets rows 12 and 16.
          const std::int64_t end = std::min<std::int64_t>(clip->bottom, std::int64_t{r.y} + step * r.count);
          for (std::int64_t row = first; row < end; row += step) {
            Fill24(r.colour, pixel_at(*surface, left, row), static_cast<LONG>(right - left), 1, surface->stride);
          }
        }
        break;
      }
      default: break;
    }
  }
  return 0;
}

HRESULT ZxrRaster::DrawLineElement(const ZxrSurface* surface, const void* element, const RECT* clip, float, float) {
  if (surface == nullptr || element == nullptr || clip == nullptr) return E_POINTER;
  const auto& line = *static_cast<const ZxrLineRecord*>(element);
  std::int64_t x0 = line.x0, y0 = line.y0, x1 = line.x1, y1 = line.y1;
  // The RECT's right and bottom are exclusive but the line clipper's bounds are inclusive, so a
  // clip from 0 to 100 allows columns 0 to 99. Widening comes before the subtraction so that it
  // cannot wrap.
  const Bounds bounds{clip->left, clip->top, std::int64_t{clip->right} - 1, std::int64_t{clip->bottom} - 1};
  if (!clip_segment(x0, y0, x1, y1, bounds)) return 0;
  return DrawLine24(surface->bits, surface->stride, static_cast<LONG>(x0), static_cast<LONG>(y0),
                    static_cast<LONG>(x1), static_cast<LONG>(y1), line.colour);
}

HRESULT ZxrRaster::DrawTextElementAt(const ZxrSurface* surface, const void* element, const RECT* clip, float scaleX,
                                     float scaleY) {
  return DrawTextElement(surface, element, clip, scaleX, scaleY);
}

HRESULT ZxrRaster::DrawTextElement(const ZxrSurface* surface, const void* element, const RECT* clip, float, float) {
  if (surface == nullptr || element == nullptr || clip == nullptr) return E_POINTER;
  const auto& t = *static_cast<const ZxrTextRecord*>(element);
  Box box{};
  switch (place(Box::of(t.x, t.y, t.width, t.height), *clip, box)) {
    case Placement::skipped: break;
    case Placement::whole: DrawText24(t.font, t.text, surface, t.x, t.y); break;
    case Placement::clipped: {
      // The window is relative to the text's origin while the draw position is the clipped corner.
      // Text at y 10 clipped from y 14 is drawn at 14 with a window top of 4.
      const RECT window{static_cast<LONG>(box.left - t.x), static_cast<LONG>(box.top - t.y),
                        static_cast<LONG>(box.right - t.x), static_cast<LONG>(box.bottom - t.y)};
      DrawTextBox(t.font, t.text, surface, static_cast<LONG>(box.left), static_cast<LONG>(box.top), &window);
      break;
    }
  }
  return 0;
}

HRESULT ZxrRaster::DrawTextBoxElementAt(const ZxrSurface* surface, const void* element, const RECT* clip,
                                        float scaleX, float scaleY) {
  return DrawTextBoxElement(surface, element, clip, scaleX, scaleY);
}

HRESULT ZxrRaster::DrawTextBoxElement(const ZxrSurface* surface, const void* element, const RECT* clip, float,
                                      float) {
  if (surface == nullptr || element == nullptr || clip == nullptr) return E_POINTER;
  const auto& t = *static_cast<const ZxrTextBoxRecord*>(element);
  // The visible size comes from the window, not from the record's width and height.
  const Box drawn = Box::of(t.x, t.y, std::int64_t{t.windowRight} - t.windowLeft,
                            std::int64_t{t.windowBottom} - t.windowTop);
  Box box{};
  switch (place(drawn, *clip, box)) {
    case Placement::skipped: break;
    case Placement::whole: {
      const RECT window{t.windowLeft, t.windowTop, t.windowRight, t.windowBottom};
      DrawTextBox(t.font, t.text, surface, t.x, t.y, &window);
      break;
    }
    case Placement::clipped: {
      // The part cut off at the left or top moves the window's edge by the same amount, so the
      // remaining text stays where it was on the surface.
      const RECT window{static_cast<LONG>(t.windowLeft + box.left - t.x), static_cast<LONG>(t.windowTop + box.top - t.y),
                        static_cast<LONG>(t.windowLeft + box.right - t.x),
                        static_cast<LONG>(t.windowTop + box.bottom - t.y)};
      DrawTextBox(t.font, t.text, surface, static_cast<LONG>(box.left), static_cast<LONG>(box.top), &window);
      break;
    }
  }
  return 0;
}

HRESULT ZxrRaster::DrawFillElement(const ZxrSurface* surface, const void* element, const RECT* clip, float scaleX,
                                   float scaleY) {
  if (surface == nullptr || element == nullptr || clip == nullptr) return E_POINTER;
  const auto& f = *static_cast<const ZxrFillRecord*>(element);
  // Only the size is scaled; the position stays as recorded. A scale that is not positive gives a
  // size of 0 and so an empty area.
  const Box area = Box::of(f.x, f.y, scaled(f.width, scaleX), scaled(f.height, scaleY))
                       .clipped(*clip);
  if (area.empty()) return 0;
  return Fill24(f.colour, pixel_at(*surface, area.left, area.top), area.width(), area.height(), surface->stride);
}

HRESULT ZxrRaster::DrawBlendFillElement(const ZxrSurface* surface, const void* element, const RECT* clip,
                                        float scaleX, float scaleY) {
  if (surface == nullptr || element == nullptr || clip == nullptr) return E_POINTER;
  const auto& f = *static_cast<const ZxrFillRecord*>(element);
  const Box area = Box::of(f.x, f.y, scaled(f.width, scaleX), scaled(f.height, scaleY))
                       .clipped(*clip);
  if (area.empty()) return 0;
  // The block takes the clipped area, and the colour keeps its alpha in the low byte, where
  // BlendFill24 reads it.
  const ZxrBlitBlock block = blend_fill_block(*surface, area.left, area.top, area.width(), area.height(), f.colour);
  return BlendFill24(&block);
}

HRESULT ZxrRaster::DrawPolygonElement(const ZxrSurface* surface, const void* element, const RECT* clip, float,
                                      float) {
  if (surface == nullptr || element == nullptr || clip == nullptr) return E_POINTER;
  const auto& q = *static_cast<const ZxrQuadRecord*>(element);
  // The spans of a clipped quad are collected as many as there are (no fixed span area).
  std::vector<ZxrSpan> spans;
  for (LONG i = 0; i < q.count; ++i) {
    // Works on a copy, because the surface's address and stride are written into it and the
    // caller's record is const.
    ZxrTriangle quad = q.quads[i];
    quad.destination = surface->bits;
    quad.destinationStride = surface->stride;
    // Emptied for each quad so that no span of the previous one is drawn again; the vector's
    // memory is reused.
    spans.clear();
    clip_and_setup(quad, *clip, spans);
    for (const ZxrSpan& span : spans) scale_span_nearest_24(span);
  }
  return 0;
}

HRESULT ZxrRaster::DrawImageElement24(const ZxrSurface* surface, const void* element, const RECT* clip, float scaleX,
                                      float scaleY) {
  return DrawImageElement(surface, element, clip, scaleX, scaleY, false);
}

HRESULT ZxrRaster::DrawImageElement32(const ZxrSurface* surface, const void* element, const RECT* clip, float scaleX,
                                      float scaleY) {
  return DrawImageElement(surface, element, clip, scaleX, scaleY, true);
}

HRESULT ZxrRaster::DrawImageElement(const ZxrSurface* surface, const void* element, const RECT* clip, float scaleX,
                                    float scaleY, bool alpha) {
  if (surface == nullptr || element == nullptr || clip == nullptr) return E_POINTER;
  const auto& image = *static_cast<const ZxrImageRecord*>(element);
  const int bytesPerPixel = alpha ? 4 : 3;
  // Zero, negative and NaN scales draw nothing, so the steps below are computed from positive
  // scales only.
  if (!(scaleX > 0.0f) || !(scaleY > 0.0f)) return 0;
  // The kernel is chosen by the scale across and walks the rows the same way, so a scale down
  // of another kind would walk rows the picture does not have: 1:1 across copies the picture
  // at its own size, and enlarging or reducing needs the same on both axes.
  if (scaleX == 1.0f) scaleY = 1.0f;
  // Both axes must enlarge or both must reduce. A scale of 0.5 across and 1.0 down draws nothing,
  // while 1.0 across has already forced the other axis to 1.0.
  if ((scaleX < 1.0f) != (scaleY < 1.0f) || (scaleX > 1.0f) != (scaleY > 1.0f)) return 0;
  // Clipping is done on the scaled size, so the area is in surface pixels and not in picture
  // pixels.
  const Box drawn = Box::of(image.x, image.y, scaled(image.width, scaleX), scaled(image.height, scaleY));
  Box area{};
  const Placement placement = place(drawn, *clip, area);
  if (placement == Placement::skipped) return 0;
  // The zeroed fractions are the starting point for a picture drawn whole; only a clipped one sets
  // them below.
  ZxrBlitBlock block{};
  block.destination = pixel_at(*surface, area.left, area.top);
  block.destinationStride = surface->stride;
  block.width = area.width();
  block.height = area.height();
  block.source = image.bits;
  block.sourceStride = image.stride;
  block.stepX = step_for(scaleX);
  block.stepY = step_for(scaleY);
  if (placement == Placement::clipped) {
    // The kernel's walk over the whole picture is carried to the first pixel and row drawn, so
    // that a clipped picture (a sprite drawn in pieces) samples what it samples drawn whole.
    const Walk walk = scaleX == 1.0f  ? Walk::identity
                      : scaleX > 1.0f ? Walk::magnify
                      : alpha         ? Walk::shrink_additive
                                      : Walk::shrink_nearest;
    // The distance walked is the number of target pixels cut off: a picture at x 10 clipped from x
    // 14 is walked 4 steps. The walk kind has to match the kernel chosen at the end, or the
    // clipped part would sample other source pixels.
    const WalkPoint column = walk_to(walk, 0, block.stepX, area.left - image.x);
    const WalkPoint row = walk_to(walk, 0, block.stepY, area.top - image.y);
    // The accumulators carry the part of a source pixel already covered, so the kernel goes on in
    // mid-step. The indexes count whole source rows and columns and move the source pointer
    // instead.
    block.fractionX = column.accumulator;
    block.fractionY = row.accumulator;
    block.source += static_cast<std::ptrdiff_t>(row.index) * image.stride +
                    static_cast<std::ptrdiff_t>(column.index) * bytesPerPixel;
  }
  // The scale across picks the kernel and alpha picks its 32-bit form; the checks above have
  // already made the scale down agree.
  if (scaleX == 1.0f) return alpha ? AlphaBlit32(&block) : Blit24(&block);
  if (scaleX < 1.0f) return alpha ? AlphaShrinkBlit32(&block) : ShrinkBlit24(&block);
  if (scaleY > 1.0f) return alpha ? AlphaMagnifyBlit32(&block) : MagnifyBlit24(&block);
  return 0;
}

}  // namespace zxr
