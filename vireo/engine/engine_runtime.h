#pragma once
// What the command layer keeps beside the engine state for the life of the process: the audio
// driver of the play sessions, the display-registry stash, the abort word the effects and fades
// watch, and the helpers every command group shares.

#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/render_thread.h"
#include "base/vireo_state.h"
#include "display/force_registry.h"
#include "effects/effect_environment.h"
#include "vireo/vireo_codes.h"

namespace vireo::engine {

// The module name the command layer's reports carry.
inline constexpr const char* kModule = "Routines";

struct EngineRuntime {
  std::unique_ptr<audio::AudioDriver> audioDriver;
  audio::IVSQAudio* mixer = nullptr;  // one reference, none without sound
  // The first DirectDraw interface beside the state's second one, for the surface helpers.
  IDirectDraw* directDraw = nullptr;
  CForceRegistry forceRegistry;
  // Watched by effects and fades; set together with the state's flag.
  std::atomic<std::uint32_t> abortWord{1};
  std::unique_ptr<EffectSystemHooks> hooks;
};

EngineRuntime& Runtime();

// Sets or clears the abort flag in both places.
void SetAbort(bool on);

// A client's colour as the engine keeps it: 0x00RRGGBB, or red in the low byte.
inline std::uint32_t PackRgb(int red, int green, int blue) {
  return (std::uint32_t(red & 0xFF) << 16) | (std::uint32_t(green & 0xFF) << 8) | std::uint32_t(blue & 0xFF);
}
inline std::uint32_t PackBgr(int red, int green, int blue) {
  return (std::uint32_t(blue & 0xFF) << 16) | (std::uint32_t(green & 0xFF) << 8) | std::uint32_t(red & 0xFF);
}

// A handle 1..10 to its slot index, or -1 for any other value.
int SlotIndex(int handle);
// 0 when a current mode is set; else the play-depth code, reported.
HRESULT RequireCurrentMode(VireoState& state, int line);

// Brings the engine window to the front and waits (bounded) until it is the foreground window.
void WindowToTop(HWND window);

// Play mode: entered by _InitPlayMode, left by StopPlayMode and by failures.
HRESULT FreePlayMode(bool hideWindow);
// Ends the render thread and fades the mixer out.
void StopAudio(float fadeSeconds);

// The hooks effects and fades call around their frames: the audio driver's pause and priority,
// and the process priority.
std::unique_ptr<EffectSystemHooks> MakeEngineHooks();

// The four aux surfaces of an effect slot, released and emptied.
void ReleaseAuxSources(VireoState& state, int slot);

}  // namespace vireo::engine
