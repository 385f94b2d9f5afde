// Filters and colour effects.
#include <algorithm>
#include <cstdint>

#include "zxr/kernels/filters.h"
#include "zxr_raster.h"

namespace zxr {

// Applies pixel effects to raw bitmaps: a blur between two surfaces, and brightness, tint and
// cross-fade effects written back row by row. The methods reject a null surface, rectangle or
// block with E_POINTER, but the pixel pointers inside them are not checked. They lay planes over
// the bytes and pass these to the kernels. The blur returns its kernel's result, while the row
// effects return 0, also for an empty area.
HRESULT ZxrRaster::BoxBlur32(const ZxrSurface* source, const ZxrSurface* destination, LONG horizontalSize,
                             LONG verticalSize) {
  if (source == nullptr || destination == nullptr) return E_POINTER;
  // The destination plane takes its size from the source, so the destination bitmap must hold at
  // least that many rows and pixels.
  return box_blur_32(cplane<Px32>(source->bits, source->stride, source->width, source->height),
                     plane<Px32>(destination->bits, destination->stride, source->width, source->height),
                     horizontalSize, verticalSize);
}

HRESULT ZxrRaster::AdjustBrightness24(BYTE* bits, LONG stride, const RECT* rect, LONG delta) {
  if (rect == nullptr) return E_POINTER;
  if (rect->right <= rect->left || rect->bottom <= rect->top) return 0;
  // The rectangle is not clipped, since no bitmap size is passed in. The widening cast keeps top *
  // stride from overflowing 32 bits on 64-bit builds.
  const auto area = plane<Px24>(bits + static_cast<std::ptrdiff_t>(rect->top) * stride + rect->left * 3, stride,
                                rect->right - rect->left, rect->bottom - rect->top);
  // Deltas beyond +-255 all saturate alike; bounding them keeps the byte arithmetic in range.
  const int shift = static_cast<int>(std::clamp<LONG>(delta, -256, 256));
  for (int y = 0; y < area.height; ++y) adjust_brightness_row_24(area.row(y), shift);
  return 0;
}

HRESULT ZxrRaster::TintBits32(const ZxrBlitBlock* block) {
  if (block == nullptr) return E_POINTER;
  // The source word carries the tint: level in the low byte, then blue, green, red.
  const auto tint = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(block->source));
  const auto area = plane<Px32>(block->destination, block->destinationStride, block->width, block->height);
  if (area.empty()) return 0;
  // A word of 0x30201080 gives level 0x80 and the colour bytes 0x10, 0x20, 0x30.
  const Px24 colour{static_cast<std::uint8_t>(tint >> 8), static_cast<std::uint8_t>(tint >> 16),
                    static_cast<std::uint8_t>(tint >> 24)};
  for (int y = 0; y < area.height; ++y) tint_row_32(area.row(y), static_cast<std::uint8_t>(tint), colour);
  return 0;
}

HRESULT ZxrRaster::CrossFade24(const ZxrBlitBlock* block, LONG level) {
  if (block == nullptr) return E_POINTER;
  const auto dst = plane<Px24>(block->destination, block->destinationStride, block->width, block->height);
  if (dst.empty()) return 0;
  const auto src = cplane<Px24>(block->source, block->sourceStride, block->width, block->height);
  // Only the low byte of level reaches the kernel, so 255 is the highest distinct value and 256
  // acts as 0.
  for (int y = 0; y < dst.height; ++y) cross_fade_row_24(src.row(y), dst.row(y), static_cast<std::uint8_t>(level));
  return 0;
}

}  // namespace zxr
