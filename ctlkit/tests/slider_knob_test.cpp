// The slider's built-in knobs: the library's "DIBs" 139 and 140 as the build draws them, pictures
// loaded from resources (with and without a file header, and damaged ones refused), the knob a
// slider takes for its orientation, and sliders drawn with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "button_fixture.h"
#include "ctlkit/bitmap.h"
#include "foundation/comutils.h"
#include "norv/test_support.h"
#include "pictures/resource_picture.h"
#include "slider/norv_slider.h"
#include "streams/stream_io.h"

namespace {

using button_test::ControlPtr;
using button_test::MakeControl;
using ctlkit::NorvSlider;

// The lookups made here and the library's picture loader get the same module handle, so both see
// the same resources.
HMODULE Module() { return ComUtilsGetModuleInstance(); }

TEST(SliderKnobResources, AreHeaderAndPixelsOfTheirSize) {
  struct Case {
    WORD id;
    std::int32_t width, height;
  };
  for (const Case& c : {Case{139, 15, 21}, Case{140, 21, 15}}) {
    HRSRC found = FindResourceA(Module(), MAKEINTRESOURCEA(c.id), "DIBs");
    ASSERT_NE(found, nullptr) << c.id;
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(Module(), found)));
    ASSERT_NE(bytes, nullptr);
    // The size leaves no room for a file header or palette: a 15 x 21 knob is 40 + 4 * 315 = 1300
    // bytes. Rows of 32-bit pixels need no padding.
    EXPECT_EQ(SizeofResource(Module(), found), 40u + 4u * std::uint32_t(c.width * c.height)) << c.id;
    BITMAPINFOHEADER header{};
    // Copied out instead of read through a cast pointer, so the resource's alignment does not
    // matter.
    std::memcpy(&header, bytes, sizeof header);
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, c.width);
    // A positive height means rows stored bottom first, which the pixel lookup below depends on.
    EXPECT_EQ(header.biHeight, c.height);
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, 32);
    EXPECT_EQ(header.biCompression, 0u);
    // A transparent ground: the corners are clear, the knob's middle opaque.
    const auto alpha = [&](int x, int y) { return bytes[40 + (std::size_t(c.height - 1 - y) * c.width + x) * 4 + 3]; };
    // The lookup counts y from the top and turns it over for the stored rows. For the 15 x 21 knob
    // the top left pixel is in the last row, and its alpha is byte 40 + (20 * 15 + 0) * 4 + 3 =
    // 1243.
    EXPECT_EQ(alpha(0, 0), 0) << c.id;
    EXPECT_EQ(alpha(c.width - 1, 0), 0) << c.id;
    EXPECT_EQ(alpha(c.width / 2, c.height / 2), 255) << c.id;
    // The shadow along the lower right edge is half transparent.
    const int shadow = alpha(c.width - 1, c.height / 2);
    EXPECT_GT(shadow, 0) << c.id;
    EXPECT_LT(shadow, 255) << c.id;
  }
}

TEST(SliderKnobResources, LoadAsPicturesUnlessDamaged) {
  // The knobs are made pictures of the picture library.
  panel_test::Pictures pictures;
  struct Case {
    const char* name;
    WORD id;
    HRESULT result;
    LONG width, height;
  };
  // Resources 901 and 902 must give the same picture, so a leading file header has to be skipped.
  // All refusals share one result, E_FAIL, and a missing resource is not told apart from a damaged
  // one.
  const Case cases[] = {
      {"the horizontal knob", 139, S_OK, 15, 21},
      {"the vertical knob", 140, S_OK, 21, 15},
      {"a 1 x 1 picture", 901, S_OK, 1, 1},
      {"a 1 x 1 picture after a file header", 902, S_OK, 1, 1},
      {"24 bits per pixel", 903, E_FAIL, 0, 0},
      {"fewer pixels than the header says", 904, E_FAIL, 0, 0},
      {"a header shorter than 40 bytes", 905, E_FAIL, 0, 0},
      {"rows top first", 906, E_FAIL, 0, 0},
      {"no such resource", 907, E_FAIL, 0, 0},
  };
  for (const Case& c : cases) {
    // Starts with a code that no case expects, so a loader that leaves the result unset fails the
    // test.
    HRESULT result = E_UNEXPECTED;
    ctlkit::ComRef<IPixvertImage> picture = ctlkit::LoadResourcePicture(Module(), c.id, "DIBs", &result);
    EXPECT_EQ(result, c.result) << c.name;
    // The pointer and the result must agree: a picture comes back exactly when the result is S_OK.
    EXPECT_EQ(bool(picture), c.result == S_OK) << c.name;
    if (!picture) continue;
    SNorvBitMap* map = nullptr;
    ASSERT_EQ(picture->GetSNorvBitMap(&map), S_OK);
    EXPECT_EQ(map->pixelFormat, ctlkit::kBitmapAlpha32) << c.name;
    EXPECT_EQ(map->header->biWidth, c.width) << c.name;
    // The sign of the height only tells the order of the rows, which the library may choose for
    // its own copy, so the size alone is compared.
    EXPECT_EQ(std::abs(map->header->biHeight), c.height) << c.name;
    if (c.width == 1) {
      // Checks the pixel itself for both small pictures; reading at the wrong offset after the
      // file header would give another value.
      EXPECT_EQ(*static_cast<const std::uint32_t*>(map->bits), 0x80112233u) << c.name;
    }
  }
}

