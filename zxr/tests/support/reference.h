// Plain per-pixel arithmetic of the raster, written from the formulas rather than the tables.
#pragma once

#include <cstdint>

namespace zxr::test {

// v * (255 - a) / 255 rounded to nearest.
inline std::uint8_t scale_by_alpha(unsigned a, unsigned v) {
  return static_cast<std::uint8_t>((v * (255 - a) * 2 + 255) / 510);
}

}  // namespace zxr::test

#include "zxr/kernels/pixel.h"

namespace zxr::test {

// A premultiplied pixel over a 24-bit one: d = d * (255 - A) / 255 + s.
inline Px24 over24(Px32 s, Px24 d) {
  return {std::uint8_t(scale_by_alpha(s.a, d.b) + s.b), std::uint8_t(scale_by_alpha(s.a, d.g) + s.g),
          std::uint8_t(scale_by_alpha(s.a, d.r) + s.r)};
}
// A premultiplied pixel over a 32-bit one with alpha.
inline Px32 over32(Px32 s, Px32 d) {
  return {std::uint8_t(255 - scale_by_alpha(s.a, 255 - d.a)), std::uint8_t(scale_by_alpha(s.a, d.b) + s.b),
          std::uint8_t(scale_by_alpha(s.a, d.g) + s.g), std::uint8_t(scale_by_alpha(s.a, d.r) + s.r)};
}

}  // namespace zxr::test
