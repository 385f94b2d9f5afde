// The kernels' tables: the blend table that scales a channel by (1 - a/255), and the cubic
// weights of the resamplers. Objects share one blend table through shared_tables.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace zxr {

// table[a][v] = v * (255 - a) / 255 rounded to nearest, computed as (32896 + v*257*(255-a)) >> 16.
class BlendTable {
 public:
  static constexpr std::size_t kSize = 256 * 256;
  // Allocates and fills a table at a 64 KB-aligned address; null when memory is short.
  static std::unique_ptr<BlendTable> create();

  std::uint8_t at(unsigned a, unsigned v) const { return entries_[(a << 8) | v]; }
  const std::uint8_t* row(unsigned a) const { return entries_.data() + (a << 8); }
  const std::uint8_t* data() const { return entries_.data(); }

  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* p) noexcept;

 private:
  BlendTable() = default;
  std::array<std::uint8_t, kSize> entries_;
};

// Cubic Lagrange weights of the samples at -1, 0, 1 and 2 for t = i / 256.
using CubicWeights = std::array<std::array<float, 4>, 256>;
const CubicWeights& cubic_weights();

}  // namespace zxr
