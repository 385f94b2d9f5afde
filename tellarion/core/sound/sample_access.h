// Loading and storing one sample of a chain buffer, and the two width rules every stage shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tellarion::sound {

inline std::int16_t load16(const std::uint8_t* data, std::size_t index) {
  std::int16_t value;
  std::memcpy(&value, data + 2 * index, sizeof value);
  return value;
}

inline void store16(std::uint8_t* data, std::size_t index, std::int16_t value) {
  std::memcpy(data + 2 * index, &value, sizeof value);
}

// 8-bit unsigned (128 silent) to 16-bit signed.
constexpr std::int16_t widen(int byte) { return static_cast<std::int16_t>((byte - 128) * 256); }

// 16-bit signed to 8-bit unsigned, rounding to the nearest step and saturating at the top.
constexpr std::uint8_t narrow(int sample) {
  const int v = sample + 128;
  return v >= 32768 ? std::uint8_t{255} : static_cast<std::uint8_t>((v >> 8) + 128);
}

}  // namespace tellarion::sound
