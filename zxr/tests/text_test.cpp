// Glyph fonts built from the system's fonts through the loaded raster server: character sets,
// measures against the system's own, drawing onto 24- and 32-bit surfaces, text windows, and a
// golden text sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "guarded_buffer.h"
#include "norv/test_support.h"
#include "win/com.h"
#include "win/gdi.h"
#include "win/module.h"
#include "zxr/izxr.h"
#include "zxr/zxr_font.h"
#include "zxr/testing/glyph_text.h"
#include "norv/utf8_text.h"

namespace {

std::string server_path() {
  std::string path = "C:" + (norv::test::bin_dir() / "zxr_mmx.so").string();
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

// A 24- or 32-bit picture in a guarded buffer (its last byte right before an inaccessible page).
class Canvas {
 public:
  Canvas(LONG width, LONG height, LONG format, BYTE fill)
      : bytes_(format == ZXR_FORMAT_RGB24 ? 3 : 4),
        size_(static_cast<std::size_t>(width) * height * bytes_),
        buffer_(size_) {
    std::memset(buffer_.data(), fill, buffer_.size());
    surface_ = {buffer_.data(), format, width * bytes_, width, height};
  }
  const ZxrSurface* surface() const { return &surface_; }
  const BYTE* at(LONG x, LONG y) const { return surface_.bits + y * surface_.stride + x * bytes_; }
  std::vector<BYTE> bytes() const { return {surface_.bits, surface_.bits + size_}; }
  // The pixels of the rectangle [x, x + w) x [y, y + h), row by row.
  std::vector<BYTE> crop(LONG x, LONG y, LONG w, LONG h) const {
    std::vector<BYTE> out;
    for (LONG r = y; r < y + h; ++r) out.insert(out.end(), at(x, r), at(x + w, r));
    return out;
  }

 private:
  int bytes_;
  std::size_t size_;
  zxr::test::GuardedBuffer buffer_;
  ZxrSurface surface_{};
};

class ZxrText : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    module_ = LoadLibraryA(server_path().c_str());
    ASSERT_NE(module_, nullptr);
    auto registerServer = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module_, "DllRegisterServer"));
    ASSERT_TRUE(registerServer);
    ASSERT_EQ(registerServer(), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_ZXR, nullptr, CLSCTX_INPROC_SERVER, IID_IZXR, reinterpret_cast<void**>(&raster_)),
              S_OK);
    ASSERT_EQ(raster_->GetDefaultCharacterSet(defaultSet_), 0);
  }
  void TearDown() override {
    for (ZxrFont* f : fonts_) raster_->FreeFont(f);
    if (raster_) raster_->Release();
    FreeLibrary(module_);
    CoUninitialize();
  }

  ZxrFont* font(const char* face, LONG height, LONG weight, DWORD colour, const BYTE* set = nullptr) {
    ZxrFont* f = nullptr;
    EXPECT_EQ(raster_->CreateFont(&f, face, height, weight, colour, set ? set : defaultSet_), 0);
    if (f) fonts_.push_back(f);
    return f;
  }

  HMODULE module_ = nullptr;
  IZXR* raster_ = nullptr;
  BYTE defaultSet_[256] = {};
  std::vector<ZxrFont*> fonts_;
};

TEST_F(ZxrText, DefaultCharacterSetIsThePrintableCodesAndCopyright) {
  for (int code = 0; code < 256; ++code) {
    const bool wanted = (code >= 32 && code <= 126) || code == 169;
    EXPECT_EQ(defaultSet_[code] != 0, wanted) << code;
  }
  BYTE set[256] = {};
  ASSERT_EQ(raster_->AddToCharacterSet(set, "\xC8z"), 0);
  for (int code = 0; code < 256; ++code) EXPECT_EQ(set[code] != 0, code == 200 || code == 'z') << code;
}