TEST(SliderKnob, FollowsTheOrientationAndReplacesTheHostsKnob) {
  // The knobs are made pictures of the picture library.
  panel_test::Pictures pictures;
  ControlPtr slider = MakeControl(CLSID_NorvSlider);
  // A plain reference into the object that the ControlPtr holds; it is valid only as long as
  // slider is.
  auto& concrete = *button_test::As<NorvSlider>(slider);
  SIZE knob = concrete.GetKnobSize();
  EXPECT_EQ(knob.cx, 15);
  EXPECT_EQ(knob.cy, 21);
  // The face grows to the knob's height.
  SIZE minimum{};
  ASSERT_EQ(slider->GetSize(ctlkit::kSizeMinimum, &minimum), S_OK);
  EXPECT_EQ(minimum.cx, 45);
  EXPECT_EQ(minimum.cy, 21);

  // A size of 9 differs from both built-in knobs, so the width alone tells which knob is in use.
  IUnknown* host[1] = {button_test::Disc(pictures, 9, 9, RGB(200, 40, 40))};
  ASSERT_EQ(slider->SetPictures(ctlkit::kKnobPictures, 1, host), S_OK);
  EXPECT_EQ(concrete.GetKnobSize().cx, 9);
  // Changing the orientation loads the built-in knob for the new direction, 21 x 15, and drops the
  // host's picture.
  slider->SetAttribute(ctlkit::kAttrHorizontal, 0);
  knob = concrete.GetKnobSize();
  EXPECT_EQ(knob.cx, 21);
  EXPECT_EQ(knob.cy, 15);
  // Turning back gives the built-in 15 and not the host's 9: the dropped picture is not
  // remembered.
  slider->SetAttribute(ctlkit::kAttrHorizontal, 1);
  EXPECT_EQ(concrete.GetKnobSize().cx, 15);
}

TEST(SliderKnob, SlidersDrawnWithIt) {
  // The knobs are made pictures of the picture library.
  panel_test::Pictures pictures;
  std::vector<norv::desktop::Image> faces;
  // Both ends and the middle of the travel, where a knob drawn past the face or off centre would
  // show.
  for (double fraction : {0.0, 0.5, 1.0}) {
    ControlPtr slider = MakeControl(CLSID_NorvSlider);
    const SIZE size{100, 20};
    slider->SetSize(ctlkit::kSizeHandle, &size);
    slider->SetDouble(fraction);
    faces.push_back(button_test::FaceOver(slider.get(), 20, 20));
  }
  ControlPtr vertical = MakeControl(CLSID_NorvSlider);
  vertical->SetAttribute(ctlkit::kAttrHorizontal, 0);
  const SIZE tall{20, 100};
  vertical->SetSize(ctlkit::kSizeHandle, &tall);
  vertical->SetDouble(0.3);
  faces.push_back(button_test::FaceOver(vertical.get(), 20, 20));
  // All four faces are compared as one picture, so their order in the list is part of the golden
  // file: horizontal at 0, 0.5 and 1, then vertical at 0.3.
  const norv::desktop::Image sheet = button_test::SideBySide(faces);
  EXPECT_TRUE(norv::test::matches_golden(sheet.pixels, sheet.width, sheet.height,
                                         "ctlkit/tests/data/slider_knob/sliders.png"));
}

}  // namespace
