// The interface sounds and the test sound that the content build puts in the program's Config:
// plain PCM with exactly the canonical 44-byte header, as the wave player expects, and readable
// by sox.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "norv/test_support.h"

namespace {

// A file that cannot be opened gives an empty vector, which the caller's size check then catches.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Copying the bytes works at any offset, whatever its alignment. The value is read in the
// machine's own byte order, which matches a WAV file only on a little-endian machine. There is no
// bounds check, so the caller must check the size first.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint16_t v = 0;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

TEST(InterfaceSounds, EachHasTheCanonicalHeaderAndReadsInSox) {
  ASSERT_TRUE(norv::test::have_tool("soxi")) << "install sox";
  std::vector<int> bits_seen, channels_seen;
  for (const char* name : {"BinButtons.wav", "BinNavigateButtons.wav", "PlaybackButtons.wav", "ShowButtons.wav",
                           "StoryboardButtons.wav", "SlideLeft.wav", "SlideRight.wav", "PickUp.wav", "Drop.wav",
                           "AudioTest8.wav"}) {
    const auto path = norv::test::bin_dir() / "Config" / name;
    const auto bytes = ReadAll(path);
    // Has to stop the test on failure: the reads below use fixed offsets up to byte 43.
    ASSERT_GT(bytes.size(), 44u) << name;
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0) << name;
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0) << name;
    // A format chunk of exactly 16 bytes, starting at 20, puts the data chunk at 36. Format tag 1
    // is PCM.
    EXPECT_EQ(U32(bytes, 16), 16u) << name;
    EXPECT_EQ(U16(bytes, 20), 1) << name;
    EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0) << name;
    // The two sizes must account for the whole file, so no further chunk can follow the samples.
    EXPECT_EQ(U32(bytes, 40), bytes.size() - 44) << name;
    EXPECT_EQ(U32(bytes, 4), bytes.size() - 8) << name;
    const std::uint16_t channels = U16(bytes, 22), bits = U16(bytes, 34);
    // Bytes per sample frame: 8-bit mono gives 1, 16-bit stereo gives 4. The byte rate is the
    // sample rate times this.
    EXPECT_EQ(U16(bytes, 32), channels * bits / 8) << name;
    EXPECT_EQ(U32(bytes, 28), U32(bytes, 24) * channels * bits / 8) << name;
    bits_seen.push_back(bits);
    channels_seen.push_back(channels);
    std::string info;
    EXPECT_EQ(norv::test::run_tool({"soxi", path.string()}, &info), 0) << name;
    // WAV stores 8-bit samples unsigned and 16-bit samples signed, so the expected text depends on
    // the width.
    EXPECT_NE(info.find(bits == 8 ? "8-bit Unsigned Integer PCM" : "16-bit Signed Integer PCM"), std::string::npos)
        << name << info;
  }
  // Short, mono and stereo, 8 and 16 bits between them.
  for (int bits : {8, 16}) EXPECT_NE(std::find(bits_seen.begin(), bits_seen.end(), bits), bits_seen.end());
  for (int channels : {1, 2})
    EXPECT_NE(std::find(channels_seen.begin(), channels_seen.end(), channels), channels_seen.end());
}

}  // namespace
