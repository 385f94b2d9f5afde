// What a slider tells its host, as event traces of a recording sink on the headless desktop and
// the virtual clock: presses beside the knob with their auto-repeat, knob drags, releases with and
// without a change to sinks with and without the second notification interface; the changes its
// links bring; and its own stream saved and loaded back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "button/norv_button.h"
#include "button_fixture.h"
#include "norv/test_support.h"
#include "slider/norv_slider.h"
#include "win/timing.h"

namespace {

using button_test::ControlPtr;
using button_test::EventSink;
using button_test::MakeControl;
using button_test::PlainSink;
using ctlkit::NorvSlider;
namespace desktop = norv::desktop;
using Events = std::vector<std::string>;

// The initializer of this global runs before main, so the variable is set before a test body can
// use the clock. The tests below count on exact milliseconds.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// A 0..10 slider of 100 x 20 at (20, 20) of a backdrop at (100, 100): its bulb knob is 12 pixels
// long over a travel of 88.
struct Scene {
  // Both kinds of sink end in the same event list, because the plain sink is built on the
  // recording one. The flag therefore changes only which interface the slider sees, and a test
  // reads sink.events either way.
  explicit Scene(bool second_interface = true, bool reversed = false) : backdrop(100, 100, 300, 100), plain(sink) {
    slider = MakeControl(CLSID_NorvSlider);
    slider->SetAttribute(ctlkit::kAttrMaximum, 10);
    slider->SetAttribute(ctlkit::kAttrReversed, reversed ? 1 : 0);
    const SIZE size{100, 20};
    slider->SetSize(ctlkit::kSizeHandle, &size);
    if (second_interface)
      slider->SetNotify(&sink);
    else
      slider->SetNotify(&plain);
    EXPECT_EQ(slider->CreateWindow(backdrop.hwnd, 20, 20), S_OK);
    desktop::run_until_idle();
    // Drops whatever setting up and showing the window has told, so a trace starts with the test's
    // first mouse action.
    sink.events.clear();
  }
  // The notification goes first, so that destroying the window cannot add events to a sink about
  // to disappear. The last run handles the messages still queued while the backdrop exists.
  ~Scene() {
    slider->SetNotify(nullptr);
    slider->DestroyWindow();
    desktop::run_until_idle();
  }
  // A screen point at client x of the slider, on its middle line.
  static POINT At(int x) { return POINT{120 + x, 130}; }
  // Starts at -1, outside the range of a fraction, so a read that stores nothing fails the
  // comparison.
  double fraction() const {
    double value = -1;
    slider->GetDouble(&value);
    return value;
  }
  // Sleeping moves the clock; the timers that fell due are handled only by the run that follows
  // it. Both are needed for a repeat to show.
  void Wait(DWORD milliseconds) {
    Sleep(milliseconds);
    desktop::run_until_idle();
  }

