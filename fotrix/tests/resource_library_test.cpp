/*
 * Opens resource libraries by path and checks what texts, rectangles and pictures come back, both
 * for ids that exist and for those that don't. A failed lookup is told by its result: null for a
 * text or picture, an all-zero rectangle, and the same from a library that never loaded. A text
 * stays valid only until the next one is read, while a picture is a COM object that the caller
 * releases. The picture tests therefore run between CoInitialize and CoUninitialize, with the
 * library opened after the first and closed before the second.
 */
#include "resourcelib/resource_library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fotrix_test_support.h"
#include "pixvert/pixel_format.h"
#include "win/com.h"
#include "win/user.h"

namespace {

using fotrix::ResourceLibrary;

// A rectangle the calls must overwrite.
constexpr RECT kGarbage{-7, -7, -7, -7};

bool IsEmptyZero(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

TEST(ResourceLibrary, IdsTheLibraryLacksGiveNullAndEmptyRectangles) {
  // Starts with the opposite of the expected answer, so the constructor has to write it.
  BOOL loaded = FALSE;
  ResourceLibrary library(fotrix::test::ResourceLibraryPath().c_str(), &loaded);
  ASSERT_TRUE(loaded);
  ASSERT_NE(library.module(), nullptr);
  // Numbers between and beyond the ones the control reads, and the numbers of the control
  // module's own texts and pictures, which the library does not carry.
  for (UINT id : {2u, 3u, 37u, 50u, 61u, 77u, 110u, 369u, 378u, 2000u, 9999u}) {
    EXPECT_EQ(library.LoadText(id), nullptr) << "text " << id;
  }
  // Ids count separately for each kind of resource: 1 is a text of this library but no rectangle.
  for (UINT id : {0u, 1u, 1999u, 2002u, 261u}) {
    RECT rect = kGarbage;
    library.LoadRect(id, &rect);
    EXPECT_TRUE(IsEmptyZero(rect)) << "rectangle " << id;
  }
  EXPECT_EQ(library.LoadPicture(261, 0), nullptr);
  EXPECT_EQ(library.LoadPicture(1, 0), nullptr);
}

TEST(ResourceLibrary, TextsAndRectanglesAreRead) {
  ResourceLibrary library(fotrix::test::ResourceLibraryPath().c_str(), nullptr);
  const char* text = library.LoadText(34);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "x");
  // The buffer is the library's own: the next text replaces the last one.
  EXPECT_EQ(library.LoadText(120), text);
  // Read through the pointer of the first call, which now shows the second text. Code that needs
  // two texts at a time must copy the first.
  EXPECT_STREQ(text, "Cancel");

  struct Case {
    UINT id;
    RECT expected;
  };
  for (const Case& c : {Case{fotrix::kStatusViewRect, {0, 0, 160, 120}}, Case{fotrix::kPowerPreviewRect, {0, 0, 208, 156}}}) {
    RECT rect = kGarbage;
    library.LoadRect(c.id, &rect);
    EXPECT_EQ(rect.left, c.expected.left) << c.id;
    EXPECT_EQ(rect.top, c.expected.top) << c.id;
    EXPECT_EQ(rect.right, c.expected.right) << c.id;
    EXPECT_EQ(rect.bottom, c.expected.bottom) << c.id;
  }
}

TEST(ResourceLibrary, WithoutALibraryEveryCallGivesNothing) {
  // A path that leads nowhere, an empty one and null must all end the same way: an object that can
  // still be called.
  for (const char* path : {"C:\\No\\Such\\Folder\\Dll\\FotrixRC", "", static_cast<const char*>(nullptr)}) {
    BOOL loaded = TRUE;
    ResourceLibrary library(path, &loaded);
    EXPECT_FALSE(loaded) << (path ? path : "(null)");
    EXPECT_EQ(library.module(), nullptr);
    EXPECT_EQ(library.LoadText(1), nullptr);
    RECT rect = kGarbage;
    library.LoadRect(fotrix::kStatusViewRect, &rect);
    EXPECT_TRUE(IsEmptyZero(rect));
    EXPECT_EQ(library.LoadPicture(10, 11), nullptr);
  }
}

// Opens the library of test bitmaps: 10 is the 24-bit picture, 11 its mask, 12 a mask of another
// size, 13 a mask with 24 bits, and there is no 14.
class ResourcePictures : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // A fatal failure in a helper only leaves the helper, so it has to be passed on here to stop
    // the set-up.
    ASSERT_NO_FATAL_FAILURE(fotrix::test::RegisterPictureLibrary());
    BOOL loaded = FALSE;
    library_ = std::make_unique<ResourceLibrary>(FOTRIX_MASKED_PICTURE_LIBRARY, &loaded);
    ASSERT_TRUE(loaded);
  }

  // The picture's pixel (x, y counted from the top) as bytes in the picture's order.
  static const std::uint8_t* Pixel(const SNorvBitMap& map, int x, int y, int bytes) {
    const auto height = std::labs(map.header->biHeight);
    // Rows are padded to 4 bytes: 20 pixels make 60 bytes at 3 bytes each and 80 at 4.
    const auto stride = (std::size_t(map.header->biWidth) * std::size_t(bytes) + 3) / 4 * 4;
    // A positive height means the bottom row is stored first. With 2 rows, y = 0 is then stored
    // row 1.
    const long row = map.header->biHeight > 0 ? height - 1 - y : y;
    return static_cast<const std::uint8_t*>(map.bits) + std::size_t(row) * stride + std::size_t(x) * std::size_t(bytes);
  }

  void TearDown() override {
    // The library must be gone before COM is shut down.
    library_.reset();
    CoUninitialize();
  }

  std::unique_ptr<ResourceLibrary> library_;
};

