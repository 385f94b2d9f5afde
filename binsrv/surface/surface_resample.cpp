// Cubic resampling, textured spans, the blur and the conversion to palette indices.
#include <algorithm>

#include "kernels/textured_span.h"
#include "surface/bitmap_surface_object.h"
#include "zxr/kernels/dither_palette8.h"
#include "zxr/kernels/filters.h"
#include "zxr/kernels/resample_cubic.h"

namespace binsrv {

using zxr::Px24;
using zxr::Px32;
using zxr::Px8;

namespace {

// binsrv2's resamplers are the library's with another window: the working row's first entry is
// replaced by the second, so output column x reads around source column x + 1; every y start is
// taken in fixed-point units as it is given; columns and rows are counted by truncation; and the
// 24-bit form keeps positions in 4.28 where the library's uses 2.30.
constexpr zxr::CubicLayout window(zxr::CubicLayout layout, int fractionBits) {
  layout.fractionBits = fractionBits;
  layout.startYRaw = true;
  layout.firstTap = 0;
  layout.lowestColumn = 1;
  layout.countByTruncation = true;
  return layout;
}
constexpr zxr::CubicLayout kCubic24 = window(zxr::kCubic24, 28);
constexpr zxr::CubicLayout kCubic32To24 = window(zxr::kCubic32To24, 16);
constexpr zxr::CubicLayout kCubic32 = window(zxr::kCubic32, 16);
constexpr zxr::CubicLayout kCubic24To32 = window(zxr::kCubic24To32, 16);

HRESULT cubic(const zxr::CubicLayout& layout, const BYTE* source, BYTE* destination, LONG sourceStride,
              LONG destinationStride, LONG width, LONG height, float scaleX, float scaleY, float offsetX,
              float offsetY) {
  try {
    zxr::resample_cubic({source, destination, sourceStride, destinationStride, width, height, scaleX, scaleY, offsetX,
                         offsetY},
                        layout);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Rows wider than this keep their columns beyond it as they are.
constexpr LONG kPaletteColumns = 1024;

}  // namespace

HRESULT BitmapSurface::ResampleCubic24(const BYTE* source, BYTE* destination, LONG sourceStride,
                                       LONG destinationStride, LONG width, LONG height, float scaleX, float scaleY,
                                       float offsetX, float offsetY) {
  return cubic(kCubic24, source, destination, sourceStride, destinationStride, width, height, scaleX, scaleY, offsetX,
               offsetY);
}

HRESULT BitmapSurface::ResampleCubic32To24(const BYTE* source, BYTE* destination, LONG sourceStride,
                                           LONG destinationStride, LONG width, LONG height, float scaleX, float scaleY,
                                           float offsetX, float offsetY) {
  return cubic(kCubic32To24, source, destination, sourceStride, destinationStride, width, height, scaleX, scaleY,
               offsetX, offsetY);
}

HRESULT BitmapSurface::ResampleCubic32(const BYTE* source, BYTE* destination, LONG sourceStride,
                                       LONG destinationStride, LONG width, LONG height, float scaleX, float scaleY,
                                       float offsetX, float offsetY) {
  return cubic(kCubic32, source, destination, sourceStride, destinationStride, width, height, scaleX, scaleY, offsetX,
               offsetY);
}

HRESULT BitmapSurface::ResampleCubic24To32(const BYTE* source, BYTE* destination, LONG sourceStride,
                                           LONG destinationStride, LONG width, LONG height, float scaleX, float scaleY,
                                           float offsetX, float offsetY) {
  return cubic(kCubic24To32, source, destination, sourceStride, destinationStride, width, height, scaleX, scaleY,
               offsetX, offsetY);
}

HRESULT BitmapSurface::DrawTexturedSpans24(BinSpanRecord* span) {
  if (span == nullptr) return E_POINTER;
  if (table_ == KernelTable::mmx) draw_textured_spans_mmx(*span);
  else draw_textured_spans_plain(*span);
  return S_OK;
}

// The library's blur with this interface's result codes.
HRESULT BitmapSurface::BoxBlur32(const BinImageDescriptor* source, const BinImageDescriptor* destination,
                                 LONG horizontalSize, LONG verticalSize) {
  if (source == nullptr || destination == nullptr) return E_POINTER;
  try {
    const int result =
        zxr::box_blur_32(zxr::cplane<Px32>(source->bits, source->stride, source->width, source->height),
                         zxr::plane<Px32>(destination->bits, destination->stride, source->width, source->height),
                         horizontalSize, verticalSize);
    return result == 1 ? S_FALSE : result < 0 ? E_FAIL : S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT BitmapSurface::ConvertRgb24ToPalette8(const BYTE* source, BYTE* destination, LONG width, LONG height,
                                              LONG sourceStride, LONG destinationStride) {
  width = std::min(width, kPaletteColumns);
  try {
    zxr::dither_to_palette8(zxr::cplane<Px24>(source, sourceStride, width, height),
                            zxr::plane<Px8>(destination, destinationStride, width, height));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace binsrv
