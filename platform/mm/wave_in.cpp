// waveIn: while the layer's audio is the desktop's, the input device records from the desktop's
// sound input. Headless, it records at the pace of the audio output from the WAV file that
// NORV_AUDIO_INPUT names (silence without one, or once the file has been recorded to its end):
// a file in the format asked for is recorded byte for byte; another is converted frame by frame.
#include <algorithm>
#include <cstring>
#include <optional>

#include "audio/capture.h"
#include "audio/wav_reader.h"
#include "mm/wave_device.h"
#include "norv/settings.h"

namespace norv::mm {
namespace {

class WaveIn final : public WaveDevice {
 public:
  explicit WaveIn(const WAVEFORMATEX& format) : WaveDevice(format, {WIM_OPEN, WIM_CLOSE, WIM_DATA}) {}
  void record_from_file(std::optional<audio::WavData> input) { input_ = std::move(input); }
  bool record_from_desktop() {
    capture_ = audio::Capture::open(format_, [this](std::span<const std::uint8_t> bytes) { captured(bytes); });
    from_desktop_ = capture_ != nullptr;
    return from_desktop_;
  }
  // All below with the output locked.
  void queue(WAVEHDR* header) {
    header->dwBytesRecorded = 0;
    WaveDevice::queue(header);
  }
  void start() { started_ = true; }
  // Stopping hands back the block being filled, if anything is in it; reset hands back all.
  void stop() {
    started_ = false;
    if (!queue_.empty() && queue_.front()->dwBytesRecorded > 0) finish_head();
  }
  void reset() {
    started_ = false;
    while (!queue_.empty()) finish_head();
  }

  // Without the output locked: the desktop's input runs while the device is started.
  void run_capture(bool running) {
    if (capture_) capture_->run(running);
  }
  void closing() override { capture_.reset(); }

  std::size_t render(std::span<std::int32_t> mix) override {
    if (!started_ || from_desktop_) return 0;
    for (std::size_t i = 0; i < mix.size() / 2; ++i) {
      phase_ += format_.nSamplesPerSec;
      while (phase_ >= audio::kOutputRate) {
        phase_ -= audio::kOutputRate;
        record_frame();
      }
    }
    return 0;  // the input plays nothing
  }

  std::int64_t frames_to_next_event() const override {
    if (!started_ || from_desktop_ || queue_.empty()) return -1;
    const WAVEHDR* head = queue_.front();
    std::uint64_t frames = (head->dwBufferLength - head->dwBytesRecorded + format_.nBlockAlign - 1) / format_.nBlockAlign;
    std::uint64_t needed = frames * audio::kOutputRate;
    if (needed <= phase_) return 0;
    return std::int64_t((needed - phase_ + format_.nSamplesPerSec - 1) / format_.nSamplesPerSec);
  }

 private:
  void record_frame() {
    std::uint64_t index = recorded_frames_++;
    if (queue_.empty()) return;  // nowhere to put it: the frame is lost, as on a sound card
    WAVEHDR* head = queue_.front();
    auto* at = reinterpret_cast<std::uint8_t*>(head->lpData) + head->dwBytesRecorded;
    std::size_t room = head->dwBufferLength - head->dwBytesRecorded;
    std::size_t align = format_.nBlockAlign;
    if (room >= align) {
      input_frame(index, at);
      head->dwBytesRecorded += DWORD(align);
    }
    if (head->dwBufferLength - head->dwBytesRecorded < align) finish_head();
  }

  void input_frame(std::uint64_t index, std::uint8_t* out) {
    const std::size_t align = format_.nBlockAlign;
    if (!input_) {
      audio::write_frame(out, format_, 0, 0);
      return;
    }
    const WAVEFORMATEX& source = input_->format;
    bool same = source.nSamplesPerSec == format_.nSamplesPerSec && source.nChannels == format_.nChannels &&
                source.wBitsPerSample == format_.wBitsPerSample;
    std::uint64_t source_index = same ? index : index * source.nSamplesPerSec / format_.nSamplesPerSec;
    std::uint64_t source_frames = input_->samples.size() / source.nBlockAlign;
    if (source_index >= source_frames) {
      audio::write_frame(out, format_, 0, 0);
    } else if (same) {
      std::memcpy(out, input_->samples.data() + source_index * align, align);
    } else {
      const std::uint8_t* frame = input_->samples.data() + source_index * source.nBlockAlign;
      audio::write_frame(out, format_, audio::read_sample(frame, source, 0), audio::read_sample(frame, source, 1));
    }
  }

