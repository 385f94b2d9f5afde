// Filters and colour effects: the two-box soft blur of 32-bit pictures, brightness shift, tint
// and cross-fade. Every loop touches exactly the bytes of its rows.
#pragma once

#include <cstdint>
#include <span>

#include "zxr/kernels/pixel.h"

namespace zxr {

// Blurs all four bytes of every pixel alike: the average of a tall box (2p x 2q with p = H / 2,
// q = V) and a wide one (2r x 2s with r = H, s = V / 2), pixels outside the picture replaced by
// the nearest edge pixel. 1 when H is 0, -1 when p, q, r or s is not positive, else 0.
// Working sums are sized by the width, so any width is served.
int box_blur_32(ConstPlane<Px32> src, Plane<Px32> dst, int horizontal, int vertical);

// Adds delta to every byte, clamped to 0..255.
void adjust_brightness_row_24(std::span<Px24> row, int delta);
// alpha = 255 - (((255 - alpha) * (255 - k)) >> 8); c = min(255, ((c * (255 - k)) >> 8) + tint c).
void tint_row_32(std::span<Px32> row, std::uint8_t level, Px24 tint);
// d = (d * level + s * (255 - level)) >> 8 per byte.
void cross_fade_row_24(std::span<const Px24> src, std::span<Px24> dst, std::uint8_t level);

}  // namespace zxr
