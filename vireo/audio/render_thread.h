#pragma once
// The engine's audio driver: it opens and starts the mixer when a play session first needs
// sound, feeds it from its render thread every 50 ms, and lets the effects pause that thread or
// change its priority. The command thread and the render thread meet only through the atomic
// marks below and the tick counter, each looked at every 10 ms at least, an event that wakes the
// render thread from its pause when it is to stop, and one that wakes a wait for its tick.

#include <atomic>
#include <cstdint>

#include "audio/vsq_audio.h"
#include "win/types.h"

namespace vireo::audio {

// Engine results the driver answers (facility 0x810).
inline constexpr HRESULT kAudioFailedEarlier = HRESULT(0x68100021);
inline constexpr HRESULT kRenderThreadFailed = HRESULT(0xE8100022);

// Sound buffers: the smaller one for a fast display mode (or none), else the larger.
inline constexpr DWORD kSmallAudioBuffer = 0x100000;
inline constexpr DWORD kLargeAudioBuffer = 0x200000;

struct AudioPriorities {
  int high = 2;  // while the thread renders freely
  int low = 0;   // while effects and fades render
};

class AudioDriver {
 public:
  // The mixer may be none (no sound in this process); the driver adds a reference to it.
  AudioDriver(IVSQAudio* mixer, AudioPriorities priorities);
  ~AudioDriver();
  AudioDriver(const AudioDriver&) = delete;
  AudioDriver& operator=(const AudioDriver&) = delete;

  // Before the first sound of a play session: nothing when started already or without a
  // mixer; kAudioFailedEarlier once a start has failed in the session.
  HRESULT StartAudio(HWND window, bool small_buffer);
  // Ends the render thread, then fades the mixer out over `fade_seconds` and closes it.
  void StopAudio(float fade_seconds);
  // A new play session may try sound again.
  void NewSession();

  HRESULT StartRenderThread();
  void StopRenderThread();

  void WaitForNextTick();
  void Pause();
  HRESULT Resume();
  HRESULT Lower();
  HRESULT Raise();

  bool started() const { return started_; }
  bool failed() const { return failed_; }
  bool running() const { return running_; }
  bool paused() const { return paused_; }
  std::uint32_t ticks() const { return ticks_; }
  IVSQAudio* mixer() const { return mixer_; }

 private:
  static unsigned RenderThreadMain(void* self);
  void RenderLoop();
  HRESULT SetPriority(int priority);
  // Waits until the tick counter moves past `seen`, a stop is requested or the thread has ended.
  void WaitForTickAfter(std::uint32_t seen);

  IVSQAudio* mixer_ = nullptr;
  const AudioPriorities priorities_;
  std::atomic<bool> started_{false};
  std::atomic<bool> failed_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> active_{false};
  std::atomic<bool> paused_{false};
  std::atomic<std::uint32_t> ticks_{0};
  // The render thread's handle, kept for priority changes and for the join at its end.
  std::atomic<HANDLE> thread_{nullptr};
  // Set to end the render thread's pause between rounds at once when it is asked to stop.
  HANDLE stopEvent_ = nullptr;
  // Set by the render thread at each tick and when it ends (auto-reset: one waiter, the command
  // thread, which looks at the counter again whenever it wakes).
  HANDLE tickEvent_ = nullptr;
};

}  // namespace vireo::audio
