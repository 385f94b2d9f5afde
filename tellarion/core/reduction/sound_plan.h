// The sound conversion plan: what a package sound becomes, never more than it was.
#pragma once

#include <cstdint>

#include "tellarion/sound_conversion.h"
#include "win/mmsystem.h"

namespace tellarion::reduction {

// Fills the source and output fields of `plan` from an opened source's header; the requested
// fields are the caller's.
void PlanSoundConversion(const WAVEFORMATEX& format, std::uint64_t frames, SoundConversionPlan* plan,
                         bool allow_raising);

}  // namespace tellarion::reduction
