// Colour fades and cross-fades: the level kernel pixel-exact against a direct per-field formula
// at levels 0, 127, 128 and 255 in 15, 16 and 8 bits; whole fades on the headless display with
// N = 1 and N = 0; aborts while the tables are built; CPU shares; the 8-bit palette fade; the
// fade estimate in all its branches; and the duration tests.
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "base/engine_palette.h"
#include "fades/fade_context.h"
#include "fades/fade_duration.h"
#include "fades/fade_info.h"
#include "fades/fade_kernel.h"
#include "fades/fade_tables.h"
#include "fades/fades.h"
#include "support/fade_screen.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// The blend as the fades define it, field by field, written out without the tables: each field
// of a byte of the pixel is blended with the same field of the colour, the green bits that lie
// in the high byte in units of eight.
int Blend(int v, int c, int a) { return (v * a + c * (255 - a) + 127) / 255; }

std::uint16_t Direct(std::uint16_t p, std::uint16_t c, int a, int depth) {
  const int lo = p & 255, hi = p >> 8, clo = c & 255, chi = c >> 8;
  int blue = Blend(lo & 31, clo & 31, a);
  int green = Blend(lo >> 5, clo >> 5, a);
  if (depth == 16) {
    green += Blend((hi & 7) * 8, (chi & 7) * 8, a);
    return std::uint16_t(Blend(hi >> 3, chi >> 3, a) << 11 | green << 5 | blue);
  }
  green += Blend((hi & 3) * 8, (chi & 3) * 8, a);
  return std::uint16_t(Blend((hi >> 2) & 31, (chi >> 2) & 31, a) << 10 | green << 5 | blue);
}

// Cross-fade: the two pictures blended with colour 0 and added.
std::uint16_t DirectCross(std::uint16_t p, std::uint16_t q, int a, int depth) {
  return std::uint16_t(Direct(p, 0, a, depth) + Direct(q, 0, 255 - a, depth));
}

