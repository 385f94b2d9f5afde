// Reading WAVE headers the way the conversion chain needs them, and writing the plain and the
// packed 4-bit forms with their sizes patched when the file is finished.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "norv/system_call_counts.h"
#include "norv/test_support.h"
#include "sound/wave_file.h"
#include "sound_fixtures.h"

namespace {

using norv::test::io_calls;
using norv::test::IoCalls;

using namespace tellarion::test;
using tellarion::sound::SoundBuffer;
using tellarion::sound::SoundSink;
using tellarion::sound::WaveReader;
using tellarion::sound::WaveWriter;

// Collects every frame a reader pumps.
class Collector final : public SoundSink {
 public:
  // Takes the whole buffer in each call and consumes all of it, so the reader finds an empty
  // buffer for its next step. The byte count comes from the frame width: 50 frames of 16 bits are
  // 100 bytes.
  HRESULT Process(bool final) override {
    const SoundBuffer& from = *source();
    const std::size_t bytes = from.filled() * from.frame_bits() / 8;
    data.insert(data.end(), from.left(), from.left() + bytes);
    finals += final ? 1 : 0;
    source()->Consume(from.filled());
    return S_OK;
  }
  Bytes data;
  // Counts the calls that carried the end mark; a complete pump should leave exactly 1.
  int finals = 0;
};

// Each case builds a whole file in memory, and the reader must either open it with the right
// format and frame count or answer E_FAIL.
TEST(WaveReaderTest, AcceptsPcmHeadersAndRefusesTheRest) {
  const Bytes five = samples16({1, -2, 3, -4, 5});
  // The three-byte body gets a pad byte, so the chunk takes 8 + 3 + 1 = 12 bytes and "fmt " starts
  // at offset 24. A reader that skipped only the stated size would land on the pad byte and miss
  // it.
  Bytes odd_list_first = riff({{"LIST", {'a', 'b', 'c'}}, {"fmt ", format_chunk(1, 1, 8000, 16)}, {"data", five}});
  Bytes long_format = format_chunk(1, 2, 22050, 8, true);
  // The 18 bytes of format data grow to 40 with filler, which the reader has to step over to reach
  // the data chunk.
  long_format.resize(40, 0x55);
  struct Case {
    const char* name;
    Bytes file;
    bool ok;
    int channels, bits;
    std::uint64_t frames;
  };
  // The expected frames are the data bytes over the frame size: four bytes of 8-bit stereo make 2
  // frames. Refused cases carry zeros there, which the loop does not look at.
  const Case cases[] = {
      {"plain 16-bit mono", pcm_wave(1, 8000, 16, five), true, 1, 16, 5},
      {"odd LIST chunk before fmt, with its pad byte", odd_list_first, true, 1, 16, 5},
      {"18-byte fmt and an odd chunk before data",
       riff({{"fmt ", format_chunk(1, 2, 11025, 8, true)}, {"fact", {1}}, {"data", {1, 2, 3, 4}}}), true, 2, 8, 2},
      {"format chunk longer than the record", riff({{"fmt ", long_format}, {"data", {1, 2}}}), true, 2, 8, 1},
      {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, 0, 0, 0},
      {"not WAVE", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, false, 0, 0, 0},
      {"empty file", Bytes{}, false, 0, 0, 0},
      {"floating point", riff({{"fmt ", format_chunk(3, 1, 8000, 32)}, {"data", five}}), false, 0, 0, 0},
      {"three channels", riff({{"fmt ", format_chunk(1, 3, 8000, 16)}, {"data", five}}), false, 0, 0, 0},
      {"24 bits", riff({{"fmt ", format_chunk(1, 1, 8000, 24)}, {"data", five}}), false, 0, 0, 0},
      {"packed 4 bits", riff({{"fmt ", format_chunk(1, 1, 8000, 4)}, {"data", five}}), false, 0, 0, 0},
      {"rate 0", riff({{"fmt ", format_chunk(1, 1, 0, 16)}, {"data", five}}), false, 0, 0, 0},
      {"data before fmt", riff({{"data", five}, {"fmt ", format_chunk(1, 1, 8000, 16)}}), false, 0, 0, 0},
      {"no data chunk", riff({{"fmt ", format_chunk(1, 1, 8000, 16)}}), false, 0, 0, 0},
      {"fmt shorter than PCM's", riff({{"fmt ", Bytes(14, 1)}, {"data", five}}), false, 0, 0, 0},
  };
  const auto folder = norv::test::fresh_dir("wave-reader");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new reader for each case keeps the format of one file from showing up in the result of the
    // next.
    WaveReader reader;
    const HRESULT hr = reader.Open(write_bytes(folder / "in.wav", c.file), 64);
    if (!c.ok) {
      EXPECT_EQ(hr, E_FAIL);
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(reader.format().nChannels, c.channels);
    EXPECT_EQ(reader.format().wBitsPerSample, c.bits);
    EXPECT_EQ(reader.total_frames(), c.frames);
    EXPECT_EQ(reader.stereo(), c.channels == 2);
    EXPECT_EQ(reader.interleaved(), c.channels == 2);
  }
}

// The chain moves a sound a few hundred bytes at a time: 5,000 steps of 186 bytes (as a 4-bit
// mono sound leaves the coder) are 930,000 bytes, which the file takes in 64 KiB blocks.
constexpr std::size_t kSteps = 5000, kStepFrames = 93, kStepBytes = kStepFrames * 2;

// i * 31 alone repeats every 256 bytes, so two 64 KiB blocks would look the same and a swapped or
// repeated block would go unnoticed. The i / 977 term moves on by 67 or 68 over 65,536 bytes,
// which makes neighbouring blocks differ in each byte.
Bytes stepped_sound() {
  Bytes data(kSteps * kStepBytes);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 31 + i / 977);
  return data;
}

