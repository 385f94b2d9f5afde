// Fonts and text: face aliases, metrics, extents, glyph outlines, formatted text and a golden
// rendering of a text sample.
#include "gdi_test_util.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gdi/font.h"
#include "norv/glyph_outline.h"
#include "norv/test_support.h"

using gdi_test::Canvas;

namespace {

HFONT font(const char* face, int height, int weight = FW_NORMAL, BYTE quality = DEFAULT_QUALITY) {
  return CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     quality, DEFAULT_PITCH | FF_DONTCARE, face);
}

struct AliasCase {
  const char* face;
  int weight;
  bool italic;
  const char* file;
};

// Text is drawn from named files, whatever fontconfig would prefer.
TEST(GdiText, FaceAliasesResolveToTheLiberationFiles) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  const AliasCase cases[] = {{"Arial", FW_NORMAL, false, "LiberationSans-Regular.ttf"},
                             {"MS Sans Serif", FW_NORMAL, false, "LiberationSans-Regular.ttf"},
                             {"Times New Roman", FW_NORMAL, false, "LiberationSerif-Regular.ttf"},
                             {"Courier New", FW_NORMAL, false, "LiberationMono-Regular.ttf"},
                             {"arial", FW_NORMAL, false, "LiberationSans-Regular.ttf"},
                             {"Verdana", FW_BOLD, false, "LiberationSans-Bold.ttf"},
                             {"No Such Face At All", FW_NORMAL, false, "LiberationSans-Regular.ttf"},
                             {"Arial", FW_BOLD, false, "LiberationSans-Bold.ttf"},
                             {"Arial", FW_MEDIUM, false, "LiberationSans-Regular.ttf"},
                             {"Times New Roman", FW_BOLD, true, "LiberationSerif-BoldItalic.ttf"},
                             {"Courier New", FW_NORMAL, true, "LiberationMono-Italic.ttf"}};
  for (const auto& c : cases) {
    LOGFONTA lf{};
    std::strncpy(lf.lfFaceName, c.face, LF_FACESIZE - 1);
    lf.lfWeight = c.weight;
    lf.lfItalic = c.italic;
    std::string family;
    auto file = norv::gdi::resolve_font_file(lf, &family);
    EXPECT_EQ(file, std::string("/usr/share/fonts/truetype/liberation2/") + c.file) << c.face;
    EXPECT_EQ(family.rfind("Liberation ", 0), 0u) << c.face;
  }
}

// A font selected only to measure a text is not found, opened and rendered afresh each time:
// the instance realised last is still there for the next use.
TEST(GdiText, ARealisedFontStaysForItsNextUse) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  LOGFONTA lf{};
  std::strncpy(lf.lfFaceName, "Arial", LF_FACESIZE - 1);
  lf.lfHeight = -112;
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = 1;
  const std::weak_ptr<norv::gdi::FontInstance> first = norv::gdi::FontInstance::realise(lf, -112, 0);
  ASSERT_FALSE(first.expired());
  const auto again = norv::gdi::FontInstance::realise(lf, -112, 0);
  EXPECT_EQ(again.get(), first.lock().get());
  // Another size is another instance.
  EXPECT_NE(norv::gdi::FontInstance::realise(lf, -111, 0).get(), again.get());
}

TEST(GdiText, MetricsOfArialAtSixteenPixels) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  Canvas canvas(8, 8);
  HFONT f = font("Arial", -16);
  HGDIOBJ old = SelectObject(canvas.dc, f);
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(canvas.dc, &tm));
  // Liberation Sans has Arial's vertical metrics: ascent 1854 and descent 434 units of 2048.
  EXPECT_EQ(tm.tmAscent, 14);
  EXPECT_EQ(tm.tmDescent, 3);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 16);
  EXPECT_EQ(tm.tmWeight, FW_NORMAL);
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);  // set means variable pitch
  char face[LF_FACESIZE];
  GetTextFaceA(canvas.dc, sizeof face, face);
  EXPECT_STREQ(face, "Arial");
  // A positive height asks for the whole cell.
  HFONT cell = font("Arial", 17);
  SelectObject(canvas.dc, cell);
  GetTextMetricsA(canvas.dc, &tm);
  EXPECT_EQ(tm.tmHeight, 17);
  SelectObject(canvas.dc, old);
  DeleteObject(f);
  DeleteObject(cell);
}

