/*
 * Multiplies two ints and divides by a third through a 64-bit product, rounding to nearest (5 * 3
 * / 2 gives 8) and answering -1 for a zero divisor or a result outside int.
 */
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "win/kernel.h"

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const std::int64_t product = std::int64_t(a) * b;
  const std::uint64_t magnitude = std::uint64_t(product < 0 ? -product : product);
  const std::uint64_t divisor = std::uint64_t(std::llabs(std::int64_t(c)));
  const std::uint64_t quotient = (magnitude + divisor / 2) / divisor;  // half away from zero
  const bool negative = (product < 0) != (c < 0);
  // The negative side reaches one further: 2147483648 fits only as -2147483648.
  const std::uint64_t largest = std::uint64_t(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
  if (quotient > largest) return -1;
  return negative ? int(-std::int64_t(quotient)) : int(quotient);
}
