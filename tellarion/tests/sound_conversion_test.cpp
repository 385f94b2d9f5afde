// The package sound plan (never converting upwards) and the conversion chain it builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "norv/test_support.h"
#include "reduction/sound_plan.h"
#include "tellarion/ima_adpcm.h"
#include "sound/resampler.h"
#include "sound/sample_access.h"
#include "sound_fixtures.h"
#include "tellarion/sound_conversion.h"

namespace {

using namespace tellarion::test;
using tellarion::SoundConversionPlan;

// Sound conversion is checked at three levels: the plan worked out from a wave format, whole files
// converted on disk, and the filter table inside the resampler. A SoundConversionPlan carries data
// both ways: its requested fields are filled first, by RequestSoundQuality or by hand, and
// planning or converting then fills in the source and output fields. The helper here describes PCM
// by tag, channels, bits and rate alone, leaving the other format fields zero. File tests write a
// small wave, convert it and inspect the header and samples of the result.
WAVEFORMATEX pcm(int channels, int bits, std::uint32_t rate) {
  WAVEFORMATEX f{};
  f.wFormatTag = 1;
  f.nChannels = std::uint16_t(channels);
  f.wBitsPerSample = std::uint16_t(bits);
  f.nSamplesPerSec = rate;
  return f;
}

TEST(SoundPlanTest, FollowsTheQualityWithoutRaisingTheSound) {
  // The first group is the source and the request, the second the expected plan. With raise false,
  // each output value is the lower of source and request: quality 95 asks for 16-bit stereo at
  // 16000, but mono 8-bit at 8000 stays as it is. With raise true that same source gets the full
  // request.
  struct Case {
    const char* name;
    int channels, bits;
    std::uint32_t rate;
    int quality;
    bool raise;
    std::uint32_t out_channels, out_bits, out_rate, rate_mode, convert;
  };
  const Case cases[] = {
      {"mono 8 kHz 8-bit at 95 stays as it is", 1, 8, 8000, 95, false, 1, 8, 8000, 0, 0},
      {"mono 8 kHz 8-bit at 35 packs without a rate stage", 1, 8, 8000, 35, false, 1, 4, 8000, 0, 1},
      {"CD stereo at 35", 2, 16, 44100, 35, false, 1, 4, 8000, 1, 1},
      {"CD stereo at 75", 2, 16, 44100, 75, false, 1, 4, 16000, 1, 1},
      {"CD stereo at 95", 2, 16, 44100, 95, false, 2, 16, 16000, 1, 1},
      {"mono keeps one channel at 95", 1, 16, 22050, 95, false, 1, 16, 16000, 1, 1},
      {"8 kHz 16-bit stereo at 95 keeps bits and rate", 2, 16, 8000, 95, false, 2, 16, 8000, 0, 0},
      {"raising allowed", 1, 8, 8000, 95, true, 2, 16, 16000, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundConversionPlan plan;
    // The request has to be in the plan before planning, which reads it from there.
    ASSERT_TRUE(tellarion::RequestSoundQuality(c.quality, &plan));
    // The length is always 44100 frames, so it lasts one second only for the 44100 Hz sources.
    tellarion::reduction::PlanSoundConversion(pcm(c.channels, c.bits, c.rate), 44100, &plan, c.raise);
    EXPECT_EQ(plan.source_channels, std::uint32_t(c.channels));
    EXPECT_EQ(plan.source_bits, std::uint32_t(c.bits));
    // Sample bytes plus a 44-byte header: CD stereo gives 44100 x 2 x 16 / 8 + 44 = 176444.
    EXPECT_EQ(plan.source_size, 44100u * c.channels * c.bits / 8 + 44);
    EXPECT_EQ(plan.output_channels, c.out_channels);
    EXPECT_EQ(plan.output_bits, c.out_bits);
    EXPECT_EQ(plan.output_rate, c.out_rate);
    EXPECT_EQ(plan.rate_mode, c.rate_mode);
    EXPECT_EQ(plan.convert, c.convert);
    // The frame count scales with the rate and is rounded: from 22050 to 16000 Hz, 44100 frames
    // become 32000.
    const auto frames = std::uint32_t(std::lround(44100.0 * c.out_rate / c.rate));
    EXPECT_EQ(plan.output_frames, frames);
    // The output header counts 46 bytes. CD stereo at quality 35 gives 1 x 8000 x 4 / 8 + 46 =
    // 4046.
    EXPECT_EQ(plan.output_size, c.out_channels * frames * c.out_bits / 8 + 46);
  }
  SoundConversionPlan plan;
  // Not every number is a quality: 100 and 50 are both refused.
  EXPECT_FALSE(tellarion::RequestSoundQuality(100, &plan));
  EXPECT_FALSE(tellarion::RequestSoundQuality(50, &plan));
  plan.requested_channels = 1, plan.requested_bits = 16, plan.requested_rate = 8000, plan.requested_filter_mode = 0;
  tellarion::reduction::PlanSoundConversion(pcm(1, 16, 16000), 10, &plan, false);
  EXPECT_EQ(plan.rate_mode, 1u);  // filter mode 0 counts as 1
}

class SoundChainTest : public testing::Test {
 protected:
  // The test framework builds a new fixture object for each test, so this initialiser runs again
  // every time.
  std::filesystem::path folder_ = norv::test::fresh_dir("chain");
  std::string path(const char* name) { return (folder_ / name).string(); }
};

TEST_F(SoundChainTest, MonoAtHalfTheRateHasHalfTheFrames) {
  // 1000 frames at 16000 Hz become 500 at 8000 Hz, which is 1000 bytes of 16-bit mono after the
  // 46-byte header.
  const auto in = write_bytes(folder_ / "in.wav", pcm_wave(1, 16000, 16, samples16(sines(16000, 1000, 1, {{300, 8000}}))));
  SoundConversionPlan plan;
  plan.requested_channels = 1, plan.requested_bits = 16, plan.requested_rate = 8000;
  ASSERT_EQ(tellarion::ConvertSoundFile(in, path("out.wav"), &plan, false), S_OK);
  EXPECT_EQ(plan.output_frames, 500u);
  const Bytes out = read_bytes(path("out.wav"));
  EXPECT_EQ(out.size(), 46u + 1000);
  // Offset 24 of a plain wave header holds the sample rate.
  EXPECT_EQ(get32(out, 24), 8000u);
  EXPECT_EQ(plan.output_size, 500u * 2 + 46);
}

TEST_F(SoundChainTest, EightBitStereoToPackedStereoPutsTheLeftCodeLow) {
  // Interleaved unsigned samples around the middle value 128. The swings of 100 and 60 stay within
  // a byte, and the two channels differ so that swapped codes would show.
  Bytes data;
  for (int i = 0; i < 301; ++i) {
    data.push_back(std::uint8_t(128 + 100 * std::sin(i * 0.1)));
    data.push_back(std::uint8_t(128 - 60 * std::sin(i * 0.23)));
  }
  const auto in = write_bytes(folder_ / "in.wav", pcm_wave(2, 11025, 8, data));
  SoundConversionPlan plan;
  plan.requested_channels = 2, plan.requested_bits = 4, plan.requested_rate = 11025;
  ASSERT_EQ(tellarion::ConvertSoundFile(in, path("out.wav"), &plan, false), S_OK);
  EXPECT_EQ(plan.rate_mode, 0u);
  const Bytes out = read_bytes(path("out.wav"));
  // Two 4-bit codes share a byte, so each stereo frame takes exactly one: 301 bytes after a
  // 56-byte header.
  ASSERT_EQ(out.size(), 56u + 301);
  EXPECT_EQ(get16(out, 22), 2);
  EXPECT_EQ(get16(out, 32), 1);  // block align 2 x 4 / 8
  EXPECT_EQ(get32(out, 44), 301u);
  // The encoder carries state from sample to sample, so each channel needs its own, fed once per
  // frame in order.
  tellarion::ImaChannelState left, right;
  for (int i = 0; i < 301; ++i) {
    const int l = tellarion::EncodeImaSample(left, tellarion::sound::widen(data[std::size_t(2 * i)]));
    const int r = tellarion::EncodeImaSample(right, tellarion::sound::widen(data[std::size_t(2 * i + 1)]));
    // The shift binds tighter than the or: left code 3 and right code 5 make 3 + 80 = 83.
    ASSERT_EQ(out[56 + std::size_t(i)], l | r << 4) << "frame " << i;
  }
}

TEST_F(SoundChainTest, LoudFilteredValuesAreClippedNotWrapped) {
  std::vector<std::int16_t> square;
  // A full-scale square wave that flips every 50 samples leaves no headroom, so filtering it must
  // overshoot the 16-bit range.
  for (int i = 0; i < 4000; ++i) square.push_back((i / 50) % 2 ? -32768 : 32767);
  const auto in = write_bytes(folder_ / "in.wav", pcm_wave(1, 44100, 16, samples16(square)));
  SoundConversionPlan plan;
  plan.requested_channels = 1, plan.requested_bits = 16, plan.requested_rate = 16000;
  ASSERT_EQ(tellarion::ConvertSoundFile(in, path("out.wav"), &plan, false), S_OK);
  const auto out = pcm16_after(read_bytes(path("out.wav")), 46);
  // The largest and smallest elements are dereferenced next, which an empty result would not
  // allow.
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), 32767);
  EXPECT_EQ(*std::min_element(out.begin(), out.end()), -32768);
  // Right after each edge the ringing overshoots; clipping keeps the sign where wrapping would flip it.
  for (std::size_t i = 1; i + 1 < out.size(); ++i) {
    // A sample between two loud positive neighbours must be positive itself. If 33000 wrapped, it
    // would become 33000 - 65536 = -32536 and be caught.
    if (out[i - 1] > 30000 && out[i + 1] > 30000) {
      EXPECT_GT(out[i], 0) << i;
    }
  }
}