std::uint16_t Pack(std::uint32_t colourRef, int depth) {
  const int r = colourRef & 255, g = (colourRef >> 8) & 255, b = (colourRef >> 16) & 255;
  return depth == 16 ? std::uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3)
                     : std::uint16_t((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
}

struct Buffers {
  int width, height, bytes;
  std::vector<std::uint8_t> first, second, screen;
  Buffers(int w, int h, int b) : width(w), height(h), bytes(b) {
    const std::size_t size = std::size_t(w) * std::size_t(h) * std::size_t(b);
    first.resize(size), second.resize(size), screen.assign(size, 0xA5);
    std::uint32_t seed = 99;
    for (std::size_t i = 0; i < size; ++i) {
      seed = seed * 1103515245u + 12345u;
      first[i] = std::uint8_t(seed >> 16);
      seed = seed * 1103515245u + 12345u;
      second[i] = std::uint8_t(seed >> 16);
    }
    if (b == 2)  // 5-5-5 pixels keep their top bit clear
      for (std::size_t i = 1; i < size; i += 2) first[i] &= 0x7F, second[i] &= 0x7F;
    if (b == 1)  // palette indices
      for (auto* v : {&first, &second})
        for (auto& x : *v) x = std::uint8_t(10 + x % 240);
  }
  std::uint16_t At(const std::vector<std::uint8_t>& v, std::size_t i) const {
    return bytes == 1 ? v[i] : std::uint16_t(v[2 * i] | v[2 * i + 1] << 8);
  }
};

// One level of the kernel over a small box of plain memory.
void RunLevel(Buffers& b, int depth, bool cross, std::uint32_t colour, int level) {
  FadeBoxInfo box;
  box.first = b.first.data();
  box.second = cross ? b.second.data() : nullptr;
  box.screen = b.screen.data();
  box.firstPitch = box.secondPitch = box.screenPitch = b.width * b.bytes;
  box.width = b.width;
  box.height = b.height;
  box.depth = depth;
  box.bytesPerPixel = b.bytes;
  const RandomXYLut* xy = GetRandomXYLut(b.width, b.height, depth);
  const RandomPassesLut* passes = GetRandomPassesLut(b.width, kFadePixelsPerPass);
  const FadeLut* lut = GetFadeLut(depth, cross ? 0 : colour);
  ASSERT_TRUE(xy && passes && lut);
  std::vector<std::uint16_t> scrambled;
  ASSERT_TRUE(CreateScrambledSrcData(box, *xy, *passes, scrambled, nullptr));
  FadeKernelBlock block;
  block.box = box;
  block.tables = TablesForLevel(*lut, level);
  block.conversion = depth == 8 ? &ConversionLut() : nullptr;
  block.xy = xy;
  block.passes = passes;
  block.passListPosition = 2 * passes->passes + 1;  // the second permutation, rotated by one
  block.scrambled = &scrambled;
  block.level = level;
  FadeBlendPasses(block);
}

TEST(FadeKernelTest, SmallBoxesArePixelExactAgainstTheDirectFormula) {
  const std::uint32_t colour = 0x00C08040;  // blue C0, green 80, red 40
  for (int depth : {15, 16, 8})
    for (bool cross : {false, true})
      for (int level : {0, 127, 128, 255}) {
        SCOPED_TRACE(::testing::Message() << "depth " << depth << (cross ? " cross" : " colour") << " level " << level);
        Buffers b(37, 5, depth == 8 ? 1 : 2);
        RunLevel(b, depth, cross, colour, level);
        const ConversionLut16to8& conversion = ConversionLut();
        const int tableDepth = depth == 8 ? 16 : depth;
        for (std::size_t i = 0; i < std::size_t(37 * 5); ++i) {
          std::uint16_t p = b.At(b.first, i), q = b.At(b.second, i);
          if (depth == 8) p = conversion.palette16[p], q = conversion.palette16[q];
          std::uint16_t want = cross ? DirectCross(p, q, 255 - level, tableDepth)
                                     : Direct(p, Pack(colour, tableDepth), 255 - level, tableDepth);
          if (depth == 8) want = conversion.nearest[want];
          ASSERT_EQ(b.At(b.screen, i), want) << "pixel " << i;
        }
      }
}

TEST(FadeKernelTest, LevelsEndOnThePicturesAndTheColour) {
  for (int depth : {15, 16}) {
    Buffers b(64, 3, 2);
    RunLevel(b, depth, false, 0x00FFFFFF, 0);
    EXPECT_EQ(b.screen, b.first);
    RunLevel(b, depth, true, 0, 255);
    EXPECT_EQ(b.screen, b.second);
    RunLevel(b, depth, false, 0x00123456, 255);
    for (std::size_t i = 0; i < 64 * 3; ++i) ASSERT_EQ(b.At(b.screen, i), Pack(0x00123456, depth));
  }
}

TEST(FadeTablesTest, LevelsPickRowsAndTables) {
  const FadeLut* lut = GetFadeLut(16, 0x00FF0000);
  ASSERT_NE(lut, nullptr);
  EXPECT_EQ(TablesForLevel(*lut, 127).picture, lut->Table(127, 0));
  EXPECT_EQ(TablesForLevel(*lut, 128).picture, lut->Table(127, 1));
  EXPECT_EQ(TablesForLevel(*lut, 128).other, lut->Table(127, 0));
  EXPECT_EQ(TablesForLevel(*lut, 0).picture, lut->Table(0, 0));
  EXPECT_EQ(TablesForLevel(*lut, 255).picture, lut->Table(0, 1));
  EXPECT_EQ(FadeLevel(1, 1, false), 255);
  EXPECT_EQ(FadeLevel(1, 1, true), 0);
  EXPECT_EQ(FadeLevel(3, 8, false), 96);  // 95.625 rounded
  EXPECT_EQ(InitFadeLut(24, 0), nullptr);
}

TEST(FadeTablesTest, RandomOrdersVisitEveryPixelOfARowOnce) {
  const RandomXYLut* xy = GetRandomXYLut(50, 4, 16);
  const RandomPassesLut* passes = GetRandomPassesLut(50, kFadePixelsPerPass);
  ASSERT_TRUE(xy && passes);
  EXPECT_EQ(passes->passes, 2);
  EXPECT_EQ(xy->x.size(), 12u * 50 + 64 - 50);
  for (int row = 0; row < 4; ++row) {
    std::vector<int> seen(50);
    for (int p = 0; p < 2; ++p)
      for (int m = 0; m < kFadePixelsPerPass; ++m) {
        const std::size_t at = xy->y[std::size_t(row)] + passes->starts[std::size_t(p)] + std::size_t(m);
        ASSERT_LT(at, xy->x.size());
        seen[xy->x[at]] += 1;
      }
    for (int count : seen) EXPECT_GE(count, 1);
  }
  // The same key is served from the cache.
  EXPECT_EQ(GetRandomXYLut(50, 4, 16), xy);
}

class FadeScreenTest : public testing::Test {
 protected:
  void Start(int depth) {
    screen_ = std::make_unique<test::FullScreen>(depth);
    ASSERT_TRUE(screen_->ok());
    FadeContext context = test::FadeContextOf(*screen_);
    context.abortFlag = &screen_->abortFlag();
    SetFadeContext(context);
    ASSERT_TRUE(screen_->Show(0));
  }
  void TearDown() override {
    SetFadeContext(FadeContext{});
    FreeAllFadeLuts();
    FreeAllRandomLuts();
  }
  std::unique_ptr<test::FullScreen> screen_;
};

TEST_F(FadeScreenTest, OneLevelFadesReachTheEndAndZeroLevelsPaintNothing) {
  Start(16);
  const test::Picture before = screen_->Front();
  const RECT box{100, 50, 300, 90};
  ASSERT_EQ(ColorFade(screen_->picture(1), 0x000000FF, false, RECT{0, 0, 640, 480}, POINT{0, 0}, 0, 0, nullptr), 1);
  EXPECT_EQ(screen_->Front(), before);
  // To the colour: the box at the destination becomes the colour, nothing else changes.
  ASSERT_EQ(ColorFade(screen_->picture(1), 0x000000FF, false, box, POINT{10, 20}, 1, 0, nullptr), 1);
  test::Picture after = screen_->Front();
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= 10 && x < 210 && y >= 20 && y < 60;
      ASSERT_EQ(after[std::size_t(y * 640 + x)], inside ? 0xF800 : before[std::size_t(y * 640 + x)]) << x << "," << y;
    }
  // From the colour: the picture's box exactly.
  const test::Picture picture = screen_->Expected(1);
  ASSERT_EQ(ColorFade(screen_->picture(1), 0x000000FF, true, box, POINT{10, 20}, 1, 0, nullptr), 1);
  after = screen_->Front();
  for (int y = 20; y < 60; ++y)
    for (int x = 10; x < 210; ++x)
      ASSERT_EQ(after[std::size_t(y * 640 + x)], picture[std::size_t((y + 30) * 640 + x + 90)]);
  // A cross-fade of one level shows picture B.
  ASSERT_EQ(CrossFade(screen_->picture(0), screen_->picture(2), RECT{0, 0, 640, 480}, POINT{0, 0}, POINT{0, 0}, 1, 0,
                      nullptr),
            1);
  EXPECT_EQ(screen_->Front(), screen_->Expected(2));
}

