#include "zxr/kernels/tables.h"

#include <new>

namespace zxr {

namespace {
constexpr std::align_val_t kTableAlignment{65536};
}

void* BlendTable::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return ::operator new(size, kTableAlignment, std::nothrow);
}

void BlendTable::operator delete(void* p) noexcept { ::operator delete(p, kTableAlignment); }

std::unique_ptr<BlendTable> BlendTable::create() {
  std::unique_ptr<BlendTable> table(new (std::nothrow) BlendTable);
  if (!table) return nullptr;
  for (unsigned a = 0; a < 256; ++a) {
    const unsigned m = 257 * (255 - a);
    for (unsigned v = 0; v < 256; ++v) table->entries_[(a << 8) | v] = static_cast<std::uint8_t>((32896 + m * v) >> 16);
  }
  return table;
}

namespace {
CubicWeights build_cubic_weights() {
  CubicWeights w{};
  // Computed in double precision and stored as floats.
  for (int i = 0; i < 256; ++i) {
    const double t = i / 256.0;
    w[i][0] = static_cast<float>(-t * (t - 1) * (t - 2) / 6);
    w[i][1] = static_cast<float>((t + 1) * (t - 1) * (t - 2) / 2);
    w[i][2] = static_cast<float>(-(t + 1) * t * (t - 2) / 2);
    w[i][3] = static_cast<float>((t + 1) * t * (t - 1) / 6);
  }
  return w;
}
}  // namespace

const CubicWeights& cubic_weights() {
  // Filled once, thread-safely; the values never change, so rebuilding them per raster
  // construction would only race with readers.
  static const CubicWeights weights = build_cubic_weights();
  return weights;
}

}  // namespace zxr