TEST_F(SoundChainTest, NothingIsWrittenWhenThereIsNothingToDoOrTheSourceIsNotPcm) {
  const auto in = write_bytes(folder_ / "in.wav", pcm_wave(1, 8000, 8, Bytes(100, 128)));
  SoundConversionPlan plan;
  // Quality 95 asks for more than this source has and raising is off, so nothing is left to
  // convert: the call succeeds without making a file.
  ASSERT_TRUE(tellarion::RequestSoundQuality(95, &plan));
  ASSERT_EQ(tellarion::ConvertSoundFile(in, path("same.wav"), &plan, false), S_OK);
  EXPECT_EQ(plan.convert, 0u);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "same.wav"));

  // Five bytes of text are no wave, so conversion fails, and it must not leave an output file
  // behind.
  const auto text = write_bytes(folder_ / "text.wav", Bytes{'h', 'e', 'l', 'l', 'o'});
  ASSERT_EQ(tellarion::ConvertSoundFile(text, path("bad.wav"), &plan, false), E_FAIL);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "bad.wav"));
  EXPECT_EQ(tellarion::EstimateSoundConversion(text, &plan, false), E_FAIL);
  EXPECT_EQ(tellarion::EstimateSoundConversion(in, &plan, false), S_OK);
  // The estimate gives a size even when no conversion is needed: 100 one-byte frames plus 46.
  EXPECT_EQ(plan.output_size, 100u + 46);
}