// Counts the process's read calls around one complete pump, to show that small buffer steps do not
// turn into small file reads.
TEST(WaveFileTest, ReadsInBlocksWhateverTheChainsSteps) {
  const Bytes data = stepped_sound();
  const auto folder = norv::test::fresh_dir("wave-read-blocks");
  const std::string path = write_bytes(folder / "in.wav", pcm_wave(1, 8000, 16, data));
  // A negative count means the counters are unavailable, and the comparison below would then prove
  // nothing.
  if (io_calls().reads < 0) GTEST_SKIP() << "/proc/self/io cannot be read";
  WaveReader reader;
  Collector sink;
  // Taken after the input file is written and before it is opened, so the difference covers the
  // open, the pump and the close but not the setup.
  const IoCalls before = io_calls();
  ASSERT_EQ(reader.Open(path, kStepBytes), S_OK);
  reader.Connect(&sink);
  ASSERT_EQ(reader.Pump(), S_OK);
  reader.Close();
  const IoCalls after = io_calls();
  EXPECT_EQ(sink.data, data);
  // The header's chunk walk takes a few reads; the sound one a block (15), not one a step.
  EXPECT_LE(after.reads - before.reads, 30);
}

// Plays the chain's part by hand: fill the source buffer, report the frames, let the writer take
// them, 5,000 times over.
TEST(WaveFileTest, WritesInBlocksWhateverTheChainsSteps) {
  const Bytes data = stepped_sound();
  const auto folder = norv::test::fresh_dir("wave-write-blocks");
  if (io_calls().writes < 0) GTEST_SKIP() << "/proc/self/io cannot be read";
  SoundBuffer source;
  ASSERT_EQ(source.Allocate(8000, 16, false, false, kStepBytes), S_OK);
  WaveWriter writer;
  // The source has to be connected before Open, because a writer without one refuses to open.
  source.Connect(&writer);
  const auto path = folder / "out.wav";
  const IoCalls before = io_calls();
  ASSERT_EQ(writer.Open(path.string()), S_OK);
  for (std::size_t step = 0; step < kSteps; ++step) {
    // Each step is copied to the start of the buffer, which works only because the writer consumes
    // all 93 frames in every Process call.
    std::memcpy(source.left(), data.data() + step * kStepBytes, kStepBytes);
    source.AddFilled(kStepFrames);
    // Only the last step carries the end mark: step 4999 gives 4999 + 1 == 5000.
    ASSERT_EQ(writer.Process(step + 1 == kSteps), S_OK);
  }
  ASSERT_EQ(writer.Finish(), S_OK);
  // Taken after Finish, so that the patched sizes and the last partial block are counted too.
  const IoCalls after = io_calls();
  const Bytes file = read_bytes(path);
  // The header is 12 bytes of RIFF, 8 + 18 of format chunk and 8 of data chunk header, 46 in all.
  ASSERT_EQ(file.size(), 46u + data.size());
  // The RIFF size leaves out the "RIFF" tag and the size field itself, hence the 8 bytes less.
  EXPECT_EQ(get32(file, 4), 46u + data.size() - 8);
  EXPECT_EQ(get32(file, 42), data.size());
  EXPECT_EQ(Bytes(file.begin() + 46, file.end()), data);
  // The header's seven writes and the two sizes patched at the end, and a write a block (15).
  EXPECT_LE(after.writes - before.writes, 30);
}