  // The order of the members matters: plain is built from sink and so has to come after it, and
  // the backdrop, declared first, is destroyed last, after the slider whose window it holds.
  control_test::Backdrop backdrop;
  EventSink sink;
  PlainSink plain;
  ControlPtr slider;
};

// At fraction 0 the knob covers client 0..11, so client 70 lies on the increasing side. Each step
// adds a tenth of the whole travel: the press brings 0.1 and every repeat another 0.1.
TEST(SliderEvents, APressBesideTheKnobRepeatsAfterHalfASecondThenEveryFiftyMilliseconds) {
  Scene scene;
  const POINT beside = Scene::At(70);
  desktop::mouse_down(beside.x, beside.y);
  desktop::run_until_idle();
  EXPECT_EQ(scene.sink.events, (Events{"track"}));
  EXPECT_NEAR(scene.fraction(), 0.1, 1e-12);
  // Stops one millisecond short of the delay; the first tick below waits that last millisecond.
  // Together they pin the delay to exactly 500 ms.
  scene.Wait(499);
  EXPECT_EQ(scene.sink.events.size(), 1u) << "no repeat before 500 ms";
  struct Tick {
    DWORD wait;
    double fraction;
  };
  // Steps fall at 500, 550 and 600 ms after the press.
  for (const Tick& tick : {Tick{1, 0.2}, Tick{50, 0.3}, Tick{50, 0.4}}) {
    scene.Wait(tick.wait);
    EXPECT_NEAR(scene.fraction(), tick.fraction, 1e-12);
  }
  EXPECT_EQ(scene.sink.events, (Events{"track", "track", "track", "track"}));
  // Over the knob (now at 35..46) the stepping pauses; past it again, it goes on.
  const POINT on_knob = Scene::At(40);
  // The button stays down during the move, so only the place of the pointer changes. Client 40
  // lies within 35..46, and two full intervals pass without a step.
  desktop::mouse_move(on_knob.x, on_knob.y);
  scene.Wait(50);
  scene.Wait(50);
  EXPECT_NEAR(scene.fraction(), 0.4, 1e-12);
  desktop::mouse_move(beside.x, beside.y);
  // One interval after leaving the knob brings exactly one step, from 0.4 to 0.5: the steps missed
  // over the knob are not made up.
  scene.Wait(50);
  EXPECT_NEAR(scene.fraction(), 0.5, 1e-12);
  // Leaves only what the release tells for the next comparison.
  scene.sink.events.clear();
  desktop::mouse_up(beside.x, beside.y);
  desktop::run_until_idle();
  EXPECT_EQ(scene.sink.events, (Events{"release", "click"}));
  // The release ends the repeat.
  scene.Wait(500);
  // A repeat still running would have made several steps in these 500 ms.
  EXPECT_NEAR(scene.fraction(), 0.5, 1e-12);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST(SliderEvents, KnobDragsAndReleases) {
  struct Case {
    const char* name;
    bool second_interface;
    bool reversed;
    int press;               // client x
    std::vector<int> moves;  // client x of each move after the press, the last one released at
    Events events;
    long value;
  };
  // A value is a knob move over the travel of 88, times the 11 values of 0..10: from 5 to 26 is 21
  // pixels, 21 / 88 * 11 = 2.6, which reads 3. What ends a drag depends on the knob's place and
  // not on the integer: from 5 to 7 still reads 0, yet is told as release and click. Back at the
  // start it is "unchanged", which a plain sink does not get.
  const Case cases[] = {
      {"a move within one value: no track", true, false, 5, {7}, {"press", "down", "release", "click"}, 0},
      {"a drag over values", true, false, 5, {7, 26}, {"press", "down", "track", "release", "click"}, 3},
      {"back where it began", true, false, 5, {25, 5}, {"press", "down", "track", "track", "unchanged"}, 0},
      {"released where pressed", true, false, 5, {5}, {"press", "down", "unchanged"}, 0},
      {"released where pressed, plain sink", false, false, 5, {5}, {"press", "down"}, 0},
      {"dragged past the end", true, false, 5, {300}, {"press", "down", "track", "release", "click"}, 10},
      // Reversed, the knob starts at the right end and a drag to the left raises the value.
      {"reversed horizontal dragged left", true, true, 95, {74}, {"press", "down", "track", "release", "click"}, 3},
  };
  for (const Case& c : cases) {
    // A new scene for each case, so every drag starts with the knob at value 0 and an empty trace.
    Scene scene(c.second_interface, c.reversed);
    const POINT press = Scene::At(c.press);
    desktop::mouse_down(press.x, press.y);
    desktop::run_until_idle();
    for (int x : c.moves) {
      desktop::mouse_move(Scene::At(x).x, press.y);
      desktop::run_until_idle();
    }
    // Released at the place of the last move, so the release itself adds no further movement.
    desktop::mouse_up(Scene::At(c.moves.back()).x, press.y);
    desktop::run_until_idle();
    EXPECT_EQ(scene.sink.events, c.events) << c.name;
    EXPECT_EQ(scene.slider->GetInt(), c.value) << c.name;
    EXPECT_FALSE(scene.slider->GetState() & ctlkit::kStatePressed) << c.name;
  }
}

TEST(SliderEvents, AReversedVerticalSliderStepsUpTowardItsMaximum) {
  control_test::Backdrop backdrop(100, 100, 100, 200);
  EventSink sink;
  ControlPtr slider = MakeControl(CLSID_NorvSlider);
  slider->SetAttribute(ctlkit::kAttrMaximum, 10);
  slider->SetAttribute(ctlkit::kAttrHorizontal, 0);
  slider->SetAttribute(ctlkit::kAttrReversed, 1);
  const SIZE size{20, 100};
  slider->SetSize(ctlkit::kSizeHandle, &size);
  ASSERT_EQ(slider->CreateWindow(backdrop.hwnd, 0, 0), S_OK);
  desktop::run_until_idle();
  // The minimum sits at the bottom: a press above the knob raises the value.
  desktop::mouse_down(110, 120);
  // Press and release are queued together and the clock does not advance between them, so only the
  // step of the press itself happens and no repeat.
  desktop::mouse_up(110, 120);
  desktop::run_until_idle();
  // The point is client (10, 20), above the knob at the bottom. One step gives the fraction 0.1,
  // and 0.1 * 11 = 1.1 reads 1.
  EXPECT_EQ(slider->GetInt(), 1);
  slider->DestroyWindow();
  desktop::run_until_idle();
}

// Each case links a source to the slider under a cookie, changes the source, and checks three
// things: the slider's new fraction, what it tells its sink, and whether a control linked behind
// it hears of it.
TEST(SliderLinks, FollowsTheControlItIsLinkedFrom) {
  enum class Source { Slider, Knob, Toggle };
  struct Case {
    const char* name;
    Source source;
    double source_value;
    double before;
    // The number stored with the link; it selects what the slider does when the source changes.
    long cookie;
    double after;
    Events events;
    bool next_told;  // the record passed on, or a change of its own told
  };
  using S = Source;
  // Cookie 2 flips between the ends by the slider's own value and ignores the source's: 0.5 still
  // counts as the low half and goes to 1, while 0.6 goes to 0. Cookie 6 gives one minus the
  // source, so 0.75 becomes 0.25, and tells the sink nothing.
  const Case cases[] = {
      {"1 goes to the start", S::Slider, 0.7, 0.6, 1, 0.0, {"click"}, true},
      {"2 from the low half to the end", S::Slider, 0.7, 0.5, 2, 1.0, {"click"}, true},
      {"2 from the high half to the start", S::Knob, 0.7, 0.6, 2, 0.0, {"click"}, true},
      {"3 ends the chain", S::Slider, 0.7, 0.6, 3, 0.6, {}, false},
      {"4 ends the chain", S::Slider, 0.7, 0.6, 4, 0.6, {}, false},
      {"5 copies a slider (told twice)", S::Slider, 0.7, 0.6, 5, 0.7, {"click"}, true},
      {"5 copies a knob", S::Knob, 0.25, 0.6, 5, 0.25, {"click"}, true},
      {"5 unchanged still passes on", S::Slider, 0.6, 0.6, 5, 0.6, {}, true},
      {"5 from a toggle that is on", S::Toggle, 1, 0.3, 5, 1.0, {"click"}, true},
      {"6 mirrors a slider and ends the chain", S::Slider, 0.75, 0.6, 6, 0.25, {}, true},
      {"6 from a toggle that is off", S::Toggle, 0, 0.3, 6, 0.0, {}, false},
      {"7 goes to the end", S::Toggle, 0, 0.3, 7, 1.0, {"click"}, true},
      {"9 ends the chain", S::Slider, 0.7, 0.6, 9, 0.6, {}, false},
  };
  for (const Case& c : cases) {
    EventSink sink;
    ControlPtr target = MakeControl(CLSID_NorvSlider);
    // Set before the sink and the link are attached, so the starting value leaves no trace in
    // either.
    target->SetDouble(c.before);
    target->SetNotify(&sink);
    auto* next = control_test::TestControl::Make();
    target->SetLink(next, 9);

    ControlPtr toggle;
    ctlkit::NorvControl* value_source = nullptr;
    if (c.source == S::Toggle) {
      toggle = MakeControl(CLSID_NorvButton);
      toggle->SetAttribute(ctlkit::kAttrToggle, 1);
      // The toggle is first put in the opposite state while it has no link, so that the SetState
      // after linking is a real change. For a source value of 1 it goes off, is linked, and then
      // goes on.
      toggle->SetState(c.source_value != 0 ? 0 : ctlkit::kStateOn, ctlkit::kStateOn);
      toggle->SetLink(target.get(), c.cookie);
      toggle->SetState(c.source_value != 0 ? ctlkit::kStateOn : 0, ctlkit::kStateOn);
    } else {
      auto* source = button_test::ValueSource::Make(
          c.source == S::Knob ? ctlkit::kTypeSequenceScrollBar : ctlkit::kTypeSlider, c.source_value);
      source->SetLink(target.get(), c.cookie);
      // Setting up the source tells the link nothing; this call is what sends the change to the
      // slider.
      source->Change();
      value_source = source;
    }
    double after = -1;
    target->GetDouble(&after);
    EXPECT_NEAR(after, c.after, 1e-12) << c.name;
    EXPECT_EQ(sink.events, c.events) << c.name;
    EXPECT_EQ(!next->linked_cookies.empty(), c.next_told) << c.name;
    // The sink and the next control are detached before the reference to the next control is given
    // back, so the slider has no link to it left when it is destroyed.
    target->SetNotify(nullptr);
    target->SetLink(nullptr, 0);
    next->Release();
    // Stays null for a toggle, which its ControlPtr releases; the other sources are held by a
    // plain pointer and need this call.
    if (value_source != nullptr) value_source->Release();
  }
}

// Orientation and direction are not restored by Load: they come back only as two bits in the
// style, and the loaded slider is horizontal and not reversed.
TEST(SliderStreams, TheNoTrackFlagComesBackAndAVerticalSliderLoadsHorizontal) {
  const auto path = norv::test::fresh_dir("slider_streams") / "panel.pnl";
  const std::string name = path.string();
  const std::u16string wide(name.begin(), name.end());
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfile(wide.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, &root), S_OK);
  {
    // This slider is gone before the next one loads, so what is read back can only come from the
    // storage.
    ControlPtr slider = MakeControl(CLSID_NorvSlider);
    slider->SetAttribute(ctlkit::kAttrHorizontal, 0);
    slider->SetAttribute(ctlkit::kAttrReversed, 1);
    slider->SetAttribute(ctlkit::kAttrNoTrack, 1);
    slider->SetAttribute(ctlkit::kAttrSliderStyle, ctlkit::kSliderSquare);
    EXPECT_EQ(slider->Save(nullptr), E_INVALIDARG);
    ASSERT_EQ(slider->Save(root), S_OK);
  }
  ControlPtr loaded = MakeControl(CLSID_NorvSlider);
  EXPECT_EQ(loaded->Load(nullptr), E_INVALIDARG);
  ASSERT_EQ(loaded->Load(root), S_OK);
  std::int32_t value = -1;
  loaded->GetAttribute(ctlkit::kAttrNoTrack, &value);
  EXPECT_EQ(value, 1);
  loaded->GetAttribute(ctlkit::kAttrSliderStyle, &value);
  // The style saved was only the square bit; the other two record that the slider was vertical and
  // reversed when it was saved.
  EXPECT_EQ(value, ctlkit::kSliderSquare | ctlkit::kSliderSavedVertical | ctlkit::kSliderSavedReversed);
  loaded->GetAttribute(ctlkit::kAttrHorizontal, &value);
  EXPECT_EQ(value, 1);
  loaded->GetAttribute(ctlkit::kAttrReversed, &value);
  EXPECT_EQ(value, 0);
  root->Release();
}

}  // namespace
