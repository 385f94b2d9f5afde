// Glyph fonts and text of the drawing surface: fonts built from made-up outlines (coverage
// levels, the uncounted 16th row, phases, placements, the spare row, code 200, the font that
// cannot be built), measuring and fitting in 1/256 pixel, clipped lines against the whole line
// cut to the box, wrapping at spaces and past 255 characters, and goldens with the pinned font.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "binsrv/draw_surface.h"
#include "fake_glyph_source.h"
#include "frame/class_table.h"
#include "norv/test_support.h"
#include "draw_support.h"
#include "text/glyph_font_build.h"
#include "text/text_layout.h"
#include "zxr/zxr_result.h"
#include "norv/utf8_text.h"

namespace {

using zxr::block_glyph;
using zxr::FakeSource;

constexpr LONG kAscent16 = 160;  // 10 pixels
constexpr DWORD kWhite = 0xFFFFFFFF;

std::array<BYTE, BIN_CHARACTER_CODES> set_of(std::initializer_list<int> codes) {
  std::array<BYTE, BIN_CHARACTER_CODES> set{};
  for (int c : codes) set[static_cast<std::size_t>(c)] = 1;
  return set;
}

// A font built from made-up outlines, freed at the end of its scope.
struct MadeFont {
  BinGlyphFont* font = binsrv::allocate_glyph_font();
  HRESULT result = E_FAIL;
  MadeFont(FakeSource& source, std::initializer_list<int> codes, DWORD colour = kWhite, LONG height = 12) {
    result = binsrv::build_coverage_font(source, height, kAscent16, colour, set_of(codes), *font);
  }
  ~MadeFont() { binsrv::free_glyph_font(font); }
  MadeFont(const MadeFont&) = delete;
  MadeFont& operator=(const MadeFont&) = delete;
  const BinGlyphFont& operator*() const { return *font; }
};

// 'a': 2 x 3 pixels, full, 1 pixel right of the pen and advancing 3; 'b': 3 x 2 pixels, full,
// advancing 4; ' ': no image, advancing 2; code 200: 1 x 1, advancing 2.
FakeSource letters() {
  FakeSource source;
  auto all = [](UINT) { return true; };
  source.glyphs['a'] = block_glyph(32, 48, kAscent16, 16, all);
  source.glyphs['a'].outline.originX = 16;
  source.glyphs['a'].outline.cellIncrement = 64;
  source.glyphs['b'] = block_glyph(48, 32, kAscent16, 32, all);
  source.glyphs['b'].outline.cellIncrement = 64;
  source.glyphs[' '].outline = {0, 0, 0, 0, 32};
  source.glyphs[200] = block_glyph(16, 16, kAscent16, 0, all);
  source.glyphs[200].outline.cellIncrement = 32;
  return source;
}

TEST(GlyphFont, TheGammaCurveAndItsFullCell) {
  EXPECT_EQ(binsrv::coverage_level(0), 0);
  EXPECT_EQ(binsrv::coverage_level(240), 244);
  EXPECT_EQ(binsrv::coverage_level(256), 255);
  EXPECT_EQ(binsrv::coverage_level(128), 157);  // trunc(0.5 + 255 x 0.5^0.7)
}

TEST(GlyphFont, PlacementsImagesAndTheBlockFollowTheOutlines) {
  FakeSource source = letters();
  MadeFont made(source, {'a', 'b', ' ', 200});
  ASSERT_EQ(made.result, 0);
  const BinGlyphFont& f = *made;
  EXPECT_EQ(f.format, 6);
  EXPECT_EQ(f.colour, kWhite);
  // left = floor((originX + 8) / 16) x 256, advance = floor((cell - originX + 8) / 16) x 256.
  struct Case {
    int code;
    SHORT left, top, advance;
    WORD bottom, width, height;
  };
  for (const Case c : {Case{'a', 256, 1, 768, 4, 2, 3}, Case{'b', 0, 2, 1024, 4, 3, 2}, Case{' ', 0, 10, 512, 10, 0, 0},
                       Case{200, 0, 0, 512, 1, 1, 1}}) {
    const BinGlyphPlacement& p = f.placement[c.code];
    EXPECT_EQ(std::tie(p.left, p.top, p.advance, p.bottom), std::tie(c.left, c.top, c.advance, c.bottom)) << c.code;
    EXPECT_EQ(f.images[c.code].width, c.width) << c.code;
    EXPECT_EQ(f.images[c.code].height, c.height) << c.code;
    EXPECT_EQ(f.images[c.code].pixels == nullptr, c.width == 0) << c.code;
  }
  // Images side by side in code order (space has none); one spare row below the tallest.
  EXPECT_EQ(f.blockWidth, 2 + 3 + 1);
  EXPECT_EQ(f.blockHeight, 3 + 1);
  EXPECT_EQ(f.images['a'].pixels, f.block);
  EXPECT_EQ(f.images['b'].pixels, f.block + 2);
  EXPECT_EQ(f.images[200].pixels, f.block + 5);
  EXPECT_EQ(f.minimumTop, 0);
  EXPECT_EQ(f.maximumBottom, 4);
  // A full cell counts 240 bits: coverage 244 scaled by the colour's low byte 255.
  EXPECT_EQ(f.images['a'].pixels[0], 243);
}

TEST(GlyphFont, CoverageCountsFifteenRowsScaledByTheColoursLowByte) {
  struct Case {
    UINT onlyRow;  // the one set row of a 16 x 16 cell
    DWORD colour;
    BYTE expected;
  };
  const Case cases[] = {
      {15, kWhite, 0},                                         // the 16th row is not counted
      {0, kWhite, static_cast<BYTE>((binsrv::coverage_level(16) * 255 + 128) >> 8)},
      {0, 0x00FF0080, static_cast<BYTE>((binsrv::coverage_level(16) * 0x80 + 128) >> 8)},
  };
  for (const Case& c : cases) {
    FakeSource source;
    source.glyphs['x'] = block_glyph(16, 16, kAscent16, 0, [&](UINT y) { return y == c.onlyRow; });
    MadeFont made(source, {'x'}, c.colour);
    ASSERT_EQ(made.result, 0);
    EXPECT_EQ((*made).images['x'].pixels[0], c.expected) << c.onlyRow;
  }
}

TEST(GlyphFont, APhasePushesTheImageIntoTheSpareRow) {
  FakeSource source;
  // 16 rows starting 8 sixteenths below a pixel row: two image rows of 8 bits each.
  source.glyphs['x'] = block_glyph(16, 16, kAscent16, 8, [](UINT) { return true; });
  MadeFont made(source, {'x'});
  ASSERT_EQ(made.result, 0);
  const BinGlyphFont& f = *made;
  EXPECT_EQ(f.blockHeight, 2);
  EXPECT_EQ(f.images['x'].height, 2);
  EXPECT_EQ(f.images['x'].pixels[0], (binsrv::coverage_level(7 * 16) * 255 + 128) >> 8);  // rows 8-14
  EXPECT_EQ(f.images['x'].pixels[f.blockStride], (binsrv::coverage_level(8 * 16) * 255 + 128) >> 8);
}

TEST(GlyphFont, FontsWithoutAnyGlyphAreRefused) {
  FakeSource source = letters();
  MadeFont none(source, {});
  EXPECT_EQ(none.result, ZXR_E_FONT_SELECT);
  MadeFont spaceOnly(source, {' '});
  EXPECT_EQ(spaceOnly.result, ZXR_E_FONT_SELECT);
  source.glyphs['a'].metricsFail = true;
  MadeFont failing(source, {'a'});
  EXPECT_EQ(failing.result, ZXR_E_FONT_SELECT);
}

TEST(GlyphFont, CharacterSets) {
  binsrv::test::Drawing drawing;
  IDrawSurface* draw = drawing.get();
  std::array<BYTE, BIN_CHARACTER_CODES> set{};
  set.fill(7);
  EXPECT_EQ(draw->GetDefaultCharacterSet(set.data()), S_OK);
  for (int code = 0; code < BIN_CHARACTER_CODES; ++code) {
    EXPECT_EQ(set[static_cast<std::size_t>(code)] != 0, (code >= 32 && code <= 126) || code == 169) << code;
  }
  const std::array<BYTE, BIN_CHARACTER_CODES> before = set;
  EXPECT_EQ(draw->AddToCharacterSet(set.data(), ""), S_OK);
  EXPECT_EQ(set, before);
  EXPECT_EQ(draw->AddToCharacterSet(set.data(), "\xC8\x01"), S_OK);
  EXPECT_NE(set[200], 0);
  EXPECT_NE(set[1], 0);
}

TEST(TextLayout, MeasuringStartsThePenAt255) {
  FakeSource source = letters();
  MadeFont made(source, {'a', 'b', ' '});
  const BinGlyphFont& f = *made;
  struct Case {
    const char* text;
    LONG width;
  };
  // "ab": ((255 + left[a] + advance[a] + left[b]) >> 8) + width[b] = ((255 + 256 + 768) >> 8) + 3.
  for (const Case c : {Case{"ab", 4 + 3}, Case{"a", ((255 + 256) >> 8) + 2}, Case{"", (255 >> 8) + 0},
                       Case{"ba", ((255 + 1024 + 256) >> 8) + 2}}) {
    EXPECT_EQ(binsrv::measure_text(f, c.text), c.width) << c.text;
  }
}

TEST(TextLayout, FittingCountsTheCharacterThatReachesTheLimit) {
  FakeSource source = letters();
  MadeFont made(source, {'a', 'b'});
  struct Case {
    const char* text;
    LONG maximumWidth, count;
  };
  // Each 'b' moves the pen 4 pixels from 255/256.
  for (const Case c : {Case{"bbb", 0, 0}, Case{"bbb", 1, 1}, Case{"bbb", 4, 1}, Case{"bbb", 5, 2}, Case{"bbb", 13, 4},
                       Case{"", 5, 1}, Case{"bbb", 12, 3}}) {
    EXPECT_EQ(binsrv::fit_text(*made, c.text, c.maximumWidth), c.count) << c.text << " in " << c.maximumWidth;
  }
}

// Glyph pieces drawn by the layout into a coverage picture (the maximum of overlapping pieces).
struct Canvas {
  static constexpr int kWidth = 64, kHeight = 40;
  std::vector<int> px = std::vector<int>(kWidth * kHeight, 0);
  int outside = 0;
  binsrv::PieceSink sink(const BinGlyphFont& font) {
    return [this, &font](const binsrv::GlyphPiece& p) {
      for (LONG r = 0; r < p.height; ++r)
        for (LONG c = 0; c < p.width; ++c) {
          const LONG x = p.x + c, y = p.y + r;
          if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) {
            ++outside;
            continue;
          }
          const BYTE v = p.image->pixels[(p.sourceY + r) * font.blockStride + p.sourceX + c];
          px[static_cast<std::size_t>(y * kWidth + x)] = std::max<int>(px[static_cast<std::size_t>(y * kWidth + x)], v);
        }
    };
  }
  int at(int x, int y) const { return px[static_cast<std::size_t>(y * kWidth + x)]; }
};

