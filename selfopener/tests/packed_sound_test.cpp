// Expanding packed sounds: against a plain decoder written here, for the fixture shapes that
// matter (odd sample counts, empty data, extra format bytes, stereo larger than one read), the
// header of the expanded file, refusals, and the packager's own output expanded again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <span>

#include "norv/test_support.h"
#include "selfopener/packed_sound.h"
#include "sound/ima_adpcm_decoder.h"
#include "sound_fixtures.h"
#include "tellarion/ima_adpcm.h"
#include "tellarion/sound_conversion.h"

namespace {

using namespace tellarion::test;
using selfopener::DecodePackedSound;
using selfopener::ShowsNoPackedSound;

// The textbook expansion, one code at a time, each channel with its own state.
std::vector<std::int16_t> reference_decode(const Bytes& codes, std::size_t frames, int channels) {
  std::vector<int> predicted(std::size_t(channels), 0), index(std::size_t(channels), 0);
  std::vector<std::int16_t> out;
  for (std::size_t n = 0; n < frames * std::size_t(channels); ++n) {
    const std::size_t c = n % std::size_t(channels);
    // Codes are taken low half first: byte 0x5A gives code 10, then code 5. The channel changes
    // with each code, not with each byte.
    const int code = n % 2 == 0 ? codes[n / 2] & 15 : codes[n / 2] >> 4;
    const int step = tellarion::kImaStepTable[std::size_t(index[c])];
    int diff = step / 8;
    if (code & 4) diff += step;
    if (code & 2) diff += step / 2;
    if (code & 1) diff += step / 4;
    predicted[c] += code & 8 ? -diff : diff;
    predicted[c] = std::max(-32768, std::min(32767, predicted[c]));
    index[c] = std::max(0, std::min(88, index[c] + tellarion::kImaIndexTable[std::size_t(code)]));
    out.push_back(std::int16_t(predicted[c]));
  }
  return out;
}

// Builds the format chunk of a packed sound: PCM tag, 4 bits, then the extra bytes behind their
// 16-bit size. Without the size field the body is the bare 16-byte record, which the decoder has
// to accept too.
Bytes packed_format(std::uint16_t channels, std::uint32_t rate, const Bytes& extra, bool extra_size_field = true) {
  Bytes body = format_chunk(1, channels, rate, 4);
  body[12] = std::uint8_t(std::max(1, channels * 4 / 8));  // block align never below 1
  if (extra_size_field) put16(body, std::uint16_t(extra.size()));
  body.insert(body.end(), extra.begin(), extra.end());
  return body;
}

// Ten bytes in all: a 16-bit 0, the tag and the frame count. The decoder takes a count only from
// extra data of just this length.
Bytes norv_extra(std::uint32_t frames) {
  Bytes extra = {0, 0, 'N', 'O', 'R', 'V'};
  put32(extra, frames);
  return extra;
}

// A linear congruential generator: the same seed gives the same bytes on each run. Bits 16 to 23
// are used because the lowest bits of such a generator repeat after very few steps; unsigned
// overflow wraps, as the method needs.
Bytes random_codes(std::size_t bytes, unsigned seed) {
  Bytes out;
  for (std::size_t i = 0; i < bytes; ++i) {
    seed = seed * 1103515245u + 12345u;
    out.push_back(std::uint8_t(seed >> 16));
  }
  return out;
}

class PackedSoundTest : public testing::Test {
 protected:
  std::filesystem::path folder_ = norv::test::fresh_dir("packed");
  std::string path(const std::string& name) { return (folder_ / name).string(); }
};

// 5001 bytes hold 10002 mono codes. A stated count of 9999 cuts the sound short, while 99999 is
// brought down to 10002, and a format without the count yields every code.
TEST_F(PackedSoundTest, MonoFixturesDecodeAsThePlainDecoderDoes) {
  const Bytes codes = random_codes(5001, 7);
  struct Case {
    const char* name;
    Bytes format;
    Bytes data;
    std::size_t frames;
  };
  const Case cases[] = {
      {"odd count from the packager's frame count", packed_format(1, 8000, norv_extra(9999)), codes, 9999},
      {"even count", packed_format(1, 8000, norv_extra(10002)), codes, 10002},
      {"no extra bytes: every code", packed_format(1, 11025, {}), codes, 10002},
      {"16-byte format chunk", packed_format(1, 11025, {}, false), codes, 10002},
      {"other extra bytes kept", packed_format(1, 22050, {1, 2, 3, 4}), codes, 10002},
      {"frame count larger than the data", packed_format(1, 8000, norv_extra(99999)), codes, 10002},
      {"empty data", packed_format(1, 8000, norv_extra(0)), {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto in = write_bytes(folder_ / "in.wav", riff({{"fmt ", c.format}, {"data", c.data}}));
    ASSERT_TRUE(DecodePackedSound(in, path("out.wav")));
    const Bytes out = read_bytes(path("out.wav"));
    // A 16-byte chunk has no extra size to read; the expanded file still gets the 18-byte record
    // with size 0.
    const std::size_t extra = c.format.size() >= 18 ? get16(c.format, 16) : 0;
    // 12 bytes of RIFF tag, 8 of chunk header, the 18-byte record with its extra bytes, and 8 of
    // data header: 46 + extra.
    const std::size_t header = 46 + extra;
    ASSERT_GE(out.size(), header);
    EXPECT_EQ(get32(out, 4), out.size() - 8);
    EXPECT_EQ(get32(out, 16), 18 + extra);
    EXPECT_EQ(get16(out, 22), 1);
    EXPECT_EQ(get32(out, 24), get32(c.format, 4));      // the rate stays
    EXPECT_EQ(get32(out, 28), get32(c.format, 4) * 2);  // 16-bit PCM's byte rate
    EXPECT_EQ(get16(out, 32), 2);
    EXPECT_EQ(get16(out, 34), 16);
    EXPECT_EQ(Bytes(out.begin() + 38, out.begin() + 38 + std::ptrdiff_t(extra)),
              Bytes(c.format.begin() + 18, c.format.begin() + 18 + std::ptrdiff_t(extra)));
    EXPECT_EQ(get32(out, header - 4), c.frames * 2);
    EXPECT_EQ(pcm16_after(out, header), reference_decode(c.data, c.frames, 1));
  }
}

// Stereo frames take one byte, so 20001 frames come in reads of 8192, 8192 and 3617. A state that
// was shared between channels or started anew with a read would break the comparison.
TEST_F(PackedSoundTest, StereoLargerThanOneReadDecodesEachChannelWithItsOwnState) {
  const Bytes codes = random_codes(20001, 3);  // 20001 frames: more than two 8192-byte reads
  const auto in = write_bytes(folder_ / "in.wav", riff({{"fmt ", packed_format(2, 16000, norv_extra(20001))}, {"data", codes}}));
  ASSERT_TRUE(DecodePackedSound(in, path("out.wav")));
  const Bytes out = read_bytes(path("out.wav"));
  EXPECT_EQ(get16(out, 22), 2);
  EXPECT_EQ(get16(out, 32), 4);
  EXPECT_EQ(get32(out, 28), 64000u);
  EXPECT_EQ(pcm16_after(out, 56), reference_decode(codes, 20001, 2));
}

// A frame is 12 bits here. A read takes 5460 frames, the even number below 5461, which is 8190
// whole bytes; the remaining 811 bytes give 540 frames, and the one byte left over is dropped:
// 6000 in all.
TEST_F(PackedSoundTest, ThreeChannelsAndAnOddFrameAlsoLineUp) {
  const Bytes codes = random_codes(9001, 11);
  const auto in = write_bytes(folder_ / "in.wav", riff({{"fmt ", packed_format(3, 8000, {})}, {"data", codes}}));
  ASSERT_TRUE(DecodePackedSound(in, path("out.wav")));
  EXPECT_EQ(pcm16_after(read_bytes(path("out.wav")), 46), reference_decode(codes, 9001 * 2 / 3, 3));
}

TEST_F(PackedSoundTest, RefusesWhatIsNotAPackedSoundAndWritesNothing) {
  Bytes too_much_extra = packed_format(1, 8000, Bytes(12, 0));
  Bytes no_channels = packed_format(1, 8000, {});
  no_channels[2] = 0;
  Bytes extra_beyond_chunk = packed_format(1, 8000, {});
  // The chunk is 18 bytes long but now claims 8 extra bytes behind it.
  extra_beyond_chunk[16] = 8;
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
      {"not WAVE", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}},
      {"format tag of IMA ADPCM", riff({{"fmt ", format_chunk(0x11, 1, 8000, 4)}, {"data", {1}}})},
      {"16-bit PCM: kept as it is", pcm_wave(1, 8000, 16, {1, 2})},
      {"more than 10 extra bytes", riff({{"fmt ", too_much_extra}, {"data", {1}}})},
      {"extra size beyond the chunk", riff({{"fmt ", extra_beyond_chunk}, {"data", {1}}})},
      {"no channels", riff({{"fmt ", no_channels}, {"data", {1}}})},
      {"no data chunk", riff({{"fmt ", packed_format(1, 8000, {})}})},
      {"empty file", Bytes{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto in = write_bytes(folder_ / "in.wav", c.file);
    EXPECT_FALSE(DecodePackedSound(in, path("out.wav")));
    // These refusals come before the output is opened, so the file must never have appeared.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.wav"));
  }
  EXPECT_FALSE(DecodePackedSound(path("missing.wav"), path("out.wav")));
}

// The unpack looks at an inflated sound's first bytes before it reads the file back to expand
// it: a head may only rule out a packed sound the decoder would have expanded.
TEST_F(PackedSoundTest, TheFirstBytesRuleOutOnlyWhatTheDecoderKeepsAsItIs) {
  // 14 bytes end before the bit depth, so the decoder refuses such a chunk as well.
  Bytes short_format = format_chunk(1, 1, 8000, 16);
  short_format.resize(14);
  struct Case {
    const char* name;
    Bytes file;
    std::size_t head;  // the bytes looked at
    bool ruled_out;
  };
  // The bit depth lies 14 bytes into the record. After a 10-byte list chunk that is offset 52,
  // within a 64-byte head; after an 80-byte one the format chunk begins at 100, past it. In a
  // plain file it is offset 34, so a 30-byte head leaves the question open.
  const Case cases[] = {
      {"not RIFF", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0}, 64, true},
      {"not WAVE", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' ', 0, 0}, 64, true},
      {"text that starts like RIFF", Bytes{'R', 'I', 'F', 'F', '-', 'b', 'u', 't', '-', 'n', 'o', 't'}, 64, true},
      {"16-bit PCM", pcm_wave(1, 8000, 16, {1, 2}), 64, true},
      {"8-bit PCM after a list chunk", riff({{"LIST", Bytes(10, 'x')}, {"fmt ", format_chunk(1, 1, 8000, 8)}, {"data", {1}}}),
       64, true},
      {"format chunk too short for a record", riff({{"fmt ", short_format}, {"data", {1}}}), 64, true},
      {"a packed sound", riff({{"fmt ", packed_format(1, 8000, norv_extra(4))}, {"data", {1, 2}}}), 64, false},
      {"16-bit PCM whose format lies past the head",
       riff({{"LIST", Bytes(80, 'x')}, {"fmt ", format_chunk(1, 1, 8000, 16)}, {"data", {1}}}), 64, false},
      {"a head that ends inside the format record", pcm_wave(1, 8000, 16, {1, 2}), 30, false},
      {"a head shorter than the RIFF tag", pcm_wave(1, 8000, 16, {1, 2}), 11, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::span<const std::uint8_t> head(c.file.data(), std::min(c.head, c.file.size()));
    EXPECT_EQ(ShowsNoPackedSound(head), c.ruled_out);
    const auto in = write_bytes(folder_ / "in.wav", c.file);
    // The check runs one way: a head that rules nothing out makes no promise that the file is a
    // packed sound.
    if (c.ruled_out) {
      EXPECT_FALSE(DecodePackedSound(in, path("out.wav")));
    }
    std::filesystem::remove(folder_ / "out.wav");
  }
}

// The coding loses detail, so the expanded samples are compared with the predictions of an encoder
// run over the same input, which the decoder has to meet exactly.
TEST_F(PackedSoundTest, ThePackagersOutputExpandsToWhatItsEncoderPredicted) {
  const auto input = sines(8000, 12345, 1, {{440, 9000}, {1250, 4000}});
  const auto source = write_bytes(folder_ / "source.wav", pcm_wave(1, 8000, 16, samples16(input)));
  tellarion::SoundConversionPlan plan;
  ASSERT_TRUE(tellarion::RequestSoundQuality(35, &plan));
  ASSERT_EQ(tellarion::ConvertSoundFile(source, path("packed.wav"), &plan, false), S_OK);
  ASSERT_TRUE(DecodePackedSound(path("packed.wav"), path("expanded.wav")));
  const auto expanded = pcm16_after(read_bytes(path("expanded.wav")), 56);
  // 12345 codes fill 6173 bytes, room for 12346, so the stored count has to drop the last one.
  ASSERT_EQ(expanded.size(), input.size());  // the odd count survives
  tellarion::ImaChannelState encoder;
  for (std::size_t i = 0; i < input.size(); ++i) {
    tellarion::EncodeImaSample(encoder, input[i]);
    ASSERT_EQ(expanded[i], encoder.predicted) << "sample " << i;
  }
  // Exact agreement with the encoder would not show a poor encoding, so the result is also held
  // against the source.
  EXPECT_GE(snr_db(input, expanded, 0), 20.0);
}

}  // namespace