TEST(GdiText, ExtentsAddUpCharacterWidths) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  Canvas canvas(8, 8);
  HFONT f = font("Arial", -16);
  SelectObject(canvas.dc, f);
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, "Hello, world", 12, &size));
  INT widths[256];
  ASSERT_TRUE(GetCharWidthA(canvas.dc, 0, 255, widths));
  int sum = 0;
  for (char c : std::string("Hello, world")) sum += widths[static_cast<unsigned char>(c)];
  EXPECT_EQ(size.cx, sum);
  EXPECT_EQ(size.cx, 80);  // stable for the installed Liberation Sans
  EXPECT_EQ(size.cy, 17);
  EXPECT_TRUE(GetTextExtentPoint32A(canvas.dc, "", 0, &size));
  EXPECT_EQ(size.cx, 0);
  // Justification spreads extra pixels over the breaks.
  SIZE plain{}, justified{};
  GetTextExtentPoint32A(canvas.dc, "a b c", 5, &plain);
  SetTextJustification(canvas.dc, 7, 2);
  GetTextExtentPoint32A(canvas.dc, "a b c", 5, &justified);
  EXPECT_EQ(justified.cx, plain.cx + 7);
  SetTextJustification(canvas.dc, 0, 0);
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

// GetGlyphOutlineW reaches characters by themselves: the code page's byte of a character and the
// character's UTF-16 unit give the same outline, and Latin Extended-A has outlines of its own.
TEST(GdiText, WideGlyphOutlinesNameCharactersByThemselves) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  Canvas canvas(8, 8);
  HFONT f = font("Arial", -64);
  SelectObject(canvas.dc, f);
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  auto bitmap = [&](bool wide, UINT ch) {
    GLYPHMETRICS gm{};
    const DWORD size = wide ? GetGlyphOutlineW(canvas.dc, ch, GGO_BITMAP, &gm, 0, nullptr, &identity)
                            : GetGlyphOutlineA(canvas.dc, ch, GGO_BITMAP, &gm, 0, nullptr, &identity);
    std::vector<BYTE> bits(size == GDI_ERROR ? 0 : size);
    if (!bits.empty()) {
      wide ? GetGlyphOutlineW(canvas.dc, ch, GGO_BITMAP, &gm, size, bits.data(), &identity)
           : GetGlyphOutlineA(canvas.dc, ch, GGO_BITMAP, &gm, size, bits.data(), &identity);
    }
    return std::pair(bits, gm.gmCellIncX);
  };
  EXPECT_EQ(bitmap(true, 'A'), bitmap(false, 'A'));
  EXPECT_EQ(bitmap(true, 0xE9), bitmap(false, 0xE9));   // é
  EXPECT_EQ(bitmap(true, 0x20AC), bitmap(false, 0x80));  // the euro sign is code page byte 0x80
  EXPECT_NE(bitmap(true, 0x141), bitmap(true, 'L'));     // Ł
  EXPECT_FALSE(bitmap(true, 0x141).first.empty());
  GLYPHMETRICS gm{};
  EXPECT_EQ(GetGlyphOutlineW(canvas.dc, 0xD800, GGO_METRICS, &gm, 0, nullptr, &identity), GDI_ERROR);
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(GdiText, GlyphOutlinesMatchTheirMetrics) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  Canvas canvas(8, 8);
  HFONT f = font("Arial", -256);  // sixteen times 16 pixels, as glyph atlases ask for
  SelectObject(canvas.dc, f);
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS gm{};
  ASSERT_NE(GetGlyphOutlineA(canvas.dc, 'A', GGO_METRICS, &gm, 0, nullptr, &identity), GDI_ERROR);
  EXPECT_GT(gm.gmBlackBoxX, 100u);
  EXPECT_GT(gm.gmCellIncX, static_cast<SHORT>(gm.gmBlackBoxX / 2));
  DWORD size = GetGlyphOutlineA(canvas.dc, 'A', GGO_BITMAP, &gm, 0, nullptr, &identity);
  DWORD row = ((gm.gmBlackBoxX + 31) / 32) * 4;
  EXPECT_EQ(size, row * gm.gmBlackBoxY);
  std::vector<BYTE> bits(size);
  EXPECT_EQ(GetGlyphOutlineA(canvas.dc, 'A', GGO_BITMAP, &gm, size, bits.data(), &identity), size);
  EXPECT_EQ(GetGlyphOutlineA(canvas.dc, 'A', GGO_BITMAP, &gm, size - 1, bits.data(), &identity), GDI_ERROR);
  // The apex row is set somewhere near the middle, the bottom row at both feet.
  int set_top = 0, set_bottom = 0;
  for (DWORD x = 0; x < gm.gmBlackBoxX; ++x) {
    set_top += (bits[x / 8] >> (7 - x % 8)) & 1;
    set_bottom += (bits[(gm.gmBlackBoxY - 1) * row + x / 8] >> (7 - x % 8)) & 1;
  }
  EXPECT_GT(set_top, 0);
  EXPECT_GT(set_bottom, set_top);
  // A stable fingerprint of the bitmap for the installed font file.
  std::uint32_t hash = 2166136261u;
  for (BYTE b : bits) hash = (hash ^ b) * 16777619u;
  EXPECT_EQ(hash, 3144783494u) << "fingerprint of 'A'";
  // Grey levels run from 0 to 64.
  DWORD grey_size = GetGlyphOutlineA(canvas.dc, 'A', GGO_GRAY8_BITMAP, &gm, 0, nullptr, &identity);
  std::vector<BYTE> grey(grey_size);
  GetGlyphOutlineA(canvas.dc, 'A', GGO_GRAY8_BITMAP, &gm, grey_size, grey.data(), &identity);
  EXPECT_EQ(*std::max_element(grey.begin(), grey.end()), 64);
  // A space has an empty 1 x 1 box and still advances.
  GetGlyphOutlineA(canvas.dc, ' ', GGO_METRICS, &gm, 0, nullptr, &identity);
  EXPECT_EQ(gm.gmBlackBoxX, 1u);
  EXPECT_GT(gm.gmCellIncX, 0);
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(GdiText, DrawTextPlacesAndMeasuresLines) {
  Canvas canvas(200, 100);
  HFONT f = font("Arial", -16);
  SelectObject(canvas.dc, f);
  RECT calc{0, 0, 60, 0};
  int h = DrawTextA(canvas.dc, "one two three four", -1, &calc, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(h, 17 * 3);  // "one two" / "three" / "four"
  EXPECT_EQ(calc.bottom, 51);
  EXPECT_LE(calc.right, 60);
  RECT single{0, 0, 0, 0};
  DrawTextA(canvas.dc, "A&bc", -1, &single, DT_SINGLELINE | DT_CALCRECT);
  SIZE abc{};
  GetTextExtentPoint32A(canvas.dc, "Abc", 3, &abc);
  EXPECT_EQ(single.right, abc.cx);  // the prefix mark takes no room
  // Centred in a box: ink only in the middle of the box.
  SetBkMode(canvas.dc, TRANSPARENT);
  RECT box{0, 0, 200, 100};
  DrawTextA(canvas.dc, "Mid", -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  int min_x = 200, max_x = -1, min_y = 100, max_y = -1;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (canvas.at(x, y) == 0) {
        min_x = std::min(min_x, x); max_x = std::max(max_x, x);
        min_y = std::min(min_y, y); max_y = std::max(max_y, y);
      }
  EXPECT_NEAR((min_x + max_x) / 2.0, 100, 3);
  EXPECT_NEAR((min_y + max_y) / 2.0, 50, 4);
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(GdiText, OpaqueBackgroundAndClipping) {
  Canvas canvas(60, 20, 0x00FFFFFF);
  HFONT f = font("Arial", -12);
  SelectObject(canvas.dc, f);
  SetBkColor(canvas.dc, RGB(0, 0, 255));
  SetBkMode(canvas.dc, OPAQUE);
  TextOutA(canvas.dc, 0, 0, "ii", 2);
  EXPECT_EQ(canvas.at(0, 0), 0x0000FFu);  // the cell is filled with the background
  RECT clip{30, 0, 40, 20};
  ExtTextOutA(canvas.dc, 20, 0, ETO_CLIPPED | ETO_OPAQUE, &clip, "WWWW", 4, nullptr);
  EXPECT_EQ(canvas.at(29, 5), 0xFFFFFFu);
  EXPECT_EQ(canvas.at(41, 5), 0xFFFFFFu);
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(GdiText, GoldenSample) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  Canvas canvas(320, 96, 0x00FFFFFF);
  struct Line { const char* face; int height; int weight; BYTE quality; COLORREF colour; const char* text; };
  const Line lines[] = {
      {"Arial", -16, FW_NORMAL, DEFAULT_QUALITY, RGB(0, 0, 0), "Arial 16: The quick brown fox"},
      {"Times New Roman", -18, FW_BOLD, DEFAULT_QUALITY, RGB(128, 0, 0), "Times bold: jumps over"},
      {"Courier New", -13, FW_NORMAL, DEFAULT_QUALITY, RGB(0, 0, 160), "Courier: 0123456789 {}[]"},
      {"MS Sans Serif", -20, FW_NORMAL, ANTIALIASED_QUALITY, RGB(0, 96, 0), "Smooth \xC2\xA9 caf\xC3\xA9"},
  };
  SetBkMode(canvas.dc, TRANSPARENT);
  int y = 2;
  for (const auto& l : lines) {
    HFONT f = font(l.face, l.height, l.weight, l.quality);
    HGDIOBJ old = SelectObject(canvas.dc, f);
    SetTextColor(canvas.dc, l.colour);
    TextOutA(canvas.dc, 4, y, l.text, static_cast<int>(std::strlen(l.text)));
    TEXTMETRICA tm{};
    GetTextMetricsA(canvas.dc, &tm);
    y += tm.tmHeight + 2;
    SelectObject(canvas.dc, old);
    DeleteObject(f);
  }
  const std::vector<std::uint32_t> pixels(canvas.bits, canvas.bits + canvas.width * canvas.height);
  EXPECT_TRUE(norv::test::matches_golden(pixels, canvas.width, canvas.height, "platform/tests/data/gdi_text_golden.png"));
}

}  // namespace