TEST(TextLayout, AClippedLineIsTheWholeLineCutToTheBox) {
  FakeSource source = letters();
  MadeFont made(source, {'a', 'b', ' ', 200});
  const RECT boxes[] = {{0, 0, 30, 10}, {3, 0, 9, 10}, {1, 2, 6, 3}, {-4, -1, 12, 3}, {5, 1, 30, 4}, {20, 0, 40, 10}};
  for (const RECT& box : boxes) {
    const LONG x = 10, y = 12;
    Canvas whole, clipped;
    binsrv::lay_out_line(*made, "ab a\xC8 bab", x - box.left, y - box.top, whole.sink(*made));
    binsrv::lay_out_clipped(*made, "ab a\xC8 bab", x, y, box, clipped.sink(*made));
    for (int py = 0; py < Canvas::kHeight; ++py)
      for (int px = 0; px < Canvas::kWidth; ++px) {
        const bool inside = px >= x && px < x + (box.right - box.left) && py >= y && py < y + (box.bottom - box.top);
        ASSERT_EQ(clipped.at(px, py), inside ? whole.at(px, py) : 0)
            << "box " << box.left << "," << box.top << "," << box.right << "," << box.bottom << " at " << px << "," << py;
      }
  }
}

// The lines a wrapped text breaks into: the x of each piece's line start and its y.
std::vector<std::pair<LONG, LONG>> piece_origins(const BinGlyphFont& font, std::string_view text, LONG maximumWidth,
                                                 const RECT& box) {
  std::vector<std::pair<LONG, LONG>> out;
  binsrv::lay_out_wrapped(font, text, 0, 0, box, maximumWidth,
                          [&](const binsrv::GlyphPiece& p) { out.emplace_back(p.x, p.y - font.placement['b'].top); });
  return out;
}

