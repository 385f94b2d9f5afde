// The 4-bit IMA ADPCM encoder: codes worked out by hand, the nibble order of mono and stereo, and
// what an independent decoder makes of its output.
#include <gtest/gtest.h>

#include <cstring>

#include "norv/test_support.h"
#include "sound/adpcm_encoder.h"
#include "sound_fixtures.h"
#include "tellarion/sound_conversion.h"

namespace {

using namespace tellarion::test;
using tellarion::sound::AdpcmEncoder;
using tellarion::EncodeImaSample;
using tellarion::ImaChannelState;
using tellarion::sound::SoundBuffer;
using tellarion::sound::SoundSink;

TEST(AdpcmEncoderTest, CodesAgreeWithHandComputedSteps) {
  // sample, code, predicted and step index afterwards, worked out from the tables:
  //   100: diff 100, step 7: 4|2|1, delta 0+7+3+1 = 11, index 0+8
  //   200: diff 189, step 16: 4|2|1, delta 2+16+8+4 = 30 -> 41, index 16
  //   -50: diff -91, step 34: sign, 4|2|1, delta 4+34+17+8 = 63 -> -22, index 24
  //     0: diff 22, step 73: only 1 (22 >= 18), delta 9+18 = 27 -> 5, index 23
  //  5000: diff 4995, step 66: 4|2|1, delta 8+66+33+16 = 123 -> 128, index 31
  //   128: diff 0, step 143: code 0, delta 17 -> 145, index 30
  struct Step {
    int sample, code, predicted, index;
  };
  const Step steps[] = {{100, 7, 11, 8}, {200, 7, 41, 16}, {-50, 15, -22, 24},
                        {0, 1, 5, 23},   {5000, 7, 128, 31}, {128, 0, 145, 30}};
  ImaChannelState state;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.sample);
    EXPECT_EQ(EncodeImaSample(state, s.sample), s.code);
    EXPECT_EQ(state.predicted, s.predicted);
    EXPECT_EQ(state.index, s.index);
  }
}

