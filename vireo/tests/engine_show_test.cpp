// A whole show through the server on the virtual clock and the headless display: two pictures,
// an effect, a cross-fade, a fade to a colour and an overlay sound, seen in the captured frames
// and heard in the WAV the audio output writes.
//
// The frames of each step come one field apart on the virtual clock, so the frame shown at a
// chosen time into a step is always the same picture. The pauses between steps wait on the
// audio thread's ticks and are not the same from run to run; steps are told apart by them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "norv/ddraw_test.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "support/effect_writer.h"
#include "support/engine_client.h"
#include "support/picture_library.h"
#include "vireo/vireo_codes.h"
#include "win/file.h"
#include "win/timing.h"

namespace vireo {
namespace {

namespace fs = std::filesystem;

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

constexpr std::int64_t kFieldUs = 16667;  // one field at 60 Hz, as the names of captured frames count time

std::uint64_t Hash(const std::vector<std::uint32_t>& pixels) {
  std::uint64_t hash = 1469598103934665603ull;
  for (std::uint32_t pixel : pixels) hash = (hash ^ pixel) * 1099511628211ull;
  return hash;
}

// A colour as the 16-bit screen shows it: 5-6-5, widened back to 8 bits a channel.
std::uint32_t Shown16(int red, int green, int blue) {
  const std::uint32_t r = std::uint32_t(red) >> 3, g = std::uint32_t(green) >> 2, b = std::uint32_t(blue) >> 3;
  return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// The screen of a left-to-right wipe from `a` to `b` at frame k of n.
std::uint64_t WipeHash(std::size_t frames, std::size_t k, std::uint32_t a, std::uint32_t b) {
  std::vector<std::uint32_t> pixels(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) pixels[std::size_t(y * 640 + x)] = x < test::WipeColumn(frames, k) ? b : a;
  return Hash(pixels);
}

std::uint64_t SolidHash(std::uint32_t colour) { return Hash(std::vector<std::uint32_t>(640 * 480, colour)); }

struct Frame {
  std::int64_t timeUs = 0;
  std::uint64_t hash = 0;
};
using Step = std::vector<Frame>;

// Captured frames, named "flip-<sequence>-<microseconds>.png", from the first that shows
// `first`, split into steps where more than two fields pass between two frames.
std::vector<Step> StepsFrom(const fs::path& folder, std::uint64_t first) {
  norv::ddraw::wait_for_captured_frames();
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path());
  std::sort(names.begin(), names.end());
  std::vector<Step> steps;
  bool started = false;
  for (const fs::path& name : names) {
    norv::desktop::Image image;
    if (!norv::desktop::load_png(name, &image)) continue;
    const Frame frame{std::atoll(name.stem().string().substr(12).c_str()), Hash(image.pixels)};
    if (!started && frame.hash != first) continue;
    started = true;
    if (steps.empty() || frame.timeUs - steps.back().back().timeUs > 2 * kFieldUs) steps.emplace_back();
    steps.back().push_back(frame);
  }
  return steps;
}

// The frame on the screen `us` microseconds after the step's first frame.
std::uint64_t ShownAt(const Step& step, std::int64_t us) {
  std::uint64_t shown = 0;
  for (const Frame& frame : step)
    if (frame.timeUs <= step.front().timeUs + us) shown = frame.hash;
  return shown;
}

struct Samples {
  int rate = 0;
  std::vector<double> left, right;
};

// The WAV as sox reads it, one line of text a sample.
Samples ReadWav(const std::string& path) {
  Samples samples;
  std::string text;
  EXPECT_EQ(norv::test::run_tool({"sox", path, "-t", "dat", "-"}, &text), 0);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("; Sample Rate", 0) == 0) samples.rate = std::atoi(line.c_str() + 13);
    if (line.empty() || line[0] == ';') continue;
    double time = 0, left = 0, right = 0;
    std::istringstream(line) >> time >> left >> right;
    samples.left.push_back(left);
    samples.right.push_back(right);
  }
  return samples;
}

