#pragma once
// What the fades take from the play mode: depth, counter rates, the visible surfaces, the
// palette, the abort flag and the calls into the audio thread and the priorities.

#include <atomic>
#include <cstdint>

#include "base/engine_palette.h"
#include "effects/effect_environment.h"
#include "win/ddraw.h"

namespace vireo {

struct FadeContext {
  std::uint16_t depth = 16;  // 8, 15 or 16
  double ticksPerField = 1e9 / 60;
  double ticksPerSecond = 1e9;
  IDirectDrawSurface* primary = nullptr;
  const std::atomic<std::uint32_t>* abortFlag = nullptr;  // null: never aborted
  IDirectDrawSurface* backBuffer = nullptr;
  IDirectDrawPalette* palette = nullptr;
  const PaletteTable* enginePalette = nullptr;
  // Waits for the vertical blank; none: the fades wait by the timer alone.
  IDirectDraw* directDraw = nullptr;
  EffectSystemHooks* hooks = nullptr;  // none: no audio thread, no priority changes
};

void SetFadeContext(const FadeContext& context);
const FadeContext& GetFadeContext();
// True once the abort flag of the context is set.
bool FadeAborted();
// The context's hooks, or ones that do nothing.
EffectSystemHooks& FadeHooks();

// The fade module's one random generator: seed x 214013 + 2531011, 15 bits of value.
void ResetFadeSeed();
std::uint32_t FadeRandom();

}  // namespace vireo
