// Moving 2- and 4-byte values between a stream's stored order and memory.
#pragma once

#include <cstdint>

#include "pixvert/results.h"

namespace pixvert {

inline std::uint16_t swap16(std::uint16_t v) { return static_cast<std::uint16_t>((v >> 8) | (v << 8)); }
inline std::uint32_t swap32(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Writes `value` into `out` least significant byte first when `littleEndian`, else most
// significant first; reading does the reverse.
template <class T>
void store_ordered(T value, std::uint8_t* out, bool littleEndian) {
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    const std::size_t shift = 8 * (littleEndian ? i : sizeof(T) - 1 - i);
    out[i] = static_cast<std::uint8_t>(value >> shift);
  }
}
template <class T>
T load_ordered(const std::uint8_t* in, bool littleEndian) {
  T value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    const std::size_t shift = 8 * (littleEndian ? i : sizeof(T) - 1 - i);
    value = static_cast<T>(value | (static_cast<T>(in[i]) << shift));
  }
  return value;
}

}  // namespace pixvert
