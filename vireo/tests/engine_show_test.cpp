// A whole show through the server on the virtual clock and the headless display: pictures,
// an effect, a cross-fade, a fade to a colour and a sound, seen in the captured frames and heard
// in the WAV the audio output writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "support/effect_writer.h"
#include "support/engine_client.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

namespace fs = std::filesystem;

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// The mean colour of a captured frame, "r,g,b" in 0..255.
std::vector<int> MeanColour(const fs::path& frame) {
  std::string out;
  EXPECT_EQ(norv::test::run_tool({"convert", frame.string(), "-resize", "1x1!", "-depth", "8", "rgb:-"}, &out), 0);
  if (out.size() < 3) return {};
  return {std::uint8_t(out[0]), std::uint8_t(out[1]), std::uint8_t(out[2])};
}

bool Near(const std::vector<int>& colour, int red, int green, int blue) {
  return colour.size() == 3 && std::abs(colour[0] - red) < 24 && std::abs(colour[1] - green) < 24 &&
         std::abs(colour[2] - blue) < 24;
}

TEST(EngineShowTest, AShowPlaysToTheCapturedScreenAndTheSoundFile) {
  for (const char* tool : {"convert", "sox"})
    if (!norv::test::have_tool(tool)) GTEST_SKIP() << tool << " is needed";
  ASSERT_TRUE(g_virtual);
  const fs::path folder = norv::test::fresh_dir("show");
  const fs::path frames = folder / "frames";
  fs::create_directories(frames);
  const std::string red = (folder / "red.jpg").string(), blue = (folder / "blue.jpg").string();
  const std::string tone = (folder / "tone.wav").string(), wav = (folder / "out.wav").string();
  ASSERT_EQ(norv::test::run_tool({"convert", "-size", "640x480", "xc:#e01010", red}), 0);
  ASSERT_EQ(norv::test::run_tool({"convert", "-size", "640x480", "xc:#1010e0", blue}), 0);
  ASSERT_EQ(norv::test::run_tool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "0.5", "sine",
                                  "440"}),
            0);
  ASSERT_EQ(setenv("NORV_AUDIO", ("file:" + wav).c_str(), 1), 0);
  ASSERT_EQ(setenv("NORV_CAPTURE", frames.string().c_str(), 1), 0);
  {
    test::EngineClient engine;
    ASSERT_NE(engine.get(), nullptr);
    ASSERT_EQ(engine->CommandLine("/dsc=1"), S_OK);
    ASSERT_TRUE(SUCCEEDED(engine->InitializeAll(engine.window())));
    int window = 0;
    ASSERT_EQ(engine->_InitPlayMode(16, &window), S_OK);
    int first = 0, second = 0, effect = 0;
    ASSERT_EQ(engine->cmdGraphicsLoadFile(red.c_str(), 1, 0.5, 0.5, 0, &first), S_OK);
    ASSERT_EQ(engine->cmdGraphicsLoadFile(blue.c_str(), 1, 0.5, 0.5, 0, &second), S_OK);
    std::vector<std::uint8_t> wipe = test::EffectWriter::Write(test::WipeByBlits(6, 0)).bytes;
    ASSERT_EQ(engine->cmdEffectsLoadMemory(wipe.data(), int(wipe.size()), &effect), S_OK);
    ASSERT_EQ(engine->cmdTimerStart(), S_OK);
    ASSERT_EQ(engine->cmdEffectsCutToGraphic(first), S_OK);
    ASSERT_EQ(engine->cmdAudioPlayOverlay(tone.c_str(), 1.0, 0.5, 0.0), S_OK);
    ASSERT_EQ(engine->cmdEffectsPlay(effect, second, 1), S_OK);
    ASSERT_EQ(engine->cmdEffectsCrossFade(first, 0.3), S_OK);
    ASSERT_EQ(engine->cmdEffectsFadeToColor(0, 200, 0, 0.3), S_OK);
    const HRESULT waited = engine->cmdTimerWait(3.0);
    EXPECT_TRUE(waited == S_OK || waited == VIREO_W_WAIT_TIME_PASSED) << std::hex << waited;
    ASSERT_EQ(engine->StopPlayMode(1), S_OK);
    ASSERT_EQ(engine->UninitializeAll(), S_OK);
  }
  unsetenv("NORV_CAPTURE");
  unsetenv("NORV_AUDIO");

  std::vector<fs::path> captured;
  for (const auto& entry : fs::directory_iterator(frames)) captured.push_back(entry.path());
  std::sort(captured.begin(), captured.end());
  ASSERT_GE(captured.size(), 4u);
  std::vector<std::vector<int>> colours;
  for (const fs::path& frame : captured) colours.push_back(MeanColour(frame));
  // In order: the red cut, the wipe ending on blue, the cross-fade back to red, the green fade.
  auto find = [&](std::size_t from, int r, int g, int b) {
    for (std::size_t i = from; i < colours.size(); ++i)
      if (Near(colours[i], r, g, b)) return i;
    return colours.size();
  };
  const std::size_t redCut = find(0, 0xe0, 0x10, 0x10);
  ASSERT_LT(redCut, colours.size()) << "the first picture was never shown";
  const std::size_t blueEnd = find(redCut, 0x10, 0x10, 0xe0);
  ASSERT_LT(blueEnd, colours.size()) << "the effect never ended on the second picture";
  const std::size_t redAgain = find(blueEnd, 0xe0, 0x10, 0x10);
  ASSERT_LT(redAgain, colours.size()) << "the cross-fade never reached the first picture";
  EXPECT_LT(find(redAgain, 0, 200, 0), colours.size()) << "the screen never faded to green";

  std::string stats;
  // sox writes its statistics to the error stream.
  ASSERT_EQ(norv::test::run_tool({"sh", "-c", "sox \"$0\" -n stat 2>&1", wav}, &stats), 0);
  const std::size_t at = stats.find("Maximum amplitude:");
  ASSERT_NE(at, std::string::npos) << stats;
  EXPECT_GT(std::stod(stats.substr(at + 18)), 0.1) << "the overlay sound is not in the output";
}

}  // namespace
}  // namespace vireo
