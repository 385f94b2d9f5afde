// The data scroll bar: its value and extent read from the thumb's pixels and set by moving and
// resizing it (with the default range's large products, an empty range and a bar too thick for
// any travel); its parts; thumb and grip drags and clicks beside the thumb on the headless
// desktop, traced by a recording sink; the changes its links bring; and its stream.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "button/norv_button.h"
#include "button_fixture.h"
#include "norv/test_support.h"
#include "scrollbar/norv_data_scroll_bar.h"
#include "slider/norv_slider.h"
#include "win/timing.h"

namespace {

using button_test::ControlPtr;
using button_test::EventSink;
using button_test::MakeControl;
using ctlkit::NorvDataScrollBar;
namespace desktop = norv::desktop;
using Events = std::vector<std::string>;

// The initializer puts NORV_CLOCK=virtual into the environment during static initialization, so
// the setting stands before the first test runs. The last argument, 1, overwrites a value that is
// already there.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// Reaches the members of the concrete class that INorvControl does not offer, such as HitTestPart.
// The control must really be a NorvDataScrollBar, and the reference lasts no longer than the
// control does.
NorvDataScrollBar& As(const ControlPtr& bar) { return *button_test::As<NorvDataScrollBar>(bar); }

// The result starts at -1, which no extent here equals, so a call that writes nothing cannot pass
// for an extent of 0.
double Extent(INorvControl* bar) {
  double value = -1;
  EXPECT_EQ(bar->GetDouble(&value), S_OK);
  return value;
}

// The attribute carries the address of a double cast to LONG_PTR, not the number itself. The
// address is that of the parameter q, so it is good just until this function returns.
void SetMinimumExtent(INorvControl* bar, double q) {
  EXPECT_EQ(bar->SetAttribute(ctlkit::kAttrMinimumExtent, reinterpret_cast<LONG_PTR>(&q)), S_OK);
}

// A bar of the requested size over minimum .. maximum.
ControlPtr Bar(SIZE size, long minimum, long maximum) {
  ControlPtr bar = MakeControl(CLSID_NorvDataScrollBar);
  bar->SetSize(ctlkit::kSizeHandle, &size);
  // A maximum set below the current minimum exchanges the two, so the order of these two calls
  // matters. Callers pass minimum <= maximum.
  bar->SetAttribute(ctlkit::kAttrMaximum, maximum);
  bar->SetAttribute(ctlkit::kAttrMinimum, minimum);
  return bar;
}

// Value and extent are both kept in the thumb's pixels. The length is 20 + 170 * extent and the
// start is 170 * (value - minimum) / (maximum - minimum), so value 50 gives start 85, and extent 1
// gives length 190.
TEST(DataScrollBar, ValueAndExtentOfA200By20BarOver0To100) {
  // w = 200, h = 20: E = 190, T = 170.
  ControlPtr bar = Bar({200, 20}, 0, 100);
  EXPECT_EQ(bar->GetType(), ctlkit::kTypeDataScrollBar);
  // A fresh thumb is h/2 long, below the minimum h: its extent reads the minimum extent.
  EXPECT_EQ(As(bar).thumb_start(), 0);
  EXPECT_EQ(As(bar).thumb_end(), 10);
  EXPECT_EQ(Extent(bar.get()), 0.0);
  SetMinimumExtent(bar.get(), 0.25);
  EXPECT_EQ(Extent(bar.get()), 0.25);
  SetMinimumExtent(bar.get(), 0.0);

  bar->SetDouble(0.0);  // a thumb of h
  EXPECT_EQ(As(bar).thumb_end() - As(bar).thumb_start(), 20);
  bar->SetInt(50);
  EXPECT_EQ(As(bar).thumb_start(), 85);
  EXPECT_EQ(bar->GetInt(), 50);
  bar->SetInt(100);
  EXPECT_EQ(As(bar).thumb_start(), 170);
  EXPECT_EQ(As(bar).thumb_end(), 190);
  EXPECT_EQ(bar->GetInt(), 100);
  // A value past the maximum stops at start 170, the last place where a thumb of 20 still ends at
  // 190.
  bar->SetInt(500);
  EXPECT_EQ(bar->GetInt(), 100);

  // At extent 1 the thumb is 190 long and fits only from pixel 0, so it is pulled back from 170.
  // Setting the extent can therefore change the value set before it.
  bar->SetDouble(1.0);
  EXPECT_EQ(As(bar).thumb_start(), 0);
  EXPECT_EQ(As(bar).thumb_end(), 190);
  EXPECT_EQ(Extent(bar.get()), 1.0);

  SetMinimumExtent(bar.get(), 0.25);
  bar->SetDouble(0.0);
  EXPECT_DOUBLE_EQ(Extent(bar.get()), 0.25);

  // A maximum below the minimum exchanges them; the thumb stays.
  const std::int32_t start = As(bar).thumb_start();
  bar->SetAttribute(ctlkit::kAttrMaximum, -10);
  std::int32_t value = 0;
  bar->GetAttribute(ctlkit::kAttrMinimum, &value);
  EXPECT_EQ(value, -10);
  bar->GetAttribute(ctlkit::kAttrMaximum, &value);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(As(bar).thumb_start(), start);
}

// Each row sets an extent, then a value, and reads the value back through whole pixels, so a long
// range loses detail. For 1073741823 of 2147483647 the thumb lands on pixel 85 of 170, and half
// the range is 1073741823.5, which reads as 1073741824.
TEST(DataScrollBar, MappingsStayFiniteAtTheirEdges) {
  struct Case {
    const char* name;
    SIZE size;
    long minimum, maximum;
    bool quadratic;
    double extent;  // set first
    long set;
    long reads;
  };
  const Case cases[] = {
      // The default range's products pass 32 bits.
      {"default range at the end", {200, 20}, 0, 2147483647, false, 0.0, 2147483647, 2147483647},
      {"default range in the middle", {200, 20}, 0, 2147483647, false, 0.0, 1073741823, 1073741824},
      {"whole 32-bit range", {200, 20}, -2147483647 - 1, 2147483647, false, 0.0, 2147483647, 2147483647},
      {"empty range reads its minimum", {200, 20}, 7, 7, false, 0.0, 7, 7},
      {"too thick for any travel", {40, 30}, 0, 100, false, 0.0, 100, 0},
      {"too thick, quadratic", {40, 30}, 0, 100, true, 0.0, 100, 0},
      {"quadratic over the whole bar puts the thumb at 0", {200, 20}, 0, 100, true, 1.0, 60, 0},
      {"quadratic with room", {200, 20}, 0, 100, true, 0.25, 50, 43},
  };
  for (const Case& c : cases) {
    ControlPtr bar = Bar(c.size, c.minimum, c.maximum);
    // The quadratic mapping must be on before the extent and the value are set, because it changes
    // the pixels that both of them turn into.
    if (c.quadratic) bar->SetAttribute(ctlkit::kAttrQuadratic, 1);
    // The extent goes first: a later change of the thumb's length could move the thumb and spoil
    // the value under test.
    bar->SetDouble(c.extent);
    // Setting a value succeeds even with an empty range or no travel; the bar then reads its
    // minimum.
    EXPECT_EQ(bar->SetInt(c.set), S_OK) << c.name;
    EXPECT_EQ(bar->GetInt(), c.reads) << c.name;
    const double extent = Extent(bar.get());
    // A plain division by an empty range or by zero travel would show up here as infinity or NaN.
    EXPECT_TRUE(std::isfinite(extent)) << c.name;
    EXPECT_GE(As(bar).thumb_start(), 0) << c.name;
  }
}

// The thumb is drawn 5 pixels further along than its stored start and end, and points are tested
// against the drawn place. So 92 is in the start grip, although the stored start is 85.
TEST(DataScrollBar, PartsOfTheBar) {
  // Thumb 85 .. 139 of a 200 x 20 bar, drawn from 90 to 144; grips up to 98 and from 137.
  struct Case {
    const char* name;
    bool vertical, grips;
    POINT along_across;
    ctlkit::ScrollBarPart part;
  };
  using enum ctlkit::ScrollBarPart;
  const Case cases[] = {
      {"before the thumb", false, true, {40, 10}, kBarBefore},
      {"start grip", false, true, {92, 10}, kBarStartGrip},
      {"thumb", false, true, {115, 10}, kBarThumb},
      {"end grip", false, true, {140, 10}, kBarEndGrip},
      {"after the thumb", false, true, {170, 10}, kBarAfter},
      {"beside the thumb's edge across", false, true, {115, 2}, kBarOutside},
      {"past the bar", false, true, {200, 10}, kBarOutside},
      {"no grips: the whole thumb", false, false, {92, 10}, kBarThumb},
      {"vertical: thumb", true, true, {115, 10}, kBarThumb},
      {"vertical: after", true, true, {170, 10}, kBarAfter},
  };
  for (const Case& c : cases) {
    ControlPtr bar = Bar({200, 20}, 0, 100);
    // Turning the bar vertical exchanges its sides, so it becomes 20 wide and 200 high and the
    // positions along it stay the same.
    if (c.vertical) bar->SetAttribute(ctlkit::kAttrVertical, 1);
    if (!c.grips) bar->SetAttribute(ctlkit::kAttrFixedThumb, 1);
    // Extent 0.2 makes the thumb 20 + 34 = 54 pixels long, so with value 50 it runs from 85 to
    // 139. The rows' points mean nothing for another thumb, hence the ASSERTs below.
    bar->SetDouble(0.2);
    bar->SetInt(50);
    ASSERT_EQ(As(bar).thumb_start(), 85);
    ASSERT_EQ(As(bar).thumb_end(), 139);
    // The rows give the distance along the bar first, which is y for a vertical bar.
    const POINT point = c.vertical ? POINT{c.along_across.y, c.along_across.x} : c.along_across;
    EXPECT_EQ(As(bar).HitTestPart(point), c.part) << c.name;
    // HitTest asks about the whole bar and HitTestPart about its parts. The point (115, 2) is
    // beside the thumb yet on the bar, while (200, 10) is one pixel past its last column, so the
    // two kBarOutside rows differ here.
    EXPECT_EQ(As(bar).HitTest(point), c.part != kBarOutside || c.along_across.y == 2) << c.name;
  }
}

TEST(DataScrollBar, DragsAndClicksOnTheDesktop) {
  struct Case {
    const char* name;
    int press, release;  // along the bar
    Events events;
    std::int32_t start, end;
  };
  // A drag moves the pressed edge or the whole thumb by the mouse's distance, then applies the
  // limits. From 115 to 199 is 84, but a 54 pixel thumb must end by 190, so it starts at 136. The
  // start grip stops at 139 - 20 = 119. A click beside the thumb moves it by 0.2 * 170 = 34, from
  // 85 to 51 or 119.
  const Case cases[] = {
      {"thumb pressed and released", 115, 115, {"press", "down", "unchanged"}, 85, 139},
      {"thumb dragged", 115, 145, {"press", "down", "track", "release", "click"}, 115, 169},
      {"thumb dragged past the end", 115, 199, {"press", "down", "track", "release", "click"}, 136, 190},
      {"thumb dragged past the start", 115, 0, {"press", "down", "track", "release", "click"}, 0, 54},
      {"start grip never leaves less than h", 92, 190, {"press", "down", "track", "release", "click"}, 119, 139},
      {"start grip to the start", 92, 0, {"press", "down", "track", "release", "click"}, 0, 139},
      {"end grip stops at E", 140, 199, {"press", "down", "track", "release", "click"}, 85, 190},
      {"end grip never leaves less than h", 140, 20, {"press", "down", "track", "release", "click"}, 85, 105},
      {"click before: one extent back at the release", 40, 40, {"release", "click"}, 51, 105},
      {"click after: one extent forward", 170, 170, {"release", "click"}, 119, 173},
  };
  for (const Case& c : cases) {
    control_test::Backdrop backdrop(100, 100, 300, 100);
    // The backdrop and the sink are declared before the bar and so outlive it.
    EventSink sink;
    ControlPtr bar = Bar({200, 20}, 0, 100);
    bar->SetDouble(0.2);
    bar->SetInt(50);
    bar->SetNotify(&sink);
    ASSERT_EQ(bar->CreateWindow(backdrop.hwnd, 20, 20), S_OK);
    desktop::run_until_idle();
    // Drops whatever setting up the window reported, so that the rows list the mouse's events
    // alone.
    sink.events.clear();
    // The bar's corner is at 100 + 20 = 120 on the screen both ways, so 130 is the middle of its
    // 20 pixel height.
    desktop::mouse_down(120 + c.press, 130);
    desktop::run_until_idle();
    // Holding the button beside the thumb repeats nothing.
    Sleep(700);
    // A repeat during the wait would move the thumb a second time, for instance to 17 instead of
    // 51.
    desktop::run_until_idle();
    // The move is sent even when press and release are the same point; that row expects no "track"
    // for it.
    desktop::mouse_move(120 + c.release, 130);
    desktop::run_until_idle();
    desktop::mouse_up(120 + c.release, 130);
    desktop::run_until_idle();
    EXPECT_EQ(sink.events, c.events) << c.name;
    EXPECT_EQ(As(bar).thumb_start(), c.start) << c.name;
    EXPECT_EQ(As(bar).thumb_end(), c.end) << c.name;
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
    // The sink is taken off before the window goes, so that tearing down the window reports
    // nothing to it.
    bar->SetNotify(nullptr);
    bar->DestroyWindow();
    desktop::run_until_idle();
  }
}

TEST(DataScrollBar, FollowsTheControlItIsLinkedFrom) {
  struct Case {
    const char* name;
    bool toggle;
    double value;  // the slider's fraction, or the toggle's on bit
    long cookie;
    std::int32_t start, end;
    Events events;
    bool passed_on;
  };
  // The thumb starts at 85 .. 105; E is 190.
  const Case cases[] = {
      {"1 to the start", false, 0.5, 1, 0, 20, {"click"}, true},
      {"2 from the first half to the end", false, 0.5, 2, 180, 190, {"click"}, true},
      {"3 ends the chain", false, 0.5, 3, 85, 105, {}, false},
      {"5 follows a slider", false, 0.5, 5, 95, 115, {"click"}, true},
      {"5 follows a slider to the end", false, 1.0, 5, 170, 190, {"click"}, true},
      {"5 from a toggle that is on", true, 1, 5, 180, 190, {"click"}, true},
      {"6 mirrors a slider quietly and ends the chain", false, 0.25, 6, 142, 162, {}, false},
      {"6 from a toggle that is on goes to the end quietly", true, 1, 6, 180, 190, {}, false},
      {"7 to the end", false, 0.5, 7, 180, 190, {"click"}, true},
      {"8 ends the chain", false, 0.5, 8, 85, 105, {}, false},
  };
  for (const Case& c : cases) {
    EventSink sink;
    ControlPtr bar = Bar({200, 20}, 0, 100);
    bar->SetDouble(0.0);
    bar->SetInt(50);
    bar->SetNotify(&sink);
    // Stands at the end of the chain and records the cookies that the bar passes on.
    auto* next = control_test::TestControl::Make();
    bar->SetLink(next, 9);
    ControlPtr toggle;
    ctlkit::NorvControl* source = nullptr;
    if (c.toggle) {
      toggle = MakeControl(CLSID_NorvButton);
      toggle->SetAttribute(ctlkit::kAttrToggle, 1);
      // The link is made before the state changes, since it is the change to on that drives the
      // bar.
      toggle->SetLink(bar.get(), c.cookie);
      toggle->SetState(ctlkit::kStateOn, ctlkit::kStateOn);
    } else {
      auto* value_source = button_test::ValueSource::Make(ctlkit::kTypeSlider, c.value);
      value_source->SetLink(bar.get(), c.cookie);
      value_source->Change();
      source = value_source;
    }
    EXPECT_EQ(As(bar).thumb_start(), c.start) << c.name;
    EXPECT_EQ(As(bar).thumb_end(), c.end) << c.name;
    EXPECT_EQ(sink.events, c.events) << c.name;
    EXPECT_EQ(next->linked_cookies.size(), c.passed_on ? 1u : 0u) << c.name;
    bar->SetNotify(nullptr);
    // The link is cut before the reference to its target is given up. The source is released last,
    // while the bar it points to is still alive.
    bar->SetLink(nullptr, 0);
    next->Release();
    if (source != nullptr) source->Release();
  }
}

TEST(DataScrollBar, TheNoTrackFlagComesBackAndAVerticalBarIsRecorded) {
  const auto path = norv::test::fresh_dir("scroll_bar_stream") / "panel.pnl";
  const std::string name = path.string();
  // Copies each byte of the path into one UTF-16 unit, which is right for a path of plain ASCII
  // characters.
  const std::u16string wide(name.begin(), name.end());
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfile(wide.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, &root), S_OK);
  {
    ControlPtr bar = MakeControl(CLSID_NorvDataScrollBar);
    bar->SetAttribute(ctlkit::kAttrVertical, 1);
    bar->SetAttribute(ctlkit::kAttrNoTrack, 1);
    EXPECT_EQ(bar->Save(nullptr), E_INVALIDARG);
    ASSERT_EQ(bar->Save(root), S_OK);
  }
  // The second bar is loaded from the same open storage after the first one is gone, so what it
  // shows can come from the stream alone.
  ControlPtr loaded = MakeControl(CLSID_NorvDataScrollBar);
  ASSERT_EQ(loaded->Load(root), S_OK);
  std::int32_t value = -1;
  loaded->GetAttribute(ctlkit::kAttrNoTrack, &value);
  EXPECT_EQ(value, 1);
  // The stream's style still tells that the saved bar was vertical, but the loaded bar does not
  // turn: its vertical attribute reads 0.
  loaded->GetAttribute(ctlkit::kAttrSliderStyle, &value);
  EXPECT_EQ(value, ctlkit::kSliderSavedVertical);
  loaded->GetAttribute(ctlkit::kAttrVertical, &value);
  EXPECT_EQ(value, 0);
  root->Release();
}

