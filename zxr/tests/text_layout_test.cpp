// Measuring, fitting and placing strings of a font with made-up metrics.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernels/text_layout.h"

namespace zxr {
namespace {

// A font whose codes 'a'-'z' all have the given left bearing and advance, and a 2 x 3 glyph.
struct MadeUpFont {
  ZxrFont font{};
  BYTE atlas[64] = {};
  MadeUpFont(std::int16_t left, std::int16_t advance) {
    font.pixelFormat = 2;
    font.atlasStride = 8;
    for (int c = 'a'; c <= 'z'; ++c) {
      font.metrics[c] = {left, 1, advance, 4};
      font.glyphs[c] = {atlas, 2, 3};
    }
  }
};

TEST(TextLayout, MeasureRoundsTheSumUp) {
  struct Case {
    std::int16_t left;
    std::int16_t advance;
    const char* text;
    LONG width;
  };
  const Case cases[] = {
      {0, 2560, "", 0},         {0, 2560, "a", 10},      {0, 2561, "a", 11},
      {0, 1024, "abc", 12},     {-256, 1024, "ab", 6},   {0, 2560, "A!", 0},  // codes without metrics
      {0, 128, "aaa", 2},
  };
  for (const Case& c : cases) {
    MadeUpFont f(c.left, c.advance);
    EXPECT_EQ(measure_text(f.font, c.text), c.width) << c.text << " " << c.left << "/" << c.advance;
  }
}

TEST(TextLayout, FitCountsCharactersBelowTheLimit) {
  struct Case {
    std::int16_t advance;
    const char* text;
    LONG width;
    LONG count;
  };
  const Case cases[] = {
      {1024, "abcdef", 10, 2},  // after two 2,303, after three 3,327 >= 2,560
      {1024, "abcdef", 0, 0},   {1024, "abcdef", -5, 0},
      {1024, "ab", 100, 2},     // the string ends first
      {1024, "abcdef", 9, 2},   // 2,303 < 2,304: the second still fits
      {1024, "abcdef", 8, 1},
      {0, "abc", 1, 3},         // 255 stays below 256
  };
  for (const Case& c : cases) {
    MadeUpFont f(0, c.advance);
    EXPECT_EQ(fit_text(f.font, c.text, c.width), c.count) << c.text << " in " << c.width;
  }
}

std::vector<GlyphPiece> line(const ZxrFont& font, const char* text, LONG x, LONG y, DrawBounds bounds) {
  std::vector<GlyphPiece> pieces;
  lay_out_line(font, text, x, y, bounds, [&](const GlyphPiece& p) { pieces.push_back(p); });
  return pieces;
}

TEST(TextLayout, PenRoundsGlyphPositionsToNearest) {
  // Advance 1.5 pixels: the pen is at 0.5, 2.0, 3.5, 5.0 (in pixels, half a pixel in), so the
  // glyphs start at columns 0, 1, 3, 4 (bearing 0) or one further with a bearing of 0.5.
  for (const auto& [left, columns] : {std::pair<std::int16_t, std::vector<LONG>>{0, {10, 11, 13, 14}},
                                      std::pair<std::int16_t, std::vector<LONG>>{128, {10, 12, 13, 15}}}) {
    MadeUpFont f(left, static_cast<std::int16_t>(384 - left));
    const auto pieces = line(f.font, "abcd", 10, 20, {100, 100});
    ASSERT_EQ(pieces.size(), 4u);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i].x, columns[i]) << i;
      EXPECT_EQ(pieces[i].y, 21);
    }
  }
}

TEST(TextLayout, PiecesAreCutToTheBounds) {
  MadeUpFont f(0, 768);  // 3-pixel advance, 2 x 3 glyphs one row below the line top
  struct Case {
    LONG x, y;
    DrawBounds bounds;
    std::vector<GlyphPiece> expected;  // glyph pointer not compared
  };
  const Case cases[] = {
      {0, 0, {100, 100}, {{nullptr, 0, 1, 0, 0, 2, 3}, {nullptr, 3, 1, 0, 0, 2, 3}}},
      {-1, -2, {100, 100}, {{nullptr, 0, 0, 1, 1, 1, 2}, {nullptr, 2, 0, 0, 1, 2, 2}}},
      {0, 0, {4, 3}, {{nullptr, 0, 1, 0, 0, 2, 2}, {nullptr, 3, 1, 0, 0, 1, 2}}},
      {-5, 0, {100, 100}, {}},
      {0, 0, {0, 0}, {}},
  };
  for (const Case& c : cases) {
    const auto pieces = line(f.font, "ab", c.x, c.y, c.bounds);
    ASSERT_EQ(pieces.size(), c.expected.size()) << c.x << "," << c.y;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const GlyphPiece& p = pieces[i];
      const GlyphPiece& e = c.expected[i];
      EXPECT_EQ(std::vector<LONG>({p.x, p.y, p.sourceX, p.sourceY, p.width, p.height}),
                std::vector<LONG>({e.x, e.y, e.sourceX, e.sourceY, e.width, e.height}))
          << c.x << "," << c.y << " piece " << i;
    }
  }
}

}  // namespace
}  // namespace zxr