TEST_F(FadeScreenTest, CpuShareZeroNeverYieldsAndAHundredYields) {
  Start(16);
  FadeStats stats;
  ASSERT_EQ(ColorFade(screen_->picture(1), 0, false, RECT{0, 0, 640, 480}, POINT{0, 0}, 4, 0, &stats), 1);
  EXPECT_EQ(stats.sleeps, 0u);
  EXPECT_EQ(stats.alphaLevels, 4u);
  ASSERT_EQ(ColorFade(screen_->picture(1), 0, false, RECT{0, 0, 640, 480}, POINT{0, 0}, 4, 100, &stats), 1);
  EXPECT_GE(stats.sleeps, 1u);
  EXPECT_GT(stats.sleepSeconds, 0);
}

// The processor time the calling thread has used.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

TEST_F(FadeScreenTest, AbortWhileTablesAreBuiltStopsPromptlyWithoutPainting) {
  Start(16);
  const test::Picture before = screen_->Front();
  screen_->abortFlag() = 1;
  // Promptly in the work done, the thread's own processor time, which a busy machine does not
  // stretch as it stretches the time on the wall.
  const double start = ThreadSeconds();
  EXPECT_EQ(CrossFade(screen_->picture(0), screen_->picture(1), RECT{0, 0, 640, 480}, POINT{0, 0}, POINT{0, 0}, 16,
                      100, nullptr),
            1);
  EXPECT_EQ(ColorFade(screen_->picture(1), 0, false, RECT{0, 0, 640, 480}, POINT{0, 0}, 16, 100, nullptr), 1);
  EXPECT_LT(ThreadSeconds() - start, 2.0);
  EXPECT_EQ(screen_->Front(), before);
  // From another thread while the tables are being made.
  screen_->abortFlag() = 0;
  FreeAllRandomLuts();
  std::thread aborter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    screen_->abortFlag() = 1;
  });
  EXPECT_EQ(CrossFade(screen_->picture(0), screen_->picture(1), RECT{0, 0, 640, 480}, POINT{0, 0}, POINT{0, 0}, 64,
                      100, nullptr),
            1);
  aborter.join();
}

