// The decorations of item pictures: the frame's deltas row by row and column by column in both
// styles, the name band's shade and a long name cut at what fits, the number block and the
// shortcut mark in the top-right corner.
#include <gtest/gtest.h>

#include <vector>

#include "browser/item_decorations.h"
#include "support/wmx_harness.h"
#include "zxr/zxr_ids.h"

namespace {

struct Picture {
  Picture(LONG width, LONG height, BYTE value)
      : bits(std::size_t(width) * height * 3, value), record{bits.data(), ZXR_FORMAT_RGB24, width * 3, width, height} {}
  BYTE at(LONG x, LONG y, int channel = 0) const { return bits[std::size_t(y) * record.stride + x * 3 + channel]; }
  std::vector<BYTE> bits;
  ZxrSurface record;
};

class Decorations : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    module_ = LoadLibraryA(zxr::test::zxr_server_path().c_str());
    ASSERT_NE(module_, nullptr);
    auto registerServer = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(module_, "DllRegisterServer"));
    ASSERT_EQ(registerServer(), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_ZXR, nullptr, CLSCTX_INPROC_SERVER, IID_IZXR, reinterpret_cast<void**>(&raster_)),
              S_OK);
    raster_->Initialize();
    BYTE characters[256] = {};
    raster_->GetDefaultCharacterSet(characters);
    ASSERT_EQ(raster_->CreateFont(&font_, "Arial", 13, 50, 0xD0D0D0FF, characters), S_OK);
    look_.raster = raster_;
    look_.font = font_;
  }
  void TearDown() override {
    if (font_ != nullptr) raster_->FreeFont(font_);
    if (raster_ != nullptr) raster_->Release();
    FreeLibrary(module_);
    CoUninitialize();
  }

  HMODULE module_ = nullptr;
  IZXR* raster_ = nullptr;
  ZxrFont* font_ = nullptr;
  rvx::ItemLook look_;
};

TEST_F(Decorations, FrameDeltasByStyle) {
  struct Case {
    LONG style;
    LONG x, y;
    int expected;
  };
  const Case cases[] = {
      // Raised: +72 +48 +32 +16 +8 from the top and left, the same taken away at the far edges.
      {1, 30, 0, 100 + 72},     {1, 30, 1, 100 + 48},  {1, 30, 4, 100 + 8},   {1, 30, 5, 100},
      {1, 30, 47, 100 - 72},    {1, 30, 43, 100 - 8},  {1, 63, 20, 100 - 72}, {1, 0, 20, 100 + 72},
      {1, 0, 0, 244},           {1, 63, 47, 0},        {1, 63, 0, 100 + 72 - 72},
      // Sunken: rows 0 and 1 darker, the last row and column darker, columns 0 and 1 darker.
      {2, 30, 0, 100 - 40},     {2, 30, 1, 100 - 10},  {2, 30, 2, 100},       {2, 30, 47, 100 - 32},
      {2, 63, 20, 100 - 32},    {2, 0, 20, 100 - 40},  {2, 1, 20, 100 - 10},  {2, 0, 0, 100 - 40 - 40},
      {0, 0, 0, 100},
  };
  for (const Case& c : cases) {
    Picture picture(64, 48, 100);
    rvx::DrawFrame(picture.record, c.style);
    EXPECT_EQ(int(picture.at(c.x, c.y)), c.expected) << "style " << c.style << " at " << c.x << "," << c.y;
  }
}

TEST_F(Decorations, TheNameBandShadesTheBottomAndCutsALongName) {
  Picture shortName(64, 48, 200);
  rvx::DrawNameBand(look_, shortName.record, "a");
  EXPECT_EQ(shortName.at(10, 32), 200) << "above the band";
  EXPECT_LT(shortName.at(1, 47), 200) << "the band is shaded";
  EXPECT_EQ(shortName.at(1, 47), shortName.at(62, 33));

  // A name wider than the picture: drawn from x = 2 and cut where width - 4 ends.
  Picture longName(64, 48, 0);
  const std::string name = "a very long name that cannot fit.jpg";
  rvx::DrawNameBand(look_, longName.record, name);
  LONG count = 0;
  raster_->FitText(font_, name.c_str(), 60, &count);
  ASSERT_GT(count, 0);
  ASSERT_LT(std::size_t(count), name.size());
  LONG drawnWidth = 0;
  raster_->MeasureText(font_, name.substr(0, std::size_t(count)).c_str(), &drawnWidth);
  EXPECT_LE(drawnWidth, 60);
  LONG firstLit = 64, lastLit = -1;
  for (LONG y = 33; y < 48; ++y) {
    for (LONG x = 0; x < 64; ++x) {
      if (longName.at(x, y) > 60) {
        firstLit = std::min(firstLit, x);
        lastLit = std::max(lastLit, x);
      }
    }
  }
  EXPECT_GE(firstLit, 2);
  EXPECT_LE(firstLit, 4);
  EXPECT_LT(lastLit, 2 + drawnWidth + 1);
}

TEST_F(Decorations, AUtf8NameDrawsItsLettersAndIsCutBetweenThem) {
  // The same long name in UTF-8 and in code page 1252 bytes: the band shows the same letters and
  // the cut never leaves half a character (which would draw as another letter).
  const std::string utf8 = "\xC3\x96lgem\xC3\xA4lde Stra\xC3\x9F" "e \xC3\x9Crlaub caf\xC3\xA9 \xC3\xB1 \xC3\xB4.jpg";
  const std::string cp1252 = "\xD6lgem\xE4lde Stra\xDF" "e \xDCrlaub caf\xE9 \xF1 \xF4.jpg";
  for (LONG width : {40, 64, 90, 150, 260}) {
    Picture fromUtf8(width, 48, 0), fromCodePage(width, 48, 0);
    rvx::DrawNameBand(look_, fromUtf8.record, utf8);
    rvx::DrawNameBand(look_, fromCodePage.record, cp1252);
    EXPECT_EQ(fromUtf8.bits, fromCodePage.bits) << width;
  }
}

TEST_F(Decorations, NumberBlockAndShortcutMark) {
  Picture picture(64, 48, 200);
  rvx::DrawNumber(look_, picture.record, 7);
  EXPECT_LT(picture.at(23, 14), 200) << "the number block is shaded";
  EXPECT_EQ(picture.at(24, 14), 200);
  EXPECT_EQ(picture.at(23, 15), 200);

  Picture link(16, 16, 9);
  look_.linkPicture = &link.record;
  Picture marked(64, 48, 200);
  rvx::DrawShortcutMark(look_, marked.record);
  EXPECT_EQ(marked.at(48, 0), 9);
  EXPECT_EQ(marked.at(63, 15), 9);
  EXPECT_EQ(marked.at(47, 0), 200);
  EXPECT_EQ(marked.at(63, 16), 200);
}

}  // namespace