namespace zxr {
namespace {

// A font with a 1 x 1 glyph for every printable ASCII code, for the byte codes of é and ß, for
// the extra entries of Ü, ñ, ô and Ł, and the replacement mark; each glyph its own atlas pixel.
struct ExtendedFont {
  ZxrFont font{};
  BYTE atlas[4 * 512] = {};
  BYTE extraAtlas[4 * 512] = {};
  void byte_code(int code) {
    font.metrics[code] = {0, 1, 256, 2};
    font.glyphs[code] = {atlas + 4 * code, 1, 1};
  }
  void extra(int entry) {
    font.extraMetrics[entry] = {0, 1, 512, 2};
    font.extraGlyphs[entry] = {extraAtlas + 4 * entry, 1, 1};
  }
  ExtendedFont() {
    font.pixelFormat = 2;
    font.atlasStride = 4 * 512;
    font.extraAtlas = extraAtlas;
    font.extraAtlasStride = 4 * 512;
    for (int code = 32; code <= 126; ++code) byte_code(code);
    for (int code : {0xE9, 0xDF}) byte_code(code);
    for (int code : {0xDC, 0xF1, 0xF4}) extra(code - 128);
    extra(128 + 0x41);  // U+0141
    extra(kReplacementEntry);
  }
};

// Which glyph draws each character: {true, entry} for an extra glyph, {false, code} otherwise.
using Expected = std::vector<std::pair<bool, int>>;

TEST(TextLayout, CharactersBeyondAsciiDrawFromTheirCodeTheirExtraEntryOrTheMark) {
  const ExtendedFont f;
  const auto ascii = [](const char* text) {
    Expected e;
    for (const char* p = text; *p != '\0'; ++p) e.push_back({false, static_cast<unsigned char>(*p)});
    return e;
  };
  const auto join = [](std::initializer_list<Expected> parts) {
    Expected e;
    for (const Expected& p : parts) e.insert(e.end(), p.begin(), p.end());
    return e;
  };
  struct Case {
    const char* text;
    Expected glyphs;
  };
  const Case cases[] = {
      {"caf\xC3\xA9", join({ascii("caf"), {{false, 0xE9}}})},
      {"Stra\xC3\x9F" "e", join({ascii("Stra"), {{false, 0xDF}}, ascii("e")})},
      {"\xC3\x9Crlaub \xC3\xB1 \xC3\xB4", join({{{true, 0xDC - 128}}, ascii("rlaub "), {{true, 0xF1 - 128}},
                                                    ascii(" "), {{true, 0xF4 - 128}}})},
      {"\xC5\x81" "odz", join({{{true, 128 + 0x41}}, ascii("odz")})},
      // A byte that starts no UTF-8 sequence is its code page 1252 character.
      {"caf\xE9!", join({ascii("caf"), {{false, 0xE9}}, ascii("!")})},
      // Characters the font lacks: CJK, ç (neither its code nor its extra entry has a glyph).
      {"a\xE4\xB8\xAD" "b\xC3\xA7", join({ascii("a"), {{true, kReplacementEntry}}, ascii("b"),
                                               {{true, kReplacementEntry}}})},
      {"Plain ASCII ~", ascii("Plain ASCII ~")},
  };
  for (const Case& c : cases) {
    std::vector<const ZxrGlyph*> drawn;
    std::vector<LONG> strides;
    lay_out_line(f.font, c.text, 0, 0, {1000, 10}, [&](const GlyphPiece& p) {
      drawn.push_back(p.glyph);
      strides.push_back(p.stride);
    });
    std::vector<const ZxrGlyph*> expected;
    for (const auto& [extra, index] : c.glyphs) expected.push_back(extra ? &f.font.extraGlyphs[index] : &f.font.glyphs[index]);
    EXPECT_EQ(drawn, expected) << c.text;
    EXPECT_EQ(strides, std::vector<LONG>(expected.size(), 4 * 512)) << c.text;
    // Byte codes advance one pixel, extra glyphs two.
    LONG width = 0;
    for (const auto& g : c.glyphs) width += g.first ? 2 : 1;
    EXPECT_EQ(measure_text(f.font, c.text), width) << c.text;
  }
}

TEST(TextLayout, FittingNeverSplitsACharacter) {
  const ExtendedFont f;
  // é takes two bytes and one pixel, Ł two bytes and two pixels, 中 three bytes and two pixels.
  const std::string text = "\xC3\xA9" "a\xC5\x81\xE4\xB8\xAD\xC3\xA9" "b";
  const std::vector<LONG> starts = {0, 2, 3, 5, 8, 10, 11};
  for (LONG width = 0; width <= 12; ++width) {
    const LONG count = fit_text(f.font, text, width);
    EXPECT_NE(std::find(starts.begin(), starts.end(), count), starts.end()) << width << ": " << count;
  }
  EXPECT_EQ(fit_text(f.font, text, 3), 3);   // é, a: 2 pixels (the sum 767 stays below 768)
  EXPECT_EQ(fit_text(f.font, text, 4), 3);   // Ł would end at 4
  EXPECT_EQ(fit_text(f.font, text, 5), 5);
  EXPECT_EQ(fit_text(f.font, text, 100), static_cast<LONG>(text.size()));
}

}  // namespace
}  // namespace zxr
