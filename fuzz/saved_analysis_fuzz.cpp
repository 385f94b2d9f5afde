// The playback engine's saved display-mode analysis ("vireoState.dat").
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/saved_analysis.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vireo::SavedAnalysisFile contents{};
  if (vireo::ParseSavedAnalysis(std::span(data, size), contents)) {
    for (const vireo::ModeResult& mode : contents.modes)
      if (mode.size != vireo::kModeResultSize) __builtin_trap();
    // An accepted file has exactly one of two lengths, with or without the clock.
    if (size != vireo::kSavedAnalysisFileSize && size != vireo::kSavedAnalysisWithoutClockSize) __builtin_trap();
    // The negated comparison would trap a NaN as well, which a plain "< 0" would let through.
    if (!(contents.cpuClock >= 0)) __builtin_trap();
  }
  return 0;
}
