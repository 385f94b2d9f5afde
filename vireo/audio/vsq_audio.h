#pragma once
// The engine's sound mixer: one background and one overlay sound mixed into a looping sound
// buffer of 16-bit stereo at 44,100 Hz, block by block ahead of the play cursor.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "norv/owned_handle.h"
#include "audio/track.h"
#include "win/dsound.h"
#include "win/unknown.h"
#include "win/wait.h"

namespace vireo::audio {

inline constexpr IID IID_IVSQAudio{0x914F8101, 0xFF2F, 0x11CF, {0xAB, 0x8F, 0x00, 0x80, 0xAD, 0x1F, 0x62, 0xAD}};

struct IVSQAudio : IUnknown {
  virtual HRESULT Open(HWND window, DWORD buffer_bytes) = 0;
  virtual HRESULT Close() = 0;
  virtual HRESULT Start() = 0;
  virtual HRESULT Stop(float fade_seconds) = 0;
  virtual HRESULT PlayBackground(const char* file, float volume, float pan, BOOL loop) = 0;
  virtual HRESULT PlayOverlay(float delay_seconds, const char* file, float volume, float pan) = 0;
  virtual HRESULT StopBackground() = 0;
  virtual HRESULT StopOverlay() = 0;
  virtual HRESULT WaitForOverlay() = 0;
  virtual HRESULT Abort() = 0;
  virtual HRESULT Render() = 0;
  virtual HRESULT RenderOnce() = 0;
  virtual HRESULT SetMasterSettings(float volume, float balance) = 0;
  virtual HRESULT GetMasterSettings(float* volume, float* balance) = 0;
  virtual HRESULT PlayBackgroundEx(float delay_seconds, const char* file, float volume, float pan, BOOL loop) = 0;
};

// Makes the initialised sound device the mixer plays through.
using SoundDeviceFactory = std::function<HRESULT(IDirectSound** device)>;

// The mixer with one reference; E_OUTOFMEMORY when it cannot be made.
HRESULT CreateVSQ(IVSQAudio** out);
// The same on another sound device than the system's (tests).
HRESULT CreateVSQOnDevice(SoundDeviceFactory factory, IVSQAudio** out);

inline constexpr DWORD kBlockBytes = 32768;
inline constexpr DWORD kOutputBytesPerSecond = 176400;

class VsqAudio final : public IVSQAudio {
 public:
  explicit VsqAudio(SoundDeviceFactory factory);
  VsqAudio(const VsqAudio&) = delete;
  VsqAudio& operator=(const VsqAudio&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT Open(HWND window, DWORD buffer_bytes) override;
  HRESULT Close() override;
  HRESULT Start() override;
  HRESULT Stop(float fade_seconds) override;
  HRESULT PlayBackground(const char* file, float volume, float pan, BOOL loop) override;
  HRESULT PlayOverlay(float delay_seconds, const char* file, float volume, float pan) override;
  HRESULT StopBackground() override;
  HRESULT StopOverlay() override;
  HRESULT WaitForOverlay() override;
  HRESULT Abort() override;
  HRESULT Render() override;
  HRESULT RenderOnce() override;
  HRESULT SetMasterSettings(float volume, float balance) override;
  HRESULT GetMasterSettings(float* volume, float* balance) override;
  HRESULT PlayBackgroundEx(float delay_seconds, const char* file, float volume, float pan, BOOL loop) override;

  // What the play loop has counted, for the engine's checks and the tests.
  struct Counters {
    std::int64_t bytes_played, bytes_written, overlay_start_target, overlay_end;
    DWORD buffer_size, write_position, free_bytes;
  };
  Counters counters();
  bool has_lock() const { return lock_.valid(); }

 private:
  ~VsqAudio();

  // Everything below runs with the lock held.
  HRESULT StartLocked();
  HRESULT StopLocked(float fade_seconds);
  HRESULT UpdatePosition();
  // Fills blocks while a whole one is free (at most `limit`); kLockFailed when a lock failed.
  HRESULT FillBuffer(int limit = -1);
  bool FillBlock();
  HRESULT FadeOutQueued(DWORD fade_bytes, float fade_seconds);
  // The bytes queued ahead of the play cursor beyond the next two whole blocks.
  DWORD QueuedBeyondTwoBlocks() const;
  // Moves the write position back over queued bytes, to be mixed again.
  void TakeBack(DWORD bytes);
  void ReleaseDevice();
  // Sleeps while the lock stays held, as the waits do; the render thread waits meanwhile.
  static void SleepHeld(DWORD milliseconds);

  std::atomic<ULONG> references_{0};
  // The one lock over everything below. A mutex object rather than a critical section: its
  // release hands it to the waiter through the layer's waits, so no waiter is passed over while
  // the render thread takes it round after round.
  norv::OwnedHandle lock_;
  SoundDeviceFactory factory_;
  IDirectSound* device_ = nullptr;
  IDirectSoundBuffer* primary_ = nullptr;
  IDirectSoundBuffer* secondary_ = nullptr;
  WAVEFORMATEX format_{};

  DWORD write_position_ = 0;
  DWORD buffer_size_ = 0;
  DWORD last_play_cursor_ = 0;
  DWORD free_bytes_ = 0;
  std::int64_t bytes_played_ = 0;
  std::int64_t bytes_written_ = 0;
  std::int64_t overlay_start_target_ = 0;
  std::int64_t overlay_end_ = 0;

  std::unique_ptr<Track> background_;
  std::unique_ptr<Track> overlay_;
  bool playing_ = false;
  bool background_active_ = false;
  bool overlay_active_ = false;
  // Written by any thread without the lock, so that it reaches a wait that holds it.
  std::atomic<bool> abort_requested_{false};

  std::array<std::int16_t, kBlockBytes / 2> block_{};
};

// Holds the mixer's lock for a scope.
class SectionLock {
 public:
  explicit SectionLock(HANDLE lock) : lock_(lock) { WaitForSingleObject(lock_, INFINITE); }
  ~SectionLock() { ReleaseMutex(lock_); }
  SectionLock(const SectionLock&) = delete;
  SectionLock& operator=(const SectionLock&) = delete;

 private:
  HANDLE lock_;
};

}  // namespace vireo::audio
