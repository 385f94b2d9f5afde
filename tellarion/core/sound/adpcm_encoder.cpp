/*
 * Packs 16-bit samples into 4-bit codes. Setup reads the connected source's format and clears both
 * channel states, so Connect comes first; Process then lets ProcessInChunks call Encode for each
 * chunk and advance the fill count afterwards.
 */
#include "sound/adpcm_encoder.h"

#include "sound/sample_access.h"

namespace tellarion::sound {

HRESULT AdpcmEncoder::Setup(std::size_t bytes) {
  const SoundBuffer* from = source();
  if (from == nullptr || from->sample_bits() != 16 || from->interleaved()) return E_FAIL;
  channels_ = {};
  // Stereo is allocated as interleaved, which makes a frame 2 x 4 bits, so frame at + i is exactly
  // byte at + i in Encode.
  return Allocate(from->rate(), 4, from->stereo(), from->stereo(), bytes);
}

void AdpcmEncoder::Encode(std::size_t from, std::size_t count) {
  const SoundBuffer& input = *source();
  std::uint8_t* out = left();
  const std::size_t at = filled();
  if (stereo()) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t low = EncodeImaSample(channels_[0], load16(input.left(), from + i));
      const std::uint8_t high = EncodeImaSample(channels_[1], load16(input.right(), from + i));
      out[at + i] = static_cast<std::uint8_t>(low | (high << 4));
    }
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    // Mono counts frames in nibbles, so a chunk may start inside a byte: nibble 3 fills the high
    // half of byte 1.
    const std::size_t nibble = at + i;
    const std::uint8_t code = EncodeImaSample(channels_[0], load16(input.left(), from + i));
    // The first of a pair stands alone (high nibble 0) until its partner arrives.
    if (nibble & 1) out[nibble / 2] = static_cast<std::uint8_t>(out[nibble / 2] | (code << 4));
    else out[nibble / 2] = code;
  }
}

HRESULT AdpcmEncoder::Process(bool final) {
  SoundBuffer* from = source();
  if (from == nullptr) return E_FAIL;
  return ProcessInChunks(*from, *this, final, [&](std::size_t first, std::size_t count) { Encode(first, count); });
}

}  // namespace tellarion::sound
