// The record thread: the default input device fills two halves of one buffer in turn, and each
// full half is appended to a canonical WAVE file whose sizes are patched when recording ends.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/wave_io.h"
#include "wave_shared.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/thread.h"
#include "win/wait.h"

namespace norv::foundation::wave {
namespace {

// The canonical header that the recorder writes, all numbers little-endian.
struct CanonicalHeader {
  // The magic "RIFF" and the size after it are the 8 bytes that the RIFF size itself leaves out.
  char riff[4];
  std::uint32_t riff_size;
  // Form type "WAVE" and chunk id "fmt " share one array, as they follow each other without a size
  // between them.
  char wave_fmt[8];
  std::uint32_t format_size;
  PcmFormatRecord format;
  char data[4];
  std::uint32_t data_size;
};
// The two offsets below hold only for this unpadded layout: riff_size follows 4 bytes, and
// data_size follows 4 + 4 + 8 + 4 + 16 + 4 = 40.
static_assert(sizeof(CanonicalHeader) == 44);
constexpr LONG kRiffSizeOffset = 4;
constexpr LONG kDataSizeOffset = 40;

// Gives 0 on failure, so a caller that sums the results counts only bytes that reached the file.
DWORD WriteBlock(HANDLE file, const void* bytes, DWORD count) {
  DWORD written = 0;
  return WriteFile(file, bytes, count, &written, nullptr) ? written : 0;
}

// Moves the file pointer, so it may run only after the last sample data is written. If the seek
// fails, the field keeps its old value.
void WriteAt(HANDLE file, LONG offset, std::uint32_t value) {
  if (SetFilePointer(file, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER) WriteBlock(file, &value, 4);
}

// The driver sets WHDR_DONE while this thread looks at the header, hence the atomic load. The
// const_cast is there because atomic_ref wants a mutable object; nothing is stored.
DWORD Flags(const WAVEHDR& header) { return std::atomic_ref<DWORD>(const_cast<WAVEHDR&>(header).dwFlags).load(); }

}  // namespace

// The event resets itself after each wait that it satisfies. The default format is 8-bit mono,
// which makes one byte per sample and 11025 bytes per second.
WaveRecorder::WaveRecorder()
    : event_(CreateEventA(nullptr, FALSE, FALSE, nullptr)), buffer_(2 * std::size_t(kDefaultHalfBytes)) {
  format_.wFormatTag = WAVE_FORMAT_PCM;
  format_.nChannels = 1;
  format_.nSamplesPerSec = 11025;
  format_.wBitsPerSample = 8;
  RecomputeFormat();
}

// The thread works on this object's members, so it is joined before they are destroyed.
WaveRecorder::~WaveRecorder() {
  if (state_ == RunState::kRunning) RequestStop();
  norv::join_thread(thread_);
}

// The thread sees the request at once rather than when the half being filled is full, so that
// the stop ends the recording where it was asked for.
void WaveRecorder::RequestStop() {
  // The state goes first: a thread woken by the event must already find the stop requested, or it
  // could go back to waiting.
  state_ = RunState::kStopRequested;
  if (event_.valid()) SetEvent(event_.get());
}

// Every setter ends here so that the derived fields stay in step. Two channels of 16 bits at 44100
// Hz give an alignment of 4 and 176400 bytes per second.
void WaveRecorder::RecomputeFormat() {
  format_.nBlockAlign = WORD(format_.nChannels * format_.wBitsPerSample / 8);
  format_.nAvgBytesPerSec = format_.nSamplesPerSec * format_.nBlockAlign;
  format_.cbSize = 0;
}

// No setter checks its value. A format that the device refuses shows up only when the record
// thread opens it, after Start has returned S_OK.
HRESULT WaveRecorder::SetSampleRate(DWORD samples_per_second) {
  format_.nSamplesPerSec = samples_per_second;
  RecomputeFormat();
  return S_OK;
}

HRESULT WaveRecorder::SetChannels(WORD channels) {
  format_.nChannels = channels;
  RecomputeFormat();
  return S_OK;
}

HRESULT WaveRecorder::SetBitsPerSample(WORD bits) {
  format_.wBitsPerSample = bits;
  RecomputeFormat();
  return S_OK;
}

bool WaveRecorder::SetBufferSize(DWORD half_bytes) {
  half_bytes_ = half_bytes;
  // The old storage is given up before the new is requested, so both need not fit in memory
  // together. Queued headers point into this buffer, so it may be resized only while no recording
  // runs.
  buffer_.clear();
  buffer_.shrink_to_fit();
  try {
    buffer_.resize(2 * std::size_t(half_bytes));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

HRESULT WaveRecorder::Start(const std::string& path, DWORD duration_ms, WaveRecorderListener* listener) {
  listener_ = listener;
  if (state_ != RunState::kIdle) return E_FAIL;
  // The previous thread has set the state idle as its last act and is ending.
  norv::join_thread(thread_);
  if (duration_ms == 0 || half_bytes_ == 0) {
    // A negative budget switches the pass limit off in RecordInto; recording then runs until a
    // stop.
    budget_ = -1;
  } else {
    // The product needs 64 bits: 176400 bytes per second for 60000 ms already exceeds 32. At 11025
    // bytes per second, 2000 ms make 22050 bytes, and halves of 4096 bytes give a budget of 5
    // passes.
    const std::uint64_t bytes = std::uint64_t(format_.nAvgBytesPerSec) * duration_ms / 1000;
    budget_ = std::int32_t(std::min<std::uint64_t>(bytes / half_bytes_, 0x7FFFFFFF));
  }
  path_ = path;
  // Set before the thread exists, since a thread that ends quickly stores idle, and a later store
  // here would overwrite it.
  state_ = RunState::kRunning;
  thread_.reset(StartWorker<WaveRecorder, &WaveRecorder::RecordThread>(this));
  if (!thread_.valid()) {
    state_ = RunState::kIdle;
    return E_FAIL;
  }
  return S_OK;
}

HRESULT WaveRecorder::Stop() {
  if (state_ == RunState::kIdle) return S_OK;
  RequestStop();
  norv::join_thread(thread_, kStopWaitMs);
  return S_OK;
}

// Sets level_ to the block's peak on a scale of 0 to 255. Depths other than 8 and 16 bits leave
// the level as it was, unless the block is empty.
void WaveRecorder::MeasureLevel(const WAVEHDR& header) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(header.lpData);
  const DWORD count = header.dwBytesRecorded;
  if (count == 0) {
    level_ = 0;
  } else if (format_.wBitsPerSample == 8) {
    int peak = 0;
    // 8-bit samples are unsigned around 128: a byte of 28 has a peak of 100 and gives level 200,
    // while a byte of 0 gives 256, cut to 255.
    for (DWORD i = 0; i < count; ++i) peak = std::max(peak, std::abs(int(bytes[i]) - 128));
    level_ = std::uint32_t(std::min(2 * peak, 255));
  } else if (format_.wBitsPerSample == 16) {
    int peak = 0;  // negative samples never raise it
    // An odd last byte is skipped. A peak of 16384 gives level 128.
    for (DWORD i = 0; i + 1 < count; i += 2) {
      std::int16_t sample;
      std::memcpy(&sample, bytes + i, 2);
      peak = std::max(peak, int(sample));
    }
    level_ = std::uint32_t(std::min(2 * peak / 256, 255));
  }
}

void WaveRecorder::RecordThread() {
  if (event_.valid()) {
    HANDLE file = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      const CanonicalHeader header{{'R', 'I', 'F', 'F'}, 0, {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}, 16,
                                   {format_.wFormatTag, format_.nChannels, format_.nSamplesPerSec,
                                    format_.nAvgBytesPerSec, format_.nBlockAlign, format_.wBitsPerSample},
                                   {'d', 'a', 't', 'a'}, 0};
      WriteBlock(file, &header, sizeof header);
      const std::uint32_t data = RecordInto(file);
      // 36 is the 44-byte header without its first 8 bytes.
      WriteAt(file, kRiffSizeOffset, data + 36);
      WriteAt(file, kDataSizeOffset, data);
      CloseHandle(file);
    }
  }
  // Called on the record thread, even when no file could be made, and before the state turns idle,
  // so a Start from within the callback fails.
  if (WaveRecorderListener* listener = listener_) listener->OnRecordingFinished(this);
  state_ = RunState::kIdle;
}

// Returns the bytes written to the file, which become the data size; 0 when the device does not
// open, leaving a file with only its header.
std::uint32_t WaveRecorder::RecordInto(HANDLE file) {
  HANDLE event = event_.get();
  HWAVEIN device = nullptr;
  if (waveInOpen(&device, WAVE_MAPPER, &format_, DWORD_PTR(event), 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) return 0;
  int prepared = 0;
  for (; prepared < 2; ++prepared) {
    WAVEHDR& header = headers_[prepared];
    header = WAVEHDR{};
    header.lpData = reinterpret_cast<LPSTR>(buffer_.data() + prepared * std::size_t(half_bytes_));
    header.dwBufferLength = half_bytes_;
    if (waveInPrepareHeader(device, &header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) break;
    std::atomic_ref<DWORD>(header.dwFlags).store(Flags(header) | WHDR_DONE);
  }
  std::uint32_t data = 0;
  auto keep = [&](const WAVEHDR& header) {
    data += WriteBlock(file, header.lpData, std::min(header.dwBytesRecorded, header.dwBufferLength));
  };
  if (prepared == 2) {
    // The countdown runs in loop passes. When this quotient rounds down to 0, the listener is told
    // on every pass.
    const std::uint64_t per_tick = std::uint64_t(tick_interval_ms_) * format_.nAvgBytesPerSec / 1000 / kTickDivisor;
    const std::int64_t ticks_per_reload = std::int64_t(per_tick);
    std::int64_t countdown = ticks_per_reload;
    std::int32_t budget = budget_;
    // Opening signalled the event; each pass should wait for a half (or a stop).
    ResetEvent(event);
    waveInReset(device);
    waveInAddBuffer(device, &headers_[0], sizeof(WAVEHDR));
    waveInStart(device);
    waveInAddBuffer(device, &headers_[1], sizeof(WAVEHDR));
    int current = 0;
    while (state_ != RunState::kStopRequested) {
      WAVEHDR& header = headers_[current];
      // Without a finished half, current stays put, so the halves are written in the order they
      // were filled.
      if (WaitBuffer(header, event, kBufferWaitMs)) {
        if (level_metering_) {
          MeasureLevel(header);
          OnLevel();
        }
        // Measured and written before being queued again, because the device may then overwrite
        // the half.
        keep(header);
        waveInAddBuffer(device, &header, sizeof(WAVEHDR));
        current ^= 1;
      }
      // A budget of 0 passes (a duration shorter than one half) still ends after one pass.
      if (budget >= 0 && --budget <= 0) break;
      if (--countdown <= 0) {
        countdown = ticks_per_reload;
        if (WaveRecorderListener* listener = listener_) listener->OnRecordingTick(this);
      }
    }
    waveInStop(device);
    // The reset hands back both halves, so neither is still being filled when the tail is read;
    // current comes first as the older one.
    waveInReset(device);
    // What the device had recorded into the queued halves when it stopped ends the recording.
    for (int tail : {current, current ^ 1})
      if (Flags(headers_[tail]) & WHDR_DONE) keep(headers_[tail]);
    budget_ = budget;
  }
  // Only headers that were prepared are undone, and before the device closes.
  for (int i = prepared - 1; i >= 0; --i) waveInUnprepareHeader(device, &headers_[i], sizeof(WAVEHDR));
  waveInClose(device);
  return data;
}

}  // namespace norv::foundation::wave
