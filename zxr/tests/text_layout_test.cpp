// Measuring, fitting and placing strings of a font with made-up metrics.
#include <gtest/gtest.h>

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
