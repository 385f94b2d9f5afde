// The mixer's WAVE reader: chunk walk, pad bytes, the plain and extensible PCM forms it plays,
// the formats it refuses and truncated data.
#include <gtest/gtest.h>

#include <algorithm>

#include "audio/track.h"
#include "audio/wave_file.h"
#include "audio_test_support.h"

namespace vireo::audio {
namespace {

using test::Chunk;
using test::FmtBody;
using test::RiffWave;

std::vector<std::uint8_t> Data(std::size_t bytes) { return std::vector<std::uint8_t>(bytes, 0x40); }

std::optional<WaveLayout> Layout(const std::vector<std::uint8_t>& bytes) {
  MemorySource source(bytes);
  return ReadWaveLayout(source);
}

TEST(WaveFile, ChunksAfterAnOddChunkAreFoundPastItsPadByte) {
  // An odd-sized LIST chunk between the format and the data, as tagging tools write them.
  auto bytes = RiffWave({{"fmt ", FmtBody(1, 1, 22050, 8)}, {"LIST", Data(7)}, {"data", Data(100)}});
  auto layout = Layout(bytes);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->data.offset, 12u + 24u + 16u);
  EXPECT_EQ(layout->data_size, 100u);
  EXPECT_EQ(layout->format.rate, 22050u);
  EXPECT_EQ(layout->kind, kEightBit);
}

TEST(WaveFile, FormatAndChunkPlacesAreRead) {
  auto bytes = RiffWave({{"fact", Data(4)}, {"data", Data(64)}, {"smpl", Data(36)}, {"fmt ", FmtBody(1, 2, 48000, 16)},
                         {"inst", Data(7)}});
  auto layout = Layout(bytes);
  ASSERT_TRUE(layout);
  EXPECT_TRUE(layout->fact.found && layout->smpl.found && layout->inst.found);
  EXPECT_EQ(layout->kind, kSixteenBit | kStereo);
  EXPECT_EQ(layout->frame_bytes, 4u);
  EXPECT_EQ(layout->format.bits, 16u);
  EXPECT_EQ(layout->data_offset, 12u + 12u + 8u);
}

struct Refused {
  const char* what;
  std::vector<std::uint8_t> bytes;
};

class WaveFileRefuses : public testing::TestWithParam<int> {};

// The PCM and float sub-formats of the extensible form.
constexpr std::uint32_t kPcm = 1, kFloat = 3;

std::vector<Refused> RefusedFiles() {
  auto pcm = FmtBody(1, 1, 11025, 8);
  auto wide_frames = FmtBody(1, 2, 22050, 16);
  wide_frames[12] = 6;  // block alignment 6 for frames of two 16-bit samples
  auto short_extension = test::ExtensibleFmtBody(2, 44100, 16, 16, kPcm);
  short_extension[16] = 20;
  std::vector<Refused> cases = {
      {"no format chunk", RiffWave({{"data", Data(64)}})},
      {"no data chunk", RiffWave({{"fmt ", pcm}})},
      {"a short format chunk", RiffWave({{"fmt ", std::vector<std::uint8_t>(pcm.begin(), pcm.begin() + 12)}, {"data", Data(64)}})},
      {"not PCM", RiffWave({{"fmt ", FmtBody(2, 1, 11025, 4)}, {"data", Data(64)}})},
      {"above 192 kHz", RiffWave({{"fmt ", FmtBody(1, 2, 384000, 16)}, {"data", Data(64)}})},
      {"a rate of 0", RiffWave({{"fmt ", FmtBody(1, 1, 0, 16)}, {"data", Data(64)}})},
      {"24-bit PCM", RiffWave({{"fmt ", FmtBody(1, 2, 44100, 24)}, {"data", Data(66)}})},
      {"32-bit float", RiffWave({{"fmt ", FmtBody(3, 2, 44100, 32)}, {"data", Data(64)}})},
      {"three channels", RiffWave({{"fmt ", FmtBody(1, 3, 44100, 16)}, {"data", Data(66)}})},
      {"frames wider than their samples", RiffWave({{"fmt ", wide_frames}, {"data", Data(66)}})},
      {"extensible float",
       RiffWave({{"fmt ", test::ExtensibleFmtBody(2, 48000, 32, 32, kFloat)}, {"data", Data(64)}})},
      {"extensible 24-bit", RiffWave({{"fmt ", test::ExtensibleFmtBody(2, 48000, 24, 24, kPcm)}, {"data", Data(66)}})},
      {"extensible six channels",
       RiffWave({{"fmt ", test::ExtensibleFmtBody(6, 48000, 16, 16, kPcm)}, {"data", Data(72)}})},
      {"extensible with a short extension", RiffWave({{"fmt ", short_extension}, {"data", Data(64)}})},
      {"extensible with more valid bits than stored",
       RiffWave({{"fmt ", test::ExtensibleFmtBody(1, 44100, 16, 20, kPcm)}, {"data", Data(64)}})},
      {"a RIFF size below 28", RiffWave({{"fmt ", pcm}, {"data", Data(64)}}, 27)},
      {"no WAVE form", {}},
  };
  cases.back().bytes = RiffWave({{"fmt ", pcm}, {"data", Data(64)}});
  cases.back().bytes[8] = 'A';
  return cases;
}

TEST_P(WaveFileRefuses, File) {
  const Refused refused = RefusedFiles()[std::size_t(GetParam())];
  EXPECT_FALSE(Layout(refused.bytes)) << refused.what;
  Track track;
  EXPECT_EQ(track.Open(std::make_unique<MemorySource>(refused.bytes), false), -1) << refused.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, WaveFileRefuses, testing::Range(0, int(RefusedFiles().size())));

// What the mixers play, in either form of the format chunk: the layout says how to read it.
TEST(WaveFile, PlainAndExtensiblePcmOfOneOrTwoChannelsIsAccepted) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> fmt;
    unsigned kind;
    unsigned frame_bytes;
  } cases[] = {
      {"8-bit mono", FmtBody(1, 1, 11025, 8), kEightBit, 1},
      {"16-bit stereo at 65535 Hz", FmtBody(1, 2, 65535, 16), kSixteenBit | kStereo, 4},
      {"16-bit mono at 96 kHz", FmtBody(1, 1, 96000, 16), kSixteenBit, 2},
      {"16-bit stereo at 192 kHz", FmtBody(1, 2, 192000, 16), kSixteenBit | kStereo, 4},
      {"extensible 16-bit stereo", test::ExtensibleFmtBody(2, 48000, 16, 16, kPcm), kSixteenBit | kStereo, 4},
      {"extensible 8-bit mono", test::ExtensibleFmtBody(1, 22050, 8, 8, kPcm), kEightBit, 1},
      {"extensible 16-bit holding 12 valid bits", test::ExtensibleFmtBody(1, 44100, 16, 12, kPcm), kSixteenBit, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto layout = Layout(RiffWave({{"fmt ", c.fmt}, {"data", Data(64)}}));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->kind, c.kind);
    EXPECT_EQ(layout->frame_bytes, c.frame_bytes);
    EXPECT_EQ(layout->data_size, 64u);
  }
}

