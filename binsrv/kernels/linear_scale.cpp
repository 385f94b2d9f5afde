/*
 * Scales 24-bit and 32-bit pictures by turning each axis into a list of taps, each a source index
 * with a weight, and passing both lists to a shared engine with one blend form per axis and a
 * function that stores finished rows. Scalers that limit the source width do so before building
 * the taps, since the walks take that width as their bound. The two linear reductions hand the
 * same taps to linear_rows_24 instead when vector paths are on.
 */
#include "kernels/linear_scale.h"

#include <algorithm>
#include <climits>

#include "kernels/linear_scale_rows.h"
#include "norv/vector_paths.h"
#include "zxr/kernels/composite.h"
#include "zxr/kernels/copy_convert.h"
#include "zxr/kernels/scale_engine.h"

namespace binsrv {

namespace {

using zxr::Blend;

constexpr std::uint64_t kOne = std::uint64_t{1} << 32;

// Small steps can give spans far beyond int, so they are capped here rather than cut to their low
// bits by the cast.
int to_extent(std::uint64_t pixels) { return static_cast<int>(std::min<std::uint64_t>(pixels, INT_MAX)); }

template <class Px>
ConstPlane<Px> narrowed(ConstPlane<Px> src, int width) {
  // Only ever lowers the width; the caller's plane is a copy, so its own extent is untouched.
  src.width = std::min(src.width, width);
  return src;
}

auto store24 = [](std::span<const Px24> work, std::span<Px24> row) { zxr::copy_row<Px24>(work, row); };

Blend vertical_form(KernelTable table) {
  return table == KernelTable::plain ? Blend::blend_table_next : Blend::weight_tables_at_zero_c;
}

// With a step of 0 carry_walk would never carry, and its first advance would run through the whole
// source.
std::uint32_t nonzero_step(std::uint32_t step) { return step == 0 ? 0xFFFFFFFFu : step; }

// The walks of one axis: the scaler's own where the axis changes, one to one where it does not.
template <class WalkFn>
zxr::Taps axis_taps(bool changes, int count, int extent, WalkFn&& walk) {
  return changes ? walk(count, extent) : zxr::identity_walk(count, extent);
}

}  // namespace

int shrink_linear_span(int width, Steps s) {
  // No division by zero: the span is left unlimited and narrowed then keeps the source width.
  // Otherwise, 100 pixels at a step of 2^31 span 200 source pixels.
  if (s.stepX == 0) return INT_MAX;
  return to_extent((static_cast<std::uint64_t>(std::max(width, 0)) * kOne + s.fractionX) / s.stepX);
}

int magnify_linear_span(int width, Steps s) {
  // Rounds the distance up and adds one pixel for the right-hand neighbour. Ten pixels at a step
  // of 2^31 from phase 0 give 6: the last samples at 4.5 and mixes pixels 4 and 5.
  return to_extent((std::uint64_t{s.stepX} * static_cast<std::uint64_t>(std::max(width, 0)) + s.fractionX + 2 * kOne - 1) /
                   kOne);
}

void shrink_blit_24(KernelTable table, ConstPlane<Px24> src, Plane<Px24> dst, Steps s) {
  const zxr::Taps x = table == KernelTable::plain ? zxr::shrink_rows_nearest_walk(s.fractionX, s.stepX, dst.width, src.width)
                                                   : zxr::shrink_nearest_walk(s.fractionX, s.stepX, dst.width, src.width);
  zxr::nearest_scale(src, dst.width, dst.height, x,
                     zxr::shrink_rows_nearest_walk(s.fractionY, s.stepY, dst.height, src.height),
                     [dst](std::span<const Px24> work, int i) { zxr::copy_row<Px24>(work, dst.row(i)); });
}

void magnify_blit_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s) {
  // Half a pixel on in both axes; a carry starts one pixel (row) further.
  const std::uint64_t x = std::uint64_t{s.fractionX} + (kOne >> 1), y = std::uint64_t{s.fractionY} + (kOne >> 1);
  // A phase of 0xC0000000 plus the half is 0x140000000: skip one pixel and go on with phase
  // 0x40000000. The casts to 32 bits below drop the carry that is counted here.
  const int skipX = static_cast<int>(x >> 32), skipY = static_cast<int>(y >> 32);
  // The extents shrink by the same amount as the base moves, so the last readable pixel and row
  // stay where they were.
  ConstPlane<Px24> from{src.base + skipY * src.stride + skipX * 3, src.stride, src.width - skipX, src.height - skipY};
  zxr::nearest_scale(from, dst.width, dst.height,
                     zxr::magnify_walk(static_cast<std::uint32_t>(x), s.stepX, dst.width, from.width),
                     zxr::magnify_walk(static_cast<std::uint32_t>(y), s.stepY, dst.height, from.height),
                     [dst](std::span<const Px24> work, int i) { zxr::copy_row<Px24>(work, dst.row(i)); });
}

