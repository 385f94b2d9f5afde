// Fractional copy: a 32-bit Dib drawn into a 24-bit one at a sub-pixel position and a scale of
// one half to one, interpolating two source rows, then two columns, through the product table.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dib_internal.h"

namespace {

using ProductTableData = std::array<std::uint8_t, 256 * 256>;

const ProductTableData& product_table() {
  // Built once; a function-local static is initialised exactly once even when threads race.
  static const ProductTableData table = [] {
    ProductTableData t{};
    for (int k = 0; k < 256; ++k)
      for (int j = 0; j < 256; ++j) t[k * 256 + j] = static_cast<std::uint8_t>((j * (255 - k) + 128) / 255);
    return t;
  }();
  return table;
}

// a x (255 - f) / 255 + b x f / 255 by two look-ups.
std::uint8_t mix(const ProductTableData& table, int a, int b, int f) {
  return static_cast<std::uint8_t>(std::min(255, table[f * 256 + a] + table[(255 - f) * 256 + b]));
}

// A scale as a 32-bit fraction, at least one half, all ones for 1.0 and above.
std::uint32_t scale_fraction(double scale) {
  if (!(scale < 1.0)) return 0xFFFFFFFFu;
  double fraction = scale * 4294967295.0;
  return fraction < 2147483648.0 ? 0x80000000u : static_cast<std::uint32_t>(fraction);
}

// The source step per target pixel in 16.16: one over the scale.
std::uint64_t step_of(std::uint32_t fraction) { return ((std::uint64_t{0xFFFFFFFFu} << 16) / fraction); }

// Source position (16.16) of target pixel t when the picture starts `offset` (16.16) into it.
std::int64_t source_position(int t, std::uint32_t offset, std::uint64_t step) {
  return (std::int64_t{t} * static_cast<std::int64_t>(step)) - ((std::int64_t{offset} * static_cast<std::int64_t>(step)) >> 16);
}

}  // namespace

int BuildProductTable() {
  product_table();
  return 0;
}

const std::uint8_t* ProductTable() { return product_table().data(); }

void Dib::CopyFractional(Dib& target, double x, double y, double scale_x, double scale_y, int width, int height) const {
  if (IsEmpty() || target.IsEmpty() || bits_ == nullptr || target.bits_ == nullptr) return;
  if (GetBitCount() != 32 || target.GetBitCount() != 24) return;
  if (!std::isfinite(x) || !std::isfinite(y) || !(scale_x > 0) || !(scale_y > 0)) return;
  const ProductTableData& table = product_table();
  const double whole_x = std::floor(x), whole_y = std::floor(y);
  if (std::abs(whole_x) > 1e9 || std::abs(whole_y) > 1e9) return;
  const int target_x = static_cast<int>(whole_x);
  const int target_y = static_cast<int>(whole_y);
  const auto offset_x = static_cast<std::uint32_t>((x - whole_x) * 65536.0);
  const auto offset_y = static_cast<std::uint32_t>((y - whole_y) * 65536.0);
  const std::uint64_t step_x = step_of(scale_fraction(scale_x));
  const std::uint64_t step_y = step_of(scale_fraction(scale_y));
  const std::int64_t last_column = std::int64_t{GetWidth() - 1} << 16;
  const std::int64_t last_row = std::int64_t{Rows() - 1} << 16;

  norv::foundation::dib::flush_gdi();
  std::vector<std::uint8_t> work(static_cast<std::size_t>(GetWidth()) * 3);
  for (int ty = 0; ty < height; ++ty) {
    const int out_row = target_y + ty;  // stored rows of the target
    if (out_row < 0 || out_row >= target.Rows()) continue;
    const std::int64_t v = std::clamp(source_position(ty, offset_y, step_y), std::int64_t{0}, last_row);
    const int row0 = static_cast<int>(v >> 16);
    const int row1 = std::min(row0 + 1, Rows() - 1);
    const int fy = static_cast<int>((v >> 8) & 0xFF);
    const std::uint8_t* a = bits_ + static_cast<std::ptrdiff_t>(row0) * stride_;
    const std::uint8_t* b = bits_ + static_cast<std::ptrdiff_t>(row1) * stride_;
    for (int sx = 0; sx < GetWidth(); ++sx)
      for (int k = 0; k < 3; ++k) work[3 * sx + k] = mix(table, a[4 * sx + k], b[4 * sx + k], fy);

    std::uint8_t* out = target.bits_ + static_cast<std::ptrdiff_t>(out_row) * target.stride_;
    for (int tx = 0; tx < width; ++tx) {
      const int out_column = target_x + tx;
      if (out_column < 0 || out_column >= target.GetWidth()) continue;
      const std::int64_t u = std::clamp(source_position(tx, offset_x, step_x), std::int64_t{0}, last_column);
      const int column0 = static_cast<int>(u >> 16);
      const int column1 = std::min(column0 + 1, GetWidth() - 1);
      const int fx = static_cast<int>((u >> 8) & 0xFF);
      for (int k = 0; k < 3; ++k)
        out[3 * out_column + k] = mix(table, work[3 * column0 + k], work[3 * column1 + k], fx);
    }
  }
}