// A 16-bit stereo tone in the extensible form (as sox and ffmpeg write many files) mixes sample
// for sample as the same tone in the plain form.
TEST(WaveFile, ExtensiblePcmPlaysAsThePlainForm) {
  const std::string plain = test::SoxTone("plain.wav", 48000, 2, 16, 0.5, 440, 0.5);
  const std::string extensible = test::WriteFile("extensible.wav", test::AsExtensible(plain));
  Track a, b;
  ASSERT_EQ(a.Open(plain.c_str(), false), 0);
  ASSERT_EQ(b.Open(extensible.c_str(), false), 0);
  for (int block = 0; block < 3; ++block) {
    std::vector<std::int16_t> mixed_a(16384), mixed_b(16384);
    a.Mix(mixed_a);
    b.Mix(mixed_b);
    EXPECT_EQ(mixed_a, mixed_b) << "block " << block;
    EXPECT_TRUE(std::any_of(mixed_b.begin(), mixed_b.end(), [](std::int16_t v) { return v != 0; }));
  }
}

TEST(WaveFile, TruncatedDataCountsOnlyWholeFramesTheFileHolds) {
  auto bytes = RiffWave({{"fmt ", FmtBody(1, 2, 22050, 16)}, {"data", Data(1000)}});
  bytes.erase(bytes.end() - 797, bytes.end());  // the data chunk still claims 1000 bytes
  auto layout = Layout(bytes);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->data.size, 1000u);
  EXPECT_EQ(layout->data_size, 200u);
}

TEST(WaveFile, FfmpegFileWithAnOddListChunk) {
  if (!norv::test::have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string path = (norv::test::root() / "tagged.wav").string();
  ASSERT_EQ(norv::test::run_tool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "sine=frequency=440:sample_rate=11025:duration=0.25", "-ac", "1", "-c:a", "pcm_u8",
                                  "-metadata", "title=ab", path}),
            0);
  // ffmpeg pads its INFO strings inside the LIST; declaring the LIST one byte shorter leaves
  // that byte as the chunk's own pad, the layout of tools that write odd LIST chunks.
  auto bytes = test::ReadBytes(path);
  auto layout_before = Layout(bytes);
  ASSERT_TRUE(layout_before);
  std::size_t list = 12;
  while (list + 8 <= bytes.size() && std::memcmp(&bytes[list], "LIST", 4) != 0) {
    std::uint32_t size;
    std::memcpy(&size, &bytes[list + 4], 4);
    list += 8 + size + (size & 1);
  }
  ASSERT_LT(list + 8, bytes.size());
  std::uint32_t list_size;
  std::memcpy(&list_size, &bytes[list + 4], 4);
  ASSERT_EQ(list_size % 2, 0u);
  ASSERT_EQ(bytes[list + 8 + list_size - 1], 0);
  --list_size;
  std::memcpy(&bytes[list + 4], &list_size, 4);

  auto layout = Layout(bytes);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->data_offset, layout_before->data_offset);
  EXPECT_EQ(layout->data_size, 2756u);  // 0.25 s at 11025 Hz, 8-bit mono, rounded as ffmpeg does
  EXPECT_EQ(layout->format.rate, 11025u);
}

}  // namespace
}  // namespace vireo::audio