TEST(DataScrollBar, FaceShowsTheTrackTheThumbAndItsGrips) {
  struct Look {
    bool vertical, grips, track;
    long value;
  };
  // Makes a new bar for each look, so no setting carries over from one picture to the next.
  auto face = [](const Look& look) {
    ControlPtr bar = Bar({200, 20}, 0, 100);
    if (look.vertical) bar->SetAttribute(ctlkit::kAttrVertical, 1);
    if (!look.grips) bar->SetAttribute(ctlkit::kAttrFixedThumb, 1);
    if (!look.track) bar->SetAttribute(ctlkit::kAttrNoTrack, 1);
    bar->SetDouble(0.2);
    bar->SetInt(look.value);
    return button_test::FaceOver(bar.get(), 10, 10);
  };
  const auto plain = face({false, true, true, 50});
  EXPECT_EQ(plain.width, 200);
  EXPECT_EQ(plain.height, 20);
  // Each look differs from the plain one in a single setting, so a difference in the pixels
  // belongs to that setting. The test asks for a difference, not for a certain picture.
  EXPECT_NE(plain.pixels, face({false, false, true, 50}).pixels) << "grips";
  EXPECT_NE(plain.pixels, face({false, true, false, 50}).pixels) << "track";
  EXPECT_NE(plain.pixels, face({false, true, true, 10}).pixels) << "thumb position";
  const auto vertical = face({true, true, true, 50});
  EXPECT_EQ(vertical.width, 20);
  EXPECT_EQ(vertical.height, 200);
}

}  // namespace
