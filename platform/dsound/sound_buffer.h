// DirectSound buffers. A secondary buffer is memory in its own PCM format that the audio
// output plays from its play cursor, once or looping, at its volume, pan and frequency. The
// primary buffer stands for the output itself: it has a format that programs set, and a
// position, but no memory a program can write.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/output.h"
#include "audio/pcm.h"
#include "core/zeroed_bytes.h"
#include "win/dsound.h"

namespace norv::dsound {

class SoundBuffer final : public IDirectSoundBuffer, private audio::Source {
 public:
  // The primary buffer of a device object (`level` is read for SetFormat).
  SoundBuffer(const std::atomic<DWORD>* level);
  // A secondary buffer.
  SoundBuffer(DWORD flags, DWORD bytes, const WAVEFORMATEX& format);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetCaps(LPDSBCAPS caps) override;
  HRESULT GetCurrentPosition(LPDWORD play_cursor, LPDWORD write_cursor) override;
  HRESULT GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) override;
  HRESULT GetVolume(LPLONG volume) override;
  HRESULT GetPan(LPLONG pan) override;
  HRESULT GetFrequency(LPDWORD frequency) override;
  HRESULT GetStatus(LPDWORD status) override;
  HRESULT Initialize(IDirectSound* sound, LPCDSBUFFERDESC desc) override;
  HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2, LPDWORD bytes2,
               DWORD flags) override;
  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
  HRESULT SetCurrentPosition(DWORD position) override;
  HRESULT SetFormat(LPCWAVEFORMATEX format) override;
  HRESULT SetVolume(LONG volume) override;
  HRESULT SetPan(LONG pan) override;
  HRESULT SetFrequency(DWORD frequency) override;
  HRESULT Stop() override;
  HRESULT Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) override;
  HRESULT Restore() override;

 private:
  ~SoundBuffer();
  std::size_t render(std::span<std::int32_t> mix) override;
  // With the output locked.
  DWORD play_cursor_locked() const;
  DWORD write_cursor_locked() const;
  void update_gains_locked();
  std::int32_t sample_at(std::uint64_t frame, int channel) const {
    return audio::read_sample(data_.data() + frame * format_.nBlockAlign, format_, channel);
  }

  std::atomic<ULONG> references_{1};
  const bool primary_;
  const std::atomic<DWORD>* level_ = nullptr;
  const DWORD flags_;
  // Guarded by the output's lock.
  WAVEFORMATEX format_{};
  // Its bytes are written by the program between Lock and Unlock; silent when made.
  platform::ZeroedBytes data_{0};
  std::uint64_t frames_ = 0;
  std::uint64_t position_ = 0;  // 32.32 fixed point, in frames
  std::uint64_t step_ = 0;      // frames of the buffer per output frame, 32.32
  DWORD frequency_ = 0;
  LONG volume_ = 0;
  LONG pan_ = 0;
  std::int64_t left_gain_ = 65536;  // 16.16
  std::int64_t right_gain_ = 65536;
  bool playing_ = false;
  bool looping_ = false;
  std::uint64_t primary_started_at_ = 0;  // output frame at which the primary's position is 0
};

}  // namespace norv::dsound
