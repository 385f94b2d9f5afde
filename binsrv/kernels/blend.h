// binsrv2's cross-fades and mask and faded compositing, as row functions over equally long spans.
// (The MMX cross-fade is the graphics library's CrossFade24 with the complementary level, and
// the darkening mask is the library's.)
#pragma once

#include <cstdint>
#include <span>

#include "zxr/kernels/pixel.h"
#include "zxr/kernels/tables.h"

namespace binsrv {

using zxr::Px24;
using zxr::Px32;
using zxr::Px8;

// d + trunc((s - d) * a / 256), with the whole opacity argument.
void blend_const_row(std::span<const Px24> src, std::span<Px24> dst, long opacity);
// table[255 - a][s] + table[a][d] with a the argument's low byte.
void blend_const_table_row(const zxr::BlendTable& t, std::span<const Px24> src, std::span<Px24> dst, long opacity);
// d + trunc((c - d) * m / 256) where the mask byte m is not 0 (a full white pixel over black
// becomes 254).
void fill_by_mask_row(std::span<const Px8> mask, std::span<Px24> dst, Px24 colour);
// d + trunc((s - d) * g * a / 65536) with the source alpha a and the opacity g; straight colour.
void alpha_blit_faded_row(std::span<const Px32> src, std::span<Px24> dst, long opacity);

}  // namespace binsrv