TEST(AdpcmEncoderTest, PredictionAndStepIndexStayInRange) {
  struct Case {
    ImaChannelState before;
    int sample, code;
    ImaChannelState after;
  };
  const Case cases[] = {
      // step 32767, delta 4095: 32000 + 4095 is held at the top
      {{32000, 88}, 32767, 0, {32767, 87}},
      {{-32000, 88}, -32768, 8, {-32768, 87}},
      // a full step lifts the index by 2, held at 88
      {{0, 88}, 32767, 4, {32767, 88}},
      // code 0 lowers the index by 1, held at 0
      {{0, 0}, 0, 0, {0, 0}},
      {{0, 0}, 3, 2, {3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before.predicted << "/" << c.before.index << " <- " << c.sample);
    ImaChannelState state = c.before;
    EXPECT_EQ(EncodeImaSample(state, c.sample), c.code);
    EXPECT_EQ(state.predicted, c.after.predicted);
    EXPECT_EQ(state.index, c.after.index);
  }
}

class Bytes4 final : public SoundSink {
 public:
  HRESULT Process(bool final) override {
    SoundBuffer& from = *source();
    const std::size_t frames = final ? from.filled() : from.filled() & ~std::size_t{1};
    bytes.insert(bytes.end(), from.left(), from.left() + (frames * from.frame_bits() + 7) / 8);
    from.Consume(frames);
    return S_OK;
  }
  Bytes bytes;
};

TEST(AdpcmEncoderTest, MonoPacksLowNibbleFirstAndStereoPutsLeftLow) {
  SoundBuffer mono;
  ASSERT_EQ(mono.Allocate(8000, 16, false, false, 64), S_OK);
  const std::int16_t samples[] = {100, 200, -50, 0, 5000};
  std::memcpy(mono.left(), samples, sizeof samples);
  mono.AddFilled(5);
  AdpcmEncoder encoder;
  mono.Connect(&encoder);
  ASSERT_EQ(encoder.Setup(2), S_OK);  // rounded up to 4 bytes: eight codes
  Bytes4 sink;
  encoder.Connect(&sink);
  ASSERT_EQ(encoder.Process(true), S_OK);
  EXPECT_EQ(sink.bytes, (Bytes{0x77, 0x1F, 0x07}));  // the odd last code with high nibble 0

  SoundBuffer split;
  ASSERT_EQ(split.Allocate(8000, 16, true, false, 64), S_OK);
  const std::int16_t left[] = {100, 200}, right[] = {-50, 0};
  std::memcpy(split.left(), left, sizeof left);
  std::memcpy(split.right(), right, sizeof right);
  split.AddFilled(2);
  AdpcmEncoder stereo;
  split.Connect(&stereo);
  ASSERT_EQ(stereo.Setup(64), S_OK);
  EXPECT_EQ(stereo.frame_bits(), 8u);
  Bytes4 stereo_sink;
  stereo.Connect(&stereo_sink);
  ASSERT_EQ(stereo.Process(true), S_OK);
  // left: 100 -> 7, 200 -> 7; right from its own state: -50 -> sign|4|2|1 = 15, then 0 -> ?
  ImaChannelState r;
  const int r0 = EncodeImaSample(r, -50), r1 = EncodeImaSample(r, 0);
  EXPECT_EQ(stereo_sink.bytes, (Bytes{std::uint8_t(0x07 | r0 << 4), std::uint8_t(0x07 | r1 << 4)}));
}

TEST(AdpcmEncoderTest, RefusesEightBitAndInterleavedSources) {
  SoundBuffer eight, interleaved;
  ASSERT_EQ(eight.Allocate(8000, 8, false, false, 16), S_OK);
  ASSERT_EQ(interleaved.Allocate(8000, 16, true, true, 16), S_OK);
  AdpcmEncoder a, b;
  eight.Connect(&a);
  interleaved.Connect(&b);
  EXPECT_EQ(a.Setup(16), E_FAIL);
  EXPECT_EQ(b.Setup(16), E_FAIL);
}

// sox reads headerless IMA ADPCM that starts from predicted 0 and index 0, with the earlier code
// in the high nibble: swapping the nibbles of the packed data gives it the same stream.
TEST(AdpcmEncoderTest, OutputDecodesInSoxCloseToTheInput) {
  if (!norv::test::have_tool("sox")) GTEST_SKIP() << "sox is not installed";
  const auto folder = norv::test::fresh_dir("adpcm-sox");
  const auto input = sines(8000, 16001, 1, {{440, 9000}, {1250, 5000}, {2100, 2500}});
  const auto in = write_bytes(folder / "in.wav", pcm_wave(1, 8000, 16, samples16(input)));
  tellarion::SoundConversionPlan plan;
  ASSERT_TRUE(tellarion::RequestSoundQuality(35, &plan));  // 4 bits at the source's 8000 Hz
  ASSERT_EQ(tellarion::ConvertSoundFile(in, (folder / "packed.wav").string(), &plan, false), S_OK);
  EXPECT_EQ(plan.rate_mode, 0u);
  EXPECT_EQ(plan.output_frames, 16001u);
  const Bytes packed = read_bytes(folder / "packed.wav");
  ASSERT_EQ(packed.size(), 56u + 8001);
  EXPECT_EQ(get32(packed, 44), 16001u);
  EXPECT_EQ(packed.back() >> 4, 0);
  Bytes swapped;
  for (auto it = packed.begin() + 56; it != packed.end(); ++it)
    swapped.push_back(std::uint8_t((*it & 0x0F) << 4 | *it >> 4));
  write_bytes(folder / "codes.ima", swapped);
  ASSERT_EQ(norv::test::run_tool({"sox", "-t", "ima", "-r", "8000", "-c", "1", (folder / "codes.ima").string(), "-b",
                                  "16", "-e", "signed-integer", (folder / "decoded.wav").string()}),
            0);
  const auto decoded = pcm16_after(read_bytes(folder / "decoded.wav"), 44);
  ASSERT_GE(decoded.size(), 16001u);
  // 4-bit ADPCM of a loud mix of tones up to a quarter of the rate: 22 dB measured; a wrong
  // nibble order or state gives less than 5.
  EXPECT_GE(snr_db(input, decoded, 0), 20.0);
}

}  // namespace
