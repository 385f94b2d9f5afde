// waveOut: blocks queued by the program play one after the other through the audio output;
// each is marked done (and its owner told) once its last frame has played.
#include <deque>

#include "audio/output.h"
#include "audio/pcm.h"
#include "mm/wave_device.h"

namespace norv::mm {
namespace {

class WaveOut final : public audio::Source {
 public:
  WaveOut(const WAVEFORMATEX& format) : format_(format) {
    format_.cbSize = 0;
    step_ = (std::uint64_t(format.nSamplesPerSec) << 32) / audio::kOutputRate;
  }
  void set_notifier(Notifier notifier) { notifier_ = notifier; }
  const Notifier& notifier() const { return notifier_; }

  // All below with the output locked.
  bool busy() const { return !queue_.empty(); }
  void write(WAVEHDR* header) {
    set_header_flags(header, (header_flags(header) & ~WHDR_DONE) | WHDR_INQUEUE);
    queue_.push_back(header);
  }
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

  void finish_head() {
    WAVEHDR* header = queue_.front();
    queue_.pop_front();
    set_header_flags(header, (header_flags(header) & ~WHDR_INQUEUE) | WHDR_DONE);
    audio::Output::instance().post([notifier = notifier_, header] { notifier.notify(WOM_DONE, DWORD_PTR(header)); });
  }

  WAVEFORMATEX format_;
  Notifier notifier_;
  std::deque<WAVEHDR*> queue_;
  std::uint64_t position_ = 0;  // 32.32 frames into the head block
  std::uint64_t step_ = 0;
};

DeviceTable<WaveOut>& devices() {
  static DeviceTable<WaveOut> table;
  return table;
}

bool valid_device_id(UINT id) { return id == 0 || id == WAVE_MAPPER; }

}  // namespace
}  // namespace norv::mm

using norv::mm::devices;

MMRESULT waveOutOpen(LPHWAVEOUT device, UINT device_id, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
  if (!format) return MMSYSERR_INVALPARAM;
  if (!norv::mm::valid_device_id(device_id)) return MMSYSERR_BADDEVICEID;
  if (!norv::mm::Notifier::valid_type(flags)) return MMSYSERR_INVALFLAG;
  if (!norv::audio::is_supported_pcm(*format)) return WAVERR_BADFORMAT;
  if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
  if (!device) return MMSYSERR_INVALPARAM;
  auto wave = std::make_shared<norv::mm::WaveOut>(*format);
  auto* handle = static_cast<HWAVEOUT>(devices().add(wave));
  wave->set_notifier(norv::mm::Notifier(flags, callback, instance, handle));
  {
    auto& output = norv::audio::Output::instance();
    auto guard = output.lock();
    output.attach(wave.get());
  }
  *device = handle;
  wave->notifier().notify(WOM_OPEN, 0);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  if (!devices().find(device)) return MMSYSERR_INVALHANDLE;
  if (!norv::mm::valid_header(header, size)) return MMSYSERR_INVALPARAM;
  auto guard = norv::audio::Output::instance().lock();
  DWORD flags = norv::mm::header_flags(header);
  if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  norv::mm::set_header_flags(header, flags | WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  if (!devices().find(device)) return MMSYSERR_INVALHANDLE;
  if (!norv::mm::valid_header(header, size)) return MMSYSERR_INVALPARAM;
  auto guard = norv::audio::Output::instance().lock();
  DWORD flags = norv::mm::header_flags(header);
  if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  norv::mm::set_header_flags(header, flags & ~WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  auto wave = devices().find(device);
  if (!wave) return MMSYSERR_INVALHANDLE;
  if (!norv::mm::valid_header(header, size)) return MMSYSERR_INVALPARAM;
  {
    auto guard = norv::audio::Output::instance().lock();
    DWORD flags = norv::mm::header_flags(header);
    if (!(flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    wave->write(header);
  }
  norv::audio::Output::instance().wake();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT device) {
  auto wave = devices().find(device);
  if (!wave) return MMSYSERR_INVALHANDLE;
  auto guard = norv::audio::Output::instance().lock();
  wave->reset();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) {
  auto wave = devices().find(device);
  if (!wave) return MMSYSERR_INVALHANDLE;
  {
    auto& output = norv::audio::Output::instance();
    auto guard = output.lock();
    if (wave->busy()) return WAVERR_STILLPLAYING;
    output.detach(wave.get());
  }
  devices().remove(device);
  wave->notifier().notify(WOM_CLOSE, 0);
  return MMSYSERR_NOERROR;
}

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
