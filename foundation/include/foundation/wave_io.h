// The PCM WAVE player and recorder that the authoring program and the capture control share,
// each on a worker thread of the layer driven by the device's done event, and the pieces of the
// player that other players reuse: the header reader, the whole-block read, the buffer wait, the
// playing loop and the stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norv/owned_handle.h"
#include "win/mmsystem.h"
#include "win/user.h"

namespace norv::foundation::wave {

// Where a PCM WAVE file's samples lie and how they are laid out.
struct PcmLayout {
  WAVEFORMATEX format{};
  std::uint32_t data_offset = 0;
  std::uint32_t data_bytes = 0;  // never past the end of the file
};

// Walks the RIFF chunks of an open file: a "fmt " chunk of 16 bytes or more holding PCM with 1
// or 2 channels of 8 or 16 bits whose alignment and byte rate agree with its rate, then the
// "data" chunk, skipping any other chunk between. Nothing for anything else.
std::optional<PcmLayout> ReadPcmLayout(HANDLE file);

// Reads `count` bytes; the bytes read, 0 on failure.
DWORD ReadBlock(HANDLE file, void* buffer, DWORD count);

// True at once when the buffer is done; else waits on `event` for `milliseconds` and reports
// the done flag.
bool WaitBuffer(const WAVEHDR& header, HANDLE event, DWORD milliseconds);

enum class RunState : std::uint32_t { kIdle = 0, kRunning = 1, kStopRequested = 2 };

// Plays one WAVE file at a time through the default output device and posts `message` to the
// notify window when it ends.
class WavePlayer {
 public:
  static constexpr DWORD kBufferBytes = 32000;
  static constexpr DWORD kBufferWaitMs = 200;
  static constexpr DWORD kStopWaitMs = 1000;

  WavePlayer() = default;
  WavePlayer(const WavePlayer&) = delete;
  WavePlayer& operator=(const WavePlayer&) = delete;
  // Cuts the sound off and waits for the thread: it never outlives the object.
  ~WavePlayer();

  // E_FAIL while a sound plays (that sound goes on) or when no thread can be made.
  HRESULT Start(const std::string& path, HWND notify_window, UINT notify_message);
  // Asks the thread to stop after the buffer queued last and waits at most a second for it.
  HRESULT Stop();
  // Sets the device volume (0..255 on both channels) after every buffer from now on.
  void OverrideVolume(std::uint8_t volume);

  RunState state() const { return state_.load(); }
  bool busy() const { return state() != RunState::kIdle; }

  // The playing loop with the object's path, window and message; runs on the play thread.
  void ThreadBody();

 private:
  void PlayFrom(HANDLE file, HANDLE event, const PcmLayout& layout);

  norv::OwnedHandle thread_;
  std::atomic<RunState> state_{RunState::kIdle};
  // Set by the destructor: the device is reset at once instead of finishing its last buffer.
  std::atomic<bool> discarding_{false};
  std::string path_;
  HWND notify_window_ = nullptr;
  UINT notify_message_ = 0;
  std::atomic<std::uint32_t> volume_{0};
  std::atomic<bool> volume_override_{false};
};

class WaveRecorder;

// Told on the record thread about ticks and the end of a recording.
class WaveRecorderListener {
 public:
  virtual ~WaveRecorderListener() = default;
  virtual void OnRecordingFinished(WaveRecorder* recorder) = 0;
  virtual void OnRecordingTick(WaveRecorder* recorder) = 0;
};

// Records from the default input device into a new canonical 44-byte WAVE file.
class WaveRecorder {
 public:
  static constexpr DWORD kDefaultHalfBytes = 32767;
  static constexpr DWORD kTickDivisor = 32767;
  static constexpr DWORD kBufferWaitMs = 5000;
  static constexpr DWORD kStopWaitMs = 1000;

  WaveRecorder();
  WaveRecorder(const WaveRecorder&) = delete;
  WaveRecorder& operator=(const WaveRecorder&) = delete;
  // Stops a running recording and waits for the thread: it never outlives the object.
  virtual ~WaveRecorder();

  // Called after a buffer was measured when level metering is on.
  virtual void OnLevel() {}

  HRESULT SetSampleRate(DWORD samples_per_second);
  HRESULT SetChannels(WORD channels);
  HRESULT SetBitsPerSample(WORD bits);
  // These four hold for the next recording: set them while idle.
  // Halves of `half_bytes` each; false when they cannot be allocated.
  bool SetBufferSize(DWORD half_bytes);
  void SetTickInterval(DWORD milliseconds) { tick_interval_ms_ = milliseconds; }
  void SetLevelMetering(bool on) { level_metering_ = on; }

  // Records into `path` until Stop, or for `duration_ms` when not 0. E_FAIL while recording or
  // when no thread can be made; the listener is kept either way.
  HRESULT Start(const std::string& path, DWORD duration_ms, WaveRecorderListener* listener);
  HRESULT Stop();

  // The peak of one recorded buffer as 0..255.
  void MeasureLevel(const WAVEHDR& header);

  const WAVEFORMATEX& format() const { return format_; }
  DWORD half_bytes() const { return half_bytes_; }
  std::uint32_t level() const { return level_.load(); }
  std::int32_t buffer_budget() const { return budget_.load(); }
  RunState state() const { return state_.load(); }
  bool busy() const { return state() != RunState::kIdle; }

 private:
  void RecordThread();
  std::uint32_t RecordInto(HANDLE file);
  void RecomputeFormat();
  void RequestStop();

  // Start stores the listener even when it refuses a running recording.
  std::atomic<WaveRecorderListener*> listener_{nullptr};
  DWORD tick_interval_ms_ = 500;
  norv::OwnedHandle thread_;
  // The device's done event, kept for the object's life so that Stop can wake the thread.
  norv::OwnedHandle event_;
  bool level_metering_ = false;
  std::atomic<std::uint32_t> level_{0};
  std::atomic<RunState> state_{RunState::kIdle};
  std::atomic<std::int32_t> budget_{-1};
  WAVEFORMATEX format_{};
  WAVEHDR headers_[2]{};
  DWORD half_bytes_ = kDefaultHalfBytes;
  std::string path_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace norv::foundation::wave
