#include "fades/fade_info.h"

#include <algorithm>
#include <cmath>

namespace vireo {
namespace {

std::uint32_t Truncated(double v) { return std::isfinite(v) && v > 0 ? std::uint32_t(std::min(v, 4.0e9)) : 0; }

}  // namespace

FadeFXInfo ComputeFadeFXinfo(double duration, bool crossFade, const ModeResult& mode, bool oldFadeSpeed) {
  duration = std::isnan(duration) ? 0.0 : std::clamp(duration, 0.0, kLongestFadeSeconds);
  FadeFXInfo info{40, 0, 0, 100, duration, duration, 0};
  const int depth = mode.depth;
  if (oldFadeSpeed) {
    info.alphaLevels = Truncated(duration * (depth == 8 ? 60 : 14));
    return info;
  }
  if (crossFade && !(mode.flags & kModeCrossFadeTimed)) {
    info.alphaLevels = Truncated(duration * 14);
    info.setupDuration = 0.2;
    return info;
  }
  if (!crossFade && depth == 8) {
    info.alphaLevels = Truncated(mode.measuredRefresh * duration);
    return info;
  }
  if (!crossFade && !(mode.flags & kModeColorFadeTimed)) {
    info.alphaLevels = Truncated(duration * 14);
    info.setupDuration = 0.1;
    return info;
  }
  const double setup = crossFade ? mode.crossFadeSetup : mode.colorFadeSetup;
  const double perLevel = crossFade ? mode.crossFadeAlpha : mode.colorFadeAlpha;
  const double sleep = crossFade ? mode.crossFadeSleep : mode.colorFadeSleep;
  const double k = sleep * mode.measuredRefresh;
  const double levels = duration / ((1 + 4 * k / 3) * perLevel);
  info.alphaLevels = std::clamp<std::uint32_t>(std::isfinite(levels) ? Truncated(levels) : 32, 2, 32);
  const double work = perLevel * info.alphaLevels;
  const double room = 0.75 * (duration - work);
  if (room <= 0 || !std::isfinite(room)) {
    // Too short for any sleeping: the fade takes all of each field.
    info.cpuPercent = 100;
    info.estimatedDuration = work;
  } else {
    const double percent = 100 * work * k / room;
    info.cpuPercent = std::clamp<std::uint32_t>(std::isfinite(percent) ? Truncated(percent) : 100, 1, 100);
    info.estimatedDuration = work * (1 + 100 * k / (0.75 * info.cpuPercent));
  }
  // The levels are spread over the requested time when the machine could go faster (the fewest
  // levels and the smallest share of a field still leave time over).
  info.estimatedDuration = std::max(info.estimatedDuration, duration);
  info.setupDuration = setup;
  return info;
}

}  // namespace vireo
