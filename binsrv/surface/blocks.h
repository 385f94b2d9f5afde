// A block's fields as the kernels take them. A block names its source only by the first pixel
// and the stride, so the source plane handed on is unbounded: the block decides what is read.
#pragma once

#include <climits>
#include <cstdint>

#include "binsrv/bitmap_surface.h"
#include "zxr/kernels/copy_convert.h"
#include "zxr/kernels/pixel.h"
#include "zxr/kernels/scale.h"

namespace binsrv {

template <class Px>
zxr::ConstPlane<Px> block_source(const BlitBlock& b) {
  return zxr::cplane<Px>(b.source, b.sourceStride, INT_MAX, INT_MAX);
}
template <class Px>
zxr::Plane<Px> block_destination(const BlitBlock& b) {
  return zxr::plane<Px>(b.destination, b.destinationStride, b.width, b.height);
}
inline zxr::Steps block_steps(const BlitBlock& b) { return {b.fractionX, b.fractionY, b.stepX, b.stepY}; }

// The colour value a fill block carries in its source word.
inline DWORD block_colour(const BlitBlock& b) {
  return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(b.source));
}
// The blue, green and red of a colour value (bits 8-15, 16-23, 24-31).
inline zxr::Px24 colour_pixel(DWORD colour) {
  return {static_cast<std::uint8_t>(colour >> 8), static_cast<std::uint8_t>(colour >> 16),
          static_cast<std::uint8_t>(colour >> 24)};
}

// Runs a row function over the block's source and destination rows.
template <class S, class D, class RowFn>
HRESULT block_rows(const BlitBlock* b, RowFn&& fn) {
  if (b == nullptr) return E_POINTER;
  zxr::for_each_row(zxr::cplane<S>(b->source, b->sourceStride, b->width, b->height), block_destination<D>(*b), fn);
  return S_OK;
}

}  // namespace binsrv
