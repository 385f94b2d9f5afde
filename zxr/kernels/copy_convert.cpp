/*
 * Copies rows, converts them between 24-bit pixels and the 16- and 32-bit layouts, and flips a
 * picture in place. The row functions take their length from the destination, so the source must
 * have at least as many pixels.
 */
#include "zxr/kernels/copy_convert.h"

#include <algorithm>
#include <cstring>

namespace zxr {

template <class Px>
void copy_row(std::span<const Px> src, std::span<Px> dst) {
  // memmove keeps the copy correct when the two rows overlap.
  if (!dst.empty()) std::memmove(dst.data(), src.data(), dst.size_bytes());
}
// The template body is visible only in this source file, so another pixel type needs its own line
// here to link.
template void copy_row<Px8>(std::span<const Px8>, std::span<Px8>);
template void copy_row<Px16>(std::span<const Px16>, std::span<Px16>);
template void copy_row<Px24>(std::span<const Px24>, std::span<Px24>);
template void copy_row<Px32>(std::span<const Px32>, std::span<Px32>);

void convert_row_24_to_32screen(std::span<const Px24> src, std::span<Px32> dst) {
  // Px32 names the bytes alpha, blue, green, red; the screen layout is blue, green, red, 0.
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = {src[i].b, src[i].g, src[i].r, 0};
}

void convert_row_24_to_565(std::span<const Px24> src, std::span<Px16> dst) {
  for (std::size_t i = 0; i < dst.size(); ++i) {
    const Px24 p = src[i];
    // Low bits are dropped, not rounded: red 255, green 128, blue 8 become 31, 32 and 1, packed as
    // 64513.
    dst[i] = Px16::of(((p.r >> 3) << 11) | ((p.g >> 2) << 5) | (p.b >> 3));
  }
}

void convert_row_24_to_555(std::span<const Px24> src, std::span<Px16> dst) {
  for (std::size_t i = 0; i < dst.size(); ++i) {
    const Px24 p = src[i];
    // Green keeps five bits here and the top bit stays 0, so white becomes 32767.
    dst[i] = Px16::of(((p.r >> 3) << 10) | ((p.g >> 3) << 5) | (p.b >> 3));
  }
}

void convert_row_24_to_argb32(std::span<const Px24> src, std::span<Px32> dst) {
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = {255, src[i].b, src[i].g, src[i].r};
}

void convert_row_565_to_24(std::span<const Px16> src, std::span<Px24> dst) {
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = expand565(src[i].value());
}

void flip_rows(Plane<Px24> image) {
  if (image.width <= 0 || image.height < 2) return;
  // Stopping at half the height keeps rows from being swapped back; with 5 rows, row 2 stays in
  // place.
  for (int k = 0; k < image.height / 2; ++k) {
    auto top = image.row(k);
    std::swap_ranges(top.begin(), top.end(), image.row(image.height - 1 - k).begin());
  }
}

}  // namespace zxr
