#pragma once
// How many alpha levels a fade gets and how much of each field it may use, from the requested
// duration and the costs measured for the current mode.

#include <cstdint>

#include "vireo/fade_fx_info.h"
#include "vireo/mode_result.h"

namespace vireo {

// From the mode record of the play depth; `oldFadeSpeed` is the option of that name.
FadeFXInfo ComputeFadeFXinfo(double duration, bool crossFade, const ModeResult& mode, bool oldFadeSpeed);

}  // namespace vireo
