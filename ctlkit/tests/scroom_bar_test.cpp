// The scroom bar: its position and zoom against the integer value (an empty range and the whole
// range in view safe), the thumb's pixels, the screen pad of a drag, page clicks and thumb drags
// on the headless desktop with both warps of the cursor, traced by a recording sink; the changes
// its links bring; its stream; and its face.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "button/norv_button.h"
#include "button_fixture.h"
#include "norv/test_support.h"
#include "scrollbar/norv_data_scroll_bar.h"
#include "scrollbar/norv_scroom_bar.h"
#include "slider/norv_slider.h"
#include "win/timing.h"

namespace {

using button_test::ControlPtr;
using button_test::EventSink;
using button_test::MakeControl;
using button_test::PlainSink;
using ctlkit::NorvScroomBar;
namespace desktop = norv::desktop;
using Events = std::vector<std::string>;

// Sets the variable while static objects are initialized, ahead of any test, and replaces a value
// that the environment already had.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// The control must have been made from CLSID_NorvScroomBar; the reference borrows it and adds no
// ownership for the caller.
NorvScroomBar& As(const ControlPtr& bar) { return *button_test::As<NorvScroomBar>(bar); }

// The zoom is the part of the range in view, 0 to 1, so the starting -1 shows when nothing was
// written.
double Zoom(INorvControl* bar) {
  double value = -1;
  EXPECT_EQ(bar->GetDouble(&value), S_OK);
  return value;
}

// As with the data scroll bar, the double travels by address inside the integer argument, and the
// address is good for this call only.
void SetMinimumZoom(INorvControl* bar, double q) {
  EXPECT_EQ(bar->SetAttribute(ctlkit::kAttrMinimumExtent, reinterpret_cast<LONG_PTR>(&q)), S_OK);
}

// A 200 x 20 bar over minimum .. maximum with zoom z and position u.
ControlPtr Bar(long minimum, long maximum, double z = 1.0, double u = 0.0) {
  ControlPtr bar = MakeControl(CLSID_NorvScroomBar);
  const SIZE size{200, 20};
  bar->SetSize(ctlkit::kSizeHandle, &size);
  bar->SetAttribute(ctlkit::kAttrMinimum, minimum);
  bar->SetAttribute(ctlkit::kAttrMaximum, maximum);
  // The zoom must come before the value, because it decides how much of the range is left to
  // scroll through.
  bar->SetDouble(z);
  // With zoom z the first visible value can go no further than (1 - z) of the range. For 0 to
  // 1000, z = 0.25 and u = 0.5 this gives 1000 * 0.75 * 0.5 = 375. At z = 1 there is no room and
  // the position stays 0, so the call is left out. The difference is taken in long, which must be
  // wider than 32 bits for the whole 32-bit range.
  if (z < 1.0) bar->SetInt(long(std::lround(minimum + (maximum - minimum) * (1.0 - z) * u)));
  return bar;
}

TEST(ScroomBar, PositionZoomAndValue) {
  enum class Op { SetInt, SetDouble };
  struct Case {
    const char* name;
    long minimum, maximum;
    double zoom, minimum_zoom;
    Op op;
    double argument;
    HRESULT result;
    double u, z;
    long reads;
  };
  // The position is the value's share of the room left by the zoom: 375 / 750 = 0.5. In the last
  // row the room is half of 4294967295, so the end lies at about -2147483648 + 2147483647.5 =
  // -0.5, which reads as 0.
  const Case cases[] = {
      {"375 is the middle of a quarter view", 0, 1000, 0.25, 0, Op::SetInt, 375, S_OK, 0.5, 0.25, 375},
      {"750 is the end", 0, 1000, 0.25, 0, Op::SetInt, 750, S_OK, 1.0, 0.25, 750},
      {"past the room left: the end", 0, 1000, 0.25, 0, Op::SetInt, 1000, S_OK, 1.0, 0.25, 750},
      {"below the minimum: the start", 0, 1000, 0.25, 0, Op::SetInt, -5, S_OK, 0.0, 0.25, 0},
      {"the whole range in view starts at the minimum", 0, 1000, 1.0, 0, Op::SetInt, 500, S_OK, 0.0, 1.0, 0},
      {"an empty range refuses", 5, 5, 0.25, 0, Op::SetInt, 5, E_FAIL, 0.0, 0.25, 5},
      {"zoom 0 raised to the minimum zoom", 0, 1000, 1.0, 0.1, Op::SetDouble, 0.0, S_OK, 0.0, 0.1, 0},
      {"zoom 2 limited to 1", 0, 1000, 0.25, 0, Op::SetDouble, 2.0, S_OK, 0.0, 1.0, 0},
      {"no zoom at all: the minimum zoom", 0, 1000, 0.25, 0.2, Op::SetDouble,
       std::numeric_limits<double>::quiet_NaN(), S_OK, 0.0, 0.2, 0},
      {"the whole 32-bit range", -2147483647 - 1, 2147483647, 0.5, 0, Op::SetInt, 2147483647, S_OK, 1.0, 0.5, 0},
  };
  for (const Case& c : cases) {
    ControlPtr bar = Bar(c.minimum, c.maximum, c.zoom);
    // Set after the bar is built and before the tested call, so it is that call which meets the
    // new minimum.
    SetMinimumZoom(bar.get(), c.minimum_zoom);
    // The argument is a double for both operations. The NaN row must use SetDouble, since casting
    // NaN to long is undefined.
    const HRESULT result = c.op == Op::SetInt ? bar->SetInt(long(c.argument)) : bar->SetDouble(c.argument);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_DOUBLE_EQ(As(bar).position(), c.u) << c.name;
    EXPECT_DOUBLE_EQ(Zoom(bar.get()), c.z) << c.name;
    EXPECT_EQ(bar->GetInt(), c.reads) << c.name;
  }
  ControlPtr bar = MakeControl(CLSID_NorvScroomBar);
  EXPECT_EQ(bar->GetType(), ctlkit::kTypeScroomBar);
  EXPECT_EQ(bar->GetDouble(nullptr), E_INVALIDARG);
  EXPECT_EQ(bar->GetAttribute(ctlkit::kAttrMaximum, nullptr), E_INVALIDARG);
  EXPECT_EQ(bar->Save(nullptr), E_INVALIDARG);
  EXPECT_EQ(bar->Load(nullptr), E_INVALIDARG);
}

TEST(ScroomBar, ThumbPixels) {
  // w = 200, h = 20: E = 190, T = 170.
  struct Case {
    const char* name;
    SIZE size;
    double z, u;
    std::int32_t length, start;
  };
  // The length is 20 + 170 * z cut to whole pixels, so a quarter view gives 62. The start is u
  // times what is left of 190: (190 - 62) * 0.5 = 64, and 128 at the end. On the 40 x 60 bar the
  // thumb keeps its least length, the bar's height of 60, and stays at 0.
  const Case cases[] = {
      {"the whole range in view", {200, 20}, 1.0, 0.0, 190, 0},
      {"a quarter view in the middle", {200, 20}, 0.25, 0.5, 62, 64},
      {"a quarter view at the end", {200, 20}, 0.25, 1.0, 62, 128},
      {"a bar too thick for any travel", {40, 60}, 0.5, 1.0, 60, 0},
  };
  for (const Case& c : cases) {
    ControlPtr bar = Bar(0, 1000, c.z, c.u);
    bar->SetSize(ctlkit::kSizeHandle, &c.size);
    // Works out the thumb's pixels again from zoom and position, for the size just set in place of
    // Bar's 200 x 20.
    As(bar).PlaceThumb();
    EXPECT_EQ(As(bar).thumb_length(), c.length) << c.name;
    EXPECT_EQ(As(bar).thumb_start(), c.start) << c.name;
  }
}

// During a drag the whole screen stands for the state. The position is x / width and the zoom is
// (y / height) squared, so a quarter view sits halfway down the screen because the square root of
// 0.25 is 0.5.
TEST(ScroomBar, TheScreenIsThePadOfADrag) {
  const LONG cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  ControlPtr bar = Bar(0, 1000, 0.25, 0.5);
  POINT pad = As(bar).ScreenPointFromState();
  EXPECT_EQ(pad.x, LONG(std::trunc(cx * 0.5)));
  EXPECT_EQ(pad.y, LONG(std::trunc(cy * 0.5)));
  As(bar).StateFromScreenPoint(POINT{cx / 4, cy / 10});
  // The expected numbers repeat the integer division of the point, since cx / 4 need not be
  // exactly a quarter of the screen.
  EXPECT_NEAR(As(bar).position(), double(cx / 4) / cx, 1e-12);
  EXPECT_NEAR(Zoom(bar.get()), std::pow(double(cy / 10) / cy, 2), 1e-12);
  // Across the screen zooms, raised to the minimum zoom; off the screen stays within bounds.
  SetMinimumZoom(bar.get(), 0.1);
  As(bar).StateFromScreenPoint(POINT{cx + 50, 0});
  EXPECT_EQ(As(bar).position(), 1.0);
  EXPECT_EQ(Zoom(bar.get()), 0.1);
  // A vertical bar scrolls down the screen and zooms across it.
  bar->SetAttribute(ctlkit::kAttrHorizontal, 0);
  // The step before left the zoom at 0.1 and the position at 1, so the zoom is set again before
  // the vertical case.
  bar->SetDouble(0.25);
  As(bar).StateFromScreenPoint(POINT{cx / 2, cy / 4});
  EXPECT_NEAR(As(bar).position(), double(cy / 4) / cy, 1e-12);
  pad = As(bar).ScreenPointFromState();
  EXPECT_EQ(pad.y, cy / 4);
  // One pixel of slack, because x passes through a square, a square root and a cut to whole
  // pixels.
  EXPECT_NEAR(pad.x, cx / 2, 1);
}

// A 0..1000 bar of 200 x 20 at (20, 20) of a backdrop at (100, 100), a quarter view in the
// middle: its thumb is drawn from screen x 189 to 251.
struct Scene {
  // The members are built in the order of their declaration, not of this list, so the sink must
  // stay declared before the plain sink that takes it.
  explicit Scene(double u = 0.5, bool second_interface = true) : backdrop(100, 100, 300, 100), plain(sink) {
    bar = Bar(0, 1000, 0.25, u);
    // Both branches are cast to IUnknown because the conditional operator needs one common type.
    // The choice decides whether "unchanged" can reach the sink.
    bar->SetNotify(second_interface ? static_cast<IUnknown*>(&sink) : static_cast<IUnknown*>(&plain));
    next = control_test::TestControl::Make();
    bar->SetLink(next, 9);
    // EXPECT and not ASSERT, since a fatal assertion returns from the function and GoogleTest does
    // not allow that in a constructor.
    EXPECT_EQ(bar->CreateWindow(backdrop.hwnd, 20, 20), S_OK);
    desktop::run_until_idle();
    sink.events.clear();
  }
  // The notify target and the link go first, so nothing is reported while the window is taken
  // down. The last run handles the remaining messages while the bar, the sink and the backdrop
  // still exist.
  ~Scene() {
    bar->SetNotify(nullptr);
    bar->SetLink(nullptr, 0);
    next->Release();
    bar->DestroyWindow();
    desktop::run_until_idle();
  }
  static POINT Cursor() {
    POINT at{};
    GetCursorPos(&at);
    return at;
  }

