#include "box_reduce.h"

#include <cstring>
#include <vector>

namespace zxr {

namespace {

template <class Px>
void reduce_box(ConstPlane<Px> src, Plane<Px> dst, int factor) {
  if (dst.empty() || factor < 1) return;
  constexpr std::size_t kChannels = sizeof(Px);
  const unsigned area = static_cast<unsigned>(factor) * static_cast<unsigned>(factor);
  std::vector<unsigned> sums(static_cast<std::size_t>(dst.width) * kChannels);
  for (int y = 0; y < dst.height; ++y) {
    std::fill(sums.begin(), sums.end(), area / 2);
    for (int dy = 0; dy < factor; ++dy) {
      const auto* in = reinterpret_cast<const std::uint8_t*>(src.row(y * factor + dy).data());
      for (std::size_t x = 0; x < static_cast<std::size_t>(dst.width); ++x) {
        for (int dx = 0; dx < factor; ++dx) {
          const std::uint8_t* p = in + (x * static_cast<std::size_t>(factor) + static_cast<std::size_t>(dx)) * kChannels;
          for (std::size_t c = 0; c < kChannels; ++c) sums[x * kChannels + c] += p[c];
        }
      }
    }
    auto* out = reinterpret_cast<std::uint8_t*>(dst.row(y).data());
    for (std::size_t i = 0; i < sums.size(); ++i) out[i] = static_cast<std::uint8_t>(sums[i] / area);
  }
}

}  // namespace

void reduce_box_24(ConstPlane<Px24> src, Plane<Px24> dst, int factor) { reduce_box(src, dst, factor); }
void reduce_box_32(ConstPlane<Px32> src, Plane<Px32> dst, int factor) { reduce_box(src, dst, factor); }

}  // namespace zxr
