// Translucent fills, gradients, cross-fades and mask and faded compositing of the bitmap surface,
// with both tables, against per-pixel rules written from their definitions.
#include <gtest/gtest.h>

#include <cstring>

#include "surface_support.h"

namespace binsrv {
namespace {

using namespace test;

// The division truncates toward zero, so the result stops short of s from either side: at 255/256,
// 0 toward 255 gives 254 and 255 toward 0 gives 1. The cast keeps the low byte, which matters for
// an opacity above 255: 0 toward 255 at 511/256 is 509, stored as 253.
std::uint8_t trunc_toward(int d, int s, std::int64_t numerator, std::int64_t denominator) {
  return std::uint8_t(d + (std::int64_t(s) - d) * numerator / denominator);
}

TEST(Blending, BlendFillFollowsEachTablesRule) {
  std::mt19937 rng(3);
  for (KernelTable table : kTables)
    for (int width : kWidths)
      for (unsigned opacity : {0u, 1u, 128u, 254u, 255u, unsigned(rng() % 256)})
        for (bool upward : {false, true}) {
          SCOPED_TRACE(trace(table, width, upward) + " opacity " + std::to_string(opacity));
          Surface surface(table);
          Picture<Px24> p(width, 3, 5);
          p.randomize(rng);
          const View<Px24> v{&p, upward};
          // A braced list is evaluated from left to right, so the fixed seed gives the same colour
          // on every run.
          const unsigned c[3] = {unsigned(rng() % 256), unsigned(rng() % 256), unsigned(rng() % 256)};
          // Taken before the fill, because the rule below needs the old destination values.
          std::vector<Px24> expected = v.pixels();
          for (std::size_t i = 0; i < expected.size(); ++i) {
            // The mmx table treats the first width mod 8 columns pixel by pixel and the rest in
            // groups of eight. For width 11, columns 0 to 2 are exact and 3 to 10 are grouped.
            const bool exact = table == KernelTable::plain || int(i % std::size_t(width)) < width % 8;
            std::uint8_t* d = bytes(expected[i]);
            for (int k = 0; k < 3; ++k) {
              // The colour's share of the result. T(k, v) keeps about (255 - k) / 255 of v, so the
              // index is inverted here; colour 200 at opacity 128 gives 100 with either formula.
              const unsigned pre = table == KernelTable::plain ? c[k] * opacity / 255 : T(255 - opacity, c[k]);
              // The exact form takes the old pixel's share from the table. The grouped form
              // divides by 256 and cuts the fraction off, so it can come out one lower, and its
              // sum is capped at 255.
              d[k] = exact ? std::uint8_t(pre + T(opacity, d[k])) : std::uint8_t(std::min(255u, d[k] * (255 - opacity) / 256 + pre));
            }
          }
          const BlitBlock b = fill_block(v, colour_value(c[0], c[1], c[2], opacity));
          surface->BlendFill24(&b);
          EXPECT_TRUE(same_pixels(v.pixels(), expected, std::max(width, 1)));
        }
}

TEST(Blending, BlendFillEdgeCases) {
  const struct {
    KernelTable table;
    int width, column;
    unsigned colour, opacity, under, expected;
  } cases[] = {
      {KernelTable::plain, 8, 0, 200, 128, 100, 150},  // 100 + T[128][100] = 100 + 50
      {KernelTable::mmx, 8, 0, 200, 128, 100, 149},    // in a group of eight: 100 * 127 / 256 + 100
      {KernelTable::mmx, 9, 0, 200, 128, 100, 150},    // the first (width mod 8) pixel is exact
      {KernelTable::plain, 8, 3, 77, 255, 13, 77},
      {KernelTable::mmx, 8, 3, 77, 255, 13, 77},
      {KernelTable::plain, 8, 3, 77, 0, 13, 13},
      {KernelTable::mmx, 11, 2, 77, 0, 13, 13},        // exact part leaves it
      {KernelTable::mmx, 11, 3, 77, 0, 13, 12},        // groups give d * 255 / 256
  };
  // Each picture is one row of a single grey, and the column decides whether the exact or the
  // grouped part of the row is looked at. Zero opacity still changes a grouped pixel: 13 * 255 /
  // 256 = 12.
  for (const auto& c : cases) {
    Surface surface(c.table);
    Picture<Px24> p(c.width, 1);
    std::memset(p.bits(), int(c.under), std::size_t(c.width) * 3);
    const BlitBlock b = fill_block(View<Px24>{&p, false}, colour_value(c.colour, c.colour, c.colour, c.opacity));
    surface->BlendFill24(&b);
    // Colour and background are equal in the three channels, so green stands for the other two.
    EXPECT_EQ(p.at(c.column, 0).g, c.expected) << table_name(c.table) << " width " << c.width << " colour " << c.colour
                                                << " opacity " << c.opacity;
  }
}

// A random gradient record; the wide values make the 32-bit wrap-around part of the check.
BinGradientRecord random_record(std::mt19937& rng, LONG width, LONG height, bool smallSteps) {
  // Full 32-bit values, negative ones included. A small step lies within 2^24 either way, which
  // moves a level by at most 2 per pixel because levels start at bit 23.
  const auto value = [&] { return LONG(rng()); };
  const auto step = [&] { return smallSteps ? LONG(int(rng() % 0x2000000) - 0x1000000) : LONG(rng()); };
  return {width,  height, value(), value(), value(), value(), step(), step(), step(),
          step(), step(), step(),  step(),  step(),  step(),  step(), step(), step()};
}

// Keeps the low 32 bits and reads them as signed, so 0x80000000 becomes the most negative LONG.
LONG wrap(std::uint64_t v) { return LONG(std::uint32_t(v)); }
// A channel's value at pixel (x, y): current + y * row step + x * (step + y * step of step), mod 2^32.
LONG value_at(LONG current, LONG rowStep, LONG step, LONG stepStep, int x, int y) {
  // The sums are done unsigned because signed overflow is undefined. With current 10, row step
  // 100, step 3 and step of step 1, pixel (2, 3) has x step 6 and value 10 + 300 + 12 = 322.
  const std::uint32_t xStep = std::uint32_t(step) + std::uint32_t(y) * std::uint32_t(stepStep);
  return wrap(std::uint64_t(std::uint32_t(current) + std::uint32_t(y) * std::uint32_t(rowStep) + std::uint32_t(x) * xStep));
}
// Bits 23 to 30 hold the level. The mask drops the sign bit, so a wrapped negative value still
// gives a level: -1 gives 255.
std::uint8_t level(LONG value) { return std::uint8_t((value >> 23) & 0xFF); }

TEST(Blending, GradientsFollowTheRecordAndLeaveItAdvanced) {
  std::mt19937 rng(8);
  for (KernelTable table : kTables)
    for (int width : kWidths)
      for (bool upward : {false, true})
        for (bool smallSteps : {false, true}) {
          SCOPED_TRACE(trace(table, width, upward));
          Surface surface(table);
          const int height = 4;
          Picture<Px24> p(width, height, 2);
          const View<Px24> v{&p, upward};
          // Kept const as the reference for the expected values; each kernel gets its own copy in
          // r, since the calls write to their record.
          const BinGradientRecord g = random_record(rng, width, height, smallSteps);
          // Channels are numbered A, R, G, B from 0 to 3, while a pixel's bytes run blue, green,
          // red. Byte k therefore belongs to channel 3 - k.
          auto channel = [&](int c, int x, int y) {
            const LONG cur[] = {g.a, g.r, g.g, g.b}, st[] = {g.stepA, g.stepR, g.stepG, g.stepB},
                       rs[] = {g.rowStepA, g.rowStepR, g.rowStepG, g.rowStepB},
                       ss[] = {g.rowStepOfStepA, g.rowStepOfStepR, g.rowStepOfStepG, g.rowStepOfStepB};
            return value_at(cur[c], rs[c], st[c], ss[c], x, y);
          };
          // Column 0 of the row just below the last one, which is the start value for a band drawn
          // next with the same record.
          auto advanced = [&](int c) { return channel(c, 0, height); };
          auto advancedStep = [&](int c) {
            const LONG st[] = {g.stepA, g.stepR, g.stepG, g.stepB},
                       ss[] = {g.rowStepOfStepA, g.rowStepOfStepR, g.rowStepOfStepG, g.rowStepOfStepB};
            return wrap(std::uint64_t(std::uint32_t(st[c]) + std::uint32_t(height) * std::uint32_t(ss[c])));
          };

          // GradientFill24: levels written; R, G, B and their x steps advanced, A untouched.
          p.randomize(rng);
          BinGradientRecord r = g;
          surface->GradientFill24(v.first(), v.stride(), &r);
          std::vector<Px24> expected;
          for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) expected.push_back({level(channel(3, x, y)), level(channel(2, x, y)), level(channel(1, x, y))});
          EXPECT_TRUE(same_pixels(v.pixels(), expected, std::max(width, 1))) << "GradientFill24";
          EXPECT_EQ(r.a, g.a);
          EXPECT_EQ(r.stepA, g.stepA);
          EXPECT_EQ(r.width, g.width);
          EXPECT_EQ(r.height, g.height);
          EXPECT_EQ((std::vector<LONG>{r.r, r.g, r.b, r.stepR, r.stepG, r.stepB}),
                    (std::vector<LONG>{advanced(1), advanced(2), advanced(3), advancedStep(1), advancedStep(2), advancedStep(3)}));

          // GradientBlend24: d + ((level - d) * (A >> 7) as a 32-bit register) >> 24.
          p.randomize(rng);
          expected = v.pixels();
          for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
              // An A level of 255 gives 0xFF0000 here, so after the shift by 24 the weight is
              // 255/256.
              const std::uint32_t t = std::uint32_t(channel(0, x, y) >> 7);
              std::uint8_t* d = bytes(expected[std::size_t(y * width + x)]);
              for (int k = 0; k < 3; ++k) {
                // Unlike level(), this keeps the sign: a channel with bit 31 set counts as -1
                // where level() would say 255, and that changes the product.
                const int colour = channel(3 - k, x, y) >> 23;
                // The right shift rounds down, not toward zero: at weight 255/256, 200 toward 100
                // gives 100, while 100 toward 200 gives 199. The product may wrap: 0 toward 255
                // yields -2 after the shift, and the byte cast turns that into 254.
                d[k] = std::uint8_t(d[k] + (std::int32_t(std::uint32_t(colour - d[k]) * t) >> 24));
              }
            }
          r = g;
          surface->GradientBlend24(v.first(), v.stride(), &r);
          EXPECT_TRUE(same_pixels(v.pixels(), expected, std::max(width, 1))) << "GradientBlend24";
          EXPECT_EQ((std::vector<LONG>{r.a, r.r, r.g, r.b, r.stepA, r.stepR, r.stepG, r.stepB}),
                    (std::vector<LONG>{advanced(0), advanced(1), advanced(2), advanced(3), advancedStep(0),
                                       advancedStep(1), advancedStep(2), advancedStep(3)}));

