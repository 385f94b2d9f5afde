// The three gradient kernels over the 18-field record. Values and steps are 32-bit and wrap as
// 32-bit registers do; a colour channel's level is its value >> 23 (arithmetic), low 8 bits.
// They differ from the graphics library's gradient rectangles, which interpolate four corners
// of an 8-field record themselves.
#pragma once

#include <cstdint>

#include "binsrv/bitmap_surface.h"
#include "zxr/kernels/tables.h"

namespace binsrv {

// Writes the R, G, B levels; leaves R, G, B and their x steps advanced by the rows drawn.
void gradient_fill_24(std::uint8_t* bits, std::ptrdiff_t stride, BinGradientRecord& record);
// d + floor((level - d) * (A >> 7) / 2^24) per byte; leaves all current values and x steps
// advanced by the rows drawn.
void gradient_blend_24(std::uint8_t* bits, std::ptrdiff_t stride, BinGradientRecord& record);
// table[bits 23-30 of A][d] per byte; leaves A advanced by the rows drawn and the height 0.
void shade_rect_24(const zxr::BlendTable& t, std::uint8_t* bits, std::ptrdiff_t stride, BinGradientRecord& record);

}  // namespace binsrv
