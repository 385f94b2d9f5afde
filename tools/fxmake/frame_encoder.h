#pragma once
// Turns frame maps into the effect image's painting instructions through the engine's effect
// writer: a layer whose pixels gather into a few rectangles becomes blit entries, an irregular
// one a span job.

#include <cstdint>

#include "transition.h"
#include "vireo/effect_image_writer.h"

namespace fxmake {

struct EncodeStats {
  int blitFrames = 0;  // frames with a blit list
  int spanFrames = 0;  // frames with span jobs
};

vireo::fx::EffectSpec EncodeEffect(const Description& d, EncodeStats* stats = nullptr);

}  // namespace fxmake
