// What a control shows: its face composed over the backdrop behind its transparent window, the
// same stand-alone (over its kept copy of the screen) and in a panel (composed by the panel),
// checked against the composition made here and against golden pictures; shapes, the redraw
// switch and moves.
#include <gtest/gtest.h>

#include <vector>

#include "control_fixture.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "win/gdi.h"
#include "win/timing.h"
#include "win/user_constants.h"

namespace {

using control_test::Backdrop;
using control_test::FakePanel;
using control_test::ImageOf;
using control_test::PictureOf;
using control_test::TestControl;
namespace desktop = norv::desktop;

struct Released {
  void operator()(TestControl* c) const { c->Release(); }
};
using ControlPtr = std::unique_ptr<TestControl, Released>;

// The control's face over the backdrop at its place (x, y), composed here.
desktop::Image Expected(TestControl& control, int x, int y) {
  Dib picture(control.size().cx, control.size().cy);
  control_test::PaintBackdrop(picture, x, y);
  const POINT origin{0, 0};
  control.Render(&picture, nullptr, &origin);
  return ImageOf(picture);
}

long Differences(const desktop::Image& a, const desktop::Image& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  long count = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) count += a.pixels[i] != b.pixels[i];
  return count;
}

TEST(ControlPaint, FaceIsComposedOverTheBackdropAloneAndInAPanel) {
  Backdrop alone(0, 0, 120, 90);
  FakePanel panel(200, 0, 120, 90);
  ControlPtr standalone(TestControl::Make()), paneled(TestControl::Make());
  panel.AddControl(paneled.get(), 0);
  standalone->CreateWindow(alone.hwnd, 20, 20);
  paneled->CreateWindow(panel.hwnd(), 20, 20);
  desktop::run_until_idle();
  ASSERT_EQ(standalone->size().cx, 40);  // laid out to its preferred size

  const desktop::Image expected = Expected(*standalone, 20, 20);
  EXPECT_EQ(Differences(PictureOf(standalone->window()), expected), 0);
  EXPECT_EQ(Differences(PictureOf(paneled->window()), expected), 0);
  const desktop::Image normal = PictureOf(standalone->window());
  EXPECT_TRUE(norv::test::matches_golden(normal.pixels, normal.width, normal.height,
                                         "ctlkit/tests/data/control/face_normal.png"));

  // Hovered: both repaint excited, again alike.
  for (TestControl* c : {standalone.get(), paneled.get()}) {
    RECT r;
    GetWindowRect(c->window(), &r);
    desktop::mouse_move(r.left + 20, r.top + 15);
    desktop::run_until_idle();
    ASSERT_TRUE(c->GetState() & ctlkit::kStateExcited);
  }
  const desktop::Image excited = PictureOf(standalone->window());
  EXPECT_GT(Differences(excited, normal), 0);
  EXPECT_EQ(Differences(excited, Expected(*standalone, 20, 20)), 0);
  EXPECT_TRUE(norv::test::matches_golden(excited.pixels, excited.width, excited.height,
                                         "ctlkit/tests/data/control/face_excited.png"));

  // The cursor rests off both: the timers end both highlights and the faces are normal again.
  desktop::mouse_move(160, 100);
  Sleep(2 * ctlkit::ExcitementPeriod());
  desktop::run_until_idle();
  for (TestControl* c : {standalone.get(), paneled.get()}) {
    EXPECT_FALSE(c->GetState() & ctlkit::kStateExcited);
    EXPECT_EQ(Differences(PictureOf(c->window()), expected), 0);
  }

  standalone->DestroyWindow();
  paneled->DestroyWindow();
}

// A host that clips its children leaves a control's area to the control's own paint, which must
// show the face the panel composes.
TEST(ControlPaint, InAPanelWhoseHostClipsItsChildrenTheControlPaintsItsFace) {
  FakePanel panel(0, 0, 120, 90);
  SetWindowLongPtrA(panel.hwnd(), GWL_STYLE, GetWindowLongPtrA(panel.hwnd(), GWL_STYLE) | WS_CLIPCHILDREN);
  ControlPtr control(TestControl::Make());
  panel.AddControl(control.get(), 0);
  control->CreateWindow(panel.hwnd(), 20, 20);
  desktop::run_until_idle();
  EXPECT_EQ(Differences(PictureOf(control->window()), Expected(*control, 20, 20)), 0);

  InvalidateRect(control->window(), nullptr, FALSE);
  desktop::run_until_idle();
  EXPECT_EQ(Differences(PictureOf(control->window()), Expected(*control, 20, 20)), 0);
  control->DestroyWindow();
}

