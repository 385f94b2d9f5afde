#pragma once
// How many alpha levels a fade gets and how much of each field it may use, from the requested
// duration and the costs measured for the current mode.

#include <cstdint>

#include "vireo/fade_fx_info.h"
#include "vireo/mode_result.h"

namespace vireo {

// The longest fade played: a longer requested duration (a show's `Speed` is taken as it is
// written) would ask for billions of alpha levels, which no screen shows.
inline constexpr double kLongestFadeSeconds = 600.0;

// From the mode record of the play depth; `oldFadeSpeed` is the option of that name. A duration
// that is not a number or below 0 counts as 0, one above kLongestFadeSeconds as that.
FadeFXInfo ComputeFadeFXinfo(double duration, bool crossFade, const ModeResult& mode, bool oldFadeSpeed);

}  // namespace vireo
