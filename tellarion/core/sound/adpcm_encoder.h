// The stage that packs 16-bit samples into 4-bit IMA ADPCM codes: mono two samples to a byte,
// stereo one frame to a byte (left in the low nibble). No block headers: the state runs through
// the whole file.
#pragma once

#include <array>
#include <cstddef>

#include "sound/sound_buffer.h"
#include "tellarion/ima_adpcm.h"

namespace tellarion::sound {

class AdpcmEncoder final : public SoundBuffer, public SoundSink {
 public:
  // The source must be 16-bit mono or split stereo.
  HRESULT Setup(std::size_t bytes);
  HRESULT Process(bool final) override;

 private:
  void Encode(std::size_t from, std::size_t count);

  std::array<ImaChannelState, 2> channels_{};
};

}  // namespace tellarion::sound
