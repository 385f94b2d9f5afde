// The layer's one audio output: 44,100 frames a second of 16-bit stereo, into which every
// DirectSound buffer and wave device plays. Where it goes is the audio device that NORV_AUDIO
// chooses from the backend table (audio_device.h). A sound card pulls the frames at its own
// pace; otherwise the output moves with the layer's clock, so on the virtual clock a second of
// sound takes a second of virtual time.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>

namespace norv::audio {

inline constexpr std::uint32_t kOutputRate = 44100;

// Something that plays through the output. Every call comes with the output's lock held.
class Source {
 public:
  // Adds the next `mix.size() / 2` frames of what it plays (left and right interleaved, as
  // 16-bit values in 32-bit sums) and returns for how many of them it was playing.
  virtual std::size_t render(std::span<std::int32_t> mix) = 0;
  // Output frames until the source wants its events delivered (a block ends), or -1.
  virtual std::int64_t frames_to_next_event() const { return -1; }

 protected:
  ~Source() = default;
};

class Output {
 public:
  static Output& instance();

  // The output's lock, taken once the output has played up to now.
  virtual std::unique_lock<std::mutex> lock() = 0;
  // With the lock held.
  virtual void attach(Source* source) = 0;
  virtual void detach(Source* source) = 0;
  virtual std::uint64_t frames_played() const = 0;
  // True when the sound goes to the desktop's card through SDL (not silence or a file).
  virtual bool plays_on_desktop() const = 0;
  // With the lock held: work for the output's thread, run there without the lock (events and
  // callbacks of wave devices).
  virtual void post(std::function<void()> work) = 0;
  // Without the lock: a source has new events to plan (a block was queued).
  virtual void wake() = 0;

 protected:
  ~Output() = default;
};

// True when NORV_AUDIO sends the sound nowhere (neither to the desktop nor to a file), so that
// sounds nobody can hear need not start the output at all.
bool output_discards_sound();

// The process's output gain, as waveOutSetVolume takes it (low word left, high word right,
// 0xFFFF full); applied to the whole mix.
void set_master_volume(std::uint32_t volume);
std::uint32_t master_volume();

}  // namespace norv::audio