  // On SDL's audio thread: what the desktop's input heard, into the queued blocks in turn.
  void captured(std::span<const std::uint8_t> bytes) {
    auto guard = audio::Output::instance().lock();
    if (!started_) return;
    const std::size_t align = format_.nBlockAlign;
    while (!bytes.empty() && !queue_.empty()) {
      WAVEHDR* head = queue_.front();
      std::size_t room = head->dwBufferLength - head->dwBytesRecorded;
      std::size_t taken = std::min(bytes.size(), room - room % align);
      std::memcpy(reinterpret_cast<std::uint8_t*>(head->lpData) + head->dwBytesRecorded, bytes.data(), taken);
      head->dwBytesRecorded += DWORD(taken);
      bytes = bytes.subspan(taken);
      if (head->dwBufferLength - head->dwBytesRecorded < align) finish_head();
    }
    // With no block queued the rest is lost, as on a sound card.
  }

  std::optional<audio::WavData> input_;
  bool started_ = false;
  std::uint64_t phase_ = 0;  // output frames' worth of input time, in 1/44100 of an input frame
  std::uint64_t recorded_frames_ = 0;
  bool from_desktop_ = false;  // set once, before the device is attached to the output
  std::unique_ptr<audio::Capture> capture_;  // last: closed (and its calls ended) first
};

DeviceTable<WaveIn>& devices() {
  static DeviceTable<WaveIn> table;
  return table;
}

std::optional<audio::WavData> input_file() {
  std::string path = settings::get("AUDIO_INPUT");
  if (path.empty()) return std::nullopt;
  return audio::read_wav_file(path);
}

// Stopping (`hand_back_all` false) or resetting: the blocks go back with the output locked, then
// the desktop's input pauses.
MMRESULT halt(HWAVEIN device, bool hand_back_all) {
  auto wave = devices().find(device);
  if (!wave) return MMSYSERR_INVALHANDLE;
  {
    auto guard = audio::Output::instance().lock();
    if (hand_back_all) wave->reset();
    else wave->stop();
  }
  wave->run_capture(false);
  return MMSYSERR_NOERROR;
}

}  // namespace
}  // namespace norv::mm

using norv::mm::devices;

MMRESULT waveInOpen(LPHWAVEIN device, UINT device_id, LPCWAVEFORMATEX format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags) {
  if (auto refused = norv::mm::refuse_open(device, device_id, format, flags)) return *refused;
  auto wave = std::make_shared<norv::mm::WaveIn>(*format);
  if (!norv::audio::Output::instance().plays_on_desktop())
    wave->record_from_file(norv::mm::input_file());
  else if (!wave->record_from_desktop())
    return MMSYSERR_NODRIVER;
  *device = static_cast<HWAVEIN>(norv::mm::open_device(devices(), wave, flags, callback, instance));
  return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size) {
  return norv::mm::prepare_header(devices(), device, header, size, true);
}

MMRESULT waveInUnprepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size) {
  return norv::mm::prepare_header(devices(), device, header, size, false);
}

MMRESULT waveInAddBuffer(HWAVEIN device, LPWAVEHDR header, UINT size) {
  return norv::mm::queue_header(devices(), device, header, size);
}

MMRESULT waveInStart(HWAVEIN device) {
  auto wave = devices().find(device);
  if (!wave) return MMSYSERR_INVALHANDLE;
  {
    auto guard = norv::audio::Output::instance().lock();
    wave->start();
  }
  wave->run_capture(true);
  norv::audio::Output::instance().wake();
  return MMSYSERR_NOERROR;
}

MMRESULT waveInStop(HWAVEIN device) { return norv::mm::halt(device, false); }

MMRESULT waveInReset(HWAVEIN device) { return norv::mm::halt(device, true); }

MMRESULT waveInClose(HWAVEIN device) { return norv::mm::close_device(devices(), device); }
