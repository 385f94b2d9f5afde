// Axis walks of the scaling kernels. Each walk turns a 0.32 fixed-point start phase and step
// into one tap per destination pixel (or row): the source index and the 8-bit weight taken from
// the accumulator's top byte. Indices never pass `extent - 1`, the last source pixel (or row)
// that exists.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zxr {

struct Tap {
  int index;
  std::uint8_t weight;
};
using Taps = std::vector<Tap>;

inline int clamp_index(std::int64_t k, std::int64_t extent) {
  return static_cast<int>(std::min<std::int64_t>(k, std::max<std::int64_t>(extent, 1) - 1));
}

// Enlarging: the step is the source distance of one destination pixel; the index moves on
// each time the accumulator wraps past 2^32.
Taps magnify_walk(std::uint32_t fraction, std::uint32_t step, int count, int extent);
// Nearest reduction: step + 1 is subtracted for each source pixel, which is taken when the
// subtraction wraps below zero.
Taps shrink_nearest_walk(std::uint32_t fraction, std::uint32_t step, int count, int extent);
// Nearest reduction by rows: row 0 first, then each following destination row is the source
// row reached when a subtraction of step + 1 wraps.
Taps shrink_rows_nearest_walk(std::uint32_t fraction, std::uint32_t step, int count, int extent);
// Additive nearest reduction: step is added for each source pixel, which is taken when the
// addition wraps past 2^32.
Taps shrink_additive_walk(std::uint32_t fraction, std::uint32_t step, int count, int extent);
// Smooth reduction: one destination pixel per step, then the source moves one pixel and one
// more for each step + 1 that can be subtracted without wrapping; the wrapped remainder's top
// byte weights the next pixel.
Taps shrink_smooth_walk(std::uint32_t fraction, std::uint32_t step, int count, int extent);
// Every destination pixel takes the source pixel of the same index.
Taps identity_walk(int count, int extent);

// Where a walk stands just before destination pixel `count` (a source without end): the
// source index it has reached and its accumulator. A walk started at that index with that
// accumulator as its fraction continues the whole walk exactly, which is how a picture drawn
// in pieces samples the same source pixels as drawn whole.
struct WalkPoint {
  std::int64_t index;
  std::uint32_t accumulator;
};
enum class Walk { identity, magnify, shrink_nearest, shrink_additive, shrink_smooth, halve };
WalkPoint walk_to(Walk walk, std::uint32_t fraction, std::uint32_t step, std::int64_t count);

}  // namespace zxr
