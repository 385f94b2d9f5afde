/*
 * Turns the sum of a factor-by-factor box of samples into their average, with its own arithmetic
 * for some factors and the library's rounding for the rest.
 */
#include "kernels/box_average.h"

namespace binsrv {

std::uint8_t box_average_24(std::uint64_t sum, int factor) {
  switch (factor) {
    case 2:
      return static_cast<std::uint8_t>(sum / 4);
    case 6:
      // Adding half of 36 rounds; 29127 / 2^20 is slightly under 1/36, so a sum of 18 gives 0 and
      // 19 gives 1.
      return static_cast<std::uint8_t>(((sum + 18) * 29127) >> 20);
    case 10:
      return static_cast<std::uint8_t>(((sum + 50) * 41943) >> 22);
    default:
      return zxr::rounded_box_average(sum, factor);
  }
}

std::uint8_t box_average_32(std::uint64_t sum, int factor) {
  return factor == 2 ? static_cast<std::uint8_t>(sum / 4) : zxr::rounded_box_average(sum, factor);
}

}  // namespace binsrv
