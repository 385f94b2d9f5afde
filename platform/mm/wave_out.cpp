// waveOut: blocks queued by the program play one after the other through the audio output;
// each is marked done (and its owner told) once its last frame has played.
#include "mm/wave_device.h"

namespace norv::mm {
namespace {

class WaveOut final : public WaveDevice {
 public:
  explicit WaveOut(const WAVEFORMATEX& format)
      : WaveDevice(format, {WOM_OPEN, WOM_CLOSE, WOM_DONE}),
        step_((std::uint64_t(format.nSamplesPerSec) << 32) / audio::kOutputRate) {}

  // All below with the output locked.
  void reset() {
    while (!queue_.empty()) finish_head();
    position_ = 0;
  }

  std::size_t render(std::span<std::int32_t> mix) override {
    std::size_t frames = mix.size() / 2;
    for (std::size_t i = 0; i < frames; ++i) {
      while (!queue_.empty() && (position_ >> 32) >= head_frames()) {
        position_ -= head_frames() << 32;
        finish_head();
      }
      if (queue_.empty()) {
        position_ = 0;
        return i;
      }
      const auto* frame = reinterpret_cast<const std::uint8_t*>(queue_.front()->lpData) +
                          (position_ >> 32) * format_.nBlockAlign;
      mix[2 * i] += audio::read_sample(frame, format_, 0);
      mix[2 * i + 1] += audio::read_sample(frame, format_, 1);
      position_ += step_;
    }
    // A block that has just played to its end is done now, not when the next frame is asked for.
    while (!queue_.empty() && (position_ >> 32) >= head_frames()) {
      position_ -= head_frames() << 32;
      finish_head();
    }
    return frames;
  }

  std::int64_t frames_to_next_event() const override {
    if (queue_.empty()) return -1;
    std::uint64_t end = head_frames() << 32;
    if (position_ >= end) return 0;
    return std::int64_t((end - position_ + step_ - 1) / step_);
  }

 private:
  std::uint64_t head_frames() const { return queue_.front()->dwBufferLength / format_.nBlockAlign; }

  std::uint64_t position_ = 0;  // 32.32 frames into the head block
  const std::uint64_t step_;
};

DeviceTable<WaveOut>& devices() {
  static DeviceTable<WaveOut> table;
  return table;
}

}  // namespace
}  // namespace norv::mm

using norv::mm::devices;

MMRESULT waveOutOpen(LPHWAVEOUT device, UINT device_id, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
  if (auto refused = norv::mm::refuse_open(device, device_id, format, flags)) return *refused;
  auto wave = std::make_shared<norv::mm::WaveOut>(*format);
  *device = static_cast<HWAVEOUT>(norv::mm::open_device(devices(), wave, flags, callback, instance));
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  return norv::mm::prepare_header(devices(), device, header, size, true);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  return norv::mm::prepare_header(devices(), device, header, size, false);
}

MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  return norv::mm::queue_header(devices(), device, header, size);
}

MMRESULT waveOutReset(HWAVEOUT device) {
  auto wave = devices().find(device);
  if (!wave) return MMSYSERR_INVALHANDLE;
  auto guard = norv::audio::Output::instance().lock();
  wave->reset();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) { return norv::mm::close_device(devices(), device); }

namespace {
// Volume calls take an open device or a device id in place of one.
bool is_volume_target(HWAVEOUT device) {
  auto id = reinterpret_cast<std::uintptr_t>(device);
  return id == 0 || id == WAVE_MAPPER || id == std::uintptr_t(-1) || devices().find(device) != nullptr;
}
}  // namespace

MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume) {
  if (!is_volume_target(device)) return MMSYSERR_INVALHANDLE;
  norv::audio::set_master_volume(volume);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT device, LPDWORD volume) {
  if (!is_volume_target(device)) return MMSYSERR_INVALHANDLE;
  if (!volume) return MMSYSERR_INVALPARAM;
  *volume = norv::audio::master_volume();
  return MMSYSERR_NOERROR;
}