TEST_F(ZxrText, FontHasEveryWantedCodeAndNoOther) {
  ZxrFont* f = font("Arial", 16, 50, 0x000000FF);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->pixelFormat, ZXR_FORMAT_ARGB32);
  EXPECT_EQ(f->atlasStride, f->atlasWidth * 4);
  LONG glyphColumns = 0;
  for (int code = 0; code < 256; ++code) {
    const ZxrGlyphMetrics& m = f->metrics[code];
    const ZxrGlyph& g = f->glyphs[code];
    if (!defaultSet_[code]) {
      EXPECT_TRUE(m.left == 0 && m.top == 0 && m.advance == 0 && m.bottom == 0 && g.pixels == nullptr) << code;
      continue;
    }
    EXPECT_GT(m.left + m.advance, 0) << code;
    ASSERT_NE(g.pixels, nullptr) << code;
    EXPECT_EQ(g.pixels, f->atlas + glyphColumns * 4) << code;  // side by side in code order
    glyphColumns += g.width;
    EXPECT_EQ(m.bottom, m.top + g.height) << code;
    EXPECT_GE(m.top, f->top) << code;
    EXPECT_LE(m.bottom, f->bottom) << code;
    EXPECT_LE(g.height, f->atlasHeight + 1) << code;
  }
  EXPECT_EQ(glyphColumns, f->atlasWidth);
  // Letters sit on one baseline: 'x' and 'n' share their bottom, 'p' reaches below it, 'T' above 'x'.
  EXPECT_EQ(f->metrics['x'].bottom, f->metrics['n'].bottom);
  EXPECT_GT(f->metrics['p'].bottom, f->metrics['x'].bottom);
  EXPECT_LT(f->metrics['T'].top, f->metrics['x'].top);
  EXPECT_GE(f->top, 0);
  EXPECT_LE(f->bottom, 17);
}

TEST_F(ZxrText, MeasuresAgreeWithTheSystemAtSixteenTimesTheSize) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  struct Case {
    const char* face;
    LONG height;
    LONG weight;
    LONG systemWeight;
  };
  const char* text = "The quick brown fox, 1234567890 (jumps) {over} \"lazy\" dogs!";
  std::vector<LONG> widths;
  for (const Case& c : {Case{"Arial", 16, 50, FW_NORMAL}, Case{"Arial", 16, 75, FW_BOLD},
                        Case{"Times New Roman", 11, 50, FW_NORMAL}}) {
    SCOPED_TRACE(::testing::Message() << c.face << " " << c.weight);
    ZxrFont* f = font(c.face, c.height, c.weight, 0x000000FF);
    ASSERT_NE(f, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT system = CreateFontA(c.height * 16, 0, 0, 0, c.systemWeight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, c.face);
    HGDIOBJ old = SelectObject(dc, system);
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &extent));
    SelectObject(dc, old);
    DeleteObject(system);
    DeleteDC(dc);

    LONG width = -1;
    ASSERT_EQ(raster_->MeasureText(f, text, &width), 0);
    EXPECT_EQ(width, (extent.cx + 15) / 16);
    widths.push_back(width);
    LONG count = -1;
    ASSERT_EQ(raster_->FitText(f, text, width, &count), 0);
    EXPECT_LT(count, static_cast<LONG>(std::strlen(text)));
    ASSERT_EQ(raster_->FitText(f, text, width + 1, &count), 0);
    EXPECT_EQ(count, static_cast<LONG>(std::strlen(text)));
  }
  EXPECT_GT(widths[1], widths[0]);  // bold is wider than normal at the same size
}

