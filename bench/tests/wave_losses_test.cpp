#include "wave_losses.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using norv::bench::kSoundRate;
using norv::bench::ramp_value;

// What the input device records at `rate` from the ramp: its frame i is the sound's frame
// i x 44,100 / rate; the input frames in [gap_at, gap_at + gap) found no buffer.
std::vector<std::int16_t> recording(std::uint32_t rate, std::uint64_t frames, std::uint64_t gap_at = 0,
                                    std::uint64_t gap = 0) {
  std::vector<std::int16_t> recorded;
  for (std::uint64_t i = 0; i < frames + gap; ++i)
    if (i < gap_at || i >= gap_at + gap) recorded.push_back(ramp_value(i * kSoundRate / rate));
  return recorded;
}

TEST(RecordedLosses, CountsTheInputFramesThatFoundNoBuffer) {
  const struct {
    std::uint32_t rate;
    std::uint64_t frames, gap_at, gap;
  } cases[] = {
      {22050, 44100, 0, 0},       {22050, 44100, 10000, 1},   {22050, 44100, 10000, 4096},
      {11025, 22050, 7, 2000},    {44000, 88000, 30000, 333}, {44000, 88000, 0, 0},
      {44100, 100000, 64000, 9},  {44000, 100000, 20000, 15000},
  };
  for (const auto& c : cases) {
    const auto losses = norv::bench::recorded_losses(recording(c.rate, c.frames, c.gap_at, c.gap), c.rate);
    EXPECT_EQ(losses.lost_frames, long(c.gap)) << c.rate << " " << c.gap;
    EXPECT_EQ(losses.late_buffers, c.gap > 0 ? 1 : 0) << c.rate << " " << c.gap;
    EXPECT_DOUBLE_EQ(losses.audio_seconds, double(c.frames) / c.rate);
  }
}

TEST(RecordedLosses, FramesMissingBeforeTheFirstAreLostToo) {
  std::vector<std::int16_t> recorded = recording(22050, 1000);
  recorded.erase(recorded.begin(), recorded.begin() + 100);
  const auto losses = norv::bench::recorded_losses(recorded, 22050);
  EXPECT_EQ(losses.lost_frames, 100);
  EXPECT_EQ(losses.late_buffers, 1);
}

TEST(PlayedLosses, CountsTheSilenceInsideThePlayedSoundAlone) {
  std::vector<std::int16_t> output(300, 0);  // silence before the sound starts
  for (std::uint64_t i = 0; i < 50000; ++i) {
    if (i == 20000) output.insert(output.end(), 700, 0);  // a buffer late
    if (i == 40000) output.insert(output.end(), 5, 0);    // and another
    output.push_back(ramp_value(i));
  }
  output.insert(output.end(), 1000, 0);  // silence after its end
  const auto losses = norv::bench::played_losses(output);
  EXPECT_EQ(losses.lost_frames, 705);
  EXPECT_EQ(losses.late_buffers, 2);
  EXPECT_DOUBLE_EQ(losses.audio_seconds, 50000.0 / kSoundRate);
}

}  // namespace