TEST(TextLayout, WrappingBreaksAtSpacesAndInsideLongWords) {
  FakeSource source = letters();
  MadeFont made(source, {'b', ' '});
  const RECT tall{0, 0, 100, 100};
  // "bb bb bb" within 10 pixels: "bb" (8) fits, "bb b" (18) does not, so every line holds one word.
  // Lines are maximum bottom (4) + minimum top (2) = 6 rows apart.
  using Origins = std::vector<std::pair<LONG, LONG>>;
  EXPECT_EQ(piece_origins(*made, "bb bb bb", 10, tall), (Origins{{0, 0}, {4, 0}, {0, 6}, {4, 6}, {0, 12}, {4, 12}}));
  // Wide enough for two words: the space between them stays.
  EXPECT_EQ(piece_origins(*made, "bb bb bb", 20, tall), (Origins{{0, 0}, {4, 0}, {10, 0}, {14, 0}, {0, 6}, {4, 6}}));
  // No space: the word breaks where it overflows, and the character that overflowed starts the
  // next line without being counted there (so that line takes one more).
  EXPECT_EQ(piece_origins(*made, "bbbbb", 9, tall), (Origins{{0, 0}, {4, 0}, {0, 6}, {4, 6}, {8, 6}}));
  // Narrower than the first character: nothing.
  EXPECT_TRUE(piece_origins(*made, "bb bb", 3, tall).empty());
  // A box for one line only: the rest is not drawn.
  EXPECT_EQ(piece_origins(*made, "bb bb bb", 10, RECT{0, 0, 100, 6}), (Origins{{0, 0}, {4, 0}}));
}

