// Layout of a control's content: the content size from the picture it was given, where the
// content sits in the face for each alignment and control type, the content's minimum size,
// and the pictures a control accepts; and the blending of pictures with alpha into a face.
#include <gtest/gtest.h>

#include <vector>

#include "control_fixture.h"
#include "picture_library.h"
#include "pixvert/ids.h"
#include "pixvert/image.h"
#include "pixvert/pixel_format.h"
#include "win/com.h"

namespace {

using control_test::TestControl;
using pixvert::PF_KEY8;
using pixvert::PF_RGB24;
using pixvert::PF_RGBA32;

// ControlPtr ends with Release instead of delete: the control counts its references, and a plain
// delete would bypass that count.
struct Released {
  void operator()(TestControl* c) const { c->Release(); }
};
using ControlPtr = std::unique_ptr<TestControl, Released>;

// Brings up COM and the picture library for each test and owns the pictures a test makes, so test
// bodies pass bare pointers around and release nothing.
class ControlLayout : public testing::Test {
 protected:
  void SetUp() override {
    // SUCCEEDED also lets S_FALSE through, which CoInitialize returns when the thread is already
    // initialised; that call too needs its CoUninitialize.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // A fatal failure inside a helper only leaves the helper; the wrapper makes it end SetUp as
    // well, so the test body does not run without the library.
    ASSERT_NO_FATAL_FAILURE(ctlkit::test::RegisterPictureLibrary());
  }
  void TearDown() override {
    // The pictures must go before CoUninitialize, since COM objects may not be used once their
    // apartment is closed.
    for (IUnknown* p : pictures_) p->Release();
    pictures_.clear();
    CoUninitialize();
  }
  // The reference that comes with a new picture goes into pictures_ and is given back in TearDown.
  // Callers only borrow the pointer; it is null, and nothing is kept, when the picture could not
  // be made.
  IUnknown* Picture(long width, long height, DWORD format) {
    IPixvertImage* picture = ctlkit::test::NewPicture(width, height, format);
    if (picture != nullptr) pictures_.push_back(picture);
    return picture;
  }
  std::vector<IUnknown*> pictures_;
};

// The content is 30 x 20 throughout, and the face takes its size from the control's minimum.
// Centring halves the room left over: (100 - 30) / 2 = 35 and (60 - 20) / 2 = 20.
TEST_F(ControlLayout, ContentSitsInTheFaceByAlignmentAndType) {
  IUnknown* content[] = {Picture(30, 20, PF_KEY8)};
  struct Case {
    const char* name;
    std::int32_t flags;
    long type;
    SIZE face;
    POINT area_offset, content_offset;
  };
  // Beside the picture, content on the left or above pushes the area along by its own extent (30
  // or 20), while content on the right or below starts at the face's far edge (100 or 60). In a
  // face of 10 x 10 centring gives -10 and -5: plain content keeps the negative offset, but with
  // flag 0x20 the content stays at 0 and the area moves by 10 and 5 instead.
  const Case cases[] = {
      {"centred", 0, 1, {100, 60}, {0, 0}, {35, 20}},
      {"right-aligned", 0x2, 1, {100, 60}, {0, 0}, {70, 20}},
      {"left", 0x1, 1, {100, 60}, {0, 0}, {0, 20}},
      {"beside, centred", 0x20, 1, {100, 60}, {0, 0}, {35, 20}},
      {"beside, content left of the picture", 0x21, 1, {100, 60}, {30, 0}, {0, 20}},
      {"beside, content right of the picture", 0x22, 1, {100, 60}, {0, 0}, {100, 20}},
      {"content above", 0x10, 1, {100, 60}, {0, 20}, {35, 0}},
      {"content below", 0x40, 1, {100, 60}, {0, 0}, {35, 60}},
      {"beside by type", 0, 3, {100, 60}, {0, 0}, {35, 60}},
      {"beside, larger than the face", 0x20, 1, {10, 10}, {10, 5}, {0, 0}},
      {"plain, larger than the face", 0, 1, {10, 10}, {0, 0}, {-10, -5}},
  };
  for (const Case& c : cases) {
    ControlPtr control(TestControl::Make());
    control->set_class_type(c.type);
    control->minimum = c.face;
    control->look().content_alignment = c.flags;
    ASSERT_EQ(control->SetPictures(2, 1, content), S_OK) << c.name;
    // The sizes and offsets read below are results of this call, so it must follow the type,
    // flags, minimum and pictures.
    control->RecalcLayout();
    EXPECT_EQ(control->content_size().cx, 30) << c.name;
    EXPECT_EQ(control->content_size().cy, 20) << c.name;
    EXPECT_EQ(control->area_offset().x, c.area_offset.x) << c.name;
    EXPECT_EQ(control->area_offset().y, c.area_offset.y) << c.name;
    EXPECT_EQ(control->content_offset().x, c.content_offset.x) << c.name;
    EXPECT_EQ(control->content_offset().y, c.content_offset.y) << c.name;
  }
  // Without text or pictures nothing is placed and the content has no size.
  ControlPtr empty(TestControl::Make());
  empty->minimum = SIZE{100, 60};
  empty->RecalcLayout();
  EXPECT_EQ(empty->content_size().cx, 0);
  EXPECT_EQ(empty->content_offset().x, 0);
  EXPECT_EQ(empty->content_offset().y, 0);
}

// The border counts on both sides: 30 + 2 x 2 = 34 and 20 + 2 x 3 = 26. A handle size raises each
// axis separately, so 50 x 10 widens 34 to 50 but leaves the height at 26; -1 means no handle
// size.
TEST_F(ControlLayout, ContentMinimumSizeAddsTheBorderAndKeepsTheHandleSize) {
  IUnknown* content[] = {Picture(30, 20, PF_KEY8)};
  struct Case {
    const char* name;
    std::int32_t flags;
    long type;
    SIZE handle;
    SIZE expected;
  };
  const Case cases[] = {
      {"content and border", 0, 1, {-1, -1}, {34, 26}},
      {"beside: none of its own", 0x20, 1, {-1, -1}, {0, 0}},
      {"beside, type 5", 0x20, 5, {-1, -1}, {34, 26}},
      {"raised to the handle size", 0, 1, {50, 10}, {50, 26}},
  };
  for (const Case& c : cases) {
    ControlPtr control(TestControl::Make());
    control->set_class_type(c.type);
    control->look().border_x = 2;
    control->look().border_y = 3;
    control->look().content_alignment = c.flags;
    control->look().handle_width = c.handle.cx;
    control->look().handle_height = c.handle.cy;
    control->SetPictures(2, 1, content);
    control->RecalcLayout();
    SIZE out{};
    ASSERT_EQ(control->ContentMinimumSize(&out), S_OK) << c.name;
    EXPECT_EQ(out.cx, c.expected.cx) << c.name;
    EXPECT_EQ(out.cy, c.expected.cy) << c.name;
  }
}

// SetPictures takes a single 8-bit key picture under flag 2 alone, whereas CheckPictures takes a
// row of alpha or key pictures as long as they share one size.
TEST_F(ControlLayout, PicturesAreCheckedBeforeTheyAreKept) {
  IUnknown* key = Picture(30, 20, PF_KEY8);
  IUnknown* alpha = Picture(30, 20, PF_RGBA32);
  IUnknown* rgb = Picture(30, 20, PF_RGB24);
  IUnknown* other_size = Picture(31, 20, PF_RGBA32);
  ControlPtr control(TestControl::Make());
  struct Case {
    const char* name;
    DWORD flags;
    std::vector<IUnknown*> pictures;
    bool null_array;
    HRESULT expected;
  };
  // The rows run in order on one control, so the last one clears a picture that the row before it
  // really set. A null array with a count of 0 is how pictures are cleared here, though
  // CheckPictures refuses a null array.
  const Case set_cases[] = {
      {"flag 2 missing", 0x8, {key}, false, E_FAIL},
      {"a further flag", 0x6, {key}, false, E_INVALIDARG},
      {"two pictures", 0x2, {key, key}, false, E_INVALIDARG},
      {"not 8-bit key", 0x2, {alpha}, false, E_INVALIDARG},
      {"one key picture", 0x2, {key}, false, S_OK},
      {"cleared", 0x2, {}, true, S_OK},
  };
  for (const Case& c : set_cases) {
    // Copied because data() of the const row would give a pointer to const entries.
    std::vector<IUnknown*> array = c.pictures;
    EXPECT_EQ(control->SetPictures(c.flags, long(array.size()), c.null_array ? nullptr : array.data()), c.expected)
        << c.name;
  }
  const Case check_cases[] = {
      {"no array", 0, {}, true, E_POINTER},
      {"a missing entry", 0, {alpha, nullptr}, false, E_POINTER},
      {"24-bit", 0, {rgb}, false, E_INVALIDARG},
      {"sizes differ", 0, {alpha, other_size}, false, E_INVALIDARG},
      {"alpha and key of one size", 0, {alpha, key, alpha}, false, S_OK},
  };
  for (const Case& c : check_cases) {
    std::vector<IUnknown*> array = c.pictures;
    EXPECT_EQ(TestControl::CheckPictures(long(array.size()), c.null_array ? nullptr : array.data()), c.expected)
        << c.name;
  }
}

TEST(ControlBlend, PicturesWithAlphaBlendIntoTheFaceClippedToBoth) {
  // A 2 x 2 picture, rows bottom-up: top row (10,20,30,a=255) (40,50,60,a=128), bottom row
  // fully transparent and (200,200,200,a=0).
  std::uint8_t pixels[] = {0, 0, 0, 0, 200, 200, 200, 0, 10, 20, 30, 255, 40, 50, 60, 128};
  // A positive biHeight means the rows are stored bottom-up, so the picture's top row is the
  // second half of the pixel bytes. Reading the rows the wrong way round would put the transparent
  // pixels on top and leave the target's 100s unchanged.
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = 2;
  header.biHeight = 2;
  header.biBitCount = 32;
  SNorvBitMap picture{&header, ctlkit::kBitmapAlpha32, pixels};
  struct Case {
    const char* name;
    long x, y, alpha;
    long result;
    // The target's top-left pixel, bytes blue, green, red, after blending over 100s.
    std::uint8_t top_left[3];
    std::uint8_t top_right[3];
  };
  // The second pixel at full alpha: 128 x 255 >> 8 = 127, and 100 + ((40 - 100) x 127 >> 8) = 100
  // - 30 = 70. At x = -1 that pixel lands in the target's first column and nothing reaches the
  // second. Drawing wholly outside the target still returns 0.
  const Case cases[] = {
      // a = 255 x 255 >> 8 = 254: 100 + ((10 - 100) x 254 >> 8) = 100 - 90 = 10 (floor of -89.3).
      {"at the corner, full alpha", 0, 0, 255, 0, {10, 20, 30}, {70, 75, 80}},
      {"half alpha", 0, 0, 128, 0, {55, 60, 65}, {85, 87, 90}},
      {"no alpha draws nothing", 0, 0, 0, 0, {100, 100, 100}, {100, 100, 100}},
      {"left column clipped off", -1, 0, 255, 0, {70, 75, 80}, {100, 100, 100}},
      {"out of the target", 5, 5, 255, 0, {100, 100, 100}, {100, 100, 100}},
  };
  for (const Case& c : cases) {
    // A fresh target for each row, because blending builds on whatever is already there.
    Dib target(3, 3);
    target.Clear(RGB(100, 100, 100));
    EXPECT_EQ(ctlkit::DrawPictureState(&picture, &target, c.x, c.y, c.alpha), c.result) << c.name;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(target.Row(0)[i], c.top_left[i]) << c.name << " channel " << i;
      // The target has three bytes a pixel, so its second pixel starts at byte 3.
      EXPECT_EQ(target.Row(0)[3 + i], c.top_right[i]) << c.name << " channel " << i;
    }
  }
  // The same header and bytes under another type: the type field alone gets the picture refused
  // with 4, and an 8-bit target is refused with 5.
  SNorvBitMap rgb{&header, ctlkit::kBitmapRgb24, pixels};
  Dib target(3, 3), grey(3, 3, 8);
  EXPECT_EQ(ctlkit::DrawPictureState(&rgb, &target, 0, 0, 255), 4);
  EXPECT_EQ(ctlkit::DrawPictureState(&picture, &grey, 0, 0, 255), 5);
}

}  // namespace
