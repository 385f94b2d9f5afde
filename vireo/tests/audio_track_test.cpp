// One sound of the mixer: what a block consumes, the cubic path against a reference of its
// formula, the direct path, pan, volumes, pans and delays held to their ranges, loops, truncated
// files and taking blocks back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "audio/resampler.h"
#include "audio/track.h"
#include "audio_test_support.h"

namespace vireo::audio {
namespace {

using test::Chunk;
using test::FmtBody;
using test::RiffWave;

constexpr std::size_t kBlockSamples = 16384;  // 32 KiB of 16-bit stereo

struct Source {
  unsigned rate, channels, bits;
};

std::string Name(const Source& s) {
  return std::to_string(s.rate) + "_" + std::to_string(s.channels) + "ch_" + std::to_string(s.bits) + "bit";
}

// The source's frames as signed values of their own width.
std::vector<int> Frames(const std::string& path, unsigned channels, unsigned bits) {
  auto bytes = test::ReadBytes(path);
  MemorySource memory(bytes);
  auto layout = ReadWaveLayout(memory);
  std::vector<int> values;
  if (!layout) return values;
  const std::uint8_t* data = bytes.data() + layout->data_offset;
  const std::size_t count = layout->data_size / (bits / 8);
  for (std::size_t i = 0; i < count; ++i)
    values.push_back(bits == 8 ? int(data[i]) - 128 : int(std::int16_t(data[2 * i] | data[2 * i + 1] << 8)));
  (void)channels;
  return values;
}

std::unique_ptr<Track> OpenTrack(const std::string& path, bool loop = false) {
  auto track = std::make_unique<Track>();
  EXPECT_EQ(track->Open(path.c_str(), loop), 0) << path;
  return track;
}

std::vector<std::int16_t> MixBlock(Track& track) {
  std::vector<std::int16_t> block(kBlockSamples, 0);
  track.Mix(block);
  return block;
}

class CubicPath : public testing::TestWithParam<Source> {};

// Output frame k of a block lies at buffer frame 1 + (phase + k x step) (the buffer being three
// frames of history before the block's own, the phase what the blocks before left of a frame);
// its value is c0 x0 + c1 x1 + c2 x2 + c3 x3 over the four
// frames around it, with the weights of the 256-step table.
TEST_P(CubicPath, AgreesWithTheFormula) {
  const Source s = GetParam();
  const std::string path = test::SoxTone(Name(s) + ".wav", s.rate, s.channels, s.bits, 1.0, 1234.5, 0.9);
  const std::vector<int> frames = Frames(path, s.channels, s.bits);
  auto track = OpenTrack(path);
  const double step = std::trunc(s.rate * 380.43573696145125);
  ASSERT_EQ(track->step(), std::uint32_t(step));
  const unsigned frame_bytes = s.channels * s.bits / 8;
  const double scale = s.bits == 8 ? 256.0 : 1.0;

  std::int64_t first = 0;  // source frame at the block's first own frame
  std::int64_t phase = 0;  // and how far past it, in 8.24, the block's first output frame lies
  int worst = 0;
  for (int b = 0; b < 4; ++b) {
    const auto block = MixBlock(*track);
    auto sample = [&](std::int64_t buffer_frame, unsigned channel) {
      const std::int64_t f = first + buffer_frame - 3;
      const auto index = std::size_t(f) * s.channels + channel;
      return f < 0 || index >= frames.size() ? 0.0 : double(frames[index]);
    };
    for (std::size_t k = 0; k < kBlockSamples / 2; ++k) {
      const double at = double(1 << 24) + double(phase) + double(k) * step;  // phase from the block's start
      const auto whole = std::int64_t(at / double(1 << 24));
      const double t = std::floor((at - double(whole) * double(1 << 24)) / 65536.0) / 256.0;
      const double w[4] = {-t * (t - 1) * (t - 2) / 6, (t + 1) * (t - 1) * (t - 2) / 2, -(t + 1) * t * (t - 2) / 2,
                           (t + 1) * t * (t - 1) / 6};
      for (unsigned c = 0; c < 2; ++c) {
        const unsigned channel = s.channels == 2 ? c : 0;
        double value = 0;
        for (int i = 0; i < 4; ++i) value += w[i] * sample(whole - 1 + i, channel);
        const auto expected = int(std::trunc(std::clamp(value * scale, -32768.0, 32767.0)));
        worst = std::max(worst, std::abs(expected - block[2 * k + c]));
      }
    }
    const std::int64_t moved = phase + std::int64_t(kBlockSamples / 2) * std::int64_t(step);
    first += moved >> 24;
    phase = moved & ((1 << 24) - 1);
    EXPECT_EQ(track->position(), first * frame_bytes);
    EXPECT_EQ(track->phase(), std::uint32_t(phase));
  }
  // The weights are single-precision floats: a value may land one step off.
  EXPECT_LE(worst, 1) << Name(s);
}

INSTANTIATE_TEST_SUITE_P(Rates, CubicPath,
                         testing::Values(Source{8000, 1, 8}, Source{11025, 2, 8}, Source{22050, 1, 16},
                                         Source{22050, 2, 16}, Source{44100, 1, 8}, Source{48000, 2, 16},
                                         Source{48000, 1, 8}, Source{65535, 2, 16}),
                         [](const auto& param_info) { return Name(param_info.param); });

// A block moves on by the source frames its output frames pass; a part of a frame left over
// (48 kHz: 8916.46 frames a block) is carried into the next block.
TEST(Track, BlockConsumesWholeSourceFrames) {
  struct Case {
    Source source;
    std::int64_t frames;
  };
  for (const Case c : {Case{{22050, 1, 16}, 4096}, Case{{11025, 1, 8}, 2048}, Case{{44100, 2, 16}, 8192},
                       Case{{48000, 2, 16}, 8916}}) {
    const std::string path = test::SoxTone(std::string("c").append(Name(c.source)).append(".wav"), c.source.rate, c.source.channels,
                                           c.source.bits, 2.0, 440, 0.5);
    auto track = OpenTrack(path);
    MixBlock(*track);
    EXPECT_EQ(track->position(), c.frames * c.source.channels * c.source.bits / 8) << Name(c.source);
  }
}

// However slow or fast its source, a sound ends within the block in which its length has been
// played: a block of a 1 Hz source stands for a fifth of a frame, and each must still move it on.
TEST(Track, EverySoundEndsAfterItsOwnLength) {
  constexpr std::int64_t kBlockBytes = 2 * kBlockSamples;
  for (const unsigned rate : {1u, 2u, 5u, 7u, 10u, 8000u, 44100u, 48000u, 192000u}) {
    for (const unsigned bits : {8u, 16u}) {
      for (const unsigned channels : {1u, 2u}) {
        const Source s{rate, channels, bits};
        const std::size_t frames = std::max<std::size_t>(2, std::size_t(rate) * 5 / 2);
        std::vector<std::uint8_t> data(frames * channels * bits / 8);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 37);
        const auto bytes = RiffWave({{"fmt ", FmtBody(1, std::uint16_t(channels), rate, std::uint16_t(bits))}, {"data", data}});
        Track track;
        ASSERT_EQ(track.Open(std::make_unique<MemorySource>(bytes), false), 0) << Name(s);
        const double length = double(frames) / rate * 176400.0;  // in output bytes
        std::int64_t mixed = 0;
        while (track.HasData() && double(mixed) <= length + 4.0 * kBlockBytes) {
          MixBlock(track);
          mixed += kBlockBytes;
        }
        EXPECT_FALSE(track.HasData()) << Name(s) << " still plays after " << mixed << " bytes";
        EXPECT_GE(double(mixed), length) << Name(s);
        EXPECT_LE(double(mixed), length + double(kBlockBytes)) << Name(s);
      }
    }
  }
}

TEST(Track, DirectPathCopiesSamplesTwoFramesLate) {
  const std::string path = test::SoxTone("direct.wav", 44100, 2, 16, 0.5, 997, 0.7);
  const std::vector<int> frames = Frames(path, 2, 16);
  auto track = OpenTrack(path);
  ASSERT_TRUE(CopiesDirectly(track->layout().kind, track->step()));
  for (int b = 0; b < 2; ++b) {
    const auto block = MixBlock(*track);
    for (std::size_t i = 0; i < kBlockSamples; ++i) {
      const auto source = std::int64_t(b) * std::int64_t(kBlockSamples) + std::int64_t(i) - 4;  // two frames
      ASSERT_EQ(block[i], source < 0 ? 0 : frames[std::size_t(source)]) << "block " << b << " sample " << i;
    }
  }
}

TEST(Track, PanFullyRightSilencesTheLeft) {
  for (const Source s : {Source{44100, 1, 16}, Source{44100, 2, 16}, Source{22050, 1, 8}, Source{48000, 2, 8},
                         Source{11025, 2, 16}}) {
    const std::string path = test::SoxTone(std::string("p").append(Name(s)).append(".wav"), s.rate, s.channels, s.bits, 1.0, 440, 0.5);
    auto centred = OpenTrack(path);
    auto right = OpenTrack(path);
    right->SetVolume(0.8f);
    right->SetPan(1.0f);
    centred->SetVolume(0.8f);
    MixBlock(*centred);
    MixBlock(*right);
    const auto c = MixBlock(*centred);
    const auto r = MixBlock(*right);
    bool left_silent = true, right_same = true, heard = false;
    for (std::size_t k = 0; k < kBlockSamples; k += 2) {
      left_silent &= r[k] == 0;
      right_same &= r[k + 1] == c[k + 1];
      heard |= r[k + 1] != 0;
    }
    EXPECT_TRUE(left_silent && right_same && heard) << Name(s);
  }
}

TEST(Track, GainsFollowVolumeAndPan) {
  Track track;
  track.SetVolume(0.5f);
  track.SetPan(-0.5f);
  EXPECT_FLOAT_EQ(track.gains().left, 0.5f);
  EXPECT_FLOAT_EQ(track.gains().right, 0.25f);
  track.SetPan(0.25f);
  EXPECT_FLOAT_EQ(track.gains().left, 0.375f);
  EXPECT_FLOAT_EQ(track.gains().right, 0.5f);
}

// Volumes, pans and delays come from show files as written there: each is held to its range.
TEST(Track, VolumePanAndDelayAreHeldToTheirRanges) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float volume;
    float pan;
    float left;
    float right;
  } cases[] = {
      {inf, 0.0f, 1.0f, 1.0f},  {-inf, 0.0f, 0.0f, 0.0f}, {nan, 0.0f, 0.0f, 0.0f},  {-0.5f, 0.0f, 0.0f, 0.0f},
      {7.0f, 0.0f, 1.0f, 1.0f}, {1.0f, nan, 1.0f, 1.0f},  {1.0f, 9.0f, 0.0f, 1.0f}, {1.0f, -inf, 1.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
    Track track;
    track.SetVolume(c.volume);
    track.SetPan(c.pan);
    EXPECT_EQ(track.gains().left, c.left);
    EXPECT_EQ(track.gains().right, c.right);
  }
  // A delay that is not a number plays at once; an endless one waits no longer than a day.
  const std::string path = test::SoxTone("delays.wav", 44100, 1, 16, 1.0, 440, 0.5);
  for (float delay : {nan, -inf, -3.0f}) {
    auto track = OpenTrack(path);
    track->SetDelay(delay);
    MixBlock(*track);
    EXPECT_EQ(track->position(), 16384) << delay;
  }
  auto late = OpenTrack(path);
  late->SetDelay(inf);
  for (int b = 0; b < 4; ++b) MixBlock(*late);
  EXPECT_EQ(late->position(), 0);
}