TEST_F(FadeScreenTest, BadBoxesAndDepthsFail) {
  Start(16);
  EXPECT_EQ(ColorFade(screen_->picture(1), 0, false, RECT{700, 0, 800, 10}, POINT{0, 0}, 1, 0, nullptr), 0);
  EXPECT_EQ(ColorFade(screen_->picture(1), 0, false, RECT{0, 0, 10, 10}, POINT{640, 0}, 1, 0, nullptr), 0);
  EXPECT_EQ(ColorFade(nullptr, 0, false, RECT{0, 0, 10, 10}, POINT{0, 0}, 1, 0, nullptr), 0);
  EXPECT_EQ(CrossFade(screen_->picture(0), nullptr, RECT{0, 0, 10, 10}, POINT{0, 0}, POINT{0, 0}, 1, 0, nullptr), 0);
  EXPECT_EQ(FullScreen256ColorFade(screen_->picture(0), 0, false, 4), 0);
}

TEST_F(FadeScreenTest, PaletteFadeEndsOnTheNearestIndexWithTheNormalPalette) {
  Start(8);
  const EffectEnvironment env = screen_->Environment();
  std::array<PALETTEENTRY, 256> entries{};
  const PaletteTable& palette = EnginePalette();
  for (std::size_t i = 0; i < 256; ++i) entries[i] = {palette[i].red, palette[i].green, palette[i].blue, 0};
  IDirectDrawPalette* ddPalette = nullptr;
  ASSERT_EQ(env.directDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries.data(), &ddPalette, nullptr), DD_OK);
  ASSERT_EQ(env.primary->SetPalette(ddPalette), DD_OK);
  FadeContext context = GetFadeContext();
  context.palette = ddPalette;
  SetFadeContext(context);
  // No steps: straight to the colour.
  for (std::uint32_t steps : {0u, 3u}) {
    ASSERT_EQ(FullScreen256ColorFade(screen_->picture(1), 0x0000FF00, false, steps), 1);
    const std::uint8_t green = NearestPaletteIndex(0x0000FF00);
    for (std::uint16_t v : screen_->Front()) ASSERT_EQ(v, green);
    std::array<PALETTEENTRY, 256> now{};
    ASSERT_EQ(ddPalette->GetEntries(0, 0, 256, now.data()), DD_OK);
    for (std::size_t i = 1; i < 255; ++i) ASSERT_EQ(now[i].peGreen, palette[i].green) << i;
  }
  ASSERT_EQ(FullScreen256ColorFade(screen_->picture(1), 0x0000FF00, true, 2), 1);
  EXPECT_EQ(screen_->Front(), screen_->Expected(1));
  env.primary->SetPalette(nullptr);
  ddPalette->Release();
}

TEST_F(FadeScreenTest, DurationTestsMeasureStepsAndSleeps) {
  Start(16);
  FadeTimings timings;
  ASSERT_EQ(FadeDurationTest(screen_->Environment().directDraw, true, timings), S_OK);
  EXPECT_GE(timings.secondsPerSleep, 0.002);
  ASSERT_EQ(FadeDurationTest(screen_->Environment().directDraw, false, timings), S_OK);
  screen_.reset();
  Start(8);
  EXPECT_EQ(FadeDurationTest(screen_->Environment().directDraw, false, timings), E_INVALIDARG);
}