TEST_F(ZxrText, FontsBuiltOnSeveralThreadsAtOnceAreAlike) {
  constexpr int kThreads = 3;
  std::array<ZxrFont*, kThreads> built{};
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] { raster_->CreateFont(&built[i], "Arial", 11, 50, 0x204080FF, defaultSet_); });
    }
  }
  for (ZxrFont* f : built) {
    ASSERT_NE(f, nullptr);
    fonts_.push_back(f);
  }
  for (int i = 1; i < kThreads; ++i) {
    EXPECT_EQ(std::memcmp(built[i]->metrics, built[0]->metrics, sizeof built[0]->metrics), 0);
    ASSERT_EQ(built[i]->atlasWidth, built[0]->atlasWidth);
    ASSERT_EQ(built[i]->atlasHeight, built[0]->atlasHeight);
    EXPECT_EQ(std::memcmp(built[i]->atlas, built[0]->atlas,
                          static_cast<std::size_t>(built[0]->atlasStride) * (built[0]->atlasHeight + 1)),
              0);
  }
}

TEST_F(ZxrText, EmptyCharacterSetCannotMakeAFont) {
  const BYTE none[256] = {};
  ZxrFont* f = reinterpret_cast<ZxrFont*>(1);
  EXPECT_EQ(raster_->CreateFont(&f, "Arial", 16, 50, 0x000000FF, none), ZXR_E_FONT_SELECT);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(raster_->FreeFont(nullptr), 0);
}

TEST_F(ZxrText, DrawingIsCutAtTheSurfaceEdges) {
  // The same string drawn onto a large surface and onto small ones placed over parts of it:
  // each small surface shows exactly its part, and nothing is written outside it.
  ZxrFont* f = font("Arial", 20, 50, 0x103070FF);
  ASSERT_NE(f, nullptr);
  const char* text = "jQuery [gap]";
  Canvas whole(200, 40, ZXR_FORMAT_RGB24, 0xEE);
  ASSERT_EQ(raster_->DrawText24(f, text, whole.surface(), 20, 10), 0);
  struct Part {
    LONG left, top, width, height;
  };
  for (const Part p : {Part{20, 10, 30, 12}, Part{25, 18, 40, 9}, Part{60, 0, 50, 40}, Part{0, 0, 23, 40}}) {
    SCOPED_TRACE(::testing::Message() << p.left << "," << p.top);
    Canvas part(p.width, p.height, ZXR_FORMAT_RGB24, 0xEE);
    ASSERT_EQ(raster_->DrawText24(f, text, part.surface(), 20 - p.left, 10 - p.top), 0);
    EXPECT_EQ(part.bytes(), whole.crop(p.left, p.top, p.width, p.height));
  }
  EXPECT_NE(whole.crop(20, 10, 100, 20), Canvas(100, 20, ZXR_FORMAT_RGB24, 0xEE).bytes());
}

TEST_F(ZxrText, LengthCountsEveryByteAndZeroIsCodeZero) {
  ZxrFont* f = font("Arial", 16, 50, 0x000000FF);
  BYTE withZero[256];
  std::memcpy(withZero, defaultSet_, sizeof withZero);
  withZero[0] = 1;
  ZxrFont* g = font("Arial", 16, 50, 0x000000FF, withZero);
  ASSERT_TRUE(f && g);
  ASSERT_NE(g->glyphs[0].pixels, nullptr);  // the face's missing-character glyph
  auto draw = [&](ZxrFont* font, const char* text, LONG length) {
    Canvas c(80, 20, ZXR_FORMAT_RGB24, 0xFF);
    if (length < 0) {
      raster_->DrawText24(font, text, c.surface(), 2, 1);
    } else {
      raster_->DrawTextN(font, text, c.surface(), 2, 1, length);
    }
    return c.bytes();
  };
  EXPECT_EQ(draw(f, "AB\0CD", 5), draw(f, "ABCD", -1));  // code 0 not wanted: no glyph, no advance
  EXPECT_NE(draw(g, "AB\0CD", 5), draw(g, "ABCD", -1));
  EXPECT_EQ(draw(f, "ABCD", 2), draw(f, "AB", -1));
  EXPECT_EQ(draw(f, "ABCD", 0), draw(f, "", -1));
}

