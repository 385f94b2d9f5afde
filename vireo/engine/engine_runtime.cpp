// The command layer's shared pieces: the abort word, handle checks, the bounded raise of the
// engine window and the hooks that tie effects and fades to the audio driver and priorities.
#include "engine/engine_runtime.h"

#include "base/diagnostics.h"
#include "display/priority.h"
#include "display/surfaces.h"
#include "win/kernel.h"
#include "win/user.h"

namespace vireo::engine {

EngineRuntime& Runtime() {
  static EngineRuntime runtime;
  return runtime;
}

void SetAbort(bool on) {
  Runtime().abortWord.store(on ? 1u : 0u);
  if (VireoState* state = GetVireoState()) state->abortFlag.store(on ? 1 : 0);
}

int SlotIndex(int handle) {
  if (handle < 1 || handle > kHandleSlots) return -1;
  return handle - 1;
}

HRESULT RequireCurrentMode(VireoState& state, int line) {
  if (state.currentMode) return S_OK;
  return Report(VIREO_E_PLAY_DEPTH, kModule, line);
}

void WindowToTop(HWND window) {
  if (!window) return;
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOCOPYBITS | SWP_NOSENDCHANGING);
  // Another window may keep the foreground for good (a desktop without a window manager, a
  // locked session): after a second of asking, play goes on without it. A window already in
  // front is not waited for: the pauses give a window that had to be asked for the foreground
  // time to get it, and play mode brings the window up several times in a row.
  constexpr int kRounds = 50;
  int rounds = 0;
  for (; rounds < kRounds && GetForegroundWindow() != window; ++rounds) {
    SetForegroundWindow(window);
    Sleep(20);
  }
  SetActiveWindow(window);
  if (rounds > 0) Sleep(20);
}

void StopAudio(float fadeSeconds) {
  EngineRuntime& runtime = Runtime();
  if (runtime.audioDriver) runtime.audioDriver->StopAudio(fadeSeconds);
  if (VireoState* state = GetVireoState()) state->audioStarted = 0;
}

void ReleaseAuxSources(VireoState& state, int slot) {
  ReleaseAll(std::span<IDirectDrawSurface*>(state.auxSources[std::size_t(slot)]));
}

namespace {

class EngineHooks final : public EffectSystemHooks {
 public:
  void LowerAudioPriority() override {
    if (audio::AudioDriver* driver = Driver()) driver->Lower();
  }
  void RaiseAudioPriority() override {
    if (audio::AudioDriver* driver = Driver()) driver->Raise();
  }
  void PauseAudio() override {
    if (audio::AudioDriver* driver = Driver()) driver->Pause();
  }
  void ResumeAudio() override {
    if (audio::AudioDriver* driver = Driver()) driver->Resume();
  }
  void WaitForAudioTick() override {
    if (audio::AudioDriver* driver = Driver()) driver->WaitForNextTick();
  }
  void SetPriority(std::uint32_t priorityClass, int threadPriority) override {
    ProcessPriority().Set(priorityClass, threadPriority);
  }
  void RestorePriority() override { ProcessPriority().Restore(); }
  std::uint32_t HighestPriorityClass() override {
    std::uint32_t highest = 32;
    if (vireo::HighestPriorityClass(highest) != S_OK) return 32;
    return highest;
  }

 private:
  // Only a running driver is paused or reprioritised.
  static audio::AudioDriver* Driver() {
    audio::AudioDriver* driver = Runtime().audioDriver.get();
    return driver && driver->running() ? driver : nullptr;
  }
};

}  // namespace

std::unique_ptr<EffectSystemHooks> MakeEngineHooks() { return std::make_unique<EngineHooks>(); }

}  // namespace vireo::engine
