// Background and overlay sound through the mixer, the show timer and the abort that ends any
// wait in progress.
#include "base/diagnostics.h"
#include "engine/commands.h"
#include "engine/engine_runtime.h"

namespace vireo::engine {
namespace {

constexpr HRESULT kAudioFailed = VIREO_W_AUDIO_NONFUNCTIONAL;

// Maps a balance of 0 to 1 onto -1 to 1: 0.5 becomes 0 and 0.25 becomes -0.5. Nothing is clamped
// here.
float MixerBalance(double balance) { return float(balance * 2.0 - 1.0); }

// The test hooks of the sound commands: a warning without a report, or the thread error.
bool SoundTestHook(const VireoState& state, int warningTest, HRESULT& result) {
  // Each caller takes two neighbouring test numbers: with 12 passed in, errorTest 12 gives the
  // warning and 13 the thread error.
  if (state.errorTest == warningTest) {
    result = kAudioFailed;
    return true;
  }
  if (state.errorTest == warningTest + 1) {
    result = Report(VIREO_E_AUDIO_THREAD, kModule, __LINE__);
    return true;
  }
  return false;
}

// Starts sound for the session when needed; `startedNow` tells whether this call did.
HRESULT EnsureAudio(VireoState& state, bool& startedNow) {
  startedNow = false;
  audio::AudioDriver& driver = *Runtime().audioDriver;
  if (driver.started()) return S_OK;
  const bool small = state.currentMode && (state.currentMode->flags & kModeFast) != 0;
  const HRESULT started = driver.StartAudio(state.engineWindow, small);
  // The warning is compared by value, since a warning code need not count as FAILED.
  if (FAILED(started) || started == kAudioFailed) {
    state.audioFailed = 1;
    return started;
  }
  state.audioStarted = 1;
  startedNow = true;
  return S_OK;
}

// The shared path of the play commands: test hook, runtime check, start of sound, then the call on
// the mixer. Without a state, a mixer or a driver it returns S_OK, so a show can go on silently.
template <class Call>
HRESULT PlaySound(int warningTest, Call call) {
  VireoState* state = GetVireoState();
  if (!state) return S_OK;
  HRESULT hooked = S_OK;
  if (SoundTestHook(*state, warningTest, hooked)) return hooked;
  EngineRuntime& runtime = Runtime();
  if (!runtime.mixer || !runtime.audioDriver) return S_OK;
  bool startedNow = false;
  // Tested against S_OK rather than with FAILED, so the warning about nonfunctional audio also
  // ends the command before the mixer is used.
  if (const HRESULT started = EnsureAudio(*state, startedNow); started != S_OK) return started;
  const HRESULT result = call(*runtime.mixer);
  // Waits for a tick only if this very call started the sound and the mixer accepted the request;
  // later sounds go out without the delay.
  if (startedNow && SUCCEEDED(result)) runtime.audioDriver->WaitForNextTick();
  return Report(result, kModule, __LINE__);
}

}  // namespace

HRESULT AudioPlayBackground(const char* fileName, double volume, double balance, int flags) {
  return PlaySound(12, [&](audio::IVSQAudio& mixer) {
    // The flag is inverted on its way to the mixer: 0 becomes TRUE and any other value FALSE.
    return mixer.PlayBackground(fileName, float(volume), MixerBalance(balance), flags == 0 ? TRUE : FALSE);
  });
}

HRESULT AudioPlayBackgroundEx(const char* fileName, double volume, double balance, double delay, int flags) {
  return PlaySound(12, [&](audio::IVSQAudio& mixer) {
    return mixer.PlayBackgroundEx(float(delay), fileName, float(volume), MixerBalance(balance),
                                  flags == 0 ? TRUE : FALSE);
  });
}

HRESULT AudioPlayOverlay(const char* fileName, double volume, double balance, double delay) {
  // Answers to test numbers 14 and 15, apart from the 12 and 13 that both background commands
  // share.
  return PlaySound(14, [&](audio::IVSQAudio& mixer) {
    return mixer.PlayOverlay(float(delay), fileName, float(volume), MixerBalance(balance));
  });
}

HRESULT AudioWaitForOverlay() {
  EngineRuntime& runtime = Runtime();
  // Sound is not started just to wait: if it never ran, the call returns at once.
  if (!runtime.audioDriver || !runtime.audioDriver->started() || !runtime.mixer) return S_OK;
  return Report(runtime.mixer->WaitForOverlay(), kModule, __LINE__);
}

HRESULT AudioGetMasterSettings(double* volume, double* balance) {
  // Cleared first so that the caller reads zeros when there is no mixer. Either pointer may be
  // null.
  if (volume) *volume = 0;
  if (balance) *balance = 0;
  audio::IVSQAudio* mixer = Runtime().mixer;
  if (!mixer) return S_OK;
  float mixerVolume = 0, mixerBalance = 0;
  const HRESULT result = mixer->GetMasterSettings(&mixerVolume, &mixerBalance);
  if (volume) *volume = mixerVolume;
  if (balance) *balance = mixerBalance;
  return Report(result, kModule, __LINE__);
}

HRESULT AudioSetMasterSettings(double volume, double balance) {
  audio::IVSQAudio* mixer = Runtime().mixer;
  if (!mixer) return S_OK;
  return Report(mixer->SetMasterSettings(float(volume), float(balance)), kModule, __LINE__);
}

HRESULT AudioFadeOut(double fadeSeconds) {
  StopAudio(float(fadeSeconds));
  return S_OK;
}

HRESULT GetAudioStatus() {
  VireoState* state = GetVireoState();
  if (!state) return 1;
  if (state->errorTest == 5) return 1;
  return state->audioStatus.load();
}

HRESULT TimerStart() {
  // Creates the state if needed, so the timer can be the first thing a client uses. TimerWait does
  // not, and fails without one.
  if (const HRESULT created = EnsureVireoState(); FAILED(created)) return Report(created, kModule, __LINE__);
  return Report(GetVireoState()->Start(), kModule, __LINE__);
}

HRESULT TimerWait(double seconds) {
  VireoState* state = GetVireoState();
  if (!state) return Report(VIREO_E_TIMER_UNINITIALIZED, kModule, __LINE__);
  if (state->errorTest == 16) return VIREO_W_WAIT_TIME_PASSED;
  if (state->errorTest == 17) return Report(VIREO_E_TIME_SET_EVENT, kModule, __LINE__);
  const HRESULT result = state->Wait(seconds);
  // Time already passed is an ordinary outcome for the caller to see, so it is returned without a
  // report.
  if (result == VIREO_W_WAIT_TIME_PASSED) return result;
  return Report(result, kModule, __LINE__);
}

HRESULT Abort() {
  // The flag is set before the timer and the mixer are told, so code released from a wait finds it
  // already raised.
  SetAbort(true);
  if (VireoState* state = GetVireoState()) state->Abort();
  EngineRuntime& runtime = Runtime();
  if (runtime.audioDriver && runtime.audioDriver->started() && runtime.mixer) runtime.mixer->Abort();
  return S_OK;
}

}  // namespace vireo::engine
