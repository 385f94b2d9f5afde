/*
 * Shrinks 24- and 32-bit pictures by a whole factor: one shared template treats pixels as plain
 * bytes, sums each block channel by channel and has the caller's averaging function turn every sum
 * into an output byte.
 */
#include "zxr/kernels/box_reduce.h"

#include <vector>

namespace zxr {

namespace {

// The source must hold at least dst.width * factor columns and dst.height * factor rows, since
// nothing here checks it. A factor below 1 leaves the destination untouched.
template <class Px>
void reduce_box(ConstPlane<Px> src, Plane<Px> dst, int factor, BoxAverage average) {
  if (dst.empty() || factor < 1) return;
  constexpr std::size_t kChannels = sizeof(Px);
  const auto n = static_cast<std::size_t>(factor);
  std::vector<std::uint64_t> sums(static_cast<std::size_t>(dst.width) * kChannels);
  for (int y = 0; y < dst.height; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    for (std::size_t dy = 0; dy < n; ++dy) {
      const auto* in = reinterpret_cast<const std::uint8_t*>(src.row(static_cast<int>(y * n + dy)).data());
      for (std::size_t x = 0; x < static_cast<std::size_t>(dst.width); ++x) {
        const std::uint8_t* block = in + x * n * kChannels;
        for (std::size_t dx = 0; dx < n; ++dx) {
          for (std::size_t c = 0; c < kChannels; ++c) sums[x * kChannels + c] += block[dx * kChannels + c];
        }
      }
    }
    auto* out = reinterpret_cast<std::uint8_t*>(dst.row(y).data());
    for (std::size_t i = 0; i < sums.size(); ++i) out[i] = average(sums[i], factor);
  }
}

}  // namespace

// Adding half the area first rounds to nearest: factor 2 and sum 10 give (10 + 2) / 4 = 3. The
// factor must not be 0.
std::uint8_t rounded_box_average(std::uint64_t sum, int factor) {
  const std::uint64_t area = std::uint64_t(factor) * std::uint64_t(factor);
  return static_cast<std::uint8_t>((sum + area / 2) / area);
}

void reduce_box_24(ConstPlane<Px24> src, Plane<Px24> dst, int factor, BoxAverage average) {
  reduce_box(src, dst, factor, average);
}
void reduce_box_32(ConstPlane<Px32> src, Plane<Px32> dst, int factor, BoxAverage average) {
  reduce_box(src, dst, factor, average);
}

}  // namespace zxr