TEST_F(ZxrText, WindowShowsThatPartOfTheLine) {
  // Drawing a window of the string at (x, y) gives the pixels that drawing the whole string at
  // (x - window left, y - window top) gives inside the window's rectangle.
  ZxrFont* f = font("Arial", 18, 50, 0xFF2000C0);
  ASSERT_NE(f, nullptr);
  const char* text = "Window (cut) jig";
  LONG width = 0;
  raster_->MeasureText(f, text, &width);
  const LONG height = f->bottom;
  const RECT windows[] = {
      {0, 0, width, height},       // the whole box: DrawText24 exactly
      {5, 0, width, height},       // the left 5 columns cut
      {-3, -2, 40, height + 2},    // room left of and above the string
      {12, 6, 50, 12},             // cut on every side, through glyphs
      {width - 4, 0, width + 10, height},
      {0, 0, 0, height},           // empty
  };
  for (const RECT& w : windows) {
    SCOPED_TRACE(::testing::Message() << w.left << "," << w.top << "," << w.right << "," << w.bottom);
    const LONG x = 30, y = 10;
    Canvas line(200, 50, ZXR_FORMAT_RGB24, 0x80);
    Canvas box(200, 50, ZXR_FORMAT_RGB24, 0x80);
    ASSERT_EQ(raster_->DrawText24(f, text, line.surface(), x - w.left, y - w.top), 0);
    ASSERT_EQ(raster_->DrawTextBox(f, text, box.surface(), x, y, &w), 0);
    const LONG ww = w.right - w.left, wh = w.bottom - w.top;
    EXPECT_EQ(box.crop(x, y, ww, wh), line.crop(x, y, ww, wh));
    // Outside the window nothing changes.
    Canvas untouched(200, 50, ZXR_FORMAT_RGB24, 0x80);
    EXPECT_EQ(box.crop(0, 0, x, 50), untouched.crop(0, 0, x, 50));
    EXPECT_EQ(box.crop(x + ww, 0, 200 - x - ww, 50), untouched.crop(x + ww, 0, 200 - x - ww, 50));
    EXPECT_EQ(box.crop(0, 0, 200, y), untouched.crop(0, 0, 200, y));
    EXPECT_EQ(box.crop(0, y + wh, 200, 50 - y - wh), untouched.crop(0, y + wh, 200, 50 - y - wh));
  }
}

TEST_F(ZxrText, ThirtyTwoBitSurfacesGetCoverageAsAlpha) {
  ZxrFont* f = font("Arial", 16, 50, 0x000000FF);
  ASSERT_NE(f, nullptr);
  Canvas transparent(60, 20, ZXR_FORMAT_ARGB32, 0);
  ASSERT_EQ(raster_->DrawText24(f, "Il", transparent.surface(), 2, 1), 0);
  // 'I' is a solid vertical bar: somewhere its pixels are opaque black, and between the letters
  // the surface stays transparent.
  bool opaque = false;
  for (LONG yy = 0; yy < 20; ++yy) {
    for (LONG xx = 0; xx < 60; ++xx) {
      const BYTE* p = transparent.at(xx, yy);
      EXPECT_LE(p[1], p[0]);  // premultiplied
      opaque |= p[0] == 255 && p[1] == 0 && p[2] == 0 && p[3] == 0;
    }
  }
  EXPECT_TRUE(opaque);
  EXPECT_EQ(transparent.at(59, 19)[0], 0);
  // Text windows draw onto 24-bit surfaces only.
  Canvas other(60, 20, ZXR_FORMAT_ARGB32, 0);
  const RECT window{0, 0, 60, 20};
  ASSERT_EQ(raster_->DrawTextBox(f, "Il", other.surface(), 0, 0, &window), 0);
  EXPECT_EQ(other.bytes(), Canvas(60, 20, ZXR_FORMAT_ARGB32, 0).bytes());
}