// The bitmaps hold a pattern that gives away any swapped row, column or channel: the pixel (3, 1)
// must read 50, 100, 30 and opacity 39. The opacity runs from 0 to 13 * 19 = 247 across the row.
TEST_F(ResourcePictures, TheMaskGivesEachPixelItsOpacity) {
  IPixvertImage* picture = library_->LoadPicture(10, 11);
  ASSERT_NE(picture, nullptr);
  SNorvBitMap* map = nullptr;
  ASSERT_EQ(picture->GetSNorvBitMap(&map), S_OK);
  EXPECT_EQ(map->pixelFormat, DWORD(pixvert::PF_RGBA32));
  ASSERT_EQ(map->header->biWidth, 20);
  ASSERT_EQ(std::labs(map->header->biHeight), 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 20; ++x) {
      const std::uint8_t* p = Pixel(*map, x, y, 4);
      EXPECT_EQ(p[0], 50) << x << "," << y;
      EXPECT_EQ(p[1], 100 * y) << x << "," << y;
      EXPECT_EQ(p[2], 10 * x) << x << "," << y;
      EXPECT_EQ(p[3], 13 * x) << x << "," << y;
    }
  }
  picture->Release();
}

// No mask asked for, or a mask the library lacks.
TEST_F(ResourcePictures, WithoutAMaskThePictureIsOpaque) {
  // A missing mask is no error: the picture comes back with 3 bytes a pixel and no opacity.
  for (UINT mask : {0u, 14u}) {
    IPixvertImage* picture = library_->LoadPicture(10, mask);
    ASSERT_NE(picture, nullptr) << mask;
    SNorvBitMap* map = nullptr;
    ASSERT_EQ(picture->GetSNorvBitMap(&map), S_OK);
    EXPECT_EQ(map->pixelFormat, DWORD(pixvert::PF_RGB24)) << mask;
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 20; ++x) {
        const std::uint8_t* p = Pixel(*map, x, y, 3);
        EXPECT_EQ(p[0], 50) << mask;
        EXPECT_EQ(p[1], 100 * y) << mask;
        EXPECT_EQ(p[2], 10 * x) << mask;
      }
    }
    picture->Release();
  }
}

// A mask that exists but doesn't fit makes the whole call fail, unlike the missing mask above,
// which is passed over.
TEST_F(ResourcePictures, BitmapsThatCannotMakeThePictureGiveNull) {
  struct Case {
    const char* what;
    UINT id, mask;
  };
  const Case cases[] = {
      {"no such bitmap", 14, 0},
      {"no such bitmap, with a mask", 14, 11},
      {"the mask as the picture: not 24-bit", 11, 0},
      {"a mask of another size", 10, 12},
      {"a 24-bit mask", 10, 13},
  };
  for (const Case& c : cases) EXPECT_EQ(library_->LoadPicture(c.id, c.mask), nullptr) << c.what;
}

}  // namespace