TEST(TextLayout, WrappingKeepsEveryLineOfATextLongerThan255Characters) {
  FakeSource source = letters();
  MadeFont made(source, {'b', ' '});
  std::string text;
  for (int i = 0; i < 100; ++i) text += "bb ";  // 300 characters, 200 glyphs, 100 lines
  const auto origins = piece_origins(*made, text, 10, RECT{0, 0, 100, 1000});
  ASSERT_EQ(origins.size(), 200u);
  EXPECT_EQ(origins.back(), (std::pair<LONG, LONG>{4, 99 * 6}));
}

// Through the drawing surface with the pinned sans font: measures, fits, and pictures of clipped
// and wrapped text and of code 200.
class PinnedText : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!norv::test::pinned_fonts_installed()) GTEST_SKIP() << "the pinned fonts are not installed";
    draw_ = drawing_.get();
    ASSERT_NE(draw_, nullptr);
    std::array<BYTE, BIN_CHARACTER_CODES> set{};
    draw_->GetDefaultCharacterSet(set.data());
    draw_->AddToCharacterSet(set.data(), "\xC8");
    ASSERT_EQ(draw_->CreateFont(&font_, "Verdana", 12, 50, 0x202080FF, set.data()), S_OK);
  }
  void TearDown() override {
    if (draw_ != nullptr) draw_->FreeFont(font_);
  }
  // A white picture drawn by `paint`, compared with its golden.
  ::testing::AssertionResult picture(int width, int height, const char* golden, auto paint) {
    std::vector<BYTE> bits(static_cast<std::size_t>(width * 3 * height), 0xFF);
    const BinSurfaceDescriptor surface{0, static_cast<SHORT>(width), static_cast<SHORT>(height), bits.data(), width * 3};
    paint(surface);
    std::vector<std::uint32_t> pixels;
    for (std::size_t i = 0; i < bits.size(); i += 3) pixels.push_back(bits[i] | bits[i + 1] << 8 | bits[i + 2] << 16);
    return norv::test::matches_golden(pixels, width, height, std::string("binsrv/tests/golden/") + golden);
  }

  binsrv::test::Drawing drawing_;
  IDrawSurface* draw_ = nullptr;
  BinGlyphFont* font_ = nullptr;
};

TEST_F(PinnedText, MeasuresAndFits) {
  LONG width = 0, count = 0;
  EXPECT_EQ(draw_->MeasureText(font_, "Bin browser", &width), S_OK);
  LONG n = 0;
  EXPECT_EQ(draw_->MeasureTextN(font_, "Bin browser and more", &n, 11), S_OK);
  EXPECT_EQ(n, width);
  EXPECT_GT(width, 40);
  EXPECT_LT(width, 90);
  EXPECT_EQ(draw_->FitText(font_, "Bin browser", width + 2, &count), S_OK);
  EXPECT_EQ(count, 12);
  EXPECT_EQ(draw_->FitText(font_, "Bin browser", width / 2, &count), S_OK);
  EXPECT_GT(count, 2);
  EXPECT_LT(count, 11);
}

