#pragma once
// How many alpha levels a fade gets and how much of each field it may use, from the requested
// duration and the costs measured for the current mode.

#include <cstdint>

#include "vireo/mode_result.h"

namespace vireo {

struct FadeFXInfo {
  std::uint32_t size;  // 40
  std::uint32_t reserved;
  std::uint32_t alphaLevels;
  std::uint32_t cpuPercent;  // 1..100
  double requestedDuration;
  double estimatedDuration;
  double setupDuration;
};
static_assert(sizeof(FadeFXInfo) == 40);

// From the mode record of the play depth; `oldFadeSpeed` is the option of that name.
FadeFXInfo ComputeFadeFXinfo(double duration, bool crossFade, const ModeResult& mode, bool oldFadeSpeed);

}  // namespace vireo
