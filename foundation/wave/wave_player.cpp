// The play thread: the file's samples go to the default output device in two alternating
// buffers, each refilled once the device hands it back through the done event.
#include <algorithm>
#include <atomic>
#include <vector>

#include "foundation/wave_io.h"
#include "wave_shared.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/thread.h"
#include "win/wait.h"

namespace norv::foundation::wave {
namespace {

void MarkDone(WAVEHDR& header) {
  std::atomic_ref<DWORD> flags(header.dwFlags);
  flags.store(flags.load() | WHDR_DONE);
}

}  // namespace

WavePlayer::~WavePlayer() {
  discarding_ = true;
  if (busy()) state_ = RunState::kStopRequested;
  norv::join_thread(thread_);
}

HRESULT WavePlayer::Start(const std::string& path, HWND notify_window, UINT notify_message) {
  RunState idle = RunState::kIdle;
  if (!state_.compare_exchange_strong(idle, RunState::kRunning)) return E_FAIL;
  // The previous thread has set the state idle as its last act and is ending.
  norv::join_thread(thread_);
  path_ = path;
  notify_window_ = notify_window;
  notify_message_ = notify_message;
  thread_.reset(StartWorker<WavePlayer, &WavePlayer::ThreadBody>(this));
  if (!thread_.valid()) {
    state_ = RunState::kIdle;
    return E_FAIL;
  }
  return S_OK;
}

HRESULT WavePlayer::Stop() {
  if (!busy()) return S_OK;
  state_ = RunState::kStopRequested;
  norv::join_thread(thread_, kStopWaitMs);
  return S_OK;
}

void WavePlayer::OverrideVolume(std::uint8_t volume) {
  volume_ = volume;
  volume_override_ = true;
}

void WavePlayer::ThreadBody() {
  PlaySoundA(nullptr, nullptr, SND_PURGE);
  HANDLE file = CreateFileA(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    if (HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
      const std::optional<PcmLayout> layout = ReadPcmLayout(file);
      if (layout && SetFilePointer(file, LONG(layout->data_offset), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER)
        PlayFrom(file, event, *layout);
      CloseHandle(event);
    }
    CloseHandle(file);
  }
  if (notify_window_ != nullptr) PostMessageA(notify_window_, notify_message_, 0, 0);
  state_ = RunState::kIdle;
}

void WavePlayer::PlayFrom(HANDLE file, HANDLE event, const PcmLayout& layout) {
  HWAVEOUT device = nullptr;
  if (waveOutOpen(&device, WAVE_MAPPER, &layout.format, DWORD_PTR(event), 0, CALLBACK_EVENT) != MMSYSERR_NOERROR)
    return;
  std::vector<std::uint8_t> storage(2 * std::size_t(kBufferBytes));
  WAVEHDR headers[2]{};
  int prepared = 0;
  for (; prepared < 2; ++prepared) {
    headers[prepared].lpData = reinterpret_cast<LPSTR>(storage.data() + prepared * std::size_t(kBufferBytes));
    headers[prepared].dwBufferLength = kBufferBytes;
    if (waveOutPrepareHeader(device, &headers[prepared], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) break;
    // Done before anything is queued, so that the first two waits return at once.
    MarkDone(headers[prepared]);
  }
  if (prepared == 2) {
    ResetEvent(event);
    std::uint32_t remaining = layout.data_bytes;
    int current = 0;
    int written_last = -1;
    while (remaining > 0) {
      WAVEHDR& header = headers[current];
      const DWORD read = ReadBlock(file, header.lpData, std::min(kBufferBytes, remaining));
      if (read == 0) break;
      remaining -= read;
      header.dwBufferLength = read;
      if (waveOutWrite(device, &header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR) written_last = current;
      current ^= 1;
      while (!WaitBuffer(headers[current], event, kBufferWaitMs) && state_ != RunState::kStopRequested) {
      }
      if (volume_override_) waveOutSetVolume(device, DWORD(volume_ * 257u) * 0x10001u);
      if (state_ == RunState::kStopRequested) break;
    }
    // A stop takes effect once the buffer queued last has played; a discarded player cuts it off.
    if (written_last >= 0)
      while (!WaitBuffer(headers[written_last], event, kBufferWaitMs) && !discarding_) {
      }
    waveOutReset(device);
  }
  for (int i = 0; i < prepared; ++i) waveOutUnprepareHeader(device, &headers[i], sizeof(WAVEHDR));
  waveOutClose(device);
}

}  // namespace norv::foundation::wave