  control_test::Backdrop backdrop;
  EventSink sink;
  PlainSink plain;
  ControlPtr bar;
  control_test::TestControl* next = nullptr;
};

TEST(ScroomBarEvents, PageClicksReportAtOnce) {
  struct Case {
    const char* name;
    double u;
    int x;  // screen x of the click
    double after;
    Events events;
  };
  // A page click moves the position by the zoom, 0.25, and not below 0. At position 0.9 the thumb
  // starts at 115 and is drawn from screen x 120 + 5 + 115 = 240, so a click at 135 lies before it
  // and leads to 0.65. At position 0 the thumb is drawn from 125, so 122 is on the bar before it,
  // and nothing moves or is reported.
  const Case cases[] = {
      {"before the thumb: one view back", 0.5, 150, 0.25, {"release", "click"}},
      {"after the thumb: one view on", 0.5, 300, 0.75, {"release", "click"}},
      {"after the thumb near the end: the end", 0.9, 135, 0.65, {"release", "click"}},
      {"before the thumb at the start: nothing", 0.0, 122, 0.0, {}},
  };
  for (const Case& c : cases) {
    Scene scene(c.u);
    desktop::mouse_down(c.x, 130);
    desktop::run_until_idle();
    // Checked while the button is still down: the page click acts and reports at the press, unlike
    // the data scroll bar, which waits for the release.
    EXPECT_NEAR(As(scene.bar).position(), c.after, 1e-12) << c.name;
    EXPECT_EQ(scene.sink.events, c.events) << c.name;
    // The link is told exactly when the sink is; a click that changes nothing reaches neither.
    EXPECT_EQ(!scene.next->linked_cookies.empty(), !c.events.empty()) << c.name;
    EXPECT_FALSE(scene.bar->GetState() & ctlkit::kStatePressed) << c.name;
    scene.sink.events.clear();
    desktop::mouse_up(c.x, 130);
    desktop::run_until_idle();
    EXPECT_TRUE(scene.sink.events.empty()) << c.name;
  }
}

TEST(ScroomBarEvents, AThumbDragWarpsTheCursorToThePadAndBackOverTheThumb) {
  const LONG cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  Scene scene;
  // Screen x 220 lies on the thumb, which is drawn from 189 to 251.
  desktop::mouse_down(220, 130);
  desktop::run_until_idle();
  // The cursor now stands for the state: half across the screen, and the square root of the zoom
  // down it.
  EXPECT_EQ(Scene::Cursor().x, LONG(std::trunc(cx * 0.5)));
  EXPECT_EQ(Scene::Cursor().y, LONG(std::trunc(cy * 0.5)));
  EXPECT_TRUE(scene.bar->GetState() & ctlkit::kStatePressed);
  // The size is checked first, because the next line copies two elements. Only these two are
  // fixed; other events may follow them.
  ASSERT_GE(scene.sink.events.size(), 2u);
  EXPECT_EQ(Events(scene.sink.events.begin(), scene.sink.events.begin() + 2), (Events{"press", "down"}));
  scene.sink.events.clear();
  // Every move tracks, changed or not.
  const POINT pad = Scene::Cursor();
  // The cursor is already at this point, and both moves must still bring a "track".
  for (int i = 0; i < 2; ++i) {
    desktop::mouse_move(pad.x, pad.y);
    desktop::run_until_idle();
  }
  // Moves across the screen at the same height, so the position goes to 0.75 while y, which stands
  // for the zoom, is kept.
  desktop::mouse_move(cx * 3 / 4, pad.y);
  desktop::run_until_idle();
  EXPECT_EQ(scene.sink.events, (Events{"track", "track", "track"}));
  EXPECT_NEAR(As(scene.bar).position(), double(cx * 3 / 4) / cx, 1e-12);
  scene.sink.events.clear();
  desktop::mouse_up(cx * 3 / 4, pad.y);
  desktop::run_until_idle();
  EXPECT_EQ(scene.sink.events, (Events{"release", "click"}));
  // Back at the press point, moved along by the thumb's movement (from 64 to 96 pixels).
  EXPECT_EQ(As(scene.bar).thumb_start(), 96);
  EXPECT_EQ(Scene::Cursor().x, 220 + 32);
  EXPECT_EQ(Scene::Cursor().y, 130);
  EXPECT_FALSE(scene.bar->GetState() & ctlkit::kStatePressed);
  EXPECT_EQ(GetCapture(), nullptr);
}

// The release comes at the very point the press warped to, so the state equals the one at the
// press. The cursor returns to the exact press point, and only a sink with the second interface
// hears "unchanged".
TEST(ScroomBarEvents, ADragReleasedWhereItBeganIsUnchanged) {
  for (bool second_interface : {true, false}) {
    Scene scene(0.5, second_interface);
    desktop::mouse_down(220, 130);
    desktop::run_until_idle();
    const POINT pad = Scene::Cursor();
    scene.sink.events.clear();
    desktop::mouse_up(pad.x, pad.y);
    desktop::run_until_idle();
    EXPECT_EQ(scene.sink.events, second_interface ? Events{"unchanged"} : Events{}) << second_interface;
    EXPECT_EQ(Scene::Cursor().x, 220);
    EXPECT_EQ(Scene::Cursor().y, 130);
  }
}

TEST(ScroomBarLinks, FollowsTheControlItIsLinkedFrom) {
  enum class Source { Slider, Toggle, Label };
  struct Case {
    const char* name;
    Source source;
    double source_value;
    double before;
    long cookie;
    double after;
    Events events;
    bool passed_on;
  };
  using S = Source;
  // The target's zoom is 0.5, so the positions 0.6 and 0.3 are the whole values 300 and 150 and
  // come back exactly enough for the check below. Cookie 2 turns the bar's own position 0.3 into 1
  // - 0.3 = 0.7. Cookie 6 turns the source's fraction 0.75 into 0.25. Cookie 7 goes to the end
  // even though its toggle is switched off.
  const Case cases[] = {
      {"1 goes to the start", S::Slider, 0.7, 0.6, 1, 0.0, {"click"}, true},
      {"2 mirrors the position", S::Slider, 0.7, 0.3, 2, 0.7, {"click"}, true},
      {"3 ends the chain", S::Slider, 0.7, 0.6, 3, 0.6, {}, false},
      {"4 ends the chain", S::Slider, 0.7, 0.6, 4, 0.6, {}, false},
      {"5 copies a slider's fraction", S::Slider, 0.25, 0.6, 5, 0.25, {"click"}, true},
      {"5 from a toggle that is on", S::Toggle, 1, 0.3, 5, 1.0, {"click"}, true},
      {"5 leaves a label alone and passes on", S::Label, 0, 0.3, 5, 0.3, {}, true},
      {"6 mirrors a slider", S::Slider, 0.75, 0.6, 6, 0.25, {"click"}, true},
      {"6 from a toggle that is on", S::Toggle, 1, 0.3, 6, 0.0, {"click"}, true},
      {"7 goes to the end", S::Toggle, 0, 0.3, 7, 1.0, {"click"}, true},
      {"9 ends the chain", S::Slider, 0.7, 0.6, 9, 0.6, {}, false},
  };
  for (const Case& c : cases) {
    EventSink sink;
    ControlPtr target = Bar(0, 1000, 0.5, c.before);
    // Fatal for the test, since the mirrored results make sense only from this starting position.
    ASSERT_NEAR(As(target).position(), c.before, 1e-12) << c.name;
    target->SetNotify(&sink);
    auto* next = control_test::TestControl::Make();
    target->SetLink(next, 9);
    ControlPtr source;
    if (c.source == S::Toggle) {
      source = MakeControl(CLSID_NorvButton);
      source->SetAttribute(ctlkit::kAttrToggle, 1);
      // Puts the toggle into the opposite state before it is linked. The later SetState is then a
      // real change, and this first one does not reach the target.
      source->SetState(c.source_value != 0 ? 0 : ctlkit::kStateOn, ctlkit::kStateOn);
      source->SetLink(target.get(), c.cookie);
      source->SetState(c.source_value != 0 ? ctlkit::kStateOn : 0, ctlkit::kStateOn);
    } else {
      auto* value_source = button_test::ValueSource::Make(
          c.source == S::Slider ? ctlkit::kTypeSlider : ctlkit::kTypeLabel, c.source_value);
      value_source->SetLink(target.get(), c.cookie);
      value_source->Change();
      // The smart pointer takes over the reference that Make returned, so both kinds of source are
      // given up in the same way.
      source.reset(value_source);
    }
    EXPECT_NEAR(As(target).position(), c.after, 1e-12) << c.name;
    // The links scroll the bar and leave its zoom as it was.
    EXPECT_EQ(Zoom(target.get()), 0.5) << c.name;
    EXPECT_EQ(sink.events, c.events) << c.name;
    EXPECT_EQ(!next->linked_cookies.empty(), c.passed_on) << c.name;
    // Cuts both ends of the chain while source, target and next are all alive, and before next
    // loses its reference.
    source->SetLink(nullptr, 0);
    target->SetNotify(nullptr);
    target->SetLink(nullptr, 0);
    next->Release();
  }
}

// Saves a vertical bar and loads a second one from the same storage. The no-track flag comes back,
// and the style keeps the mark of a vertical bar, yet the loaded bar is horizontal.
TEST(ScroomBarStreams, TheNoTrackFlagComesBackAndAVerticalBarLoadsHorizontal) {
  const auto path = norv::test::fresh_dir("scroom_bar_streams") / "panel.pnl";
  const std::string name = path.string();
  const std::u16string wide(name.begin(), name.end());
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfile(wide.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, &root), S_OK);
  {
    // The inner block ends the saved bar's life before the second bar is made.
    ControlPtr bar = MakeControl(CLSID_NorvScroomBar);
    bar->SetAttribute(ctlkit::kAttrHorizontal, 0);
    bar->SetAttribute(ctlkit::kAttrNoTrack, 1);
    ASSERT_EQ(bar->Save(root), S_OK);
  }
  ControlPtr loaded = MakeControl(CLSID_NorvScroomBar);
  ASSERT_EQ(loaded->Load(root), S_OK);
  std::int32_t value = -1;
  loaded->GetAttribute(ctlkit::kAttrNoTrack, &value);
  EXPECT_EQ(value, 1);
  loaded->GetAttribute(ctlkit::kAttrSliderStyle, &value);
  EXPECT_EQ(value, ctlkit::kSliderSavedVertical);
  loaded->GetAttribute(ctlkit::kAttrHorizontal, &value);
  EXPECT_EQ(value, 1);
  root->Release();
}

