// Reference axis walks for the scaling tests, in closed form where the kernels walk
// accumulators: the index and weight of destination pixel j come straight from j.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "reference.h"

namespace zxr::test {

struct RefTap {
  int index;
  unsigned weight;
};

constexpr std::uint64_t kOne = std::uint64_t{1} << 32;

inline int clamp_to(std::int64_t k, int extent) { return int(std::min<std::int64_t>(k, extent - 1)); }

// Position j * step + fraction: index in the high word, weight in the top byte of the low word.
inline std::vector<RefTap> ref_magnify(std::uint32_t fraction, std::uint32_t step, int n, int extent) {
  std::vector<RefTap> taps;
  for (int j = 0; j < n; ++j) {
    const std::uint64_t at = fraction + std::uint64_t(j) * step;
    taps.push_back({clamp_to(std::int64_t(at >> 32), extent), unsigned(at >> 24) & 0xFF});
  }
  return taps;
}

// Number of times subtracting d = step + 1 n times from `fraction` wraps below zero.
inline std::uint64_t wraps_down(std::uint32_t fraction, std::uint32_t step, std::uint64_t n) {
  const std::uint64_t total = n * (std::uint64_t(step) + 1);
  return total <= fraction ? 0 : (total - fraction + kOne - 1) / kOne;
}

// Source pixels taken where a subtraction wraps.
inline std::vector<RefTap> ref_shrink_nearest(std::uint32_t fraction, std::uint32_t step, int n, int extent) {
  std::vector<RefTap> taps;
  for (std::int64_t k = 0; int(taps.size()) < n && k < extent; ++k) {
    if (wraps_down(fraction, step, k + 1) > wraps_down(fraction, step, k)) taps.push_back({int(k), 0});
  }
  while (int(taps.size()) < n) taps.push_back({extent - 1, 0});
  return taps;
}

// Row 0, then each row whose subtraction wraps.
inline std::vector<RefTap> ref_shrink_rows_nearest(std::uint32_t fraction, std::uint32_t step, int n, int extent) {
  std::vector<RefTap> taps{{0, 0}};
  for (std::int64_t r = 1; int(taps.size()) < n && r < extent; ++r) {
    if (wraps_down(fraction, step, r) > wraps_down(fraction, step, r - 1)) taps.push_back({int(r), 0});
  }
  while (int(taps.size()) < n) taps.push_back({extent - 1, 0});
  taps.resize(std::size_t(std::max(n, 0)));
  return taps;
}

// Source pixels taken where an addition of the step carries past 2^32.
inline std::vector<RefTap> ref_shrink_additive(std::uint32_t fraction, std::uint32_t step, int n, int extent) {
  std::vector<RefTap> taps;
  for (std::int64_t k = 0; int(taps.size()) < n && k < extent; ++k) {
    const std::uint64_t before = fraction + std::uint64_t(k) * step, after = before + step;
    if ((after >> 32) > (before >> 32)) taps.push_back({int(k), 0});
  }
  while (int(taps.size()) < n) taps.push_back({extent - 1, 0});
  return taps;
}

// One destination pixel per step: the source then moves on by 1 + acc / d pixels and the
// accumulator becomes acc mod d + 2^32 - d.
inline std::vector<RefTap> ref_shrink_smooth(std::uint32_t fraction, std::uint32_t step, int n, int extent) {
  std::vector<RefTap> taps;
  const std::uint64_t d = std::uint64_t(step) + 1;
  std::uint64_t acc = fraction;
  std::int64_t k = 0;
  for (int j = 0; j < n; ++j) {
    taps.push_back({clamp_to(k, extent), unsigned(acc >> 24) & 0xFF});
    k += 1 + std::int64_t(acc / d);
    acc = acc % d + kOne - d;
  }
  return taps;
}

inline std::vector<RefTap> ref_identity(int n) {
  std::vector<RefTap> taps;
  for (int j = 0; j < n; ++j) taps.push_back({j, 0});
  return taps;
}

// The three blend forms on one channel.
inline unsigned form_weight_tables(unsigned c, unsigned n, unsigned w) { return (c * (255 - w) + n * w) >> 8; }
inline unsigned form_difference(int c, int n, unsigned w) {
  const int product = (n - c) * int(w);
  return unsigned(c + (product >= 0 ? product / 256 : -((-product + 255) / 256)));
}
inline unsigned form_blend_table(unsigned c, unsigned n, unsigned w) {
  return scale_by_alpha(255 - w, c) + scale_by_alpha(w, n);
}

}  // namespace zxr::test
