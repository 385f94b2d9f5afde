#pragma once
// The fade duration tests of the display-mode analysis: fades over the whole frame with more and
// more blend steps until one sleeps, timed by their statistics.

#include "win/ddraw.h"

namespace vireo {

struct FadeTimings {
  double setupSeconds = 0;
  double secondsPerLevel = 0;
  double secondsPerSleep = 0;
};

// Runs in the current fade context (its depth and surfaces). Colour fades only at 15 and 16 bits.
HRESULT FadeDurationTest(IDirectDraw* directDraw, bool crossFade, FadeTimings& out);

}  // namespace vireo
