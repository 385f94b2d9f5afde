/*
 * Mixes the attached sources into one 16-bit stereo stream and counts the frames played. When the
 * device pulls frames, its callback renders them on demand; otherwise lock() first brings the
 * output up to the clock's time, so callers see a current position. A layer thread runs posted
 * work and, without a pulling device, also wakes when the next source event is due. One mutex
 * guards the sources, the mix buffer, the posted work and the frame count; the master volume is
 * atomic and stands outside it.
 */
#include "audio/output.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <memory>
#include <vector>

#include "audio/audio_device.h"
#include "kernel/sync/thread_object.h"
#include "kernel/sync/waitable.h"
#include "norv/clock.h"
#include "win/types.h"

namespace norv::audio {
namespace {

using platform::Event;
using platform::Waitable;

constexpr std::int64_t kSecond = 1'000'000'000;
// Frames rendered at a time when the output catches up with the clock.
constexpr std::size_t kChunkFrames = 4096;

std::atomic<std::uint32_t> g_master_volume{0xFFFFFFFF};

class OutputDevice final : public Output {
 public:
  OutputDevice() : device_(start_audio_device(kOutputRate)) {
    // Set before the thread starts, because the thread's first lock() may already measure elapsed
    // time from it.
    origin_ns_ = clock::now_ns();
    int error = 0;
    thread_ = platform::start_layer_thread([this] { return run(); }, &error);
    if (pulls_) {
      device_->start([this](std::span<std::int16_t> samples) {
        std::lock_guard guard(mutex_);
        render_locked(samples.size() / 2, samples);
      });
    }
  }

  std::unique_lock<std::mutex> lock() override {
    std::unique_lock guard(mutex_);
    if (!pulls_) catch_up_locked();
    return guard;
  }

  void attach(Source* source) override {
    // A repeated attach is ignored, or the source would be mixed twice. The list does not own its
    // sources, so each must be detached before it is destroyed.
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
  }
  void detach(Source* source) override { std::erase(sources_, source); }
  std::uint64_t frames_played() const override { return played_; }
  bool plays_on_desktop() const override { return pulls_; }
  void post(std::function<void()> work) override {
    posted_.push_back(std::move(work));
    wake_->set();
  }
  void wake() override { wake_->set(); }

 private:
  // Plays from where the output is up to the clock's now.
  void catch_up_locked() {
    std::uint64_t target = std::uint64_t((clock::now_ns() - origin_ns_) * std::int64_t(kOutputRate) / kSecond);
    if (sources_.empty()) {
      // With nothing to mix, the count jumps to the target without rendering silence; the max
      // keeps it from moving backwards.
      played_ = std::max(played_, target);
      return;
    }
    std::vector<std::int16_t> samples;
    while (played_ < target) {
      // One second behind is 44,100 frames: ten chunks of 4,096 and a last one of 3,140.
      std::size_t frames = std::size_t(std::min<std::uint64_t>(target - played_, kChunkFrames));
      samples.assign(frames * 2, 0);
      std::size_t audible = render_locked(frames, samples);
      // The file holds what was played while something played.
      if (audible > 0) device_->write(std::span(samples).first(audible * 2));
    }
  }

  std::size_t render_locked(std::size_t frames, std::span<std::int16_t> out) {
    mix_.assign(frames * 2, 0);
    std::size_t audible = 0;
    for (Source* source : sources_) audible = std::max(audible, source->render(mix_));
    std::uint32_t volume = g_master_volume.load();
    if (volume != 0xFFFFFFFF) {
      // 0xFFFF stands for 1: the gain is volume / 65535, in 16.16.
      const std::int64_t gains[2] = {std::int64_t(volume & 0xFFFF) * 65536 / 65535,
                                     std::int64_t(volume >> 16) * 65536 / 65535};
      // Even indexes are left, odd ones right. A channel volume of 0x8000 gives a gain of 32,768,
      // which turns a sum of 40,000 into 20,000. The clamp comes after this, so a sum that the
      // volume brings back into range is not clipped.
      for (std::size_t i = 0; i < mix_.size(); ++i) mix_[i] = std::int32_t((mix_[i] * gains[i & 1]) >> 16);
    }
    for (std::size_t i = 0; i < mix_.size(); ++i) out[i] = std::int16_t(std::clamp(mix_[i], -32768, 32767));
    played_ += frames;
    return audible;
  }

  DWORD run() {
    Waitable* wake = wake_.get();
    for (;;) {
      std::vector<std::function<void()>> work;
      std::int64_t deadline = platform::kNoDeadline;
      {
        auto guard = lock();
        work.swap(posted_);
        if (!pulls_) {
          std::int64_t next = -1;
          for (Source* source : sources_) {
            std::int64_t frames = source->frames_to_next_event();
            if (frames >= 0 && (next < 0 || frames < next)) next = frames;
          }
          if (next >= 0) {
            // At least one frame ahead: a source answering 0 would otherwise give a deadline
            // already reached, and the loop would spin.
            std::int64_t frame = std::int64_t(played_) + std::max<std::int64_t>(next, 1);
            // Rounded up so that the frame is due on waking: frame 1 falls at 22,675.7 ns, and at
            // 22,675 ns catch_up_locked would still compute frame 0.
            deadline = origin_ns_ + (frame * kSecond + kOutputRate - 1) / kOutputRate;
          }
        }
      }
      // Run after the guard is gone, since the mutex is not recursive and a job may call lock()
      // itself.
      for (auto& job : work) job();
      // The deadline was computed before the jobs ran and they may have changed the sources, so it
      // is worked out again before waiting.
      if (!work.empty()) continue;
      platform::wait_for_objects_until(std::span(&wake, 1), false, deadline);
    }
  }

  const std::unique_ptr<AudioDevice> device_;
  // Must stay declared after `device_`, which its initializer reads.
  const bool pulls_ = device_->pulls_frames();
  std::mutex mutex_;
  std::vector<Source*> sources_;
  std::uint64_t played_ = 0;
  std::int64_t origin_ns_ = 0;
  std::vector<std::int32_t> mix_;
  std::vector<std::function<void()>> posted_;
  std::shared_ptr<Event> wake_ = std::make_shared<Event>(false, false);
  std::shared_ptr<platform::ThreadObject> thread_;
};

}  // namespace

bool output_discards_sound() { return audio_is_silent(); }

void set_master_volume(std::uint32_t volume) { g_master_volume = volume; }
std::uint32_t master_volume() { return g_master_volume.load(); }

Output& Output::instance() {
  static auto* output = new OutputDevice;  // its thread and the sound card live until exit
  return *output;
}

}  // namespace norv::audio