TEST(EngineShowTest, AShowPlaysToTheCapturedScreenAndTheSoundFile) {
  for (const char* tool : {"convert", "sox"}) ASSERT_TRUE(norv::test::have_tool(tool)) << tool;
  ASSERT_TRUE(g_virtual);
  const fs::path folder = norv::test::fresh_dir("show");
  const fs::path frames = folder / "frames";
  fs::create_directories(frames);
  const std::string red = (folder / "red.png").string(), blue = (folder / "blue.png").string();
  const std::string tone = (folder / "tone.wav").string(), wav = (folder / "out.wav").string();
  ASSERT_EQ(norv::test::run_tool({"convert", "-size", "640x480", "xc:#e01010", red}), 0);
  ASSERT_EQ(norv::test::run_tool({"convert", "-size", "640x480", "xc:#1010e0", blue}), 0);
  ASSERT_EQ(norv::test::run_tool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "0.5", "sine",
                                  "440"}),
            0);
  test::RegisterPictureLibrary();
  // A folder of its own: the engine keeps its analysis in the current folder, and this show
  // starts from a fresh one every time.
  ASSERT_TRUE(SetCurrentDirectoryA(folder.string().c_str()));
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
    // A fade's set-up takes about a field on the virtual clock; the pauses keep the steps apart
    // in the captured frames.
    Sleep(100);
    ASSERT_EQ(engine->cmdEffectsCrossFade(first, 0.3), S_OK);
    Sleep(100);
    ASSERT_EQ(engine->cmdEffectsFadeToColor(0, 200, 0, 0.3), S_OK);
    const HRESULT waited = engine->cmdTimerWait(3.0);
    EXPECT_TRUE(waited == S_OK || waited == VIREO_W_WAIT_TIME_PASSED) << std::hex << waited;
    ASSERT_EQ(engine->StopPlayMode(1), S_OK);
    ASSERT_EQ(engine->UninitializeAll(), S_OK);
  }
  unsetenv("NORV_CAPTURE");
  unsetenv("NORV_AUDIO");

  const std::uint32_t shownRed = Shown16(0xE0, 0x10, 0x10), shownBlue = Shown16(0x10, 0x10, 0xE0);
  const std::vector<Step> steps = StepsFrom(frames, SolidHash(shownRed));
  // The cut, the effect, the cross-fade, the fade.
  ASSERT_EQ(steps.size(), 4u);
  for (const Step& step : steps)
    for (std::size_t i = 1; i < step.size(); ++i)
      EXPECT_NEAR(step[i].timeUs - step[i - 1].timeUs, kFieldUs, 1) << "a step's frames come a field apart";
  const Step &effect = steps[1], &crossFade = steps[2], &fade = steps[3];
  ASSERT_EQ(effect.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k)
    EXPECT_EQ(ShownAt(effect, std::int64_t(k) * kFieldUs), WipeHash(6, k, shownRed, shownBlue)) << "wipe frame " << k;
  // Each fade is as long as the engine's duration rounding makes it, then holds its end.
  EXPECT_EQ(crossFade.size(), 29u);
  EXPECT_EQ(fade.size(), 29u);
  EXPECT_EQ(ShownAt(crossFade, 150000), 0x630e09bcba530383ull) << "a quarter into the cross-fade";
  EXPECT_EQ(crossFade.back().hash, SolidHash(shownRed));
  EXPECT_EQ(ShownAt(fade, 150000), 0xe3e83efcc2934383ull) << "a quarter into the fade";
  EXPECT_EQ(fade.back().hash, SolidHash(Shown16(0, 200, 0)));

  // The sound: once, whole, at its pitch and level, in both channels alike, shortly after the
  // output opened.
  const Samples samples = ReadWav(wav);
  ASSERT_EQ(samples.rate, 44100);
  std::size_t begin = samples.left.size(), end = 0;
  double peakLeft = 0, peakRight = 0;
  for (std::size_t i = 0; i < samples.left.size(); ++i) {
    if (samples.left[i] == 0 && samples.right[i] == 0) continue;
    begin = std::min(begin, i);
    end = i + 1;
    peakLeft = std::max(peakLeft, std::fabs(samples.left[i]));
    peakRight = std::max(peakRight, std::fabs(samples.right[i]));
  }
  ASSERT_LT(begin, end) << "the overlay sound is not in the output";
  EXPECT_NEAR(double(end - begin) / samples.rate, 0.5, 0.002) << "the sound is not whole";
  EXPECT_LT(double(begin) / samples.rate, 1.5) << "the sound starts late";
  int crossings = 0;
  for (std::size_t i = begin + 1; i < end; ++i) crossings += (samples.left[i - 1] < 0) != (samples.left[i] < 0);
  EXPECT_NEAR(crossings / 2.0 / (double(end - begin) / samples.rate), 440.0, 4.0);
  EXPECT_NEAR(peakLeft, 0.705, 0.01) << "full volume at the middle balance";
  EXPECT_NEAR(peakRight, peakLeft, 0.001);
}

}  // namespace
}  // namespace vireo