TEST(ResamplerTest, FilterTableIsTheLaggedCosineWindowedSinc) {
  tellarion::sound::SoundBuffer source;
  ASSERT_EQ(source.Allocate(44100, 16, false, false, 8192), S_OK);
  tellarion::sound::Resampler resampler;
  // The buffer is connected before Setup, which is not given the source rate of 44100 that the
  // filter width depends on.
  source.Connect(&resampler);
  ASSERT_EQ(resampler.Setup(8000, 6, 1000, 8192), S_OK);
  const auto& table = resampler.filter_table();
  // Six zero crossings with 1000 steps each, plus the entry at zero, make 6001.
  ASSERT_EQ(table.size(), 6001u);
  const double pi = 4 * std::atan(1.0);
  // The sinc's formula would divide by zero here, so its limit is expected and the loop starts at
  // 1.
  EXPECT_EQ(table[0], 1.0);
  for (std::size_t i : {1u, 500u, 1000u, 2345u, 6000u}) {
    const double x = double(i) * pi / 1000;
    // The window runs one step behind the sinc, hence i - 1. It falls from 1 towards 0 over the
    // table, since 12000 is twice the 6000 steps.
    EXPECT_DOUBLE_EQ(table[i], std::cos(double(i - 1) * pi / 12000) * std::sin(x) / x) << i;
  }
  EXPECT_NEAR(table[1000], 0.0, 1e-12);  // the sinc's first zero
  // When the rate is lowered the filter widens by the ratio of the rates: 6 x 5.5125 = 33.075
  // source samples on each side.
  EXPECT_DOUBLE_EQ(resampler.half_width(), 6 * 44100.0 / 8000);
}

// The windowed sinc against sox's very-high-quality rate converter on tones inside the new band.
TEST(ResamplerTest, AgreesWithSoxVeryHighQuality) {
  if (!norv::test::have_tool("sox")) GTEST_SKIP() << "sox is not installed";
  const auto folder = norv::test::fresh_dir("resample-sox");
  // At 16000 and 22050 Hz all three tones fit below half the rate. At 8000 Hz that limit is 4000,
  // so the 4800 Hz tone lies above it and has to be filtered out.
  const auto input = sines(44100, 44100, 1, {{440, 8000}, {1700, 6000}, {4800, 4000}});
  const auto in = write_bytes(folder / "in.wav", pcm_wave(1, 44100, 16, samples16(input)));
  for (std::uint32_t rate : {8000u, 16000u, 22050u}) {
    SCOPED_TRACE(rate);
    SoundConversionPlan plan;
    plan.requested_channels = 1, plan.requested_bits = 16, plan.requested_rate = rate;
    const auto ours = (folder / "ours.wav").string(), theirs = (folder / "sox.wav").string();
    ASSERT_EQ(tellarion::ConvertSoundFile(in, ours, &plan, false), S_OK);
    ASSERT_EQ(norv::test::run_tool({"sox", in, "-r", std::to_string(rate), theirs, "rate", "-v"}), 0);
    // The two files have headers of different length, 44 bytes from sox and 46 here, so the
    // samples start at different offsets.
    const auto reference = pcm16_after(read_bytes(theirs), 44);
    const auto result = pcm16_after(read_bytes(ours), 46);
    // Rounding may differ by one frame at the end. The samples are then held to 40 dB, a
    // difference about a hundredth of the signal's amplitude.
    EXPECT_NEAR(double(result.size()), double(reference.size()), 1.0);
    // Ends are left out: there the two filters see different amounts of the stream.
    EXPECT_GE(snr_db(reference, result, 64), 40.0);
  }
}

}  // namespace
