/*
 * Turns interleaved 4-bit codes back into 16-bit samples, one channel at a time. Each channel
 * walks its own positions through the shared arrays, starting from the prediction and step index
 * left by the last call and storing both for the next.
 */
#include "sound/ima_adpcm_decoder.h"

#include <algorithm>

#include "tellarion/ima_adpcm.h"

namespace selfopener {

void DecodeImaAdpcm(std::span<const std::uint8_t> codes, std::span<std::int16_t> samples, std::size_t count,
                    std::span<ImaDecoderState> states) {
  const std::size_t channels = states.size();
  // A count larger than either span can hold is cut to fit both.
  count = std::min({count, samples.size(), codes.size() * 2});
  if (channels == 0) return;
  for (std::size_t c = 0; c < channels; ++c) {
    std::int32_t predicted = states[c].predicted, index = states[c].index;
    for (std::size_t position = c; position < count; position += channels) {
      const std::uint8_t byte = codes[position / 2];
      const std::uint8_t code = (position & 1) ? byte >> 4 : byte & 0x0F;
      const std::int32_t step = tellarion::kImaStepTable[static_cast<std::size_t>(index)];
      index = std::clamp(index + tellarion::kImaIndexTable[code], 0, 88);
      // With step 16, code 5 adds 2 + 16 + 4 = 22 and code 13 takes 22 away.
      std::int32_t difference = step >> 3;
      if (code & 4) difference += step;
      if (code & 2) difference += step >> 1;
      if (code & 1) difference += step >> 2;
      predicted = std::clamp((code & 8) ? predicted - difference : predicted + difference, -32768, 32767);
      samples[position] = static_cast<std::int16_t>(predicted);
    }
    states[c] = {predicted, index};
  }
}

}  // namespace selfopener
