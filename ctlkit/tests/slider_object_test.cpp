// The slider as an object: its value arithmetic (linear with the stop short of the end,
// logarithmic, empty and exchanged ranges), its attributes, the parts of its face, its knob size,
// its knob pictures and its "SliderData" stream with the orientation recorded at save.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "button_fixture.h"
#include "ctlkit/classes.h"
#include "norv/test_support.h"
#include "slider/norv_slider.h"

namespace {

using button_test::ControlPtr;
using button_test::MakeControl;
using ctlkit::NorvSlider;

// Starts at a value that no test here expects, so an attribute that is not stored shows up in the
// caller's comparison as well.
std::int32_t Get(INorvControl* control, long id) {
  std::int32_t value = -99;
  EXPECT_EQ(control->GetAttribute(id, &value), S_OK) << id;
  return value;
}

double Fraction(INorvControl* control) {
  double value = -1;
  EXPECT_EQ(control->GetDouble(&value), S_OK);
  return value;
}

// A minimum above the maximum exchanges the two. Slider(10, 0) first becomes 0..0, and setting the
// minimum to 10 then turns it into 0..10. The logarithmic switch comes last, when the range is
// complete.
ControlPtr Slider(long minimum, long maximum, bool logarithmic = false) {
  ControlPtr slider = MakeControl(CLSID_NorvSlider);
  slider->SetAttribute(ctlkit::kAttrMaximum, maximum);
  slider->SetAttribute(ctlkit::kAttrMinimum, minimum);
  if (logarithmic) slider->SetAttribute(ctlkit::kAttrLogarithmic, 1);
  return slider;
}

TEST(SliderObject, StartsAsTheLibrarysHorizontalSliderOverItsWholeRange) {
  ControlPtr slider = MakeControl(CLSID_NorvSlider);
  EXPECT_EQ(slider->GetType(), ctlkit::kTypeSlider);
  // The default range is 0..8388607.
  EXPECT_EQ(Get(slider.get(), ctlkit::kAttrMaximum), 0x7FFFFF);
  EXPECT_EQ(Get(slider.get(), ctlkit::kAttrMinimum), 0);
  EXPECT_EQ(Get(slider.get(), ctlkit::kAttrHorizontal), 1);
  EXPECT_EQ(Get(slider.get(), ctlkit::kAttrDragScale), 0);
  EXPECT_EQ(slider->GetInt(), 0);
  EXPECT_EQ(Fraction(slider.get()), 0.0);
  // The two getters refuse null with different codes, E_FAIL here and E_INVALIDARG for an
  // attribute.
  EXPECT_EQ(slider->GetDouble(nullptr), E_FAIL);
  EXPECT_EQ(slider->GetAttribute(ctlkit::kAttrMaximum, nullptr), E_INVALIDARG);
  // The older class identifier names the same row of the class table.
  EXPECT_EQ(ctlkit::FindLibraryClass(CLSID_OlderNorvSlider), ctlkit::FindLibraryClass("NorvSlider"));
}

TEST(SliderObject, ValueTable) {
  enum class Op { SetInt, SetDouble };
  struct Case {
    const char* name;
    long minimum, maximum;
    bool logarithmic;
    Op op;
    // One double serves both operations; for SetInt it is cast to long, and the values used there
    // are whole.
    double argument;
    long reads;
    double fraction;
  };
  // Linear ranges divide the travel by the number of values: 10 in 0..10 is 10 / 11. Reading
  // multiplies back: 0.5 * 11 = 5.5 reads 6, and 1.0 gives 11, held to 10. Logarithmic ranges use
  // ln(value) / ln(1000) for 1..1000: 100 gives 2 / 3, and the middle is 31.6, which reads 31. A
  // minimum of 0 has no logarithm, hence the linear map. The whole 32-bit range has 2^32 values,
  // more than 32 bits can count.
  const Case cases[] = {
      {"0..10, the maximum stops short of the end", 0, 10, false, Op::SetInt, 10, 10, 10.0 / 11.0},
      {"0..10, the end reads the maximum", 0, 10, false, Op::SetDouble, 1.0, 10, 1.0},
      {"0..10, above the maximum", 0, 10, false, Op::SetInt, 11, 10, 10.0 / 11.0},
      {"0..10, below the minimum", 0, 10, false, Op::SetInt, -5, 0, 0.0},
      {"0..10, a fraction above 1", 0, 10, false, Op::SetDouble, 7.5, 10, 1.0},
      {"0..10, a fraction below 0", 0, 10, false, Op::SetDouble, -2.0, 0, 0.0},
      {"0..10, NaN", 0, 10, false, Op::SetDouble, std::nan(""), 0, 0.0},
      {"minimum above maximum exchanged", 10, 0, false, Op::SetInt, 4, 4, 4.0 / 11.0},
      {"empty range reads its minimum", 7, 7, false, Op::SetDouble, 0.8, 7, 0.8},
      {"empty range: SetInt maps to the start", 7, 7, false, Op::SetInt, 7, 7, 0.0},
      {"log 1..1000 at the middle", 1, 1000, true, Op::SetDouble, 0.5, 31, 0.5},
      {"log 1..1000, 100 is two thirds", 1, 1000, true, Op::SetInt, 100, 100, 2.0 / 3.0},
      {"log with minimum 0 maps linearly", 0, 10, true, Op::SetInt, 10, 10, 10.0 / 11.0},
      {"log with minimum 0, the middle", 0, 10, true, Op::SetDouble, 0.5, 6, 0.5},
      {"whole 32-bit range", -2147483647 - 1, 2147483647, false, Op::SetDouble, 1.0, 2147483647, 1.0},
      {"whole 32-bit range, the middle", -2147483647 - 1, 2147483647, false, Op::SetDouble, 0.5, 0, 0.5},
  };
  for (const Case& c : cases) {
    ControlPtr slider = Slider(c.minimum, c.maximum, c.logarithmic);
    // Both setters answer S_OK even for arguments out of range or NaN: those are clamped, not
    // refused.
    if (c.op == Op::SetInt)
      EXPECT_EQ(slider->SetInt(long(c.argument)), S_OK) << c.name;
    else
      EXPECT_EQ(slider->SetDouble(c.argument), S_OK) << c.name;
    EXPECT_EQ(slider->GetInt(), c.reads) << c.name;
    // The fraction is checked apart from the integer because several fractions read as the same
    // value: 10 / 11 and 1.0 both read 10, and the empty range keeps 0.8 while it reads 7.
    EXPECT_NEAR(Fraction(slider.get()), c.fraction, 1e-12) << c.name;
  }
}

// The integer is what survives a change of range or scale; the fraction is worked out again from
// it.
TEST(SliderObject, RangeChangesKeepTheValueAndResetTheDragScale) {
  ControlPtr slider = Slider(0, 10);
  slider->SetAttribute(ctlkit::kAttrDragScale, 3);
  EXPECT_EQ(Get(slider.get(), ctlkit::kAttrDragScale), 3);
  slider->SetInt(4);
  // A minimum above the maximum exchanges the two: the range is now 10..20, the value clamped.
  slider->SetAttribute(ctlkit::kAttrMinimum, 20);
  EXPECT_EQ(Get(slider.get(), ctlkit::kAttrMinimum), 10);
  EXPECT_EQ(Get(slider.get(), ctlkit::kAttrMaximum), 20);
  // The old value 4 lies below the new range and moves to its lower end.
  EXPECT_EQ(slider->GetInt(), 10);
  EXPECT_EQ(Get(slider.get(), ctlkit::kAttrDragScale), 0);
  slider->SetInt(15);
  slider->SetAttribute(ctlkit::kAttrMaximum, 30);
  // In 10..20 the value 15 is the fraction 5 / 11, in 10..30 it is 5 / 21. Keeping the fraction
  // instead would have changed the value.
  EXPECT_EQ(slider->GetInt(), 15);
  // The scale switch keeps the integer value.
  ControlPtr log = Slider(1, 1000);
  // On the linear scale 100 lies at 99 / 1000 of the travel; after the switch the same value lies
  // at 2 / 3.
  log->SetInt(100);
  log->SetAttribute(ctlkit::kAttrLogarithmic, 1);
  EXPECT_EQ(log->GetInt(), 100);
  EXPECT_NEAR(Fraction(log.get()), 2.0 / 3.0, 1e-12);
}

TEST(SliderObject, OwnAttributesReadBack) {
  ControlPtr slider = MakeControl(CLSID_NorvSlider);
  // None of these attributes is 1 by accident of another: each is set and read in turn on the same
  // slider, and must come back as itself.
  for (long id : {ctlkit::kAttrReversed, ctlkit::kAttrNoTrack, ctlkit::kAttrLogarithmic, ctlkit::kAttrSliderStyle}) {
    EXPECT_EQ(slider->SetAttribute(id, 1), S_OK) << id;
    EXPECT_EQ(Get(slider.get(), id), 1) << id;
  }
  EXPECT_EQ(slider->SetAttribute(ctlkit::kAttrHorizontal, 0), S_OK);
  EXPECT_EQ(Get(slider.get(), ctlkit::kAttrHorizontal), 0);
  // The drag scale is taken unsigned and reads back no larger than a long.
  slider->SetAttribute(ctlkit::kAttrDragScale, -1);
  EXPECT_EQ(Get(slider.get(), ctlkit::kAttrDragScale), 2147483647);
}

TEST(SliderObject, KnobSizeAndPartsOfTheFace) {
  // A 100 x 20 face: a bulb knob of 12 (20 - 10 + 2) over a travel of 88.
  struct Case {
    const char* name;
    bool vertical, reversed, square;
    double fraction;
    POINT point;
    ctlkit::SliderPart part;
  };
  using ctlkit::kPartDecrease, ctlkit::kPartIncrease, ctlkit::kPartKnob, ctlkit::kPartOutside;
  // At 0.5 the bulb knob starts at 44 and covers 44..55, so 50 hits it, 20 lies before it and 60
  // past it. The square knob moves between edges of 3, a travel of 100 - 6 - 14 = 80: it covers
  // 3..16 at the start and 83..96 at the end. Reversed, the start lies at the far end, 88..99, and
  // the increasing side is to the left or above.
  const Case cases[] = {
      {"on the knob at the start", false, false, false, 0.0, {5, 10}, kPartKnob},
      {"past the knob in the middle", false, false, false, 0.5, {60, 10}, kPartIncrease},
      {"far past the knob", false, false, false, 0.0, {60, 10}, kPartIncrease},
      {"before the knob in the middle", false, false, false, 0.5, {20, 10}, kPartDecrease},
      {"on the knob in the middle", false, false, false, 0.5, {50, 10}, kPartKnob},
      {"outside the window", false, false, false, 0.5, {150, 10}, kPartOutside},
      {"reversed horizontal: the knob at the right end", false, true, false, 0.0, {95, 10}, kPartKnob},
      {"reversed horizontal: left of the knob increases", false, true, false, 0.0, {20, 10}, kPartIncrease},
      {"vertical: below the knob", true, false, false, 0.0, {10, 60}, kPartIncrease},
      {"vertical reversed: above the knob increases", true, true, false, 0.0, {10, 20}, kPartIncrease},
      {"vertical reversed: the knob at the bottom", true, true, false, 0.0, {10, 95}, kPartKnob},
      {"square: knob 14 from the edge 3", false, false, true, 0.0, {10, 10}, kPartKnob},
      {"square: past the knob", false, false, true, 0.0, {30, 10}, kPartIncrease},
      {"square: before the knob", false, false, true, 1.0, {50, 10}, kPartDecrease},
  };
  for (const Case& c : cases) {
    ControlPtr slider = MakeControl(CLSID_NorvSlider);
    auto* concrete = button_test::As<NorvSlider>(slider);
    // Orientation, direction and style are set before the size, so the face is laid out for the
    // final look.
    if (c.vertical) slider->SetAttribute(ctlkit::kAttrHorizontal, 0);
    if (c.reversed) slider->SetAttribute(ctlkit::kAttrReversed, 1);
    if (c.square) {
      slider->SetAttribute(ctlkit::kAttrSliderStyle, ctlkit::kSliderSquare);
      slider->SetAttribute(ctlkit::kAttrEdgeSize, 3);
    }
    const SIZE size = c.vertical ? SIZE{20, 100} : SIZE{100, 20};
    slider->SetSize(ctlkit::kSizeHandle, &size);
    control_test::Backdrop backdrop(100, 100, 200, 200);
    // Placed at the backdrop's origin; the points of the table are in the slider's own
    // coordinates.
    ASSERT_EQ(slider->CreateWindow(backdrop.hwnd, 0, 0), S_OK) << c.name;
    norv::desktop::run_until_idle();
    slider->SetDouble(c.fraction);
    const SIZE knob = concrete->GetKnobSize();
    // The square knob fills the face between its edges, 20 - 2 * 3 = 14; the bulb knob is 12.
    EXPECT_EQ(knob.cx, c.square ? 14 : 12) << c.name;
    EXPECT_EQ(concrete->HitTestPart(c.point), c.part) << c.name;
    // The window goes before the backdrop that holds it, which ends with this pass of the loop.
    slider->DestroyWindow();
    norv::desktop::run_until_idle();
  }
}

TEST(SliderObject, KnobPicturesTakenAndRefused) {
  panel_test::Pictures pictures;
  IUnknown* two[] = {button_test::Disc(pictures, 9, 9, RGB(200, 0, 0)), button_test::Disc(pictures, 9, 9, RGB(0, 200, 0))};
  // The two widths differ, 9 and 7; the pictures of one knob must share a size.
  IUnknown* odd[] = {button_test::Disc(pictures, 9, 9, RGB(200, 0, 0)), button_test::Disc(pictures, 7, 9, RGB(0, 200, 0))};
  ControlPtr slider = MakeControl(CLSID_NorvSlider);
  // The knob flag must come alone: joined with another bit it is refused, even with a good
  // picture.
  EXPECT_EQ(slider->SetPictures(ctlkit::kKnobPictures | 0x2, 1, two), E_INVALIDARG);
  // No pictures but an array given is refused, while no pictures and a null array, further down,
  // is the valid way to remove them.
  EXPECT_EQ(slider->SetPictures(ctlkit::kKnobPictures, 0, two), E_INVALIDARG);
  EXPECT_EQ(slider->SetPictures(ctlkit::kKnobPictures, 2, odd), E_INVALIDARG);
  EXPECT_EQ(slider->SetPictures(ctlkit::kKnobPictures, 1, two), S_OK);
  // The three refused calls left nothing behind, and the accepted picture sets the knob's width.
  EXPECT_EQ(button_test::As<NorvSlider>(slider)->GetKnobSize().cx, 9);
  EXPECT_EQ(slider->SetPictures(ctlkit::kKnobPictures, 0, nullptr), S_OK);
  // The vertical switch drops a host's knob pictures: the look engine draws the knob again.
  EXPECT_EQ(slider->SetPictures(ctlkit::kKnobPictures, 1, two), S_OK);
  slider->SetAttribute(ctlkit::kAttrHorizontal, 0);
  button_test::As<NorvSlider>(slider)->RecalcLayout();
  // Integer division: 15 - 7 + 2 = 10, neither the host's 9 nor the 12 that a face of 20 gives by
  // the same rule.
  EXPECT_EQ(button_test::As<NorvSlider>(slider)->GetKnobSize().cx, 15 - 15 / 2 + 2);
}

// No golden picture is needed: faces of the same slider are compared with each other, pixel by
// pixel.
TEST(SliderObject, AReversedSliderDrawsItsKnobMirroredInBothStylesAndOrientations) {
  struct Case {
    const char* name;
    bool vertical, square;
  };
  const Case cases[] = {{"horizontal bulb", false, false},
                        {"vertical bulb", true, false},
                        {"horizontal square", false, true},
                        {"vertical square", true, true}};
  // Travels of 88 (bulb) and 80 (square) put a quarter on whole pixels.
  auto face = [](const Case& c, bool reversed, double fraction, bool track = true) {
    ControlPtr slider = MakeControl(CLSID_NorvSlider);
    if (c.vertical) slider->SetAttribute(ctlkit::kAttrHorizontal, 0);
    if (c.square) {
      slider->SetAttribute(ctlkit::kAttrSliderStyle, ctlkit::kSliderSquare);
      // The edge of 3 leaves the square knob its travel of 80, so a quarter is 20 pixels; for the
      // bulb it is 22.
      slider->SetAttribute(ctlkit::kAttrEdgeSize, 3);
    }
    if (reversed) slider->SetAttribute(ctlkit::kAttrReversed, 1);
    if (!track) slider->SetAttribute(ctlkit::kAttrNoTrack, 1);
    const SIZE size = c.vertical ? SIZE{20, 100} : SIZE{100, 20};
    slider->SetSize(ctlkit::kSizeHandle, &size);
    slider->SetDouble(fraction);
    // Only the pixels are returned, so two faces are equal when every pixel is.
    return button_test::FaceOver(slider.get(), 10, 10).pixels;
  };
  for (const Case& c : cases) {
    // A reversed slider measures from the other end, so a quarter must look exactly like three
    // quarters of a plain one.
    EXPECT_EQ(face(c, true, 0.25), face(c, false, 0.75)) << c.name;
    // Keeps the comparison above from passing for the wrong reason: if the knob were not drawn or
    // did not move, all faces would be equal.
    EXPECT_NE(face(c, false, 0.25), face(c, false, 0.75)) << c.name;
    // The same fraction with and without the track must differ, which shows that the track is part
    // of the faces compared.
    EXPECT_NE(face(c, false, 0.25), face(c, false, 0.25, false)) << c.name;
  }
}

}  // namespace
