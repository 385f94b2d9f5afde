// PlaySoundA: one sound at a time, from a WAV file, through the audio output.
#include <algorithm>
#include <cmath>
#include <memory>

#include "audio/output.h"
#include "audio/pcm.h"
#include "audio/wav_reader.h"
#include "kernel/files/path_map.h"
#include "kernel/sync/waitable.h"
#include "mm/beep.h"
#include "mm/wave_device.h"
#include "win/user.h"

namespace norv::mm {
namespace {

class SoundPlayer final : public audio::Source {
 public:
  // All with the output locked.
  void play(audio::WavData sound, bool loop, std::shared_ptr<platform::Event> ended) {
    stop();
    sound_ = std::move(sound);
    loop_ = loop;
    ended_ = std::move(ended);
    position_ = 0;
    step_ = (std::uint64_t(sound_.format.nSamplesPerSec) << 32) / audio::kOutputRate;
    frames_ = sound_.samples.size() / sound_.format.nBlockAlign;
    playing_ = frames_ > 0;
    if (playing_) audio::Output::instance().attach(this);
    else finish();
  }
  void stop() {
    if (playing_) finish();
  }
  bool playing() const { return playing_; }

  std::size_t render(std::span<std::int32_t> mix) override {
    std::size_t frames = mix.size() / 2;
    for (std::size_t i = 0; i < frames; ++i) {
      if (!playing_) return i;
      const std::uint8_t* frame = sound_.samples.data() + (position_ >> 32) * sound_.format.nBlockAlign;
      mix[2 * i] += audio::read_sample(frame, sound_.format, 0);
      mix[2 * i + 1] += audio::read_sample(frame, sound_.format, 1);
      position_ += step_;
      if ((position_ >> 32) >= frames_) {
        if (loop_) position_ -= frames_ << 32;
        else finish();
      }
    }
    return frames;
  }

  // The output's thread ends a sound that plays once on time, for a caller waiting for it.
  std::int64_t frames_to_next_event() const override {
    if (!playing_ || loop_) return -1;
    std::uint64_t end = frames_ << 32;
    return position_ >= end ? 0 : std::int64_t((end - position_ + step_ - 1) / step_);
  }

 private:
  void finish() {
    playing_ = false;
    audio::Output::instance().detach(this);
    if (ended_) audio::Output::instance().post([ended = std::move(ended_)] { ended->set(); });
    ended_.reset();
  }

  audio::WavData sound_;
  bool loop_ = false;
  bool playing_ = false;
  std::uint64_t position_ = 0;
  std::uint64_t step_ = 0;
  std::uint64_t frames_ = 0;
  std::shared_ptr<platform::Event> ended_;
};

SoundPlayer& player() {
  static auto* instance = new SoundPlayer;  // attached to the output, which lives until exit
  return *instance;
}

// 150 ms of a mono tone with 5 ms ramps at both ends, so it starts and stops without a click.
audio::WavData tone(double frequency) {
  constexpr std::uint32_t kRate = audio::kOutputRate;
  constexpr std::size_t kFrames = kRate * 150 / 1000, kRamp = kRate * 5 / 1000;
  audio::WavData sound;
  sound.format = WAVEFORMATEX{WAVE_FORMAT_PCM, 1, kRate, kRate * 2, 2, 16, 0};
  sound.samples.resize(kFrames * 2);
  for (std::size_t i = 0; i < kFrames; ++i) {
    const double ramp = std::min({1.0, double(i) / kRamp, double(kFrames - 1 - i) / kRamp});
    const auto value = std::int16_t(std::lround(8192.0 * ramp * std::sin(2.0 * M_PI * frequency * double(i) / kRate)));
    sound.samples[2 * i] = std::uint8_t(value & 0xFF);
    sound.samples[2 * i + 1] = std::uint8_t((value >> 8) & 0xFF);
  }
  return sound;
}

}  // namespace

bool beep(UINT type) {
  log_beep(type);
  if (audio::output_discards_sound()) return true;
  double frequency = 750.0;
  switch (type) {
    case MB_ICONHAND: frequency = 440.0; break;
    case MB_ICONQUESTION: frequency = 660.0; break;
    case MB_ICONEXCLAMATION: frequency = 587.0; break;
    case MB_ICONASTERISK: frequency = 880.0; break;
    default: break;
  }
  auto& output = audio::Output::instance();
  {
    auto guard = output.lock();
    // A beep never cuts into a sound that is playing.
    if (player().playing()) return true;
    player().play(tone(frequency), false, nullptr);
  }
  output.wake();
  return true;
}

}  // namespace norv::mm

BOOL PlaySoundA(LPCSTR sound, HMODULE, DWORD flags) {
  auto& output = norv::audio::Output::instance();
  if (!sound) {
    auto guard = output.lock();
    norv::mm::player().stop();
    return TRUE;
  }
  if (flags & SND_PURGE) return TRUE;  // purging sounds of a module: the layer plays none of those
  DWORD error = 0;
  auto host = norv::platform::to_host_path(sound, &error);
  std::optional<norv::audio::WavData> wav;
  if (host) wav = norv::audio::read_wav_file(*host);
  if (!wav) return FALSE;
  bool asynchronous = (flags & SND_ASYNC) != 0;
  auto ended = asynchronous ? nullptr : std::make_shared<norv::platform::Event>(true, false);
  {
    auto guard = output.lock();
    if ((flags & SND_NOSTOP) && norv::mm::player().playing()) return FALSE;
    // Looping is for sounds played asynchronously only.
    norv::mm::player().play(std::move(*wav), asynchronous && (flags & SND_LOOP), ended);
  }
  output.wake();
  if (ended) {
    norv::platform::Waitable* wait = ended.get();
    norv::platform::wait_for_objects(std::span(&wait, 1), false, INFINITE);
  }
  return TRUE;
}
