// The mixer's WAVE reader: chunk walk, pad bytes, refused files and truncated data.
#include <gtest/gtest.h>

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

std::vector<Refused> RefusedFiles() {
  auto pcm = FmtBody(1, 1, 11025, 8);
  std::vector<Refused> cases = {
      {"no format chunk", RiffWave({{"data", Data(64)}})},
      {"no data chunk", RiffWave({{"fmt ", pcm}})},
      {"a short format chunk", RiffWave({{"fmt ", std::vector<std::uint8_t>(pcm.begin(), pcm.begin() + 12)}, {"data", Data(64)}})},
      {"not PCM", RiffWave({{"fmt ", FmtBody(2, 1, 11025, 4)}, {"data", Data(64)}})},
      {"96 kHz", RiffWave({{"fmt ", FmtBody(1, 2, 96000, 16)}, {"data", Data(64)}})},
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

INSTANTIATE_TEST_SUITE_P(Cases, WaveFileRefuses, testing::Range(0, 7));

TEST(WaveFile, RateUpTo65535IsAccepted) {
  EXPECT_TRUE(Layout(RiffWave({{"fmt ", FmtBody(1, 1, 65535, 16)}, {"data", Data(64)}})));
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