TEST(ControlPaint, ShapedControlShowsTheBackdropOutsideItsShapeAndIsHitOnlyInside) {
  Backdrop alone(0, 0, 120, 90);
  ControlPtr control(TestControl::Make());
  control->CreateWindow(alone.hwnd, 20, 20);
  // The left half of the 40 x 30 face.
  struct {
    RGNDATAHEADER header;
    RECT rect;
  } shape{{sizeof(RGNDATAHEADER), RDH_RECTANGLES, 1, sizeof(RECT), {0, 0, 20, 30}}, {0, 0, 20, 30}};
  EXPECT_EQ(control->SetAttribute(73, reinterpret_cast<LONG_PTR>(&shape)), S_OK);
  desktop::run_until_idle();

  const desktop::Image shown = PictureOf(control->window());
  const desktop::Image face = Expected(*control, 20, 20);
  long inside_wrong = 0, outside_wrong = 0;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x) {
      if (x < 20) {
        inside_wrong += shown.at(x, y) != face.at(x, y);
      } else {
        const COLORREF c = control_test::BackdropColour(20 + x, 20 + y);
        outside_wrong += shown.at(x, y) != (std::uint32_t(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c));
      }
    }
  EXPECT_EQ(inside_wrong, 0);
  EXPECT_EQ(outside_wrong, 0);

  // Over the cut-away half the control is not hovered; over its shape it is.
  desktop::mouse_move(20 + 30, 20 + 15);
  desktop::run_until_idle();
  EXPECT_FALSE(control->GetState() & ctlkit::kStateExcited);
  desktop::mouse_move(20 + 5, 20 + 15);
  desktop::run_until_idle();
  EXPECT_TRUE(control->GetState() & ctlkit::kStateExcited);
  control->DestroyWindow();
}

TEST(ControlPaint, RedrawOffCollectsInvalidationsAndTurningItOnPaintsOnce) {
  Backdrop alone(0, 0, 120, 90);
  ControlPtr control(TestControl::Make());
  control->CreateWindow(alone.hwnd, 20, 20);
  desktop::run_until_idle();
  const int before = control->renders;

  EXPECT_EQ(control->SetRedraw(FALSE), S_OK);
  const RECT a{0, 0, 5, 5}, b{30, 20, 40, 30};
  control->Invalidate(&a, FALSE);
  control->Invalidate(&b, TRUE);
  desktop::run_until_idle();
  EXPECT_EQ(control->renders, before);
  RECT update{};
  EXPECT_FALSE(GetUpdateRect(control->window(), &update, FALSE));

  EXPECT_EQ(control->SetRedraw(FALSE), S_OK);  // no change
  EXPECT_EQ(control->SetRedraw(TRUE), S_OK);
  EXPECT_EQ(control->renders, before + 1);  // painted at once, the collected box
  desktop::run_until_idle();
  EXPECT_EQ(control->renders, before + 1);
  EXPECT_EQ(Differences(PictureOf(control->window()), Expected(*control, 20, 20)), 0);
  control->DestroyWindow();
}

TEST(ControlPaint, RepaintsOfPartsAndOfTheWholeShowTheFaceOnce) {
  Backdrop alone(0, 0, 120, 90);
  ControlPtr control(TestControl::Make());
  control->CreateWindow(alone.hwnd, 20, 20);
  desktop::run_until_idle();
  // A part's repaint reads the screen while the rest of the window still shows the face; the
  // whole repaints after it must not lay the face over that face again.
  const RECT part{0, 0, 20, 15};
  struct Step {
    const char* name;
    const RECT* area;
  };
  const Step steps[] = {{"whole", nullptr}, {"a part", &part}, {"whole after a part", nullptr}, {"whole again", nullptr}};
  for (const Step& s : steps) {
    control->Invalidate(s.area, TRUE);
    desktop::run_until_idle();
    EXPECT_EQ(Differences(PictureOf(control->window()), Expected(*control, 20, 20)), 0) << s.name;
  }
  control->DestroyWindow();
}

TEST(ControlPaint, MovingInvalidatesBothPlacesAndStayingPutNothing) {
  Backdrop alone(0, 0, 160, 90);
  ControlPtr control(TestControl::Make());
  control->CreateWindow(alone.hwnd, 20, 20);
  desktop::run_until_idle();

  POINT at{20, 20};
  EXPECT_EQ(control->SetPosition(&at), S_OK);
  RECT update{};
  EXPECT_FALSE(GetUpdateRect(alone.hwnd, &update, FALSE));

  at = POINT{90, 40};
  EXPECT_EQ(control->SetPosition(&at), S_OK);
  ASSERT_TRUE(GetUpdateRect(alone.hwnd, &update, FALSE));
  EXPECT_EQ(update.left, 20);
  EXPECT_EQ(update.top, 20);
  EXPECT_EQ(update.right, 130);
  EXPECT_EQ(update.bottom, 70);
  POINT where{};
  ASSERT_EQ(control->GetPosition(&where), S_OK);
  EXPECT_EQ(where.x, 90);
  EXPECT_EQ(where.y, 40);
  desktop::run_until_idle();
  EXPECT_EQ(Differences(PictureOf(control->window()), Expected(*control, 90, 40)), 0);
  control->DestroyWindow();
}

}  // namespace