          // ShadeRect24: T[bits 23-30 of A][d]; A advanced, its x step kept, the height 0.
          p.randomize(rng);
          expected = v.pixels();
          for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
              // The level darkens: 0 keeps the pixel and 255 makes it black.
              const unsigned k = level(channel(0, x, y));
              std::uint8_t* d = bytes(expected[std::size_t(y * width + x)]);
              for (int c = 0; c < 3; ++c) d[c] = T(k, d[c]);
            }
          r = g;
          surface->ShadeRect24(v.first(), v.stride(), &r);
          EXPECT_TRUE(same_pixels(v.pixels(), expected, std::max(width, 1))) << "ShadeRect24";
          // The x step of A must stay as it was even though the rows used its step of step, and
          // the row count is used up. The two gradient kernels above advance that step instead.
          EXPECT_EQ(r.a, advanced(0));
          EXPECT_EQ(r.stepA, g.stepA);
          EXPECT_EQ(r.height, 0);
          EXPECT_EQ(r.r, g.r);
        }
}

TEST(Blending, GradientEdgeCases) {
  Surface surface(KernelTable::plain);
  Picture<Px24> p(5, 3);
  std::memset(p.bits(), 90, std::size_t(p.stride()) * 3);
  // A constant red: 255 << 23 is the full level with the sign bit still clear. With every step at
  // zero, advancing adds nothing, so the whole record must come back byte for byte.
  BinGradientRecord red{5, 3, 0, 255 << 23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const BinGradientRecord before = red;
  surface->GradientFill24(p.bits(), p.stride(), &red);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(p.at(x, y), (Px24{0, 0, 255}));
  EXPECT_EQ(std::memcmp(&red, &before, sizeof red), 0);

  // Full level in A over the red left by the fill, so the black result shows that the pixels were
  // really darkened.
  BinGradientRecord dark{5, 3, 255 << 23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  surface->ShadeRect24(p.bits(), p.stride(), &dark);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(p.at(x, y), (Px24{0, 0, 0}));
  EXPECT_EQ(dark.height, 0);
}

TEST(Blending, CrossFadesMasksAndFadedCompositingFollowTheirRules) {
  std::mt19937 rng(21);
  for (KernelTable table : kTables)
    for (int width : kWidths)
      for (bool upward : {false, true})
        for (LONG opacity : {LONG{0}, LONG{1}, LONG{127}, LONG{255}, LONG(rng() % 256), LONG{0x1FF}}) {
          SCOPED_TRACE(trace(table, width, upward) + " opacity " + std::to_string(opacity));
          Surface surface(table);
          const int height = 3;
          Picture<Px24> src(width, height, 1), dst(width, height, 4);
          Picture<Px8> mask(width, height, 3);
          Picture<Px32> src32(width, height, 4);
          src.randomize(rng);
          mask.randomize(rng);
          src32.randomize(rng);  // straight colour: any bytes
          // The source runs in the opposite row direction to the destination, so a kernel that
          // applied one stride's sign to both would fail.
          const View<Px24> s{&src, !upward}, d{&dst, upward};
          const View<Px8> m{&mask, upward};
          const View<Px32> s32{&src32, !upward};
          // The low byte of the opacity, which the mmx rules and the table blend use. For 0x1FF it
          // is 255, while the rules that take the whole value work with 511.
          const unsigned low = unsigned(opacity) & 0xFF;
          using Byte = std::function<std::uint8_t(int sv, int dv)>;
          // The order matters: fresh destination bytes, then the expected values from them, then
          // the call that overwrites them. Each rule gets one source byte and one old destination
          // byte.
          auto expect24 = [&](const char* name, const Byte& rule, auto&& run) {
            dst.randomize(rng);
            std::vector<Px24> expected = d.pixels();
            std::vector<Px24> sp = s.pixels();
            for (std::size_t i = 0; i < expected.size(); ++i)
              for (int k = 0; k < 3; ++k) bytes(expected[i])[k] = rule(bytes(sp[i])[k], bytes(expected[i])[k]);
            run();
            EXPECT_TRUE(same_pixels(d.pixels(), expected, std::max(width, 1))) << name;
          };
          const bool plain = table == KernelTable::plain;
          // The weights add up to 255 but the shift divides by 256, so even equal inputs lose a
          // little: 255 over 255 gives 254.
          const Byte mmx = [&](int sv, int dv) { return std::uint8_t((sv * low + dv * (255 - low)) >> 8); };
          BlitBlock b = block_over(d, s);
          // The plain rule uses the whole opacity, so 0x1FF overshoots the source: 50 toward 100
          // at 511/256 gives 149.
          expect24("BlendConst24", plain ? Byte([&](int sv, int dv) { return trunc_toward(dv, sv, opacity, 256); }) : mmx,
                   [&] { surface->BlendConst24(&b, opacity); });
          expect24("BlendConstTable24",
                   plain ? Byte([&](int sv, int dv) { return std::uint8_t(T(255 - low, sv) + T(low, dv)); }) : mmx,
                   [&] { surface->BlendConstTable24(&b, opacity); });

          // FillByMask24 with a colour: m = 0 leaves the pixel.
          dst.randomize(rng);
          std::vector<Px24> expected = d.pixels();
          const std::vector<Px8> levels = m.pixels();
          // The fixed 200 keeps the colour from being black, which follows a different rule
          // checked below.
          const int colour[3] = {int(rng() % 256), int(rng() % 256), 200};
          for (std::size_t i = 0; i < expected.size(); ++i)
            if (levels[i].v != 0)
              for (int k = 0; k < 3; ++k) bytes(expected[i])[k] = trunc_toward(bytes(expected[i])[k], colour[k], levels[i].v, 256);
          b = block_over(d, m);
          surface->FillByMask24(&b, colour_value(unsigned(colour[0]), unsigned(colour[1]), unsigned(colour[2]), 0));
          EXPECT_TRUE(same_pixels(d.pixels(), expected, std::max(width, 1))) << "FillByMask24";

          // FillByMask24 with black is DarkenByMask24 (the opacity byte does not count).
          dst.randomize(rng);
          expected = d.pixels();
          // Black goes through the table instead of the truncating formula, and the difference
          // shows at full coverage: 200 becomes 0, where the formula would leave 1.
          for (std::size_t i = 0; i < expected.size(); ++i)
            for (int k = 0; k < 3; ++k) bytes(expected[i])[k] = T(levels[i].v, bytes(expected[i])[k]);
          surface->FillByMask24(&b, 0x000000FFu);
          EXPECT_TRUE(same_pixels(d.pixels(), expected, std::max(width, 1))) << "FillByMask24 black";

          // AlphaBlitFaded32: straight colour scaled by alpha and opacity, for every pixel.
          dst.randomize(rng);
          expected = d.pixels();
          const std::vector<Px32> sp = s32.pixels();
          for (std::size_t i = 0; i < expected.size(); ++i) {
            // Reordered to blue, green, red so that index k matches the destination bytes.
            const int sc[3] = {sp[i].b, sp[i].g, sp[i].r};
            for (int k = 0; k < 3; ++k)
              bytes(expected[i])[k] = trunc_toward(bytes(expected[i])[k], sc[k], std::int64_t(opacity) * sp[i].a, 65536);
          }
          // Opacity and alpha are multiplied first and divided by 65536 once, so there is a single
          // truncation. White at alpha 255 and opacity 255 over black gives 253.
          b = block_over(d, s32);
          surface->AlphaBlitFaded32(&b, opacity);
          EXPECT_TRUE(same_pixels(d.pixels(), expected, std::max(width, 1))) << "AlphaBlitFaded32";
        }
}

TEST(Blending, EdgeCasesOfTheCompositingKernels) {
  for (KernelTable table : kTables) {
    SCOPED_TRACE(table_name(table));
    Surface surface(table);
    // AlphaBlit32 of (128, 64, 64, 64) over white.
    Px32 s{128, 64, 64, 64};
    Px24 d{255, 255, 255};
    // The block lists destination pointer, stride, width and height, then source pointer and
    // stride. The 32-bit pixel is addressed by its alpha byte, which comes first.
    BlitBlock b{&d.b, 3, 1, 1, &s.a, 4, 0, 0, 0, 0};
    surface->AlphaBlit32(&b);
    // The colour is added as already multiplied by alpha: 64 + T(128, 255) = 64 + 127 = 191.
    // Treated as straight colour it would come out near 159.
    EXPECT_EQ(d, (Px24{191, 191, 191}));

    // DarkenByMask24 rows of four 255, 0 and 128 bytes.
    Px24 row[4];
    // Pairs of mask value and expected level over 200: full coverage blackens, none keeps, and the
    // middle value follows the table.
    for (const auto& [m, want] : {std::pair{255u, 0u}, std::pair{0u, 200u}, std::pair{128u, unsigned(T(128, 200))}}) {
      const Px8 mask[4] = {{std::uint8_t(m)}, {std::uint8_t(m)}, {std::uint8_t(m)}, {std::uint8_t(m)}};
      for (Px24& p : row) p = {200, 200, 200};
      b = {&row[0].b, 12, 4, 1, &mask[0].v, 4, 0, 0, 0, 0};
      surface->DarkenByMask24(&b);
      for (const Px24& p : row) EXPECT_EQ(p.g, want) << "mask " << m;
    }

    // FillByMask24 with white at full coverage over black gives 254.
    const Px8 full{255};
    d = {0, 0, 0};
    b = {&d.b, 3, 1, 1, &full.v, 1, 0, 0, 0, 0};
    surface->FillByMask24(&b, colour_value(255, 255, 255, 0));
    // 255 * 255 / 256 is cut to 254, so a full mask does not quite reach the colour with either
    // table.
    EXPECT_EQ(d, (Px24{254, 254, 254}));

    // BlendConstTable24 at full and no opacity.
    const Px24 from{255, 9, 120};
    Px24 to{255, 77, 3};
    b = {&to.b, 3, 1, 1, &from.b, 3, 0, 0, 0, 0};
    surface->BlendConstTable24(&b, 255);
    // The plain table reproduces the source exactly. The mmx weights lose one per channel: 255, 9
    // and 120 times 255 / 256 give 254, 8 and 119.
    EXPECT_EQ(to, (table == KernelTable::plain ? from : Px24{254, 8, 119}));
    // The first call overwrote the destination, so it is set again; the block still points at it
    // and needs no change.
    to = {255, 77, 3};
    surface->BlendConstTable24(&b, 0);
    // Zero opacity is not a no-op with the mmx table: 77 * 255 / 256 = 76 and 3 * 255 / 256 = 2.
    EXPECT_EQ(to, (table == KernelTable::plain ? Px24{255, 77, 3} : Px24{254, 76, 2}));
  }
}

}  // namespace
}  // namespace binsrv
