// The chain of stages that carries out a package sound's conversion plan.
#pragma once

#include <cstdint>
#include <string>

#include "tellarion/sound_conversion.h"

namespace tellarion::sound {

class WaveReader;

// Runs the opened `reader` through the stages the plan asks for into `destination`; the frames
// written come back in `frames_written`.
HRESULT RunConversionChain(WaveReader& reader, const std::string& destination,
                           const SoundConversionPlan& plan, std::uint64_t* frames_written);

}  // namespace tellarion::sound
