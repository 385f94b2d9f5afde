/*
 * Blends rows of pixels into the destination in place, channel by channel. The loops run over the
 * destination's length, so the source or mask must be at least as long.
 */
#include "kernels/blend.h"

namespace binsrv {

namespace {

// a + trunc((b - a) * numerator / denominator), kept to its low byte.
std::uint8_t toward(std::uint8_t a, std::uint8_t b, std::int64_t numerator, std::int64_t denominator) {
  // The signed 64-bit difference lets a channel move down as well as up, and division truncates
  // toward zero: at 255/256, 0 toward 255 gives 254, and 255 toward 0 gives 1.
  return static_cast<std::uint8_t>(a + (std::int64_t{b} - a) * numerator / denominator);
}

}  // namespace

void blend_const_row(std::span<const Px24> src, std::span<Px24> dst, long opacity) {
  for (std::size_t i = 0; i < dst.size(); ++i) {
    const Px24 s = src[i];
    Px24& d = dst[i];
    d = {toward(d.b, s.b, opacity, 256), toward(d.g, s.g, opacity, 256), toward(d.r, s.r, opacity, 256)};
  }
}

void blend_const_table_row(const zxr::BlendTable& t, std::span<const Px24> src, std::span<Px24> dst, long opacity) {
  // Only the low byte counts, so 256 acts as 0. An opacity of 64 uses row 64 for the destination
  // and row 191 for the source.
  const unsigned a = static_cast<unsigned>(opacity) & 0xFF;
  const std::uint8_t* keep = t.row(a);
  const std::uint8_t* take = t.row(255 - a);
  const auto mix = [&](std::uint8_t s, std::uint8_t d) { return static_cast<std::uint8_t>(take[s] + keep[d]); };
  for (std::size_t i = 0; i < dst.size(); ++i) {
    const Px24 s = src[i];
    Px24& d = dst[i];
    d = {mix(s.b, d.b), mix(s.g, d.g), mix(s.r, d.r)};
  }
}

void fill_by_mask_row(std::span<const Px8> mask, std::span<Px24> dst, Px24 colour) {
  for (std::size_t i = 0; i < dst.size(); ++i) {
    const unsigned m = mask[i].v;
    if (m == 0) continue;
    Px24& d = dst[i];
    d = {toward(d.b, colour.b, m, 256), toward(d.g, colour.g, m, 256), toward(d.r, colour.r, m, 256)};
  }
}

void alpha_blit_faded_row(std::span<const Px32> src, std::span<Px24> dst, long opacity) {
  for (std::size_t i = 0; i < dst.size(); ++i) {
    const Px32 s = src[i];
    // At opacity 256 an opaque source weighs 65280 of 65536, so white over black gives 254.
    const std::int64_t weight = std::int64_t{opacity} * s.a;
    Px24& d = dst[i];
    d = {toward(d.b, s.b, weight, 65536), toward(d.g, s.g, weight, 65536), toward(d.r, s.r, weight, 65536)};
  }
}

}  // namespace binsrv
