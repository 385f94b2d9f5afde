// What a run of a sound device lost, told from the sound itself: a ramp whose frames carry their
// own numbers, so that what was played or recorded tells which frames came through.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace norv::bench {

// The rate of the ramp's sound, in frames a second.
inline constexpr std::uint32_t kSoundRate = 44100;

// The sound's frame `frame`: its number in a ramp that starts again every kRampLength frames,
// never 0 (which the output plays when it has nothing).
inline constexpr std::uint32_t kRampLength = 32000;
inline std::int16_t ramp_value(std::uint64_t frame) { return std::int16_t(frame % kRampLength + 1); }

// What came through: the audio's length, and the frames lost in it and the stretches they were
// lost in (each a buffer not there in time).
struct Losses {
  double audio_seconds = 0;
  long lost_frames = 0;
  long late_buffers = 0;
};

// The played sound within everything the output wrote: from its first frame to its last, the
// silent frames between are frames the output had no buffer for.
inline Losses played_losses(const std::vector<std::int16_t>& output) {
  const auto first = std::find_if(output.begin(), output.end(), [](std::int16_t v) { return v != 0; });
  const auto last = std::find_if(output.rbegin(), output.rend(), [](std::int16_t v) { return v != 0; });
  Losses losses;
  if (first == output.end()) return losses;
  bool silent = false;
  long heard = 0;
  for (auto frame = first; frame != last.base(); ++frame) {
    const bool now_silent = *frame == 0;
    if (now_silent) ++losses.lost_frames;
    else ++heard;
    if (now_silent && !silent) ++losses.late_buffers;
    silent = now_silent;
  }
  losses.audio_seconds = double(heard) / kSoundRate;
  return losses;
}

// A recording of the ramp at `rate`: the input's frame i is the sound's frame i x 44,100 / rate,
// so the numbers recorded tell which input frames went into the recording and which found no
// buffer (a gap up to kRampLength sound frames, 0.73 s, is told apart from a wrap of the ramp).
inline Losses recorded_losses(const std::vector<std::int16_t>& recorded, std::uint32_t rate) {
  Losses losses;
  losses.audio_seconds = double(recorded.size()) / rate;
  std::uint64_t sound_frame = 0, last_input = 0;
  for (std::size_t k = 0; k < recorded.size(); ++k) {
    const std::uint64_t number = std::uint64_t(recorded[k] - 1);
    sound_frame = k == 0 ? number : sound_frame + (number + kRampLength - sound_frame % kRampLength) % kRampLength;
    const std::uint64_t input = (sound_frame * rate + kSoundRate - 1) / kSoundRate;
    const std::uint64_t skipped = k == 0 ? input : input - last_input - 1;
    if (skipped > 0) losses.lost_frames += long(skipped), ++losses.late_buffers;
    last_input = input;
  }
  return losses;
}

}  // namespace norv::bench
