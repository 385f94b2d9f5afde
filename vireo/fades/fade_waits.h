#pragma once
// The fades' short sleeps and waits, and the statistics that the duration tests read.

#include <cstdint>

namespace vireo {

struct FadeStats {
  double setupSeconds = 0;
  double workSeconds = 0;
  double sleepSeconds = 0;
  std::uint32_t alphaLevels = 0;
  std::uint32_t sleeps = 0;
};

// Statistics of the fade in progress (none: nothing is counted).
void FadeStatsBegin(FadeStats* stats, std::uint32_t levels);
void FadeStatsSetupDone();
void FadeStatsEnd();

// Three milliseconds on a one-shot timer (a plain sleep when the timer cannot start).
void FadeShortSleep();
// A short sleep counted in the statistics.
void FadeYield();
// A short sleep, then the next vertical blank (or about a field on the timer).
void FadeStepWait();

}  // namespace vireo