void shrink_linear_24(KernelTable table, const zxr::BlendTable& t, ConstPlane<Px24> src, Plane<Px24> dst, Steps s) {
  src = narrowed(src, shrink_linear_span(dst.width, s));
  const zxr::Taps x = zxr::shrink_smooth_walk(s.fractionX, s.stepX, dst.width, src.width);
  const zxr::Taps y = zxr::shrink_smooth_walk(s.fractionY, s.stepY, dst.height, src.height);
  if (norv::vector_paths()) return linear_rows_24(table, t, src, dst, x, y, true);
  zxr::smooth_scale(src, dst, {vertical_form(table), Blend::difference, &t}, x, y, store24);
}

void shrink_height_linear_24(KernelTable table, const zxr::BlendTable& t, ConstPlane<Px24> src, Plane<Px24> dst,
                             Steps s) {
  // Columns map one to one, so stepX is not used and the source is not narrowed by it.
  const zxr::Taps x = zxr::identity_walk(dst.width, src.width);
  const zxr::Taps y = zxr::shrink_smooth_walk(s.fractionY, s.stepY, dst.height, src.height);
  if (norv::vector_paths()) return linear_rows_24(table, t, src, dst, x, y, false);
  zxr::smooth_scale(src, dst, {vertical_form(table), Blend::none, &t}, x, y, store24);
}

void magnify_linear_24(KernelTable table, const zxr::BlendTable& t, ConstPlane<Px24> src, Plane<Px24> dst, Steps s,
                       Axes axes) {
  const bool x = axes != Axes::height, y = axes != Axes::width;
  // An axis that does not change never has its step or phase read, so those may hold anything.
  if (x) src = narrowed(src, magnify_linear_span(dst.width, s));
  const Blend pixels = table == KernelTable::plain ? Blend::difference : Blend::weight_tables;
  zxr::smooth_scale(src, dst, {y ? vertical_form(table) : Blend::none, x ? pixels : Blend::none, &t},
                    axis_taps(x, dst.width, src.width,
                              [&](int n, int e) { return zxr::magnify_walk(s.fractionX, s.stepX, n, e); }),
                    axis_taps(y, dst.height, src.height,
                              [&](int n, int e) { return zxr::magnify_walk(s.fractionY, s.stepY, n, e); }),
                    store24);
}

// The accumulator stays below 2^32 between taps, so its top 8 bits are the weight. From fraction 0
// with step 0xC0000000 the indices run 0, 2, 3, 4 and the weights 0, 128, 64, 0.
zxr::Taps carry_walk(std::uint32_t fraction, std::uint32_t step, int count, int extent) {
  zxr::Taps taps(static_cast<std::size_t>(std::max(count, 0)));
  std::uint64_t acc = fraction;
  std::int64_t k = 0;
  for (zxr::Tap& tap : taps) {
    tap = {zxr::clamp_index(k, extent), static_cast<std::uint8_t>(acc >> 24)};
    ++k;
    // Stops at the end of the source even if no carry comes; taps after that no longer change the
    // accumulator.
    while (k < extent) {
      acc += step;
      if (acc >= kOne) {
        acc -= kOne;
        break;
      }
      ++k;
    }
  }
  return taps;
}

