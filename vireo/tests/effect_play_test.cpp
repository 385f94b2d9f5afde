// Playing effects on the headless display and the virtual clock at 8, 15 and 16 bits: wipes by
// blit lists, dissolves and pushes by span jobs, aux sources, colours, only-B effects and empty
// effects, forwards and backwards, played and stepped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "base/diagnostics.h"
#include "base/engine_palette.h"
#include "effects/video_fx.h"
#include "norv/clock.h"
#include "norv/ddraw_test.h"
#include "norv/test_support.h"
#include "support/effect_writer.h"
#include "support/full_screen.h"
#include "vireo/vireo_codes.h"
#include "win/user.h"

namespace vireo {
namespace {

using test::EffectImage;
using test::EffectSpec;
using test::EffectWriter;

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

using test::FullScreen;
using test::Picture;

// The first pixel where two pictures differ, and how many do.
::testing::AssertionResult SamePicture(const Picture& actual, const Picture& expected) {
  std::size_t differing = 0, first = 0;
  for (std::size_t i = 0; i < actual.size(); ++i)
    if (actual[i] != expected[i] && differing++ == 0) first = i;
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ, first at (" << first % 640 << ", "
                                       << first / 640 << "): " << actual[first] << " instead of " << expected[first];
}

struct Transition {
  const char* name;
  std::function<EffectSpec()> spec;
  // Whether pixel (x, y) of frame k (of n) shows the picture in the role of B.
  std::function<bool(std::size_t n, std::size_t k, int x, int y)> showsB;
  // For pushes: which source column lands at x.
  std::function<int(std::size_t n, std::size_t k, int x)> sourceColumn;
};

const Transition kTransitions[] = {
    {"wipe, all by the processor", [] { return test::WipeByBlits(6, 0); },
     [](std::size_t n, std::size_t k, int x, int) { return x < test::WipeColumn(n, k); }, nullptr},
    {"wipe, B by the hardware", [] { return test::WipeByBlits(6, 1); },
     [](std::size_t n, std::size_t k, int x, int) { return x < test::WipeColumn(n, k); }, nullptr},
    {"wipe, more hardware entries than the list holds", [] { return test::WipeByBlits(6, 5); },
     [](std::size_t n, std::size_t k, int x, int) { return x < test::WipeColumn(n, k); }, nullptr},
    {"dissolve", [] { return test::DissolveBySpans(5); },
     [](std::size_t n, std::size_t k, int x, int y) { return test::DissolvedToB(n, k, x, y); }, nullptr},
    {"push", [] { return test::PushBySpans(5); },
     [](std::size_t n, std::size_t k, int x, int) { return x >= 640 - test::WipeColumn(n, k); },
     [](std::size_t n, std::size_t k, int x) {
       const int shift = test::WipeColumn(n, k);
       return x >= 640 - shift ? x - (640 - shift) : x + shift;
     }},
};

// Frame k as the test reads the transition: role A and role B are the pictures in those slots.
Picture ExpectedFrame(const FullScreen& screen, const Transition& t, std::size_t n, std::size_t k, int roleA, int roleB) {
  const Picture a = screen.Expected(roleA), b = screen.Expected(roleB);
  Picture frame(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool fromB = t.showsB(n, k, x, y);
      const int sx = t.sourceColumn ? t.sourceColumn(n, k, x) : x;
      frame[std::size_t(y * 640 + x)] = (fromB ? b : a)[std::size_t(y * 640 + sx)];
    }
  return frame;
}

class EffectPlay : public ::testing::TestWithParam<int> {};

TEST_P(EffectPlay, TransitionsEndOnPictureBBothWaysAndStepThroughTheirFrames) {
  ASSERT_TRUE(g_virtual);
  FullScreen screen(GetParam());
  ASSERT_TRUE(screen.ok());
  for (const Transition& t : kTransitions) {
    SCOPED_TRACE(t.name);
    EffectImage image = EffectWriter::Write(t.spec());
    std::unique_ptr<CVideoFX> effect;
    ASSERT_EQ(CVideoFX::CreateFromMemory(screen.Environment(), image.bytes.data(), std::uint32_t(image.bytes.size()),
                                         effect),
              0);
    const std::size_t n = effect->frameCount();
    for (bool forward : {true, false}) {
      // Forwards the last frame shows role B, which is picture B. Backwards the first frame is
      // shown last, in role A, which the exchange of roles gives to picture B.
      ASSERT_TRUE(screen.Show(0));
      ASSERT_EQ(effect->Play({}, screen.picture(1), forward), 0);
      EXPECT_EQ(effect->directionWord(), forward ? 0 : 1);
      EXPECT_TRUE(SamePicture(screen.Front(), screen.Expected(1))) << (forward ? "forwards" : "backwards");
    }
    // Stepping shows any frame with A on screen and B to come.
    ASSERT_TRUE(screen.Show(0));
    ASSERT_EQ(effect->StepBegin({}, screen.picture(1)), 0);
    for (std::size_t k : {std::size_t{1}, n / 2, n - 2}) {
      double fields = -1;
      ASSERT_EQ(effect->StepFrame(int(k), &fields), 0);
      EXPECT_GE(fields, 0);
      EXPECT_TRUE(SamePicture(screen.Front(), ExpectedFrame(screen, t, n, k, 0, 1))) << "frame " << k;
    }
    EXPECT_EQ(effect->StepFrame(int(n), nullptr), E_INVALIDARG);
    ASSERT_EQ(effect->StepEnd(), 0);

    // Backwards the same frame shows the pictures in exchanged roles.
    ASSERT_TRUE(screen.Show(0));
    ASSERT_EQ(effect->PrepareSources({}, screen.picture(1), false), 0);
    effect->SetCurrentFrame(int(n / 2));
    ASSERT_EQ(effect->RenderFrame(), 0);
    ASSERT_EQ(effect->StepFrame(int(n / 2), nullptr), 0);
    EXPECT_TRUE(SamePicture(screen.Front(), ExpectedFrame(screen, t, n, n / 2, 1, 0))) << "backwards";
    effect->ReleaseScreenCopy();
  }
}

TEST_P(EffectPlay, AuxSourcesColoursAndOnlyB) {
  FullScreen screen(GetParam());
  ASSERT_TRUE(screen.ok());
  EffectSpec spec;
  spec.frameCountItem = 3;
  spec.sourceTableFlag = 1;
  spec.sourceEntries = {{1, 2}, {2, 0}};                      // B; a colour
  spec.colourEntries = {{0, 0x0000FF00}, {1, 0x05000000}, {2, 0x0000FF00}, {3, 0x01FF0000}};  // green; aux 0; red
  spec.frames.resize(3);
  // Frame 0: green by the hardware, a red square by the processor, and a red span row.
  spec.frames[0].records.push_back(test::BlitListSpec{1, {{0x0100, {0, 0, 640, 480}}, {0x0103, {10, 10, 20, 20}}}});
  spec.frames[0].records.push_back(test::SpanJobList{{0x0301, {100, 200}, {0x01, 0x03, 0x00, 0x00, 0x02, 0x00}}});
  // Frame 1: aux 0 over the whole screen, with a colour by a source-table entry of value 0.
  spec.frames[1].records.push_back(test::BlitListSpec{0, {{0x0101, {0, 0, 640, 480}}, {0x0202, {0, 0, 8, 8, 300, 300}}}});
  // Frame 2: B.
  spec.frames[2].records.push_back(test::BlitListSpec{0, {{0x0301, {0, 0, 640, 480}}}});
  EffectImage image = EffectWriter::Write(spec);
  std::unique_ptr<CVideoFX> effect;
  ASSERT_EQ(CVideoFX::CreateFromMemory(screen.Environment(), image.bytes.data(), std::uint32_t(image.bytes.size()),
                                       effect),
            0);
  EffectInfo info{};
  info.size = sizeof info;
  effect->GetInfo(&info);
  EXPECT_EQ(info.usesA, 0u);
  EXPECT_EQ(info.usesB, 1u);
  EXPECT_EQ(info.auxCount, 1);

  IDirectDrawSurface* aux[] = {screen.picture(2)};
  const int depth = screen.depth();
  auto colour = [&](std::uint32_t rgb) -> std::uint16_t {
    const unsigned r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    if (depth == 8) return NearestPaletteIndex(rgb);
    if (depth == 15) return std::uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    return std::uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  };
  ASSERT_TRUE(screen.Show(0));
  ASSERT_EQ(effect->StepBegin(aux, screen.picture(1)), 0);
  EXPECT_EQ(effect->filledSlots(), 2);
  EXPECT_EQ(effect->slotB(), 1);
  ASSERT_EQ(effect->StepFrame(0, nullptr), 0);
  Picture expected(640 * 480, colour(0x00FF00));
  for (int y = 10; y < 20; ++y)
    for (int x = 10; x < 20; ++x) expected[std::size_t(y * 640 + x)] = colour(0xFF0000);
  for (int x = 100; x < 419; ++x) expected[std::size_t(200 * 640 + x)] = colour(0xFF0000);
  EXPECT_TRUE(SamePicture(screen.Front(), expected)) << "frame 0";
  ASSERT_EQ(effect->StepFrame(1, nullptr), 0);
  expected = screen.Expected(2);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) expected[std::size_t(y * 640 + x)] = colour(0x00FF00);  // the rectangle, not the point
  EXPECT_TRUE(SamePicture(screen.Front(), expected)) << "frame 1";
  ASSERT_EQ(effect->StepEnd(), 0);

  ASSERT_TRUE(screen.Show(0));
  ASSERT_EQ(effect->Play(aux, screen.picture(1), true), 0);
  EXPECT_TRUE(SamePicture(screen.Front(), screen.Expected(1)));
  // Without its aux picture the effect cannot play.
  EXPECT_EQ(effect->Play({}, screen.picture(1), true), VIREO_E_UNSUPPORTED_PARAMETERS);
}

TEST_P(EffectPlay, EmptyEffectsFiveSlotsAndAbort) {
  FullScreen screen(GetParam());
  ASSERT_TRUE(screen.ok());
  // No frames: sources are prepared, nothing is painted or flipped.
  EffectImage empty = EffectWriter::Write(EffectSpec{});
  std::unique_ptr<CVideoFX> effect;
  ASSERT_EQ(CVideoFX::CreateFromMemory(screen.Environment(), empty.bytes.data(), std::uint32_t(empty.bytes.size()),
                                       effect),
            0);
  ASSERT_TRUE(screen.Show(0));
  ASSERT_EQ(effect->Play({}, screen.picture(1), true), 0);
  EXPECT_TRUE(SamePicture(screen.Front(), screen.Expected(0)));

  // A, B and three aux pictures need five slots: refused before anything is copied.
  EffectSpec five = test::TwoSourceSpec(1);
  five.colourEntries = {{1, 0x05000000}, {2, 0x06000000}, {3, 0x07000000}};
  five.frames[0].records.push_back(test::BlitListSpec{0, {{0x0301, {0, 0, 640, 480}}}});
  EffectImage fiveImage = EffectWriter::Write(five);
  ASSERT_EQ(CVideoFX::CreateFromMemory(screen.Environment(), fiveImage.bytes.data(),
                                       std::uint32_t(fiveImage.bytes.size()), effect),
            0);
  IDirectDrawSurface* aux[] = {screen.picture(2), screen.picture(3), screen.picture(4)};
  EXPECT_EQ(effect->Play(aux, screen.picture(1), true), VIREO_E_FILE_VERSION);
  EXPECT_EQ(effect->filledSlots(), 0);

  // An abort before the first frame: nothing is shown.
  EffectImage wipe = EffectWriter::Write(test::WipeByBlits(4, 0));
  ASSERT_EQ(CVideoFX::CreateFromMemory(screen.Environment(), wipe.bytes.data(), std::uint32_t(wipe.bytes.size()),
                                       effect),
            0);
  ASSERT_TRUE(screen.Show(0));
  screen.abortFlag() = 1;
  EXPECT_EQ(effect->Play({}, screen.picture(1), true), 0);
  screen.abortFlag() = 0;
  EXPECT_TRUE(SamePicture(screen.Front(), screen.Expected(0)));
}

INSTANTIATE_TEST_SUITE_P(Depths, EffectPlay, ::testing::Values(8, 15, 16),
                         [](const auto& depth) { return std::to_string(depth.param) + "Bits"; });

// Frames are flipped in step with the vertical blank: one a field, or every S + 1 fields.
TEST(EffectTiming, FramesFollowTheVerticalBlank) {
  FullScreen screen(16);
  ASSERT_TRUE(screen.ok());
  struct Case {
    int minSkipFlipFields;
    int minSkipEffectsFields;
    std::int64_t fields;  // from the first flip to the last
  };
  const Case cases[] = {{0, 0, 9}, {1, 0, 18}, {0, 2, 3}};
  EffectImage wipe = EffectWriter::Write(test::WipeByBlits(10, 0));
  for (const Case& c : cases) {
    EffectEnvironment env = screen.Environment();
    env.minSkipFlipFields = c.minSkipFlipFields;
    env.minSkipEffectsFields = c.minSkipEffectsFields;
    std::unique_ptr<CVideoFX> effect;
    ASSERT_EQ(CVideoFX::CreateFromMemory(env, wipe.bytes.data(), std::uint32_t(wipe.bytes.size()), effect), 0);
    ASSERT_TRUE(screen.Show(0));
    const std::int64_t start = norv::clock::now_ns();
    ASSERT_EQ(effect->Play({}, screen.picture(1), true), 0);
    const double fields = double(norv::clock::now_ns() - start) * 60 / 1e9;
    // Preparing takes 20 ms (just over one field) before the first flip.
    EXPECT_NEAR(fields, double(c.fields) + 2, 1.0) << c.minSkipFlipFields << " " << c.minSkipEffectsFields;
  }
}


// The calls around a play: audio lowered and paused, the effect's priority set, and all of it
// given back on every path, also when the play fails or is aborted.
class RecordingHooks final : public EffectSystemHooks {
 public:
  void LowerAudioPriority() override { calls += "lower "; }
  void RaiseAudioPriority() override { calls += "raise "; }
  void PauseAudio() override { calls += "pause "; }
  void ResumeAudio() override { calls += "resume "; }
  void WaitForAudioTick() override { calls += "tick "; }
  void SetPriority(std::uint32_t priorityClass, int thread) override {
    calls += "set(" + std::to_string(priorityClass) + "," + std::to_string(thread) + ") ";
  }
  void RestorePriority() override { calls += "restore "; }
  std::uint32_t HighestPriorityClass() override { return 128; }
  std::string calls;
};

TEST(EffectHooks, PlayPausesAudioAndGivesEverythingBack) {
  FullScreen screen(16);
  ASSERT_TRUE(screen.ok());
  RecordingHooks hooks;
  EffectEnvironment env = screen.Environment();
  env.hooks = &hooks;
  env.fxPriorityClass = 256;
  env.fxPriorityRender = 0;
  env.fxPriorityBusy = 2;
  EffectImage wipe = EffectWriter::Write(test::WipeByBlits(2, 0));
  std::unique_ptr<CVideoFX> effect;
  ASSERT_EQ(CVideoFX::CreateFromMemory(env, wipe.bytes.data(), std::uint32_t(wipe.bytes.size()), effect), 0);

  ASSERT_TRUE(screen.Show(0));
  ASSERT_EQ(effect->Play({}, screen.picture(1), true), 0);
  EXPECT_EQ(hooks.calls,
            "lower set(256,0) pause set(0,2) set(0,0) set(0,2) set(0,0) restore resume raise tick ");

  // Aborted: no frame, and no wait for the audio thread's next tick.
  hooks.calls.clear();
  screen.abortFlag() = 1;
  ASSERT_EQ(effect->Play({}, screen.picture(1), true), 0);
  screen.abortFlag() = 0;
  EXPECT_EQ(hooks.calls, "lower set(256,0) pause restore resume raise ");

  // A failing frame (the back buffer cannot be locked while another lock holds it) still
  // gives priority and audio back.
  hooks.calls.clear();
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  IDirectDrawSurface* back = env.backBuffer;
  ASSERT_EQ(back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_LT(effect->Play({}, screen.picture(1), true), 0);
  back->Unlock(nullptr);
  EXPECT_EQ(hooks.calls, "lower set(256,0) pause restore resume raise tick ");

  // Stepping lowers the audio thread without pausing it and takes the highest class.
  hooks.calls.clear();
  ASSERT_EQ(effect->StepBegin({}, screen.picture(1)), 0);
  ASSERT_EQ(effect->StepFrame(1, nullptr), 0);
  ASSERT_EQ(effect->StepEnd(), 0);
  EXPECT_EQ(hooks.calls, "lower set(128,1) lower restore raise ");
}

// A mode switch by another program loses every surface; each call restores what it needs once.
TEST(EffectPlayLostSurfaces, AreRestoredAndThePlayGoesOn) {
  FullScreen screen(16);
  ASSERT_TRUE(screen.ok());
  EffectImage wipe = EffectWriter::Write(test::WipeByBlits(3, 2));
  std::unique_ptr<CVideoFX> effect;
  ASSERT_EQ(CVideoFX::CreateFromMemory(screen.Environment(), wipe.bytes.data(), std::uint32_t(wipe.bytes.size()),
                                       effect),
            0);
  ASSERT_TRUE(screen.Show(0));
  ASSERT_EQ(effect->StepBegin({}, screen.picture(1)), 0);
  norv::ddraw::lose_all_surfaces();
  EXPECT_EQ(effect->StepFrame(2, nullptr), 0);
  ASSERT_EQ(effect->StepEnd(), 0);
  EXPECT_TRUE(SamePicture(screen.Front(), screen.Expected(1)));
}


// With DEBUGFXSPEED the player stamps every frame and prints one column per stamp to the log.
TEST(EffectTiming, SpeedDebugPrintsTheTimingTable) {
  FullScreen screen(16);
  ASSERT_TRUE(screen.ok());
  const auto folder = norv::test::fresh_dir("fxspeed");
  const std::string effectPath = (folder / "wipe.nfx").string();
  const std::string logPath = (folder / "log.txt").string();
  EffectImage wipe = EffectWriter::Write(test::WipeByBlits(3, 1));
  std::ofstream(effectPath, std::ios::binary)
      .write(reinterpret_cast<const char*>(wipe.bytes.data()), std::streamsize(wipe.bytes.size()));
  SetTarget(logPath);
  SetPrinting(true);
  EffectEnvironment env = screen.Environment();
  env.debugFlags = kDebugFxSpeed;
  std::unique_ptr<CVideoFX> effect;
  ASSERT_EQ(CVideoFX::CreateFromFile(env, effectPath.c_str(), effect, nullptr), 0);
  ASSERT_TRUE(screen.Show(0));
  ASSERT_EQ(effect->Play({}, screen.picture(1), true), 0);
  SetTarget("");
  std::ifstream in(logPath);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  auto at = [&](const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) - lines.begin();
  };
  EXPECT_LT(at("----- wipe.NFX -----"), std::ptrdiff_t(lines.size()));
  std::ptrdiff_t previous = -1;
  for (const char* column : {"locked:", "blitsSent:", "blitsFinished:", "cpuFinished:", "beforeFlip:", "flipSent:",
                             "flipFinished:", "nextField:"}) {
    const std::ptrdiff_t index = at(column);
    ASSERT_LT(index, std::ptrdiff_t(lines.size())) << column;
    EXPECT_GT(index, previous) << column;
    previous = index;
    // One row per frame shown: "  0 + delta = total", or "  0          = delta" next to the base.
    for (int frame = 0; frame < 3; ++frame) {
      const std::string& row = lines.at(std::size_t(index + 1 + frame));
      EXPECT_EQ(row.substr(0, 4), "  " + std::to_string(frame) + " ") << column << ": " << row;
      EXPECT_NE(row.find('='), std::string::npos) << column << ": " << row;
    }
  }
}


// A blit list whose first H entries go to the display hardware: one wait for the blitter after
// entry H, the rest painted by the processor; with H = 0 no wait at all; with H past the end of
// the list the wait comes before the first processor write.
TEST(EffectBlitLists, HardwareEntriesThenOneWaitThenTheProcessor) {
  FullScreen screen(16);
  ASSERT_TRUE(screen.ok());
  struct Case {
    std::uint32_t hardware;
    bool spanAfter;
    bool waits;
  };
  const Case cases[] = {{2, false, true}, {0, false, false}, {9, true, true}, {9, false, false}};
  for (const Case& c : cases) {
    EffectSpec spec = test::TwoSourceSpec(1);
    spec.colourEntries = {{0, 0x00FF0000}, {1, 0x0000FF00}, {2, 0x000000FF}, {3, 0x00FFFFFF}, {4, 0x00808080}};
    test::BlitListSpec list{c.hardware, {}};
    for (std::uint16_t i = 0; i < 5; ++i)
      list.entries.push_back({std::uint16_t(0x0100 | i), {std::uint16_t(i * 100), 0, std::uint16_t(i * 100 + 50), 10}});
    spec.frames[0].records.push_back(list);
    if (c.spanAfter) spec.frames[0].records.push_back(test::SpanJobList{{0x0401, {0, 100}, {0x01, 0x08, 0x02, 0x00}}});
    EffectImage image = EffectWriter::Write(spec);
    std::unique_ptr<CVideoFX> effect;
    ASSERT_EQ(CVideoFX::CreateFromMemory(screen.Environment(), image.bytes.data(), std::uint32_t(image.bytes.size()),
                                         effect),
              0);
    ASSERT_TRUE(screen.Show(0));
    ASSERT_EQ(effect->StepBegin({}, screen.picture(1)), 0);
    // The blitter says it is still drawing once: only a wait for it takes that answer away.
    norv::ddraw::inject_busy(norv::ddraw::Busy::blt_done, DDERR_WASSTILLDRAWING, 1);
    ASSERT_EQ(effect->StepFrame(0, nullptr), 0);
    IDirectDrawSurface* back = screen.Environment().backBuffer;
    EXPECT_EQ(back->GetBltStatus(DDGBS_ISBLTDONE), c.waits ? DD_OK : DDERR_WASSTILLDRAWING)
        << "H = " << c.hardware << (c.spanAfter ? " with a span job" : "");
    norv::ddraw::clear_injections();
    ASSERT_EQ(effect->StepEnd(), 0);
    const Picture front = screen.Front();
    for (std::size_t i = 0; i < 5; ++i)
      EXPECT_EQ(front[i * 100 + 5 * 640 + 20], effect->convertedColour(i)) << "entry " << i << ", H = " << c.hardware;
  }
}

}  // namespace
}  // namespace vireo
