// Plain per-pixel arithmetic of the raster, written from the formulas rather than the tables.
#pragma once

#include <cstdint>

namespace zxr::test {

// v * (255 - a) / 255 rounded to nearest.
inline std::uint8_t scale_by_alpha(unsigned a, unsigned v) {
  return static_cast<std::uint8_t>((v * (255 - a) * 2 + 255) / 510);
}

}  // namespace zxr::test
