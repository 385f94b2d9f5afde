// Unscaled copies and layout conversions. Row functions take equally long spans; the plane
// functions walk rows with their strides.
#pragma once

#include <span>

#include "zxr/kernels/pixel.h"

namespace zxr {

template <class Px>
void copy_row(std::span<const Px> src, std::span<Px> dst);
void convert_row_24_to_32screen(std::span<const Px24> src, std::span<Px32> dst);  // bytes b, g, r, 0
void convert_row_24_to_565(std::span<const Px24> src, std::span<Px16> dst);
void convert_row_24_to_555(std::span<const Px24> src, std::span<Px16> dst);
void convert_row_24_to_argb32(std::span<const Px24> src, std::span<Px32> dst);  // alpha 255
void convert_row_565_to_24(std::span<const Px16> src, std::span<Px24> dst);

// Applies a row function to every row of two planes of the same size (the destination's).
template <class S, class D, class RowFn>
void for_each_row(ConstPlane<S> src, Plane<D> dst, RowFn&& fn) {
  if (dst.empty()) return;
  for (int y = 0; y < dst.height; ++y) {
    fn(std::span<const S>(src.row(y).data(), static_cast<std::size_t>(dst.width)), dst.row(y));
  }
}

template <class Px>
void copy_plane(ConstPlane<Px> src, Plane<Px> dst) {
  for_each_row(src, dst, [](std::span<const Px> s, std::span<Px> d) { copy_row<Px>(s, d); });
}

// Turns a plane upside down in place; the middle row of an odd height stays.
void flip_rows(Plane<Px24> image);

}  // namespace zxr
