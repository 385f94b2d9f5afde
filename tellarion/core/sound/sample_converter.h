// The stage that changes sample width (8 or 16 bits) and channel layout (mono, split or
// interleaved stereo) in one pass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/sound_buffer.h"

namespace tellarion::sound {

// One conversion routine: `count` frames from frame `from` of the source arrays to frame `to` of
// the target arrays.
using ConvertRoutine = void (*)(const std::uint8_t* source_left, const std::uint8_t* source_right,
                                std::size_t from, std::uint8_t* target_left, std::uint8_t* target_right,
                                std::size_t to, std::size_t count);

// Kinds are mode x 2 + (16 bits): mode 0 mono, 1 split stereo, 2 interleaved stereo.
constexpr int SampleKind(int mode, std::uint32_t bits) { return mode * 2 + (bits == 16 ? 1 : 0); }
// The routine between two kinds; none for equal kinds.
ConvertRoutine FindConvertRoutine(int source_kind, int target_kind);

class SampleConverter final : public SoundBuffer, public SoundSink {
 public:
  // Target mode 0 mono, 1 split, 2 interleaved; bits 8 or 16; an output buffer of `bytes`.
  HRESULT Setup(int mode, std::uint32_t bits, std::size_t bytes);
  HRESULT Process(bool final) override;

 private:
  ConvertRoutine routine_ = nullptr;
};

}  // namespace tellarion::sound
