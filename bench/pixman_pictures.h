// 24-bit pictures for the pixman side of a benchmark: rows padded to whole words, as pixman
// needs, filled with a pattern, and a pixman image over them.
#pragma once

#include <pixman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace norv::bench {

inline std::vector<std::uint8_t> padded_picture(int width, int height, int seed) {
  std::vector<std::uint8_t> bits(std::size_t(((width * 3 + 3) / 4) * 4) * std::size_t(height));
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<std::uint8_t>(i * 7 + std::size_t(seed));
  return bits;
}

inline pixman_image_t* rgb24_image(std::vector<std::uint8_t>& bits, int width, int height) {
  return pixman_image_create_bits(PIXMAN_r8g8b8, width, height, reinterpret_cast<uint32_t*>(bits.data()),
                                  ((width * 3 + 3) / 4) * 4);
}

}  // namespace norv::bench
