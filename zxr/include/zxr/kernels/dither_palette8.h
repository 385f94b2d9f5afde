// Error diffusion of 24-bit pixels onto the 8-bit display palette: entries 10 to 233 form a
// grid of 14 luminance steps by 4 x 4 chroma cells (Cb, Cr). Rows are scanned alternately left
// to right and right to left so that the errors do not drift into diagonal patterns.
#pragma once

#include <array>

#include "zxr/kernels/pixel.h"

namespace zxr {

// Palette index of the lowest grid entry and the grid's shape.
inline constexpr int kDitherFirstIndex = 10;
inline constexpr int kDitherLuminanceLevels = 14;
inline constexpr int kDitherCbStride = 14;
inline constexpr int kDitherCrStride = 56;

// The display palette the indices name: for 16 chroma pairs (Cb slowest-varying last) by 14
// luminance steps, entry 10 + 14 x pair + step holds the colour of that grid point; the other
// entries are black.
std::array<Px24, 256> display_palette8();

// Converts every pixel of every row of `src` into `dst` (the destination's size). Each output
// row is built apart and written only after its source row has been read, so the two planes
// may share memory row by row (a tile converted in place).
void dither_to_palette8(ConstPlane<Px24> src, Plane<Px8> dst);

}  // namespace zxr
