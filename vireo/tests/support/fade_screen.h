#pragma once
// The fade context of a full-screen test display: its depth and surfaces, no audio, no palette.

#include "fades/fade_context.h"
#include "support/full_screen.h"

namespace vireo::test {

inline FadeContext FadeContextOf(const FullScreen& screen) {
  const EffectEnvironment env = screen.Environment();
  FadeContext context;
  context.depth = std::uint16_t(screen.depth());
  context.primary = env.primary;
  context.backBuffer = env.backBuffer;
  context.directDraw = env.directDraw;
  return context;
}

}  // namespace vireo::test
