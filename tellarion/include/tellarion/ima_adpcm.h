// The standard IMA (DVI) ADPCM tables and the per-channel state the packed sound form starts
// every file with: predicted sample 0, step index 0.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace tellarion {

inline constexpr std::array<std::int32_t, 89> kImaStepTable = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

inline constexpr std::array<std::int32_t, 16> kImaIndexTable = {-1, -1, -1, -1, 2, 4, 6, 8,
                                                                -1, -1, -1, -1, 2, 4, 6, 8};

struct ImaChannelState {
  std::int32_t predicted = 0;
  std::int32_t index = 0;
};

// Encodes one 16-bit sample into a 4-bit code (sign in bit 3), updating the state as a decoder
// will.
inline std::uint8_t EncodeImaSample(ImaChannelState& state, std::int32_t sample) {
  std::int32_t diff = sample - state.predicted;
  std::uint8_t sign = 0;
  if (diff < 0) {
    sign = 8;
    diff = -diff;
  }
  std::int32_t step = kImaStepTable[static_cast<std::size_t>(state.index)];
  std::int32_t delta = step >> 3;
  std::uint8_t code = 0;
  if (diff >= step) {
    code = 4;
    diff -= step;
    delta += step;
  }
  step >>= 1;
  if (diff >= step) {
    code |= 2;
    diff -= step;
    delta += step;
  }
  step >>= 1;
  if (diff >= step) {
    code |= 1;
    delta += step;
  }
  state.predicted = std::clamp(sign ? state.predicted - delta : state.predicted + delta, -32768, 32767);
  state.index = std::clamp(state.index + kImaIndexTable[code | sign], 0, 88);
  return static_cast<std::uint8_t>(code | sign);
}

}  // namespace tellarion
