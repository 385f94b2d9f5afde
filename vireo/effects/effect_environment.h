#pragma once
// What an effect takes from the engine when it is loaded: the display, the play mode's measured
// record, the work surfaces, the abort flag, the debug switches and the play options.

#include <array>
#include <atomic>
#include <cstdint>

#include "vireo/mode_result.h"
#include "win/ddraw.h"

namespace vireo {

// The calls into the rest of the engine that playing an effect makes around its frames: the
// audio thread's priority and pause handshake, and the process and thread priorities. The
// audio mixer and the priority helpers implement them; the defaults do nothing, which is what
// a player without audio and without priority control needs.
class EffectSystemHooks {
 public:
  virtual ~EffectSystemHooks() = default;
  virtual void LowerAudioPriority() {}
  virtual void RaiseAudioPriority() {}
  // Waits for the next audio tick, sets the pause flag and waits for the tick after it.
  virtual void PauseAudio() {}
  // Clears the pause flag.
  virtual void ResumeAudio() {}
  virtual void WaitForAudioTick() {}
  // Sets (class, thread priority); class 0 changes only the calling thread's priority.
  virtual void SetPriority(std::uint32_t /*priorityClass*/, int /*threadPriority*/) {}
  virtual void RestorePriority() {}
  // The highest process priority class granted to this process.
  virtual std::uint32_t HighestPriorityClass() { return 32; }
};

// Debug switches.
inline constexpr std::uint32_t kDebugFlipViaColour0 = 1;
inline constexpr std::uint32_t kDebugFlipViaBlit = 2;
inline constexpr std::uint32_t kDebugFxSpeed = 4;

struct EffectEnvironment {
  IDirectDraw* directDraw = nullptr;
  IDirectDrawSurface* backBuffer = nullptr;
  IDirectDrawSurface* primary = nullptr;
  ModeResult mode{};
  // Video-memory pictures of 640x480, one per source slot.
  std::array<IDirectDrawSurface*, 4> workSurfaces{};
  const std::atomic<std::uint32_t>* abortFlag = nullptr;
  std::uint32_t debugFlags = 0;
  double audioBufferSeconds = 0;
  std::uint32_t fxPriorityClass = 256;
  int fxPriorityBusy = 0;
  int fxPriorityRender = 0;
  int minSkipFlipFields = -1;
  int minSkipEffectsFields = -1;
  EffectSystemHooks* hooks = nullptr;
};

}  // namespace vireo