TEST_F(ZxrText, GoldenSample) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  const LONG width = 320, height = 84;
  Canvas canvas(width, height, ZXR_FORMAT_RGB24, 0xFF);
  struct Line {
    const char* face;
    LONG height;
    LONG weight;
    DWORD colour;
    const char* text;
  };
  const Line lines[] = {
      {"Arial", 16, 50, 0x000000FF, "Arial 16: The quick brown fox \xA9 2026"},
      {"Arial", 20, 75, 0x000080FF, "Bold: {jumps} over [lazy] dogs?"},
      {"Times New Roman", 18, 50, 0x80400080, "Half-transparent serif ~!@#$%^&*()"},
      {"Arial", 11, 25, 0x806020FF, "thin 11: \"quoted\" <tags> 0123456789 |\\/:;'`"},
  };
  LONG y = 2;
  for (const Line& l : lines) {
    ZxrFont* f = font(l.face, l.height, l.weight, l.colour);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(raster_->DrawText24(f, l.text, canvas.surface(), 4, y), 0);
    y += f->bottom + 2;
  }
  std::vector<std::uint32_t> pixels;
  for (LONG yy = 0; yy < height; ++yy) {
    for (LONG xx = 0; xx < width; ++xx) {
      const BYTE* p = canvas.at(xx, yy);
      pixels.push_back(static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)));
    }
  }
  EXPECT_TRUE(norv::test::matches_golden(pixels, width, height, "zxr/tests/data/zxr_text_golden.png"));
}

// Names are UTF-8: a default font draws "café" exactly as a font that asks for code 0xE9 draws the
// code page 1252 bytes of the same name, and measures it alike.
TEST_F(ZxrText, Utf8NamesDrawAsTheirCodePageCharacters) {
  struct Case {
    const char* utf8;
    const char* cp1252;
  };
  const Case cases[] = {
      {"caf\xC3\xA9", "caf\xE9"},
      {"Stra\xC3\x9F" "e", "Stra\xDF" "e"},
      {"\xC3\x9Crlaub \xC3\xB1 \xC3\xB4", "\xDCrlaub \xF1 \xF4"},
  };
  ZxrFont* f = font("Arial", 16, 50, 0x103070FF);
  ASSERT_NE(f, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    BYTE set[256];
    std::memcpy(set, defaultSet_, sizeof set);
    ASSERT_EQ(raster_->AddToCharacterSet(set, c.utf8), 0);  // marks each character's 1252 byte
    ZxrFont* byCode = font("Arial", 16, 50, 0x103070FF, set);
    ASSERT_NE(byCode, nullptr);
    auto draw = [&](ZxrFont* font, const char* text) {
      Canvas canvas(160, 24, ZXR_FORMAT_RGB24, 0xEE);
      raster_->DrawText24(font, text, canvas.surface(), 3, 2);
      return canvas.bytes();
    };
    EXPECT_EQ(draw(f, c.utf8), draw(byCode, c.cp1252));
    LONG utf8Width = 0, codeWidth = 0;
    raster_->MeasureText(f, c.utf8, &utf8Width);
    raster_->MeasureText(byCode, c.cp1252, &codeWidth);
    EXPECT_EQ(utf8Width, codeWidth);
  }
}

