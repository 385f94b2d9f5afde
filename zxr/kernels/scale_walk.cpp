#include "scale_walk.h"

namespace zxr {

namespace {
constexpr std::uint64_t kOne = std::uint64_t{1} << 32;
std::uint8_t top_byte(std::uint64_t acc) { return static_cast<std::uint8_t>((acc >> 24) & 0xFF); }
}  // namespace

Taps magnify_walk(std::uint32_t fraction, std::uint32_t step, int count, int extent) {
  Taps taps(static_cast<std::size_t>(std::max(count, 0)));
  std::uint64_t acc = fraction;
  std::int64_t k = 0;
  for (Tap& t : taps) {
    t = {clamp_index(k, extent), top_byte(acc)};
    acc += step;
    if (acc >= kOne) {
      acc -= kOne;
      ++k;
    }
  }
  return taps;
}

Taps shrink_nearest_walk(std::uint32_t fraction, std::uint32_t step, int count, int extent) {
  Taps taps;
  taps.reserve(static_cast<std::size_t>(std::max(count, 0)));
  const std::uint64_t decrement = std::uint64_t{step} + 1;
  std::uint64_t acc = fraction;
  for (std::int64_t k = 0; static_cast<int>(taps.size()) < count; ++k) {
    if (k >= extent) {
      // The source ran out before the destination was full: the rest repeats the last pixel.
      taps.resize(static_cast<std::size_t>(count), Tap{clamp_index(k, extent), 0});
      break;
    }
    if (acc < decrement) {
      acc = acc + kOne - decrement;
      taps.push_back({static_cast<int>(k), 0});
    } else {
      acc -= decrement;
    }
  }
  return taps;
}

Taps shrink_rows_nearest_walk(std::uint32_t fraction, std::uint32_t step, int count, int extent) {
  Taps taps;
  taps.reserve(static_cast<std::size_t>(std::max(count, 0)));
  const std::uint64_t decrement = std::uint64_t{step} + 1;
  std::uint64_t acc = fraction;
  std::int64_t r = 0;
  while (static_cast<int>(taps.size()) < count) {
    taps.push_back({clamp_index(r, extent), 0});
    for (;;) {
      ++r;
      if (r >= extent) break;
      const bool wraps = acc < decrement;
      acc = wraps ? acc + kOne - decrement : acc - decrement;
      if (wraps) break;
    }
  }
  return taps;
}

Taps shrink_additive_walk(std::uint32_t fraction, std::uint32_t step, int count, int extent) {
  Taps taps;
  taps.reserve(static_cast<std::size_t>(std::max(count, 0)));
  std::uint64_t acc = fraction;
  for (std::int64_t k = 0; static_cast<int>(taps.size()) < count; ++k) {
    if (k >= extent) {
      taps.resize(static_cast<std::size_t>(count), Tap{clamp_index(k, extent), 0});
      break;
    }
    acc += step;
    if (acc >= kOne) {
      acc -= kOne;
      taps.push_back({static_cast<int>(k), 0});
    }
  }
  return taps;
}

Taps shrink_smooth_walk(std::uint32_t fraction, std::uint32_t step, int count, int extent) {
  Taps taps(static_cast<std::size_t>(std::max(count, 0)));
  const std::uint64_t decrement = std::uint64_t{step} + 1;
  std::uint64_t acc = fraction;
  std::int64_t k = 0;
  for (Tap& t : taps) {
    t = {clamp_index(k, extent), top_byte(acc)};
    ++k;
    while (acc >= decrement && k < extent) {
      acc -= decrement;
      ++k;
    }
    acc = acc >= decrement ? acc - decrement : acc + kOne - decrement;
  }
  return taps;
}

Taps identity_walk(int count, int extent) {
  Taps taps(static_cast<std::size_t>(std::max(count, 0)));
  for (int j = 0; j < count; ++j) taps[static_cast<std::size_t>(j)] = {clamp_index(j, extent), 0};
  return taps;
}

}  // namespace zxr