TEST_F(PinnedText, ClippedWrappedAndCode200Pictures) {
  EXPECT_TRUE(picture(120, 20, "text_line.png", [&](const BinSurfaceDescriptor& s) {
    draw_->DrawText(font_, "Picons \xC8 (c) 1998", &s, 2, 2);
  }));
  EXPECT_TRUE(picture(60, 20, "text_clipped.png", [&](const BinSurfaceDescriptor& s) {
    const RECT box{10, 3, 60, 11};
    draw_->DrawTextClipped(font_, "Picons and frames", &s, 4, 4, &box);
  }));
  EXPECT_TRUE(picture(80, 60, "text_wrapped.png", [&](const BinSurfaceDescriptor& s) {
    const RECT box{0, 0, 76, 56};
    draw_->DrawTextWrapped(font_, "A caption long enough to wrap at its spaces", &s, 2, 2, &box, 0, 70);
  }));
}

// Names are UTF-8: the default font draws "café" as a font asking for code 0xE9 draws its code
// page 1252 bytes; a character the font lacks draws a hollow box advancing like H; fitting cuts
// between characters.
TEST_F(PinnedText, Utf8NamesDrawAsTheirCodePageCharacters) {
  struct Case {
    const char* utf8;
    const char* cp1252;
  };
  const Case cases[] = {
      {"caf\xC3\xA9", "caf\xE9"},
      {"Stra\xC3\x9F" "e", "Stra\xDF" "e"},
      {"\xC3\x9Crlaub \xC3\xB1 \xC3\xB4", "\xDCrlaub \xF1 \xF4"},
  };
  auto draw = [&](const BinGlyphFont* font, const char* text) {
    std::vector<BYTE> bits(140 * 3 * 20, 0xFF);
    const BinSurfaceDescriptor surface{0, 140, 20, bits.data(), 140 * 3};
    draw_->DrawText(font, text, &surface, 2, 2);
    return bits;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::array<BYTE, BIN_CHARACTER_CODES> set{};
    draw_->GetDefaultCharacterSet(set.data());
    draw_->AddToCharacterSet(set.data(), c.utf8);
    BinGlyphFont* byCode = nullptr;
    ASSERT_EQ(draw_->CreateFont(&byCode, "Verdana", 12, 50, 0x202080FF, set.data()), S_OK);
    EXPECT_EQ(draw(font_, c.utf8), draw(byCode, c.cp1252));
    LONG utf8Width = 0, codeWidth = 0;
    draw_->MeasureText(font_, c.utf8, &utf8Width);
    draw_->MeasureText(byCode, c.cp1252, &codeWidth);
    EXPECT_EQ(utf8Width, codeWidth);
    draw_->FreeFont(byCode);
  }

  const char* withMark = "a\xE4\xB8\xAD" "b";  // U+4E2D
  LONG markWidth = 0, hWidth = 0;
  draw_->MeasureText(font_, withMark, &markWidth);
  draw_->MeasureText(font_, "aHb", &hWidth);
  EXPECT_EQ(markWidth, hWidth);
  EXPECT_NE(draw(font_, withMark), draw(font_, "aHb"));
  EXPECT_NE(draw(font_, withMark), draw(font_, "ab"));
  EXPECT_NE(draw(font_, "\xC5\x81"), draw(font_, "\xE4\xB8\xAD"));  // Ł has a glyph of its own

  const std::string text = "\xC3\xA9t\xC3\xA9 \xC5\x81\xC3\xB3" "d\xC5\xBA \xE4\xB8\xAD!";
  for (LONG width = 1; width < 120; ++width) {
    LONG count = 0;
    draw_->FitText(font_, text.c_str(), width, &count);
    // The count takes whole characters (and the terminating zero once all of them fit).
    if (count > 0 && count <= static_cast<LONG>(text.size())) {
      EXPECT_EQ(norv::platform::char_start_at_or_before(text, static_cast<std::size_t>(count)),
                static_cast<std::size_t>(count))
          << width;
    }
  }
}

}  // namespace