// Draws the bar in its main looks and compares them as one sheet with a stored picture, so a
// change in drawing on purpose needs a new faces.png.
TEST(ScroomBarRender, TracksAndThumbs) {
  std::vector<desktop::Image> faces;
  ControlPtr whole = Bar(0, 1000);
  faces.push_back(button_test::FaceOver(whole.get(), 20, 20));
  ControlPtr quarter = Bar(0, 1000, 0.25, 0.5);
  faces.push_back(button_test::FaceOver(quarter.get(), 20, 20));
  quarter->SetAttribute(ctlkit::kAttrSliderStyle, ctlkit::kSliderSquare);
  faces.push_back(button_test::FaceOver(quarter.get(), 20, 20));
  // The settings add up on the same bar: this last horizontal face has the square style as well as
  // no track.
  quarter->SetAttribute(ctlkit::kAttrNoTrack, 1);
  faces.push_back(button_test::FaceOver(quarter.get(), 20, 20));
  ControlPtr vertical = Bar(0, 1000, 0.5, 1.0);
  vertical->SetAttribute(ctlkit::kAttrHorizontal, 0);
  const SIZE size{120, 20};
  vertical->SetSize(ctlkit::kSizeHandle, &size);
  desktop::Image column = button_test::FaceOver(vertical.get(), 20, 20);
  // The horizontal faces one above the other, the vertical bar beside them.
  desktop::Image stack;
  stack.width = faces.front().width;
  for (const desktop::Image& face : faces) {
    // Appending whole pixel arrays stacks the pictures only because all of them are equally wide,
    // 200 pixels. A face of another width would shift the rows after it.
    stack.pixels.insert(stack.pixels.end(), face.pixels.begin(), face.pixels.end());
    stack.height += face.height;
  }
  const desktop::Image sheet = button_test::SideBySide({stack, column});
  EXPECT_TRUE(norv::test::matches_golden(sheet.pixels, sheet.width, sheet.height,
                                         "ctlkit/tests/data/scroom_bar/faces.png"));
}

}  // namespace
