// The serial order of a picon plane's bands: rectangles of the width x height plane, each row by
// row. Luma takes all ten (its low band as four quarters, the level-2 details, the level-1
// details); chroma, whose plane is half as wide and high, the first seven (low band, level-2
// and level-1 details).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace binsrv {

struct PiconBand {
  int x, y, width, height;
};

inline constexpr int kLumaBands = 10;
inline constexpr int kChromaBands = 7;

constexpr std::array<PiconBand, kLumaBands> PiconBands(int width, int height) {
  const int w8 = width / 8, h8 = height / 8, w4 = width / 4, h4 = height / 4, w2 = width / 2, h2 = height / 2;
  return {{{0, 0, w8, h8},
           {w8, 0, w8, h8},
           {0, h8, w8, h8},
           {w8, h8, w8, h8},
           {w4, 0, w4, h4},
           {0, h4, w4, h4},
           {w4, h4, w4, h4},
           {w2, 0, w2, h2},
           {0, h2, w2, h2},
           {w2, h2, w2, h2}}};
}

// Plane values in serial order. `stride` is the plane's row length.
template <typename Value>
void SerialisePiconPlane(std::span<const Value> plane, int stride, std::span<const PiconBand> bands, Value* out) {
  for (const PiconBand& band : bands)
    for (int row = band.y; row < band.y + band.height; ++row) {
      const Value* from = plane.data() + std::ptrdiff_t(row) * stride + band.x;
      out = std::copy(from, from + band.width, out);
    }
}

// Serial values back into their places.
template <typename Value>
void UnserialisePiconPlane(const Value* values, std::span<Value> plane, int stride, std::span<const PiconBand> bands) {
  for (const PiconBand& band : bands)
    for (int row = band.y; row < band.y + band.height; ++row) {
      std::copy(values, values + band.width, plane.data() + std::ptrdiff_t(row) * stride + band.x);
      values += band.width;
    }
}

}  // namespace binsrv