void shrink_composite_32(const zxr::BlendTable& t, ConstPlane<Px32> src, Plane<Px32> dst, Steps s, Axes axes) {
  const bool x = axes != Axes::height, y = axes != Axes::width;
  const std::uint32_t stepX = nonzero_step(s.stepX), stepY = nonzero_step(s.stepY);
  if (x) {
    // M source pixels per row, from the step's top 16 bits.
    const std::uint64_t s16 = stepX >> 16;
    // A step below 65536 has no top half to divide by, so the source keeps its full width.
    if (s16 != 0) {
      const std::uint64_t width = static_cast<std::uint64_t>(std::max(dst.width, 0));
      // For 100 pixels at a step of 2^31, s16 is 32768 and the width becomes 201 + 1 = 202.
      src = narrowed(src, to_extent(((width << 16) + s16 / 2 + 32768) / s16 + 1));
    }
  }
  zxr::smooth_scale(src, dst, {y ? Blend::blend_table : Blend::none, x ? Blend::blend_table : Blend::none, &t},
                    axis_taps(x, dst.width, src.width, [&](int n, int e) { return carry_walk(s.fractionX, stepX, n, e); }),
                    axis_taps(y, dst.height, src.height,
                              [&](int n, int e) { return carry_walk(s.fractionY, stepY, n, e); }),
                    [&t](std::span<const Px32> work, std::span<Px32> row) { zxr::blit_alpha_32_to_32_row(t, work, row); });
}

void magnify_composite_32(const zxr::BlendTable& t, ConstPlane<Px32> src, Plane<Px32> dst, Steps s, Axes axes) {
  const bool x = axes != Axes::height, y = axes != Axes::width;
  if (x) {
    const std::uint64_t width = static_cast<std::uint64_t>(std::max(dst.width, 0));
    // Rounds up without adding a neighbour, unlike magnify_linear_span: ten pixels at a step of
    // 2^31 give 5, so the last one, at 4.5, finds no pixel 5 and mixes pixel 4 with itself.
    src = narrowed(src, to_extent((std::uint64_t{s.stepX} * width + s.fractionX + kOne - 1) / kOne));
  }
  zxr::smooth_scale(src, dst, {y ? Blend::blend_table_next : Blend::none, x ? Blend::blend_table_next : Blend::none, &t},
                    axis_taps(x, dst.width, src.width,
                              [&](int n, int e) { return zxr::magnify_walk(s.fractionX, s.stepX, n, e); }),
                    axis_taps(y, dst.height, src.height,
                              [&](int n, int e) { return zxr::magnify_walk(s.fractionY, s.stepY, n, e); }),
                    [&t](std::span<const Px32> work, std::span<Px32> row) { zxr::blit_alpha_32_to_32_row(t, work, row); });
}

void magnify_linear_24_to_32(const zxr::BlendTable& t, ConstPlane<Px24> src, Plane<Px32> dst, Steps s) {
  // M = 1 + floor((x step * width + x phase) / 2^32), the last one repeated after it.
  const std::uint64_t width = static_cast<std::uint64_t>(std::max(dst.width, 0));
  src = narrowed(src, to_extent((std::uint64_t{s.stepX} * width + s.fractionX) / kOne + 1));
  // Rows are converted and stored, not composited, so the old destination does not show through.
  zxr::smooth_scale(src, dst, {Blend::blend_table_next, Blend::blend_table_next, &t},
                    zxr::magnify_walk(s.fractionX, s.stepX, dst.width, src.width),
                    zxr::magnify_walk(s.fractionY, s.stepY, dst.height, src.height),
                    [](std::span<const Px24> work, std::span<Px32> row) { zxr::convert_row_24_to_argb32(work, row); });
}

}  // namespace binsrv
