// Processing raw frames into picture lines: the tables each setting builds, the geometry of each
// snap mode, a frame processed without changes giving each sample's own conversion, tint and
// saturation on the chroma, and every filter keeping a flat frame flat at every size.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "fotrixp/fotrix_device.h"
#include "frame/raw_frame.h"
#include "norv/vector_paths.h"
#include "process/frame_processor.h"
#include "process/horizontal_plan.h"
#include "process/process_tables.h"
#include "process/process_simd.h"

namespace fotrixp::test {
namespace {

constexpr int kLine = kFotrixLineLength;

// A store of the snap mode whose samples follow `luma` and `chroma` of (line, sample).
std::unique_ptr<FotrixRawFrame> MakeFrame(int mode, const std::function<int(int, int)>& luma,
                                          const std::function<int(int, int)>& chroma) {
  auto store = FotrixRawFrame::Create(mode);
  for (int line = 0; line < store->line_count(); ++line)
    for (int i = 0; i < kLine; ++i) {
      store->plane_a(line)[i] = BYTE(luma(line, i));
      store->plane_b(line)[i] = BYTE(std::int8_t(chroma(line, i)));
      if (store->has_plane_c()) store->plane_c(line)[i] = BYTE(luma(line, i));
    }
  store->level_median = 120;
  store->level_high = 230;
  store->complete = true;
  return store;
}

std::unique_ptr<FotrixRawFrame> PatternFrame(int mode) {
  return MakeFrame(
      mode, [](int line, int i) { return 40 + (line * 7 + i * 13) % 200; },
      [](int line, int i) { return (line * 11 + i * 29) % 256 - 128; });
}

ProcessInputs Inputs(int width, int height, int filter) {
  ProcessInputs inputs;
  inputs.settings.width = std::int16_t(width);
  inputs.settings.height = std::int16_t(height);
  inputs.filter = filter;
  return inputs;
}

std::vector<BYTE> Line(FrameProcessor& processor, const FotrixRawFrame& store, int y, int width) {
  std::vector<BYTE> bgr(std::size_t(width) * 3);
  processor.ProduceLine(store, y, bgr.data());
  return bgr;
}

// With Fast and the output as wide and high as the cropped frame, each pixel is its sample's
// conversion: luma as stored, its own chroma component the mean of this and the previous sample
// of that component, the other component as last set. `chroma_map` stands for the settings'
// change of each chroma sample.
void ExpectSampleConversions(const FotrixRawFrame& store, const ProcessInputs& inputs,
                             const std::function<int(int, int)>& chroma_map) {
  FrameProcessor processor;
  processor.Prepare(inputs, store);
  const int width = inputs.settings.width, height = inputs.settings.height;
  auto mapped = [&](int line, int p) {
    p = std::clamp(p, 0, kLine - 1);
    const int own = std::int8_t(store.plane_b(line)[p]);
    const int before = p > 0 ? p - 1 : p + 1, after = p < kLine - 1 ? p + 1 : p - 1;
    const int other = (std::int8_t(store.plane_b(line)[before]) + std::int8_t(store.plane_b(line)[after])) / 2;
    return chroma_map(own, other);
  };
  int mismatches = 0;
  for (int y = 0; y < height; ++y) {
    const int line = y + 2;
    const std::vector<BYTE> got = Line(processor, store, y, width);
    int component[2] = {};
    component[1] = (mapped(line, 7) + mapped(line, 5)) / 2;  // sample 7 is a V
    for (int x = 0; x < width; ++x) {
      const int p = 8 + x;
      component[p % 2] = (mapped(line, p) + mapped(line, p - 2)) / 2;
      BYTE want[3];
      processor.colour_tables().Convert(store.plane_a(line)[p], component[0], component[1], want);
      if (want[0] != got[std::size_t(3 * x)] || want[1] != got[std::size_t(3 * x + 1)] ||
          want[2] != got[std::size_t(3 * x + 2)])
        ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(FrameProcessor, UnchangedFastAtTheCroppedSizeConvertsEachSample) {
  const auto store = PatternFrame(kFotrixSnapStill);
  // No change: the own component as stored.
  ExpectSampleConversions(*store, Inputs(898, 278, kFotrixFilterFast), [](int own, int) { return own; });
  FrameProcessor processor;
  processor.Prepare(Inputs(898, 278, kFotrixFilterFast), *store);
  EXPECT_EQ(processor.flags(), 0);
  // The tables' white is the frame's high level (never below 221).
  EXPECT_EQ(processor.colour_tables().Y(230), 16320);
}

TEST(FrameProcessor, TintFiftyNegatesTheChroma) {
  ChromaTables tables;
  BuildChromaTables(tables, 50, 0);
  for (int j = -128; j < 128; ++j) {
    EXPECT_EQ(tables.c1[std::size_t(j + 128)], -16 * j) << j;
    EXPECT_EQ(tables.c2[std::size_t(j + 128)], 0) << j;
  }
  const auto store = PatternFrame(kFotrixSnapStill);
  ProcessInputs inputs = Inputs(898, 278, kFotrixFilterFast);
  inputs.settings.tint = 50;
  ExpectSampleConversions(*store, inputs, [](int own, int) { return std::clamp(-own, -127, 127); });
}

TEST(FrameProcessor, SaturationMinusFiftyGivesGrey) {
  ChromaTables tables;
  BuildChromaTables(tables, 0, -50);
  for (int j = -128; j < 128; ++j) EXPECT_EQ(tables.c1[std::size_t(j + 128)] | tables.c2[std::size_t(j + 128)], 0);
  const auto store = PatternFrame(kFotrixSnapStill);
  ProcessInputs inputs = Inputs(898, 278, kFotrixFilterFast);
  inputs.settings.saturation = -50;
  ExpectSampleConversions(*store, inputs, [](int, int) { return 0; });
}

TEST(FrameProcessor, TintRotatesByThreePointSixDegreesAStep) {
  const struct {
    int tint;
    double degrees;
  } cases[] = {{0, 0}, {1, 3.6}, {-7, -25.2}, {25, 90}, {-25, -90}, {13, 46.8}, {-50, -180}};
  for (const auto& c : cases) {
    ChromaTables tables;
    BuildChromaTables(tables, c.tint, 0);
    const double radians = c.degrees * M_PI / 180;
    // c1 of 100 is 1600 x cos, c2 1600 x sin, each within the table's rounding.
    EXPECT_NEAR(tables.c1[228], 1600 * std::cos(radians), 1.5) << c.tint;
    EXPECT_NEAR(tables.c2[228], 1600 * std::sin(radians), 1.5) << c.tint;
  }
}

TEST(FrameProcessor, GammaGivesTheOutputExponent) {
  const struct {
    int gamma;
    double exponent;
  } cases[] = {{0, 1.0}, {50, 0.1}, {-50, 10.0}, {25, 0.55}, {-25, 1 / 0.55}};
  for (const auto& c : cases) EXPECT_NEAR(GammaExponent(c.gamma), c.exponent, 1e-12) << c.gamma;
}

TEST(FrameProcessor, ContrastBelowMinusSixteenInvertsTheLuma) {
  const struct {
    int contrast;
    int gain;
    bool rising;
  } cases[] = {{0, 5120, true}, {-16, 224, true}, {-17, -96, false}, {-50, -10240, false}, {50, 20480, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(ContrastGain(c.contrast), c.gain) << c.contrast;
    std::array<std::int16_t, 256> curve{};
    BuildLumaCurve(curve, 128, c.gain, 0);
    EXPECT_EQ(curve[200] > curve[60], c.rising) << c.contrast;
    for (const std::int16_t value : curve) {
      EXPECT_GE(value, 1024);
      EXPECT_LE(value, 4080);
    }
  }
  // No change: each level maps onto itself above black.
  std::array<std::int16_t, 256> curve{};
  BuildLumaCurve(curve, 117, ContrastGain(0), 0);
  for (int i = 64; i < 256; ++i) EXPECT_EQ(LumaLevel(curve[std::size_t(i)]), i);
  BuildLumaCurve(curve, 117, ContrastGain(0), 10);
  EXPECT_EQ(LumaLevel(curve[100]), 110);
}

TEST(FrameProcessor, GeometryFollowsCropsAndFields) {
  const struct {
    int mode;
    int left, right, top, bottom;
    ProcessGeometry want;
  } cases[] = {
      {kFotrixSnapMoving, 0, 0, 0, 0, {2, 0, 278, 8, 8}},
      {kFotrixSnapStill, 10, 20, 5, 7, {7, 7, 266, 18, 28}},
      {kFotrixSnapHQ, 10, 20, 5, 7, {14, 14, 532, 18, 28}},
      {kFotrixSnapHQ35ns, 10, 20, 5, 7, {14, 14, 532, 10, 21}},
  };
  for (const auto& c : cases) {
    const auto store = PatternFrame(c.mode);
    ProcessInputs inputs = Inputs(320, 240, kFotrixFilterStandard);
    inputs.crop_left = WORD(c.left);
    inputs.crop_right = WORD(c.right);
    inputs.crop_top = WORD(c.top);
    inputs.crop_bottom = WORD(c.bottom);
    FrameProcessor processor;
    processor.Prepare(inputs, *store);
    const ProcessGeometry& g = processor.geometry();
    EXPECT_EQ(g.top, c.want.top) << c.mode;
    EXPECT_EQ(g.bottom, c.want.bottom) << c.mode;
    EXPECT_EQ(g.source_lines, c.want.source_lines) << c.mode;
    EXPECT_EQ(g.left, c.want.left) << c.mode;
    EXPECT_EQ(g.right, c.want.right) << c.mode;
  }
}

// A flat frame (one luma level, no chroma) stays flat through every filter, size and snap mode,
// with and without sharpening, and every pixel is that level's conversion.
TEST(FrameProcessor, AFlatFrameStaysFlatThroughEveryFilterAndSize) {
  const struct {
    int width, height;
  } sizes[] = {{640, 480}, {1500, 1125}, {16, 16}, {898, 278}, {100, 700}};
  for (const int mode : {kFotrixSnapStill, kFotrixSnapHQ35ns})
    for (const int filter : {kFotrixFilterFast, kFotrixFilterStandard, kFotrixFilterSlow})
      for (const int sharpness : {0, 40, -40})
        for (const auto& size : sizes) {
          const auto store = MakeFrame(mode, [](int, int) { return 150; }, [](int, int) { return 0; });
          ProcessInputs inputs = Inputs(size.width, size.height, filter);
          inputs.settings.sharpness = std::int16_t(sharpness);
          FrameProcessor processor;
          processor.Prepare(inputs, *store);
          BYTE want[3];
          processor.colour_tables().Convert(150, 0, 0, want);
          int off = 0;
          for (int y = 0; y < size.height; y += std::max(1, size.height / 7)) {
            const std::vector<BYTE> line = Line(processor, *store, y, size.width);
            for (int x = 0; x < size.width; ++x)
              for (int k = 0; k < 3; ++k) off += line[std::size_t(3 * x + k)] != want[k];
          }
          EXPECT_EQ(off, 0) << "mode " << mode << " filter " << filter << " sharpness " << sharpness << " "
                            << size.width << "x" << size.height;
        }
}

// A vertical edge keeps its place: dark on the left half of the cropped frame, bright on the
// right, at every filter the output's left quarter is dark and its right quarter bright.
TEST(FrameProcessor, AnEdgeStaysInPlaceThroughEveryFilter) {
  const auto store = MakeFrame(
      kFotrixSnapHQ, [](int, int i) { return i < 8 + 449 ? 70 : 220; }, [](int, int) { return 0; });
  for (const int filter : {kFotrixFilterFast, kFotrixFilterStandard, kFotrixFilterSlow})
    for (const int width : {200, 640, 1500}) {
      FrameProcessor processor;
      processor.Prepare(Inputs(width, 300, filter), *store);
      const std::vector<BYTE> line = Line(processor, *store, 150, width);
      EXPECT_LT(line[std::size_t(3 * (width / 4) + 1)], 40) << filter << " " << width;
      EXPECT_GT(line[std::size_t(3 * (3 * width / 4) + 1)], 200) << filter << " " << width;
    }
}

TEST(FrameProcessor, HeavyCropsStayInsideTheFrame) {
  const auto store = PatternFrame(kFotrixSnapHQ);
  ProcessInputs inputs = Inputs(1500, 1125, kFotrixFilterSlow);
  inputs.crop_left = 880;
  inputs.crop_right = 900;  // more than the device lets through: still one column
  inputs.crop_top = 270;
  inputs.crop_bottom = 7;
  FrameProcessor processor;
  processor.Prepare(inputs, *store);
  EXPECT_EQ(processor.geometry().source_lines, 2);
  for (int y : {0, 562, 1124}) Line(processor, *store, y, 1500);
  inputs.filter = kFotrixFilterFast;
  inputs.settings.width = 16;
  processor.Prepare(inputs, *store);
  Line(processor, *store, 0, 16);
}

// The vectorised paths give the plain paths' bytes: every snap mode, filter and a spread of sizes,
// with the settings unchanged, with every change (luma curve, sharpening, chroma, crops) at once
// and with sharpening alone.
TEST(FrameProcessor, TheVectorPathsGiveThePlainPathsBytes) {
  const struct {
    int width, height;
  } sizes[] = {{640, 480}, {1500, 1125}, {320, 240}, {16, 16}, {898, 278}, {1796, 300}, {100, 700}};
  const struct {
    const char* name;
    std::function<void(ProcessInputs&)> set;
  } variants[] = {
      {"unchanged", [](ProcessInputs&) {}},
      {"every change",
       [](ProcessInputs& in) {
         in.settings.sharpness = 35;
         in.settings.contrast = 20;
         in.settings.brightness = -10;
         in.settings.tint = 12;
         in.settings.saturation = 30;
         // An odd left crop starts the chroma on a V sample.
         in.crop_left = 3;
         in.crop_right = 2;
         in.crop_top = 5;
       }},
      // Uncropped, so the sharpened line's ends reach the picture.
      {"sharpened", [](ProcessInputs& in) { in.settings.sharpness = -20; }},
  };
  for (const int mode : {kFotrixSnapStill, kFotrixSnapHQ, kFotrixSnapHQ35ns}) {
    const auto store = PatternFrame(mode);
    for (const int filter : {kFotrixFilterFast, kFotrixFilterStandard, kFotrixFilterSlow})
      for (const auto& variant : variants)
        for (const auto& size : sizes) {
          SCOPED_TRACE(::testing::Message() << "mode " << mode << " filter " << filter << " " << variant.name << " "
                                            << size.width << "x" << size.height);
          ProcessInputs inputs = Inputs(size.width, size.height, filter);
          variant.set(inputs);
          std::vector<BYTE> lines[2];
          for (const bool vector : norv::kBothPaths) {
            const norv::ScopedVectorPaths paths(vector);
            FrameProcessor processor;
            processor.Prepare(inputs, *store);
            for (int y = 0; y < size.height; y += std::max(1, size.height / 23)) {
              const std::vector<BYTE> line = Line(processor, *store, y, size.width);
              lines[vector].insert(lines[vector].end(), line.begin(), line.end());
            }
          }
          EXPECT_TRUE(lines[0] == lines[1]);
        }
  }
}

// Fast repeats source lines when enlarging: lines produced in order, which reuse the line before,
// equal the same lines produced in reverse, which cannot, with and without changes to map.
TEST(FrameProcessor, LinesInOrderEqualLinesProducedAlone) {
  const auto store = PatternFrame(kFotrixSnapHQ);
  for (const bool mapped : {false, true})
    for (const auto& [width, height] : {std::pair{1500, 1125}, std::pair{640, 1000}, std::pair{320, 240}}) {
      SCOPED_TRACE(::testing::Message() << width << "x" << height << (mapped ? " mapped" : ""));
      ProcessInputs inputs = Inputs(width, height, kFotrixFilterFast);
      if (mapped) {
        inputs.settings.sharpness = 20;
        inputs.settings.tint = -7;
      }
      std::vector<std::vector<BYTE>> in_order;
      std::vector<std::vector<BYTE>> reversed(static_cast<std::size_t>(height));
      FrameProcessor processor;
      processor.Prepare(inputs, *store);
      for (int y = 0; y < height; ++y) in_order.push_back(Line(processor, *store, y, width));
      processor.Prepare(inputs, *store);
      for (int y = height - 1; y >= 0; --y) reversed[std::size_t(y)] = Line(processor, *store, y, width);
      int off = 0;
      for (int y = 0; y < height; ++y) off += in_order[std::size_t(y)] != reversed[std::size_t(y)];
      EXPECT_EQ(off, 0);
    }
}

// The vectorised conversions of byte lines give Convert's bytes for every table processing builds
// (white levels from 221 up, any gamma, gains and the negative), at any count, and write nothing
// past the line.
TEST(ColourConversion, TheVectorKernelsGiveConvertsBytes) {
  std::mt19937 rng(7);
  const struct {
    int white;
    double exponent;
    bool negative;
    double red, green, blue;
  } cases[] = {{221, 1.0, false, 1.0, 1.0, 1.0},
               {255, 0.1, true, 0.3, 1.7, 2.0},
               {230, 10.0, false, 2.0, 2.0, 2.0},
               {240, GammaExponent(-20), false, 0.0, 1.2, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "white " << c.white << " exponent " << c.exponent);
    FotrixColorTables tables;
    tables.Build(c.white, FotrixColorTables::kBlack, c.exponent, c.negative, c.red, c.green, c.blue);
    WideColourTables wide;
    wide.Fill(tables);
    EXPECT_TRUE(SumsFitWords(tables));
    for (const int count : {1, 9, 63, 64, 65, 200, 1500}) {
      std::vector<BYTE> y(static_cast<std::size_t>(count)), u(y.size()), v(y.size());
      for (std::size_t x = 0; x < y.size(); ++x) {
        y[x] = BYTE(x % 256);  // every luma level
        u[x] = BYTE(rng() % 4 == 0 ? (rng() % 2) * 255 : rng() % 256);
        v[x] = BYTE(rng() % 4 == 0 ? (rng() % 2) * 255 : rng() % 256);
      }
      std::vector<BYTE> want(3 * y.size() + 8, 0xA5);
      for (int x = 0; x < count; ++x)
        tables.Convert(y[std::size_t(x)], u[std::size_t(x)] - 128, v[std::size_t(x)] - 128, want.data() + 3 * x);
      const auto check = [&](const char* how, const std::function<void(BYTE*)>& convert) {
        std::vector<BYTE> got(want.size(), 0xA5);
        convert(got.data());
        EXPECT_TRUE(got == want) << how << ", " << count << " pixels";
      };
      if (Avx2Available())
        check("eight at a time", [&](BYTE* bgr) { ConvertBytesAvx2(tables, wide, y.data(), u.data(), v.data(), count, bgr); });
      if (Avx512Available())
        check("sixty-four at a time", [&](BYTE* bgr) { ConvertBytesAvx512(tables, y.data(), u.data(), v.data(), count, bgr); });
    }
  }
}

// The dense form of every way gives each pixel the tap list's value, at the line's ends as well.
TEST(HorizontalPlan, TheDenseFormGivesTheTapListsValues) {
  std::mt19937 rng(3);
  const struct {
    int source, width;
    bool lanczos;
  } plans[] = {{914, 914, false}, {897, 640, false}, {1828, 640, false}, {1828, 640, true}, {914, 640, true},
               {914, 1500, false}, {914, 1500, true}, {1828, 1500, true}, {5, 3, true}, {1, 7, false},
               {3, 1, false}, {1, 1, true}, {9, 4, true}, {40, 1500, true}};
  for (const auto& p : plans) {
    SCOPED_TRACE(::testing::Message() << p.source << " onto " << p.width << (p.lanczos ? " lanczos" : ""));
    HorizontalPlan plan;
    plan.Build(p.source, p.width, p.lanczos);
    ASSERT_TRUE(plan.dense());
    std::vector<int> values(std::size_t(p.source));
    std::vector<std::int16_t> samples(values.size() + HorizontalPlan::kPadding, 0);
    // Extremes as well as noise, so that any clamp the sums reach shows.
    for (std::size_t i = 0; i < values.size(); ++i) {
      values[i] = rng() % 4 == 0 ? int(rng() % 2) * 255 : int(rng() % 256);
      samples[i] = std::int16_t(values[i]);
    }
    for (const bool avx2 : {false, Avx2Available()}) {
      std::vector<int> dense(std::size_t(p.width));
      plan.ApplyLine(samples, dense, avx2);
      int off = 0;
      for (int x = 0; x < p.width; ++x) off += dense[std::size_t(x)] != plan.Apply(values, x);
      EXPECT_EQ(off, 0) << (avx2 ? "eight at a time" : "four at a time");
    }
  }
}

// The byte form exists for Fast's shrinking and enlarging from the cropped line, and gives each
// pixel of both sequences the tap list's value; wide windows have none, nor area averaging of
// fewer than 256 samples (its reciprocal needs more than 32 bits).
TEST(HorizontalPlan, TheByteFormGivesTheTapListsValues) {
  std::mt19937 rng(5);
  const struct {
    int source, width;
    bool lanczos, bytes;
  } plans[] = {{898, 640, false, true},  {898, 1500, false, true}, {898, 320, false, true},  {897, 641, false, true},
               {300, 120, false, true},  {40, 1500, false, true},  {5, 3, false, false},    {1, 7, false, true},
               {100, 40, false, false},  {898, 200, false, false}, {914, 640, true, false}, {1828, 640, false, true},
               {3000, 700, false, false}};
  for (const auto& p : plans) {
    SCOPED_TRACE(::testing::Message() << p.source << " onto " << p.width << (p.lanczos ? " lanczos" : ""));
    HorizontalPlan plan;
    plan.Build(p.source, p.width, p.lanczos);
    ASSERT_EQ(plan.bytes(), p.bytes);
    if (!plan.bytes()) continue;
    std::vector<int> values[2];
    std::vector<std::uint8_t> samples[2];
    for (int k = 0; k < 2; ++k) {
      for (int i = 0; i < p.source; ++i) values[k].push_back(rng() % 4 == 0 ? int(rng() % 2) * 255 : int(rng() % 256));
      samples[k].assign(values[k].begin(), values[k].end());
      samples[k].resize(samples[k].size() + HorizontalPlan::kBytePadding, 0);
    }
    using Apply = std::function<void(const std::uint8_t*, std::uint8_t*, const std::uint8_t*, std::uint8_t*)>;
    const auto check = [&](const char* how, const Apply& apply) {
      std::vector<std::uint8_t> out[2];
      for (auto& line : out) line.assign(std::size_t(p.width + 15) / 16 * 16, 0);
      apply(samples[0].data(), out[0].data(), samples[1].data(), out[1].data());
      int off = 0;
      for (int k = 0; k < 2; ++k)
        for (int x = 0; x < p.width; ++x) off += out[k][std::size_t(x)] != plan.Apply(values[k], x);
      EXPECT_EQ(off, 0) << how;
    };
    if (Avx2Available())
      check("eight at a time", [&](const std::uint8_t* a, std::uint8_t* out_a, const std::uint8_t* b,
                                   std::uint8_t* out_b) { plan.ApplyBytesAvx2(a, out_a, b, out_b); });
    if (Avx512Available())
      check("sixteen at a time", [&](const std::uint8_t* a, std::uint8_t* out_a, const std::uint8_t* b,
                                     std::uint8_t* out_b) { plan.ApplyBytesAvx512(a, out_a, b, out_b); });
  }
}

// A kernel's taps are each weight x 64 x sample rounded half away from zero; quarter phases put
// exact halves among them.
TEST(LagrangeKernel, TapsRoundHalvesAwayFromZero) {
  for (const double t : {0.0, 0.25, 0.5, 0.75, 1.0 / 3, 7.0 / 30, 0.123456, 479.0 / 480}) {
    const std::array<double, 4> weights = LagrangeWeights(t);
    const auto off = [&](const LagrangeKernel& kernel) {
      int count = 0;
      for (std::size_t k = 0; k < 4; ++k)
        for (int s = 0; s < 256; ++s) count += kernel.taps[k][std::size_t(s)] != std::lround(weights[k] * 64.0 * s);
      return count;
    };
    LagrangeKernel kernel;
    kernel.Build(t);
    EXPECT_EQ(off(kernel), 0) << "phase " << t;
    if (Avx2Available()) {
      LagrangeKernel vector;
      BuildKernelAvx2(vector, t);
      EXPECT_EQ(off(vector), 0) << "phase " << t << ", four at a time";
    }
  }
}

TEST(HorizontalPlan, EachWayKeepsItsWeights) {
  const std::vector<int> ramp = [] {
    std::vector<int> values(100);
    for (int i = 0; i < 100; ++i) values[std::size_t(i)] = 2 * i;
    return values;
  }();
  HorizontalPlan plan;
  plan.Build(100, 100, true);
  EXPECT_EQ(plan.kind(), HorizontalPlan::Kind::kEqual);
  EXPECT_EQ(plan.Apply(ramp, 37), 74);
  // Area averaging: 100 onto 40, each pixel the mean of two and a half samples.
  plan.Build(100, 40, false);
  EXPECT_EQ(plan.kind(), HorizontalPlan::Kind::kArea);
  EXPECT_EQ(plan.Apply(ramp, 0), (0 * 2 + 2 * 2 + 4 * 1) / 5);
  EXPECT_EQ(plan.Apply(ramp, 1), (4 * 1 + 6 * 2 + 8 * 2) / 5);
  // Lagrange is exact on a ramp.
  plan.Build(100, 400, false);
  EXPECT_EQ(plan.kind(), HorizontalPlan::Kind::kLagrange);
  EXPECT_EQ(plan.Apply(ramp, 41), 21);  // 2 x 41 / 4 = 20.5, rounded
  EXPECT_EQ(plan.Apply(ramp, 200), 100);
  // Lanczos on a ramp away from the ends.
  plan.Build(100, 50, true);
  EXPECT_EQ(plan.kind(), HorizontalPlan::Kind::kLanczos);
  EXPECT_NEAR(plan.Apply(ramp, 25), 100, 1);
}

}  // namespace
}  // namespace fotrixp::test
