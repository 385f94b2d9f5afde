// The packsound driver: what it writes for each quality, and that it leaves OUT alone on failure.
#include <gtest/gtest.h>

#include <filesystem>

#include "norv/test_support.h"
#include "sound_fixtures.h"

namespace {

using namespace tellarion::test;

// Each test gets a fresh folder and starts the built packsound program as a process of its own.
// run puts the program's path in front of the given arguments and returns the exit status.
class PacksoundTest : public testing::Test {
 protected:
  int run(const std::vector<std::string>& arguments, std::string* output = nullptr) {
    std::vector<std::string> argv = {(norv::test::bin_dir() / "packsound").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return norv::test::run_tool(argv, output);
  }
  std::filesystem::path folder_ = norv::test::fresh_dir("packsound");
};

// The input is stereo, 16 bits at 44100 Hz. Quality 100 keeps the sound, so its row repeats the
// input's format and its output must equal the input byte for byte.
TEST_F(PacksoundTest, WritesEachQualitysFormat) {
  const auto in = write_bytes(folder_ / "in.wav", pcm_wave(2, 44100, 16, samples16(sines(44100, 4410, 2, {{440, 9000}}))));
  struct Case {
    const char* quality;
    std::uint16_t channels, bits;
    std::uint32_t rate;
  };
  for (const Case& c : {Case{"35", 1, 4, 8000}, Case{"75", 1, 4, 16000}, Case{"95", 2, 16, 16000},
                        Case{"100", 2, 16, 44100}}) {
    SCOPED_TRACE(c.quality);
    const auto out = folder_ / (std::string("out") + c.quality + ".wav");
    ASSERT_EQ(run({in, out.string(), "--quality", c.quality}), 0);
    const Bytes file = read_bytes(out);
    // Checked first because the reads below reach byte 35 of the header.
    ASSERT_GE(file.size(), 46u);
    EXPECT_EQ(get16(file, 22), c.channels);
    EXPECT_EQ(get32(file, 24), c.rate);
    EXPECT_EQ(get16(file, 34), c.bits);
  }
  EXPECT_EQ(read_bytes(folder_ / "out100.wav"), read_bytes(in));
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_)) ++files;
  // The input and the four outputs.
  EXPECT_EQ(files, 5u);  // no staging file left behind
}

// Status 2 needs accepted arguments and a sound that cannot be read, here a RIFF header cut off
// after six bytes. Status 1 comes earlier: 50 is no accepted quality, and the last run lacks the
// option altogether.
TEST_F(PacksoundTest, FailsWithTheResultCodeAndLeavesTheOutputAsItWas) {
  const auto bad = write_bytes(folder_ / "bad.wav", Bytes{'R', 'I', 'F', 'F', 0, 0});
  const auto out = write_bytes(folder_ / "out.wav", Bytes{'k', 'e', 'e', 'p'});
  EXPECT_EQ(run({bad, out, "--quality", "35"}), 2);
  EXPECT_EQ(read_bytes(out), (Bytes{'k', 'e', 'e', 'p'}));
  EXPECT_EQ(run({bad, out, "--quality", "100"}), 2);
  EXPECT_EQ(run({bad, out, "--quality", "50"}), 1);
  EXPECT_EQ(run({bad, out}), 1);
  EXPECT_EQ(read_bytes(out), (Bytes{'k', 'e', 'e', 'p'}));
}

}  // namespace
