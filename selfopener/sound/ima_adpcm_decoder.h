// Expanding 4-bit IMA ADPCM codes (interleaved channels, two codes to a byte, the earlier one in
// the low half) back to 16-bit samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace selfopener {

struct ImaDecoderState {
  std::int32_t predicted = 0;
  std::int32_t index = 0;
};

// Decodes `count` interleaved samples of `states.size()` channels; each channel's state is
// carried from call to call. `codes` holds at least (count + 1) / 2 bytes and `samples` at least
// `count` entries.
void DecodeImaAdpcm(std::span<const std::uint8_t> codes, std::span<std::int16_t> samples, std::size_t count,
                    std::span<ImaDecoderState> states);

}  // namespace selfopener
