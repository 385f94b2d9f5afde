// binsrv2's scalers, built on the graphics library's scaling engine. Where they differ from the
// library's kernels of the same shape, each says how. `src` gives the source from its first
// pixel with the pixels and rows that may be read; phases and steps are 0.32 fixed point. A
// scaler whose rule names the source pixels a row holds (N or M) reads no further: a pixel past
// them reads as the last of them.
#pragma once

#include "zxr/kernels/pixel.h"
#include "zxr/kernels/scale.h"
#include "zxr/kernels/scale_walk.h"
#include "zxr/kernels/tables.h"

namespace binsrv {

using zxr::ConstPlane;
using zxr::Plane;
using zxr::Px24;
using zxr::Px32;
using zxr::Steps;

// Which of an object's two kernel tables runs.
enum class KernelTable { plain, mmx };
// The axes a scaler changes; the other is copied one to one.
enum class Axes { both, width, height };

// Source pixels a row of the linear reduction spans: floor((width * 2^32 + x phase) / x step).
int shrink_linear_span(int width, Steps s);
// Source pixels a row of the linear enlargement needs: floor((x step * width + x phase + 2^33 - 1) / 2^32).
int magnify_linear_span(int width, Steps s);

// Nearest reduction by the reducing rule in both axes; the plain table takes each row's first
// pixel before stepping (source pixels 0, 1, 2, 4, 6 ... at half size), the MMX table steps
// first as the library's ShrinkBlit24 does in x (0, 1, 3, 5 ...). Rows always by the reducing
// rule, where the library's ShrinkBlit24 steps first.
void shrink_blit_24(KernelTable table, ConstPlane<Px24> src, Plane<Px24> dst, Steps s);
// Nearest enlargement sampled at the half pixel: output pixel i is source pixel
// floor((phase + 2^31 + i * step) / 2^32) (the library's samples at the pixel's start).
void magnify_blit_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s);

// Linear reduction and enlargement (vertical pass first). Vertical value: plain table
// table[w][r0] + table[255 - w][r1]; MMX table (r0 * (255 - w) + r1 * w) >> 8 with w = 0
// keeping r0, where the library's weight tables give (r0 * 255) >> 8. Horizontal value of the
// reduction, both tables: s0 + floor((s1 - s0) * w / 256); of the enlargement: the same in the
// plain table, (s0 * (255 - w) + s1 * w) >> 8 in the MMX table.
void shrink_linear_24(KernelTable table, const zxr::BlendTable& t, ConstPlane<Px24> src, Plane<Px24> dst, Steps s);
void shrink_height_linear_24(KernelTable table, const zxr::BlendTable& t, ConstPlane<Px24> src, Plane<Px24> dst,
                             Steps s);
void magnify_linear_24(KernelTable table, const zxr::BlendTable& t, ConstPlane<Px24> src, Plane<Px24> dst, Steps s,
                       Axes axes = Axes::both);

// Linear reduction composited over a 32-bit destination: both passes table[255 - w][p0] +
// table[w][p1] (the current pixel weighted by w). After each pixel (row) the source moves one
// on and the step is added repeatedly, each addition without a carry moving one more on (the
// library's reducer moves while step + 1 can be subtracted). A step of 0 is taken as 2^32 - 1.
void shrink_composite_32(const zxr::BlendTable& t, ConstPlane<Px32> src, Plane<Px32> dst, Steps s,
                         Axes axes = Axes::both);
// Bilinear enlargement composited over a 32-bit destination: both passes table[w][p0] +
// table[255 - w][p1] (the next pixel weighted by w, where the library's Magnify32 weights the
// current one).
void magnify_composite_32(const zxr::BlendTable& t, ConstPlane<Px32> src, Plane<Px32> dst, Steps s,
                          Axes axes = Axes::both);
// Bilinear enlargement of a 24-bit source into 32-bit pixels with alpha 255, passes as
// magnify_composite_32.
void magnify_linear_24_to_32(const zxr::BlendTable& t, ConstPlane<Px24> src, Plane<Px32> dst, Steps s);

// The walk of the composite reduction: one tap at the phase, then for each further tap the
// index moves one on and once more for each addition of the step that does not carry.
zxr::Taps carry_walk(std::uint32_t fraction, std::uint32_t step, int count, int extent);

}  // namespace binsrv