TEST(WaveReaderTest, PumpsEveryFrameInBufferSizedStepsAndEndsOnce) {
  std::vector<std::int16_t> samples(1001);
  // The values run from -3000 to 4000, so both signs pass through the reader. The unsigned
  // subtraction wraps for small i, and the narrowing to 16 bits brings the negative value back.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::int16_t(i * 7 - 3000);
  const Bytes data = samples16(samples);
  const auto folder = norv::test::fresh_dir("wave-pump");
  WaveReader reader;
  ASSERT_EQ(reader.Open(write_bytes(folder / "in.wav", pcm_wave(1, 8000, 16, data)), 100), S_OK);
  // The buffer size is given in bytes and the capacity in frames: 100 bytes hold 50 frames of
  // 16-bit mono. The 1001 frames therefore leave a single frame for the last step.
  EXPECT_EQ(reader.capacity(), 50u);
  Collector sink;
  reader.Connect(&sink);
  ASSERT_EQ(reader.Pump(), S_OK);
  EXPECT_EQ(sink.data, data);
  EXPECT_EQ(sink.finals, 1);
}

TEST(WaveReaderTest, DataChunkLongerThanTheFileEndsWithTheFile) {
  Bytes file = pcm_wave(1, 8000, 16, samples16({10, 20, 30}));
  // The plain header is 12 + 24 + 8 = 44 bytes, so the data size sits at offset 40. Its upper two
  // bytes are already 0, and 0x03E8 is 1000.
  file[40] = 0xE8;  // the data chunk now claims 1000 bytes
  file[41] = 0x03;
  file.push_back(0x7F);  // half a frame at the end is dropped
  const auto folder = norv::test::fresh_dir("wave-short");
  WaveReader reader;
  ASSERT_EQ(reader.Open(write_bytes(folder / "in.wav", file), 64), S_OK);
  Collector sink;
  reader.Connect(&sink);
  ASSERT_EQ(reader.Pump(), S_OK);
  EXPECT_EQ(sink.data, samples16({10, 20, 30}));
}

TEST(WaveWriterTest, WritesTheLongerHeaderAndPatchesSizesAtFinish) {
  const auto folder = norv::test::fresh_dir("wave-writer");
  SoundBuffer source;
  // Interleaved 8-bit stereo has 16-bit frames, so the six bytes below are three frames.
  ASSERT_EQ(source.Allocate(22050, 8, true, true, 16), S_OK);
  const std::uint8_t frames[] = {1, 2, 3, 4, 5, 6};
  std::memcpy(source.left(), frames, sizeof frames);
  source.AddFilled(3);
  WaveWriter writer;
  source.Connect(&writer);
  const auto path = folder / "out.wav";
  ASSERT_EQ(writer.Open(path.string()), S_OK);
  ASSERT_EQ(writer.Process(true), S_OK);
  ASSERT_EQ(writer.Finish(), S_OK);
  const Bytes file = read_bytes(path);
  ASSERT_EQ(file.size(), 46u + 6);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  EXPECT_EQ(get32(file, 4), 46u + 6 - 8);
  EXPECT_EQ(get32(file, 16), 18u);             // format chunk with the extension size field
  EXPECT_EQ(get16(file, 20), 1);               // PCM
  EXPECT_EQ(get16(file, 22), 2);               // channels
  EXPECT_EQ(get32(file, 24), 22050u);
  EXPECT_EQ(get32(file, 28), 22050u * 2);      // bytes per second
  EXPECT_EQ(get16(file, 32), 2);               // block align
  EXPECT_EQ(get16(file, 34), 8);
  EXPECT_EQ(get16(file, 36), 0);               // no extension
  EXPECT_EQ(std::string(file.begin() + 38, file.begin() + 42), "data");
  EXPECT_EQ(get32(file, 42), 6u);
  EXPECT_EQ(Bytes(file.begin() + 46, file.end()), Bytes(frames, frames + 6));
  // Counts frames, not bytes: 6 bytes at 2 bytes a frame.
  EXPECT_EQ(writer.frames_written(), 3u);
}