// A character the font lacks draws a hollow box in the capital H's place and advances as H does;
// Latin Extended-A characters have glyphs of their own.
TEST_F(ZxrText, MissingCharactersDrawTheReplacementMark) {
  ZxrFont* f = font("Arial", 16, 50, 0x000000FF);
  ASSERT_NE(f, nullptr);
  auto draw = [&](const char* text) {
    Canvas canvas(120, 24, ZXR_FORMAT_RGB24, 0xFF);
    raster_->DrawText24(f, text, canvas.surface(), 3, 2);
    return canvas.bytes();
  };
  auto width = [&](const char* text) {
    LONG w = 0;
    raster_->MeasureText(f, text, &w);
    return w;
  };
  const char* withMark = "a\xE4\xB8\xAD" "b";  // U+4E2D
  EXPECT_EQ(width(withMark), width("aHb"));
  EXPECT_NE(draw(withMark), draw("aHb"));
  EXPECT_NE(draw(withMark), draw("ab"));
  EXPECT_EQ(draw(withMark), draw("a\xE5\xAD\x97" "b"));  // every missing character looks alike
  // The box: its outline rows are dark, its middle light.
  const ZxrGlyph& mark = f->extraGlyphs[256];
  ASSERT_NE(mark.pixels, nullptr);
  ASSERT_GE(mark.width, 3);
  EXPECT_EQ(mark.pixels[0], 0xFF);                                             // top-left: full alpha
  EXPECT_EQ(mark.pixels[(mark.height / 2) * f->extraAtlasStride + (mark.width / 2) * 4], 0);  // middle
  for (const char* letter : {"\xC5\x81", "\xC5\xBA", "\xC4\x9B", "\xC5\x93"}) {  // Ł ź ě œ
    EXPECT_NE(draw(letter), draw("\xE4\xB8\xAD")) << letter;
    EXPECT_NE(draw(letter), draw("")) << letter;
  }
}

TEST_F(ZxrText, FittingCutsBetweenCharacters) {
  ZxrFont* f = font("Arial", 16, 50, 0x000000FF);
  ASSERT_NE(f, nullptr);
  const std::string text = "\xC3\xA9t\xC3\xA9 \xC5\x81\xC3\xB3""d\xC5\xBA \xE4\xB8\xAD!";
  std::vector<LONG> starts;
  for (std::size_t at = 0; at <= text.size(); at = norv::platform::next_char_start(text, at)) {
    starts.push_back(static_cast<LONG>(at));
    if (at == text.size()) break;
  }
  LONG previous = 0;
  for (LONG width = 1; width < 160; ++width) {
    LONG count = -1;
    ASSERT_EQ(raster_->FitText(f, text.c_str(), width, &count), 0);
    EXPECT_NE(std::find(starts.begin(), starts.end(), count), starts.end()) << width << ": " << count;
    EXPECT_GE(count, previous);
    previous = count;
    // What fits measures within the width.
    LONG fitted = 0;
    raster_->MeasureText(f, text.substr(0, static_cast<std::size_t>(count)).c_str(), &fitted);
    EXPECT_LE(fitted, width);
  }
  EXPECT_EQ(previous, static_cast<LONG>(text.size()));
}

// The test tools' picture of a text is what the raster draws onto a white surface.
TEST_F(ZxrText, TestToolsDrawTextAsTheRasterDoes) {
  ZxrFont* f = font("Arial", 14, 50, 0x000000FF);
  ASSERT_NE(f, nullptr);
  for (const char* text : {"caf\xC3\xA9.jpg", "Stra\xC3\x9F" "e", "\xC3\x9Crlaub \xC3\xB1 \xC3\xB4", "a\xE4\xB8\xAD"}) {
    SCOPED_TRACE(text);
    const std::optional<zxr::testing::TextPicture> picture =
        zxr::testing::draw_glyph_text(text, {.face = "Arial", .height = 14, .weight = 50, .colour = 0x000000,
                                             .background = 0xFFFFFF});
    ASSERT_TRUE(picture.has_value());
    Canvas canvas(picture->width, picture->height, ZXR_FORMAT_RGB24, 0xFF);
    raster_->DrawText24(f, text, canvas.surface(), 2, 2);
    EXPECT_EQ(canvas.bytes(), picture->pixels);
    Canvas wider(picture->width + 30, picture->height + 10, ZXR_FORMAT_RGB24, 0xFF);
    raster_->DrawText24(f, text, wider.surface(), 19, 7);
    const zxr::testing::TextPicture whole{wider.surface()->width, wider.surface()->height, wider.bytes()};
    const auto spot = zxr::testing::find_picture(whole, *picture);
    ASSERT_TRUE(spot.has_value());
    EXPECT_EQ(spot->x, 17);
    EXPECT_EQ(spot->y, 5);
  }
}

}  // namespace