// Sixteen-bit mono samples 1, 2, 3 ... n at 44.1 kHz.
std::vector<std::uint8_t> Ramp(std::size_t n) {
  std::vector<std::uint8_t> data;
  for (std::size_t i = 1; i <= n; ++i) test::PutLittle(data, std::uint32_t(i), 2);
  return data;
}

TEST(Track, LoopGoesOnFromTheStartInTheSameBlock) {
  // 1000 frames: several loops inside each block, with no gap at any seam.
  const std::string path = test::WriteFile("loop.wav", RiffWave({{"fmt ", FmtBody(1, 1, 44100, 16)}, {"data", Ramp(1000)}}));
  auto track = OpenTrack(path, true);
  std::int64_t k_total = 0;
  for (int b = 0; b < 2; ++b) {
    const auto block = MixBlock(*track);
    for (std::size_t k = 0; k < kBlockSamples / 2; ++k, ++k_total) {
      const std::int64_t source = k_total - 2;
      const int expected = source < 0 ? 0 : int(source % 1000) + 1;
      ASSERT_EQ(block[2 * k], expected) << "frame " << k_total;
    }
  }
  EXPECT_TRUE(track->HasData());
}

TEST(Track, TruncatedFileEndsWithSilence) {
  auto bytes = RiffWave({{"fmt ", FmtBody(1, 1, 44100, 16)}, {"data", Ramp(3000)}});
  bytes.erase(bytes.end() - 2 * 1000, bytes.end());  // the chunk claims 3000 frames; 2000 remain
  bytes.insert(bytes.end(), 0);                       // and half a frame
  auto track = std::make_unique<Track>();
  ASSERT_EQ(track->Open(test::WriteFile("cut.wav", bytes).c_str(), false), 0);
  const auto block = MixBlock(*track);
  for (std::size_t k = 0; k < kBlockSamples / 2; ++k) {
    const std::int64_t source = std::int64_t(k) - 2;
    const int expected = source < 0 || source >= 2000 ? 0 : int(source) + 1;
    ASSERT_EQ(block[2 * k], expected) << "frame " << k;
  }
  EXPECT_FALSE(track->HasData());
}

TEST(Track, TakingBlocksBackMixesThemAgainAlike) {
  const std::string path = test::SoxTone("back.wav", 22050, 1, 16, 3.0, 523.25, 0.6);
  auto track = OpenTrack(path);
  MixBlock(*track);
  MixBlock(*track);
  const auto third = MixBlock(*track);
  const auto fourth = MixBlock(*track);
  ASSERT_EQ(track->SeekBy(-2 * 32768), 0);
  EXPECT_EQ(track->position(), 2 * 8192);
  EXPECT_EQ(MixBlock(*track), third);
  EXPECT_EQ(MixBlock(*track), fourth);
}

TEST(Track, DelaySkipsWholeBlocks) {
  const std::string path = test::SoxTone("late.wav", 44100, 1, 16, 1.0, 440, 0.5);
  auto track = OpenTrack(path);
  track->SetDelay(0.3f);  // 52920 bytes: two blocks skipped
  for (int b = 0; b < 2; ++b) {
    const auto block = MixBlock(*track);
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](std::int16_t v) { return v == 0; }));
  }
  EXPECT_EQ(track->position(), 0);
  MixBlock(*track);
  EXPECT_EQ(track->position(), 16384);
}

}  // namespace
}  // namespace vireo::audio
