// Building glyph fonts from made-up outlines: coverage levels, sub-pixel phase, atlas packing,
// metrics, and the fonts that cannot be built.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "kernels/buffers.h"
#include "fake_glyph_source.h"
#include "kernels/glyph_font.h"
#include "zxr/zxr_result.h"
#include "zxr/zxr_types.h"

namespace zxr {
namespace {

struct BuiltFont {
  ZxrFont font{};
  HRESULT result = 0;
  ~BuiltFont() { free_buffer(font.atlas); }
};

std::array<BYTE, ZXR_CHARACTER_CODES> set_of(std::initializer_list<int> codes) {
  std::array<BYTE, ZXR_CHARACTER_CODES> set{};
  for (int c : codes) set[static_cast<std::size_t>(c)] = 1;
  return set;
}

void build(BuiltFont& built, FakeSource& source, LONG height, LONG ascent16, DWORD colour,
           const std::array<BYTE, ZXR_CHARACTER_CODES>& set) {
  built.result = build_glyph_font(source, height, ascent16, colour, set, built.font);
}

const BYTE* pixel(const ZxrFont& font, int code, int row, int column) {
  return font.glyphs[code].pixels + row * font.atlasStride + column * 4;
}

TEST(GlyphFont, CoverageScalesTheColourAlpha) {
  struct Case {
    const char* name;
    bool (*rows)(UINT);
    UINT width;
    DWORD colour;  // alpha low, then blue, green, red
    int alpha;
  };
  const Case cases[] = {
      {"whole block, opaque", [](UINT) { return true; }, 16, 0x3060C0FFu, 255},
      {"half the rows, opaque", [](UINT y) { return y < 8; }, 16, 0x3060C0FFu, 128},
      {"whole block, half alpha", [](UINT) { return true; }, 16, 0x3060C080u, 128},
      {"one column of 16 rows", [](UINT) { return true; }, 1, 0x3060C0FFu, 16},
      {"nothing set", [](UINT) { return false; }, 16, 0x3060C0FFu, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSource source;
    source.glyphs[65] = block_glyph(c.width, 16, 256, 0, c.rows);
    BuiltFont built;
    build(built, source, 16, 256, c.colour, set_of({65}));
    ASSERT_EQ(built.result, 0);
    const BYTE* p = pixel(built.font, 65, 0, 0);
    const int blue = (c.colour >> 8) & 0xFF, green = (c.colour >> 16) & 0xFF, red = c.colour >> 24;
    EXPECT_EQ(p[0], c.alpha);
    EXPECT_EQ(p[1], blue * c.alpha / 255);
    EXPECT_EQ(p[2], green * c.alpha / 255);
    EXPECT_EQ(p[3], red * c.alpha / 255);
  }
}

TEST(GlyphFont, PhaseSplitsRowsAndAGlyphMayReachTheSpareRow) {
  // Black box 16 x 16 sixteenths starting 8 sixteenths below the line's top: its rows fall half
  // into pixel row 0 and half into pixel row 1, one row more than the atlas holds.
  FakeSource source;
  source.glyphs[66] = block_glyph(16, 16, 256, 8, [](UINT) { return true; });
  BuiltFont built;
  build(built, source, 16, 256, 0xFFFFFFFFu, set_of({66}));
  ASSERT_EQ(built.result, 0);
  const ZxrFont& f = built.font;
  EXPECT_EQ(f.atlasHeight, 1);
  EXPECT_EQ(f.glyphs[66].height, 2);
  EXPECT_EQ(f.metrics[66].top, 0);
  EXPECT_EQ(f.metrics[66].bottom, 2);
  EXPECT_EQ(f.top, 0);
  EXPECT_EQ(f.bottom, 2);
  EXPECT_EQ(pixel(f, 66, 0, 0)[0], 128);
  EXPECT_EQ(pixel(f, 66, 1, 0)[0], 128);
  EXPECT_EQ(pixel(f, 66, 1, 0), f.atlas + f.atlasStride);  // the spare row below the atlas
}

TEST(GlyphFont, GlyphAboveTheLineTopKeepsItsTopRows) {
  // The black box starts 4 sixteenths above the line's top: it begins in pixel row -1 with
  // 4 of its rows, the other 12 fall into row 0. No row is lost.
  FakeSource source;
  source.glyphs[67] = block_glyph(16, 16, 256, -4, [](UINT) { return true; });
  BuiltFont built;
  build(built, source, 16, 256, 0xFFFFFFFFu, set_of({67}));
  ASSERT_EQ(built.result, 0);
  const ZxrFont& f = built.font;
  EXPECT_EQ(f.metrics[67].top, -1);
  EXPECT_EQ(f.glyphs[67].height, 2);
  EXPECT_EQ(f.top, -1);
  EXPECT_EQ(pixel(f, 67, 0, 0)[0], 64);
  EXPECT_EQ(pixel(f, 67, 1, 0)[0], 191);  // (192 x 255 + 128) >> 8
}

TEST(GlyphFont, MetricsAndAtlasPackingInCodeOrder) {
  FakeSource source;
  // Code 90: 40 x 32 sixteenths (3 x 2 pixels), origin (5, ascent - 16), advance 48.
  FakeGlyph z = block_glyph(40, 32, 320, 16, [](UINT) { return true; });
  z.outline.originX = 5;
  z.outline.cellIncrement = 48;
  source.glyphs[90] = z;
  // Code 70: 16 x 16 at the line's top.
  source.glyphs[70] = block_glyph(16, 16, 320, 0, [](UINT) { return true; });
  // Code 32: a space, whose black box has no height: it advances but takes no atlas room.
  FakeGlyph space;
  space.outline = {16, 0, 0, 0, 64};
  source.glyphs[32] = space;
  // Code 71: the system knows no metrics: it stays all zero.
  FakeGlyph unknown = block_glyph(16, 16, 320, 0, [](UINT) { return true; });
  unknown.metricsFail = true;
  source.glyphs[71] = unknown;

  BuiltFont built;
  build(built, source, 20, 320, 0x000000FFu, set_of({90, 70, 32, 71}));
  ASSERT_EQ(built.result, 0);
  const ZxrFont& f = built.font;
  EXPECT_EQ(f.pixelFormat, ZXR_FORMAT_ARGB32);
  EXPECT_EQ(f.atlasWidth, 1 + 3);
  EXPECT_EQ(f.atlasStride, 16);
  EXPECT_EQ(f.atlasHeight, 2);
  EXPECT_EQ(f.glyphs[70].pixels, f.atlas);
  EXPECT_EQ(f.glyphs[90].pixels, f.atlas + 4);
  EXPECT_EQ(f.glyphs[90].width, 3);
  EXPECT_EQ(f.glyphs[90].height, 2);

  const ZxrGlyphMetrics& m = f.metrics[90];
  EXPECT_EQ(m.left, 5 * 16);
  EXPECT_EQ(m.top, 1);
  EXPECT_EQ(m.advance, (48 - 5) * 16);
  EXPECT_EQ(m.bottom, 3);
  EXPECT_EQ(f.metrics[32].advance, 64 * 16);
  EXPECT_EQ(f.glyphs[32].pixels, nullptr);
  const ZxrGlyphMetrics zero{};
  EXPECT_EQ(std::memcmp(&f.metrics[71], &zero, sizeof zero), 0);
  EXPECT_EQ(f.glyphs[71].pixels, nullptr);
  EXPECT_EQ(std::memcmp(&f.metrics[72], &zero, sizeof zero), 0);  // not wanted
  EXPECT_EQ(f.top, 0);
  EXPECT_EQ(f.bottom, 3);
  // Partly covered last column of code 90 (8 of 16 columns): half alpha.
  EXPECT_EQ(pixel(f, 90, 0, 2)[0], 128);
}

TEST(GlyphFont, UnusableBitmapsLeaveTheCodeWithoutGlyph) {
  FakeSource source;
  FakeGlyph failing = block_glyph(16, 16, 256, 0, [](UINT) { return true; });
  failing.bitmapFail = true;
  source.glyphs[65] = failing;
  // An answer larger than the metrics promised cannot be read from the space made for it.
  FakeGlyph growing = block_glyph(16, 16, 256, 0, [](UINT) { return true; });
  growing.bitmapDiffers = true;
  growing.bitmapOutline = {64, 64, 0, 256, 16};
  source.glyphs[66] = growing;
  FakeGlyph good = block_glyph(16, 16, 256, 0, [](UINT) { return true; });
  source.glyphs[67] = good;
  BuiltFont built;
  build(built, source, 16, 256, 0xFFFFFFFFu, set_of({65, 66, 67}));
  ASSERT_EQ(built.result, 0);
  for (int code : {65, 66}) {
    EXPECT_EQ(built.font.glyphs[code].pixels, nullptr) << code;
    EXPECT_EQ(built.font.metrics[code].advance, 16 * 16) << code;
  }
  EXPECT_EQ(built.font.glyphs[67].pixels, built.font.atlas);
}

TEST(GlyphFont, FontsThatCannotBeBuilt) {
  struct Case {
    const char* name;
    std::array<BYTE, ZXR_CHARACTER_CODES> set;
    HRESULT result;
  };
  FakeSource source;
  FakeGlyph flat;  // known but without outline: an empty black box
  flat.outline = {0, 0, 0, 0, 100};
  source.glyphs[32] = flat;
  FakeGlyph huge = block_glyph(16, 16, 256, 0, [](UINT) { return true; });
  huge.outline.cellIncrement = 4096;  // 4096 x 16 does not fit a 16-bit metric
  source.glyphs[200] = huge;
  const Case cases[] = {
      {"no wanted code", set_of({}), ZXR_E_FONT_SELECT},
      {"only codes without outlines", set_of({32, 7}), ZXR_E_FONT_SELECT},
      {"advance beyond 16 bits", set_of({200}), ZXR_E_FONT_CREATE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuiltFont built;
    build(built, source, 16, 256, 0xFFFFFFFFu, c.set);
    EXPECT_EQ(built.result, c.result);
  }
}

TEST(GlyphFont, DescriptionAskedOfTheSystem) {
  struct Case {
    LONG weight;
    LONG systemWeight;
  };
  for (const Case c : {Case{25, 100}, Case{50, 400}, Case{75, 700}, Case{6, 600}, Case{0, 0}}) {
    EXPECT_EQ(describe_glyph_font("Arial", 12, c.weight).lfWeight, c.systemWeight) << c.weight;
  }
  const LOGFONTA d = describe_glyph_font("A face name far longer than thirty-one characters", 12, 50);
  EXPECT_EQ(d.lfHeight, 192);
  EXPECT_EQ(d.lfCharSet, ANSI_CHARSET);
  EXPECT_EQ(std::string(d.lfFaceName), std::string("A face name far longer than thirty-one characters").substr(0, 31));
  EXPECT_EQ(bitmap_row_bytes(1), 4u);
  EXPECT_EQ(bitmap_row_bytes(33), 8u);
  EXPECT_EQ(bitmap_row_bytes(64), 8u);
}

}  // namespace
}  // namespace zxr
