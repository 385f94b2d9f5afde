// Packing 24- and 32-bit pixels to 15 bits with a little random noise added before the low
// three bits are dropped, so smooth gradients do not band.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixvert {

struct RandomDither555 {
  // `count` pixels of 3 bytes (blue, green, red) to words red << 10 | green << 5 | blue.
  static void Convert(const std::uint8_t* source, std::uint16_t* destination, std::size_t count);
  // The same with 4-byte pixels (the fourth byte is ignored).
  static void Convert2(const std::uint8_t* source, std::uint16_t* destination, std::size_t count);
};

}  // namespace pixvert