// Two 4-bit codes share a byte, the earlier one in the low nibble, so the codes here are 1, 2, 3.
// A byte can be written only when both its codes are known, unless the sound has ended.
TEST(WaveWriterTest, PackedMonoKeepsAnOddFrameForItsPartnerAndCountsFramesInTheExtension) {
  const auto folder = norv::test::fresh_dir("wave-packed");
  SoundBuffer source;
  ASSERT_EQ(source.Allocate(8000, 4, false, false, 16), S_OK);
  source.left()[0] = 0x21;
  source.left()[1] = 0x03;  // the third code waits alone in the low nibble
  source.AddFilled(3);
  WaveWriter writer;
  source.Connect(&writer);
  const auto path = folder / "packed.wav";
  ASSERT_EQ(writer.Open(path.string()), S_OK);
  ASSERT_EQ(writer.Process(false), S_OK);
  // The full byte 0x21 has gone to the file, and the unpaired code has moved to the front of the
  // buffer, where the next frame would join it.
  EXPECT_EQ(source.filled(), 1u);
  // Only the low nibble is checked, as the high one holds no frame yet.
  EXPECT_EQ(source.left()[0] & 0x0F, 0x03);
  // With the end mark set the writer no longer waits for a partner and writes the lone code as a
  // byte of its own.
  ASSERT_EQ(writer.Process(true), S_OK);
  ASSERT_EQ(writer.Finish(), S_OK);
  const Bytes file = read_bytes(path);
  // The format chunk is 28 bytes here, so the header is 12 + 8 + 28 + 8 = 56. Three codes of 4
  // bits fill 12 bits, which take 2 bytes.
  ASSERT_EQ(file.size(), 56u + 2);
  EXPECT_EQ(get32(file, 16), 28u);
  EXPECT_EQ(get32(file, 28), 4000u);  // 8000 x 1 x 4 / 8
  EXPECT_EQ(get16(file, 32), 1);      // block align never below 1
  EXPECT_EQ(get16(file, 34), 4);
  // The size of the extension: 18 bytes of format fields and 10 more make the 28 above.
  EXPECT_EQ(get16(file, 36), 10);
  EXPECT_EQ(get16(file, 38), 0);
  EXPECT_EQ(std::string(file.begin() + 40, file.begin() + 44), "NORV");
  // The frame count has to be stored, since the 2 data bytes could hold either 3 or 4 codes.
  EXPECT_EQ(get32(file, 44), 3u);
  EXPECT_EQ(get32(file, 52), 2u);
  EXPECT_EQ(get32(file, 4), 56u + 2 - 8);
  EXPECT_EQ(Bytes(file.begin() + 56, file.end()), (Bytes{0x21, 0x03}));
}

// Both refusals come from Open: the first writer has no source at all, the second one a stereo
// source whose channels are not interleaved.
TEST(WaveWriterTest, RefusesSplitStereoAndAMissingSource) {
  const auto folder = norv::test::fresh_dir("wave-refuse");
  WaveWriter lonely;
  EXPECT_EQ(lonely.Open((folder / "a.wav").string()), E_FAIL);
  SoundBuffer split;
  ASSERT_EQ(split.Allocate(8000, 16, true, false, 16), S_OK);
  WaveWriter writer;
  split.Connect(&writer);
  EXPECT_EQ(writer.Open((folder / "b.wav").string()), E_FAIL);
}

}  // namespace