TEST(FadeInfoTest, EveryBranchOfTheEstimate) {
  ModeResult mode{};
  mode.size = kModeResultSize;
  mode.measuredRefresh = 60;
  struct Case {
    const char* what;
    int depth;
    std::uint32_t flags;
    bool cross, old;
    double duration;
    std::uint32_t levels, cpu;
    double estimated, setup;
  };
  mode.crossFadeSetup = 0.05, mode.crossFadeAlpha = 0.01, mode.crossFadeSleep = 0.001;
  mode.colorFadeSetup = 0.03, mode.colorFadeAlpha = 0.004, mode.colorFadeSleep = 0.0005;
  // Measured cross-fade, 1 s: k = 0.06, levels = 1 / (1.08 x 0.01) = 92 -> 32;
  // cpu = 100 x 0.32 x 0.06 / (0.75 x 0.68) = 3.76 -> 3; estimated = 0.32 x (1 + 6 / 2.25).
  const Case cases[] = {
      {"old fade speed, 8 bits", 8, 0, false, true, 2, 120, 100, 2, 0},
      {"old fade speed, 16 bits", 16, 0xC0, true, true, 2, 28, 100, 2, 0},
      {"cross-fade without timings", 16, 0x80, true, false, 1.5, 21, 100, 1.5, 0.2},
      {"colour fade at 8 bits", 8, 0xC0, false, false, 0.5, 30, 100, 0.5, 0},
      {"colour fade without timings", 15, 0x40, false, false, 1, 14, 100, 1, 0.1},
      {"measured cross-fade", 16, 0x40, true, false, 1, 32, 3, 0.32 * (1 + 6 / 2.25), 0.05},
      {"too short to sleep", 16, 0x40, true, false, 0.01, 2, 100, 0.02, 0.05},
      {"zero duration", 16, 0x80, false, false, 0, 2, 100, 0.008, 0.03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mode.depth = std::uint16_t(c.depth);
    mode.flags = c.flags;
    const FadeFXInfo info = ComputeFadeFXinfo(c.duration, c.cross, mode, c.old);
    EXPECT_EQ(info.size, 40u);
    EXPECT_EQ(info.alphaLevels, c.levels);
    EXPECT_EQ(info.cpuPercent, c.cpu);
    EXPECT_NEAR(info.estimatedDuration, c.estimated, 1e-9);
    EXPECT_NEAR(info.setupDuration, c.setup, 1e-12);
    EXPECT_EQ(info.requestedDuration, c.duration);
  }
  // A machine that writes a level in well under a field: the fewest levels at the smallest share
  // would take 0.48 s, and the fade is spread over the 1.25 s asked for instead.
  mode.depth = 16;
  mode.flags = 0xC0;
  mode.crossFadeAlpha = 0.000603, mode.crossFadeSleep = 0.003001;
  const FadeFXInfo fast = ComputeFadeFXinfo(1.25, true, mode, false);
  EXPECT_EQ(fast.alphaLevels, 32u);
  EXPECT_EQ(fast.cpuPercent, 1u);
  EXPECT_EQ(fast.estimatedDuration, 1.25);
  // Costs never measured (zeros) or broken give sane numbers, not NaN casts.
  mode.flags = 0xC0;
  mode.crossFadeAlpha = 0;
  const FadeFXInfo zero = ComputeFadeFXinfo(1, true, mode, false);
  EXPECT_GE(zero.alphaLevels, 2u);
  EXPECT_LE(zero.alphaLevels, 32u);
  EXPECT_GE(zero.cpuPercent, 1u);
  EXPECT_LE(zero.cpuPercent, 100u);
}

// A show's `Speed` is taken as written: an absurd length is held to the longest fade, and one
// that is no number or below 0 is no fade, in every way of estimating.
TEST(FadeInfo, OutOfRangeDurationsAreBounded) {
  ModeResult timed{};
  timed.depth = 16;
  timed.flags = 0xC0;
  timed.measuredRefresh = 60;
  timed.crossFadeAlpha = timed.colorFadeAlpha = 0.004;
  timed.crossFadeSleep = timed.colorFadeSleep = 0.003;
  ModeResult untimed = timed;
  untimed.flags = 0;
  ModeResult palette = untimed;
  palette.depth = 8;
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double asked;
    double bounded;
  } durations[] = {{1e300, kLongestFadeSeconds}, {inf, kLongestFadeSeconds}, {nan, 0.0}, {-1.0, 0.0}, {-inf, 0.0}};
  for (const auto& d : durations) {
    for (const ModeResult* mode : {&timed, &untimed, &palette}) {
      for (bool cross : {false, true}) {
        for (bool old : {false, true}) {
          SCOPED_TRACE(testing::Message() << d.asked << " depth " << mode->depth << " flags " << mode->flags
                                          << " cross " << cross << " old " << old);
          const FadeFXInfo info = ComputeFadeFXinfo(d.asked, cross, *mode, old);
          EXPECT_EQ(info.requestedDuration, d.bounded);
          EXPECT_LE(info.alphaLevels, std::uint32_t(kLongestFadeSeconds * 60));
          EXPECT_TRUE(std::isfinite(info.estimatedDuration));
          EXPECT_LE(info.estimatedDuration, kLongestFadeSeconds + 1.0);
        }
      }
    }
  }
}

}  // namespace
}  // namespace vireo
