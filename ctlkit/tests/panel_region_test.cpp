// The host window's shape: a look's region at its own size, stretched at the stretch point for a
// larger window (not beyond twice the screen), moved by the region offset, and a plain rectangle
// without a region.
#include <gtest/gtest.h>

#include <vector>

#include "ctlkit/classes.h"
#include "panel_fixture.h"
#include "win/gdi.h"
#include "win/user_constants.h"

namespace {

using namespace panel_test;

// A 100 x 60 shape with a notch cut out of its top-right corner (x 80 to 99, y 0 to 19).
INorvRegion* NotchedRegion() {
  // The caller owns the returned reference. SetLookRegion takes one of its own, so callers release
  // theirs right after handing the region over.
  INorvRegion* region = nullptr;
  EXPECT_EQ(ctlkit::CreateObjectByClass(CLSID_NorvRegion, IID_INorvRegion, reinterpret_cast<void**>(&region)), S_OK);
  Dib mask(100, 60, 8);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) mask.Row(y)[x] = x >= 80 && y < 20 ? 0 : 255;
  // The record only points into `mask`, which is gone when this function returns, so the region
  // has to take what it needs during SetMask.
  const SNorvBitMap record{&mask.GetInfo()->bmiHeader, 1, mask.GetBits()};
  EXPECT_EQ(region->SetMask(&record), S_OK);
  return region;
}

struct Probe {
  POINT at;
  bool inside;
};

TEST(PanelRegion, ShapesTheHostFromTheLooksRegion) {
  // The limit on stretching depends on the desktop's width, so the last case is sized from the
  // running screen.
  const LONG screen = GetSystemMetrics(SM_CXSCREEN);
  struct Case {
    const char* name;
    SIZE window;
    std::int32_t stretch_x, offset_x;
    bool with_region;
    std::vector<Probe> probes;
  };
  // A window 200 wide adds 100 columns. Stretched at the middle, x 190 stands for column 90, in
  // the notch, and 150 for column 50, inside. Stretched at 85, the repeated column lies in the
  // notch, so 90 and 150 are both cut out at y 10. An offset of 10 puts the shape at x 10 to 109,
  // so 85 reads column 75, 95 reads column 85, and 5 lies before the shape.
  const Case cases[] = {
      {"at its own size", {100, 60}, 0, 0, true, {{{90, 10}, false}, {{70, 10}, true}, {{90, 30}, true}}},
      {"stretched at the middle: the notch moves with the right edge", {200, 60}, 0, 0, true,
       {{{190, 10}, false}, {{150, 10}, true}, {{90, 10}, true}, {{190, 30}, true}}},
      {"stretched at column 85: the notch widens", {200, 60}, 85, 0, true,
       {{{90, 10}, false}, {{150, 10}, false}, {{70, 10}, true}, {{150, 30}, true}}},
      {"moved by the region offset", {100, 60}, 0, 10, true, {{{85, 10}, true}, {{95, 10}, false}, {{5, 30}, false}}},
      {"no region: the window's rectangle", {150, 70}, 0, 0, false, {{{149, 0}, true}, {{0, 69}, true}}},
      {"twice the screen wide: not stretched", {2 * screen + 10, 60}, 0, 0, true,
       {{{90, 10}, false}, {{99, 30}, true}, {{150, 30}, false}}},
  };
  for (const Case& c : cases) {
    PanelPtr panel = MakePanel();
    ControlPtr child = MakeChild();
    ASSERT_EQ(panel->AddControl(child.get(), 0), S_OK);
    panel->properties().stretchX = c.stretch_x;
    panel->properties().regionOffsetX = c.offset_x;
    INorvRegion* region = c.with_region ? NotchedRegion() : nullptr;
    panel->SetLookRegion(0, region);
    if (region != nullptr) region->Release();
    Host host(c.window.cx, c.window.cy);
    ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK) << c.name;
    panel->ApplyPanelRegion();
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn copies into a region that already exists, hence the empty one above. It answers
    // ERROR for a window with no region set, so the case without a look region must still have
    // given the host a rectangle.
    ASSERT_NE(GetWindowRgn(host.hwnd(), shape), ERROR) << c.name;
    for (const Probe& probe : c.probes)
      EXPECT_EQ(PtInRegion(shape, probe.at.x, probe.at.y) != FALSE, probe.inside)
          << c.name << ": (" << probe.at.x << ", " << probe.at.y << ")";
    DeleteObject(shape);
    panel->RemoveFromWindow();
  }
}

TEST(PanelRegion, EachLookBringsItsShapeAndLooksWithoutOneTakeLookZeros) {
  PanelPtr panel = MakePanel();
  ControlPtr child = MakeChild();
  ASSERT_EQ(panel->AddControl(child.get(), 0), S_OK);
  INorvRegion* notched = NotchedRegion();
  panel->SetLookRegion(0, notched);
  notched->Release();
  // The count goes in by value in the pointer argument. Looks 0 and 2 get regions and look 1 is
  // left without one on purpose.
  ASSERT_EQ(panel->SetPanelValue(ctlkit::kPanelValueLookCount, 0, reinterpret_cast<void*>(3)), S_OK);
  INorvRegion* square = nullptr;
  ASSERT_EQ(ctlkit::CreateObjectByClass(CLSID_NorvRegion, IID_INorvRegion, reinterpret_cast<void**>(&square)), S_OK);
  Dib mask(100, 60, 8);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) mask.Row(y)[x] = x < 50 ? 255 : 0;
  const SNorvBitMap record{&mask.GetInfo()->bmiHeader, 1, mask.GetBits()};
  ASSERT_EQ(square->SetMask(&record), S_OK);
  panel->SetLookRegion(2, square);
  // One reference is the test's and the other the panel's, so the release below leaves the panel's
  // region alive.
  EXPECT_EQ(References(square), 2u);
  square->Release();

  Host host(100, 60);
  ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
  struct Case {
    long look;
    Probe probe;
  };
  // (70, 40) lies outside the half-width shape but inside the notched one, so it tells look 2 from
  // look 1. (90, 10) lies in the notch, so it tells look 0's shape from a plain rectangle.
  const Case cases[] = {{2, {{70, 40}, false}}, {1, {{70, 40}, true}}, {1, {{90, 10}, false}}, {0, {{90, 10}, false}}};
  for (const Case& c : cases) {
    // Setting the look must reshape the host by itself: ApplyPanelRegion is not called here.
    ASSERT_EQ(panel->SetPanelValue(ctlkit::kPanelValueLook, 0, reinterpret_cast<void*>(c.look)), S_OK);
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    GetWindowRgn(host.hwnd(), shape);
    EXPECT_EQ(PtInRegion(shape, c.probe.at.x, c.probe.at.y) != FALSE, c.probe.inside) << "look " << c.look;
    DeleteObject(shape);
  }
  panel->RemoveFromWindow();
}

}  // namespace
