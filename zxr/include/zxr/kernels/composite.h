// Compositing of premultiplied 32-bit pictures and 8-bit masks through the blend table.
// Every row is walked the same way: the first pixel alone when the width is odd, then two
// pixels when width mod 4 is 2 or 3, then groups of four whose alpha (or mask) bytes decide:
// all 0 skips the group, all 255 copies it, anything else blends each pixel.
#pragma once

#include <span>

#include "zxr/kernels/pixel.h"
#include "zxr/kernels/tables.h"

namespace zxr {

// d = table[A][d] + s per colour channel (24-bit destination).
void alpha_blit_row(const BlendTable& t, std::span<const Px32> src, std::span<Px24> dst);
// D = 255 - table[A][255 - D]; c = table[A][c] + s (32-bit destination with alpha).
void blit_alpha_32_to_32_row(const BlendTable& t, std::span<const Px32> src, std::span<Px32> dst);
// A source pixel with a greater alpha replaces the destination pixel.
void merge_max_alpha_row(std::span<const Px32> src, std::span<Px32> dst);
// d = table[m][d] under mask level m.
void darken_by_mask_row(const BlendTable& t, std::span<const Px8> mask, std::span<Px24> dst);
// d = table[m][d] + colours[m]; colours holds 256 entries of blue, green, red, unused.
void blend_colour_by_mask_row(const BlendTable& t, std::span<const Px8> mask, const std::uint8_t* colours,
                              std::span<Px24> dst);

}  // namespace zxr
