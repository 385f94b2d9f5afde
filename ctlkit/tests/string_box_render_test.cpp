// The string box's faces as reviewed golden pictures: framed and frameless, with the start kept
// (dots at the back) and with the end shown (dots at the front), and the frameless lit box; and
// the number box's right-aligned text; the old string box with round ends, square ends and a
// bevelled square frame; string box 2 in one row and wrapped into two.
#include <gtest/gtest.h>

#include <vector>

#include "button_fixture.h"
#include "norv/test_support.h"
#include "stringbox/norv_old_string_box.h"
#include "stringbox/norv_string_box.h"

namespace {

using button_test::ControlPtr;
using button_test::FaceOver;
using button_test::MakeControl;
using norv::desktop::Image;

Image Face(const CLSID& clsid, const char* text, long keep_start, long frameless, long bevel) {
  ControlPtr box = MakeControl(clsid);
  box->SetAttribute(ctlkit::kAttrBoxFrameless, frameless);
  box->SetAttribute(ctlkit::kAttrBoxFramelessBevel, bevel);
  const SIZE size{110, -1};
  box->SetSize(ctlkit::kSizeHandle, &size);
  box->SetAttribute(ctlkit::kAttrBoxKeepStart, keep_start);
  box->SetText(text);
  return FaceOver(box.get(), 20, 20);
}

TEST(StringBoxRender, FramedAndFramelessFacesWithCutText) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  const char* long_text = "The quick brown fox jumps over the lazy dog";
  const std::vector<Image> faces = {
      Face(CLSID_NorvStringBox, "Short", 1, 0, 0),
      Face(CLSID_NorvStringBox, long_text, 1, 0, 0),
      Face(CLSID_NorvStringBox, long_text, 0, 0, 0),
      Face(CLSID_NorvStringBox, long_text, 1, 1, 0),
      Face(CLSID_NorvStringBox, long_text, 0, 1, 1),
      Face(CLSID_NorvNumberBox, "1234.5", 1, 0, 0),
  };
  const Image sheet = button_test::SideBySide(faces);
  EXPECT_TRUE(norv::test::matches_golden(sheet.pixels, sheet.width, sheet.height,
                                         "ctlkit/tests/data/string_box/faces.png"));
}

Image OldFace(const char* text, long square_ends, long bevel) {
  ControlPtr box = MakeControl(CLSID_NorvOldStringBox);
  const SIZE size{110, -1};
  box->SetSize(ctlkit::kSizeHandle, &size);
  box->SetAttribute(ctlkit::kAttrBoxSquareEnds, square_ends);
  box->SetAttribute(ctlkit::kAttrBoxBevel, bevel);
  box->SetText(text);
  return FaceOver(box.get(), 20, 20);
}

Image TwoRowFace(const char* text) {
  ControlPtr box = MakeControl(CLSID_NorvStringBox2);
  const SIZE size{90, 16};
  box->SetSize(1, &size);
  box->SetText(text);
  return FaceOver(box.get(), 20, 20);
}

TEST(StringBoxRender, OldBoxEndsAndTwoRowBoxes) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  const std::vector<Image> faces = {
      OldFace("Round ends", 0, 0),
      OldFace("A text too long for the box", 0, 0),
      OldFace("Square ends", 1, 0),
      OldFace("Square, bevelled", 1, 1),
      TwoRowFace("One row"),
      TwoRowFace("Wrapped into two rows"),
  };
  const Image sheet = button_test::SideBySide(faces);
  EXPECT_TRUE(norv::test::matches_golden(sheet.pixels, sheet.width, sheet.height,
                                         "ctlkit/tests/data/string_box/old_and_two_row_faces.png"));
}

}  // namespace
