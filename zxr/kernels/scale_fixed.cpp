// Fixed-factor scaling: halving 5-6-5 pictures and doubling 24-bit ones, with the field and
// byte averages that drop low bits instead of rounding.
#include "zxr/kernels/scale.h"

namespace zxr {

namespace {

// Per-byte average that drops each byte's low bit before adding.
inline std::uint8_t half_sum(std::uint8_t a, std::uint8_t b) {
  return static_cast<std::uint8_t>((a >> 1) + (b >> 1));
}
inline Px24 average(Px24 a, Px24 b) { return {half_sum(a.b, b.b), half_sum(a.g, b.g), half_sum(a.r, b.r)}; }

}  // namespace

void halve_565_to_24(ConstPlane<Px16> src, Plane<Px24> dst) {
  if (dst.empty()) return;
  for (int j = 0; j < dst.height; ++j) {
    const auto top = src.row(2 * j);
    const auto bottom = src.row(2 * j + 1);
    const auto out = dst.row(j);
    for (std::size_t i = 0; i < out.size(); ++i) {
      auto vertical = [&](std::size_t k) {
        return ((top[k].value() >> 1) & 0x7BEFu) + ((bottom[k].value() >> 1) & 0x7BEFu);
      };
      const unsigned left = vertical(2 * i), right = vertical(2 * i + 1);
      const unsigned p = ((left & 0xF7DEu) + (right & 0xF7DEu)) >> 1;
      out[i] = expand565(static_cast<std::uint16_t>(p));
    }
  }
}

void double_24(ConstPlane<Px24> src, Plane<Px24> dst) {
  const int rows = dst.height / 2;
  const int pixels = dst.width / 2;
  if (rows == 0 || dst.width <= 8) return;
  // Even rows: each source pixel, then its average with the next (the last with itself).
  for (int j = 0; j < rows; ++j) {
    const auto in = src.row(j);
    const auto out = dst.row(2 * j);
    for (int k = 0; k < pixels; ++k) {
      const Px24 p = in[static_cast<std::size_t>(k)];
      const Px24 next = k + 1 < pixels ? in[static_cast<std::size_t>(k + 1)] : p;
      out[static_cast<std::size_t>(2 * k)] = p;
      out[static_cast<std::size_t>(2 * k + 1)] = average(p, next);
    }
  }
  // Odd rows: the average of the even rows around them (the last with itself).
  const std::size_t written = static_cast<std::size_t>(2 * pixels);
  for (int j = 0; j < rows; ++j) {
    const auto above = dst.row(2 * j);
    const auto below = j + 1 < rows ? dst.row(2 * j + 2) : above;
    const auto out = dst.row(2 * j + 1);
    for (std::size_t i = 0; i < written; ++i) out[i] = average(above[i], below[i]);
  }
}

}  // namespace zxr
