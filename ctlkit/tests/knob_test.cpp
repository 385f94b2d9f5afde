// The rotary knob: its value, fraction and frame index (with an empty and an exchanged range),
// the marker's place and hit box, relative and angular drags on the headless desktop with the
// cursor put back, traced by a recording sink; the changes its links bring; its picture sequence
// and "Sequence" stream (damaged ones included); and its face, drawn and from a sequence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "button/norv_button.h"
#include "button_fixture.h"
#include "ctlkit/classes.h"
#include "ctlkit/com_ref.h"
#include "knob/norv_sequence_scroll_bar.h"
#include "norv/test_support.h"
#include "sequence_site.h"
#include "slider/norv_slider.h"
#include "streams/stream_io.h"
#include "win/timing.h"

namespace {

using button_test::ControlPtr;
using button_test::EventSink;
using button_test::MakeControl;
using button_test::PlainSink;
using ctlkit::NorvSequenceScrollBar;
using sequence_test::PutInSite;
using sequence_test::Scrambled;
using sequence_test::SequenceSite;
using sequence_test::Storage;
using sequence_test::WriteSequenceStream;
namespace desktop = norv::desktop;
using Events = std::vector<std::string>;

// Runs during static initialization, before main and so before any test body, so that the virtual
// clock is already chosen when a test first deals with time. The last argument of 1 replaces a
// value set from outside.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// Reaches the members of the knob's own class, such as FrameIndex and MarkerOrigin. The reference
// is valid only while the ControlPtr holds the knob.
NorvSequenceScrollBar& As(const ControlPtr& knob) { return *button_test::As<NorvSequenceScrollBar>(knob); }

// Starts from -1, which lies outside the range 0 to 1, so a call that leaves the result unwritten
// also fails the caller's comparison.
double Fraction(INorvControl* knob) {
  double value = -1;
  EXPECT_EQ(knob->GetDouble(&value), S_OK);
  return value;
}

// A 40 x 40 knob over minimum .. maximum.
ControlPtr Knob(long minimum, long maximum) {
  ControlPtr knob = MakeControl(CLSID_NorvSequenceScrollBar);
  const SIZE size{40, 40};
  knob->SetSize(ctlkit::kSizeHandle, &size);
  knob->SetAttribute(ctlkit::kAttrMinimum, minimum);
  knob->SetAttribute(ctlkit::kAttrMaximum, maximum);
  // Lays the knob out for its new size here, because several tests ask for the marker or the value
  // without ever creating a window.
  static_cast<ctlkit::NorvControl*>(knob.get())->RecalcLayout();
  return knob;
}

TEST(Knob, ValueFractionAndFrame) {
  enum class Op { SetInt, SetDouble };
  struct Case {
    const char* name;
    long minimum, maximum;
    Op op;
    // Holds the argument of either operation. A double represents each 32-bit integer exactly, so
    // the cast back to long for SetInt loses nothing.
    double argument;
    long reads;
    double fraction;
    long frame_of_ten;
  };
  // SetDouble takes a fraction of the range and cuts it to a whole value: 0.337 of 0 to 100 is
  // 33.7, stored as 33 and read back as 0.33. The last two rows span 4294967295, more than a
  // signed 32-bit difference can hold. The lowest value is written as a subtraction because
  // 2147483648 does not fit an int. An empty range has no span to divide by and must still give
  // fraction 0.
  const Case cases[] = {
      {"the maximum shows the last of ten frames", 0, 100, Op::SetInt, 100, 100, 1.0, 9},
      {"55 shows frame 5", 0, 100, Op::SetInt, 55, 55, 0.55, 5},
      {"above the maximum clamps", 0, 100, Op::SetInt, 150, 100, 1.0, 9},
      {"below the minimum clamps", 0, 100, Op::SetInt, -5, 0, 0.0, 0},
      {"SetDouble 2.0 is the maximum", 0, 100, Op::SetDouble, 2.0, 100, 1.0, 9},
      {"SetDouble below 0 stays at the minimum", 0, 100, Op::SetDouble, -0.5, 0, 0.0, 0},
      {"SetDouble truncates", 0, 100, Op::SetDouble, 0.337, 33, 0.33, 3},
      {"maximum given below the minimum: exchanged", 100, 0, Op::SetInt, 40, 40, 0.4, 4},
      {"an empty range reads the minimum and frame 0", 7, 7, Op::SetDouble, 0.5, 7, 0.0, 0},
      {"the whole 32-bit range", -2147483647 - 1, 2147483647, Op::SetDouble, 1.0, 2147483647, 1.0, 9},
      {"the whole 32-bit range, the middle", -2147483647 - 1, 2147483647, Op::SetInt, 0, 0, 0.5, 5},
  };
  for (const Case& c : cases) {
    ControlPtr knob = Knob(c.minimum, c.maximum);
    if (c.op == Op::SetInt)
      EXPECT_EQ(knob->SetInt(long(c.argument)), S_OK) << c.name;
    else
      EXPECT_EQ(knob->SetDouble(c.argument), S_OK) << c.name;
    // Both setters return S_OK even when they clamp, so only reading the value back shows what was
    // stored.
    EXPECT_EQ(knob->GetInt(), c.reads) << c.name;
    // The tolerance is needed for the middle of the 32-bit range: 2147483648 / 4294967295 is about
    // 1.2e-10 above one half.
    EXPECT_NEAR(Fraction(knob.get()), c.fraction, 1e-9) << c.name;
    EXPECT_EQ(As(knob).FrameIndex(10), c.frame_of_ten) << c.name;
  }
}

TEST(Knob, AttributesAndNullResults) {
  // Made without the Knob helper, so that the default maximum and the default minimum size can be
  // seen.
  ControlPtr knob = MakeControl(CLSID_NorvSequenceScrollBar);
  EXPECT_EQ(knob->GetType(), ctlkit::kTypeSequenceScrollBar);
  std::int32_t value = -1;
  EXPECT_EQ(knob->GetAttribute(ctlkit::kAttrMaximum, &value), S_OK);
  EXPECT_EQ(value, 0x7FFFFFFF);
  EXPECT_EQ(knob->SetAttribute(ctlkit::kAttrAngularDrag, 1), S_OK);
  EXPECT_EQ(knob->GetAttribute(ctlkit::kAttrAngularDrag, &value), S_OK);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(knob->GetAttribute(ctlkit::kAttrMinimum, nullptr), E_INVALIDARG);
  // A null result gives E_FAIL here, while GetAttribute, Save and Load answer null with
  // E_INVALIDARG. Callers can tell the two apart, so the codes are pinned separately.
  EXPECT_EQ(knob->GetDouble(nullptr), E_FAIL);
  EXPECT_EQ(knob->Save(nullptr), E_INVALIDARG);
  EXPECT_EQ(knob->Load(nullptr), E_INVALIDARG);
  SIZE size{};
  ASSERT_EQ(knob->GetSize(ctlkit::kSizeMinimum, &size), S_OK);
  EXPECT_EQ(size.cx, 20);
  EXPECT_EQ(size.cy, 20);
}

TEST(Knob, MarkerPlaceAndHitBox) {
  // A 40 x 40 face: radius 13, marker side 13, hit box 8.67 pixels square.
  struct Case {
    const char* name;
    long value;
    // The top left corner of the marker, in the knob's own coordinates.
    POINT marker;
    POINT point;
    bool hit;
  };
  // The hit box starts at the marker's top left corner and is smaller than the marker. At the
  // middle value the corner is (14, 1), so the box ends at 22.67 across and 9.67 down: (22, 9) is
  // inside and (23, 9) is not. That corner follows from the face: the marker's centre is 13 above
  // (20, 20), at (20, 7), and half a side of 6.5 off gives (13.5, 0.5), rounded to (14, 1).
  const Case cases[] = {
      {"minimum: lower left", 0, {5, 23}, {5, 23}, true},
      {"middle: top", 50, {14, 1}, {22, 9}, true},
      {"middle: past the box", 50, {14, 1}, {23, 9}, false},
      {"middle: left of the box", 50, {14, 1}, {13, 5}, false},
      {"maximum: lower right", 100, {23, 23}, {27, 27}, true},
      {"the knob's centre is no hit", 100, {23, 23}, {20, 20}, false},
      {"outside the window", 100, {23, 23}, {40, 30}, false},
  };
  for (const Case& c : cases) {
    ControlPtr knob = Knob(0, 100);
    knob->SetInt(c.value);
    const POINT marker = As(knob).MarkerOrigin();
    EXPECT_EQ(marker.x, c.marker.x) << c.name;
    EXPECT_EQ(marker.y, c.marker.y) << c.name;
    EXPECT_EQ(As(knob).MarkerSide(), 13) << c.name;
    EXPECT_EQ(As(knob).HitTest(c.point) != FALSE, c.hit) << c.name;
  }
}

// A 0..100 knob of 40 x 40 at (20, 20) of a backdrop at (100, 100): its centre is on the screen
// at (140, 140).
struct Scene {
  // The range, drag mode and value are set before a sink is attached, so that setting them up is
  // not recorded. With second_interface false the knob gets the plain sink, which is built on the
  // recording one, so tests read sink.events in both cases.
  explicit Scene(bool angular, bool second_interface = true, long value = 0)
      : backdrop(100, 100, 300, 200), plain(sink) {
    knob = Knob(0, 100);
    knob->SetAttribute(ctlkit::kAttrAngularDrag, angular ? 1 : 0);
    knob->SetInt(value);
    if (second_interface)
      knob->SetNotify(&sink);
    else
      knob->SetNotify(&plain);
    EXPECT_EQ(knob->CreateWindow(backdrop.hwnd, 20, 20), S_OK);
    desktop::run_until_idle();
    // Drops whatever creating the window recorded, so that each trace starts with the test's own
    // mouse input.
    sink.events.clear();
  }
  // Detaches the sink before destroying the window, so that nothing from the teardown is reported.
  // The queue is then run dry while the backdrop and the knob still exist.
  ~Scene() {
    knob->SetNotify(nullptr);
    knob->DestroyWindow();
    desktop::run_until_idle();
  }
  static POINT Cursor() {
    POINT at{};
    GetCursorPos(&at);
    return at;
  }

  // The order of these members matters: plain is constructed from sink and needs it first, and
  // destruction in reverse lets the knob go before the sinks and the backdrop's window.
  control_test::Backdrop backdrop;
  EventSink sink;
  PlainSink plain;
  ControlPtr knob;
};

// One move of a drag. Steps build on each other: each starts from the value and the cursor place
// that the previous one left.
struct Step {
  POINT to;       // screen point the mouse moves to
  long value;     // the value after the move
  POINT cursor;   // where the cursor is after the move
};

TEST(KnobEvents, RelativeDragPutsTheCursorBackAfterEachChange) {
  Scene scene(false);
  desktop::mouse_down(140, 140);
  desktop::run_until_idle();
  EXPECT_EQ(scene.sink.events, (Events{"press", "down"}));
  EXPECT_TRUE(scene.knob->GetState() & ctlkit::kStatePressed);
  // On a range of 100, 200 pixels for the whole range make half a value a pixel, counted from
  // where the cursor was left. From 1, 50 pixels right add 25 and give 26; 100 pixels up add 50
  // and give 76; 20 pixels left take 10 and give 66. The last move would pass the maximum, so the
  // value stays at 100 and the cursor still goes back.
  const Step steps[] = {
      // Half a value stays where it is and accumulates: one more pixel moves a whole value.
      {{141, 140}, 0, {141, 140}},
      {{142, 140}, 1, {140, 140}},
      // 200 pixels move through the whole range: up and right raise the value.
      {{190, 140}, 26, {140, 140}},
      {{140, 40}, 76, {140, 140}},
      {{120, 140}, 66, {140, 140}},
      // Past the maximum: the maximum, and the cursor back at once.
      {{340, 140}, 100, {140, 140}},
      {{400, 140}, 100, {140, 140}},
  };
  for (const Step& step : steps) {
    desktop::mouse_move(step.to.x, step.to.y);
    desktop::run_until_idle();
    EXPECT_EQ(scene.knob->GetInt(), step.value) << step.to.x << "," << step.to.y;
    EXPECT_EQ(Scene::Cursor().x, step.cursor.x) << step.to.x << "," << step.to.y;
    EXPECT_EQ(Scene::Cursor().y, step.cursor.y) << step.to.x << "," << step.to.y;
  }
  // Seven moves give five "track" events: the first move only gathers half a value, and the last
  // one finds the knob already at its maximum.
  EXPECT_EQ(scene.sink.events, (Events{"press", "down", "track", "track", "track", "track", "track"}));
  // Released over the anchor: the release's own step changes nothing.
  scene.sink.events.clear();
  desktop::mouse_up(140, 140);
  desktop::run_until_idle();
  // The drag as a whole took the knob from 0 to 100, yet the release reports "unchanged": it is
  // judged by its own step, and the earlier changes were already tracked.
  EXPECT_EQ(scene.sink.events, (Events{"unchanged"}));
  EXPECT_FALSE(scene.knob->GetState() & ctlkit::kStatePressed);
  // The release must also let go of the mouse capture, or later mouse input would keep going to
  // the knob.
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST(KnobEvents, ReleasesWithAndWithoutAChange) {
  struct Case {
    const char* name;
    bool angular, second_interface;
    long value;
    POINT press, release;
    Events events;
    long after;
  };
  // No mouse_move is sent between press and release, so a change comes from the release point
  // itself: 20 pixels up are 10 values, from 50 to 60, reported as "release" and "click" without a
  // "track". The "unchanged" event reaches only a sink with the second interface; the plain one
  // hears nothing after "down".
  const Case cases[] = {
      {"relative, released 20 pixels up", false, true, 50, {140, 140}, {140, 120}, {"press", "down", "release", "click"}, 60},
      {"relative, released where pressed", false, true, 50, {140, 140}, {140, 140}, {"press", "down", "unchanged"}, 50},
      {"relative, plain sink", false, false, 50, {140, 140}, {140, 140}, {"press", "down"}, 50},
      // Straight above the centre the sweep's arithmetic lands just short of the middle.
      {"angular, released on top", true, true, 0, {140, 125}, {140, 125}, {"press", "down", "release", "click"}, 49},
      {"angular, unchanged", true, true, 49, {140, 125}, {140, 125}, {"press", "down", "unchanged"}, 49},
      {"angular, in the dead zone below", true, true, 30, {140, 125}, {140, 180}, {"press", "down", "unchanged"}, 30},
  };
  for (const Case& c : cases) {
    // A new scene for each case, because the drag mode, the kind of sink and the starting value
    // are fixed when it is built.
    Scene scene(c.angular, c.second_interface, c.value);
    desktop::mouse_down(c.press.x, c.press.y);
    desktop::mouse_up(c.release.x, c.release.y);
    desktop::run_until_idle();
    EXPECT_EQ(scene.sink.events, c.events) << c.name;
    EXPECT_EQ(scene.knob->GetInt(), c.after) << c.name;
  }
}

TEST(KnobEvents, AngularDragFollowsTheAngleAroundTheCentre) {
  Scene scene(true);
  // Pressed above the centre: the press itself changes nothing.
  desktop::mouse_down(140, 125);
  desktop::run_until_idle();
  // The sweep starts at the lower left and runs clockwise. Left of the centre is 45 degrees on, a
  // sixth of 270 degrees, and 16.67 is cut to 16; the right is five sixths, 83.33, cut to 83. The
  // cursor stays where the mouse put it, unlike in a relative drag, so the expected place is the
  // target itself.
  const Step steps[] = {
      {{100, 140}, 16, {100, 140}},   // left of the centre: a sixth of the sweep
      {{140, 100}, 49, {140, 100}},   // above
      {{180, 140}, 83, {180, 140}},   // right
      {{140, 180}, 83, {140, 180}},   // straight below: the dead zone
      {{180, 181}, 100, {180, 181}},  // lower right, past the wrap: the end of the sweep
      {{100, 180}, 0, {100, 180}},    // lower left: the start
  };
  for (const Step& step : steps) {
    desktop::mouse_move(step.to.x, step.to.y);
    desktop::run_until_idle();
    EXPECT_EQ(scene.knob->GetInt(), step.value) << step.to.x << "," << step.to.y;
    EXPECT_EQ(Scene::Cursor().x, step.cursor.x);
    EXPECT_EQ(Scene::Cursor().y, step.cursor.y);
  }
  // Every change but the dead zone's is tracked.
  EXPECT_EQ(scene.sink.events, (Events{"press", "down", "track", "track", "track", "track", "track"}));
  scene.sink.events.clear();
  desktop::mouse_up(100, 180);
  desktop::run_until_idle();
  // The last move already brought the value to 0 at this point, so releasing there changes
  // nothing.
  EXPECT_EQ(scene.sink.events, (Events{"unchanged"}));
}

// Builds a chain of source, target knob and a recording control, then changes the source once. The
// cookie given with the source's link selects how the target reacts. Three things are checked
// apart from each other, because they do not go together: the target's value, its event, and
// whether the change travels on.
TEST(KnobLinks, FollowsTheControlItIsLinkedFrom) {
  enum class Source { Knob, Slider, Toggle };
  struct Case {
    const char* name;
    Source source;
    long source_value;  // a knob's or slider's value of 0..100; a toggle's on bit
    long before;
    long cookie;
    long after;
    Events events;
    bool passed_on;
  };
  using S = Source;
  // Cookie 2 counts 50 as the low half and 51 as the high one. Cookie 6 turns a knob's 75 into 100
  // - 75 = 25, but a toggle that is off gives 0 and not the mirrored 100. It changes the value
  // without an event, while cookie 5 from a slider does the reverse of a full reaction: no change,
  // no event, and still a step along the chain.
  const Case cases[] = {
      {"1 goes to the minimum", S::Knob, 80, 30, 1, 0, {"click"}, true},
      {"2 from the low half to the maximum", S::Knob, 80, 50, 2, 100, {"click"}, true},
      {"2 from the high half to the minimum", S::Knob, 80, 51, 2, 0, {"click"}, true},
      {"3 ends the chain", S::Knob, 80, 30, 3, 30, {}, false},
      {"4 ends the chain", S::Knob, 80, 30, 4, 30, {}, false},
      {"5 copies a knob's value", S::Knob, 80, 30, 5, 80, {"click"}, true},
      {"5 from a toggle that is on", S::Toggle, 1, 30, 5, 100, {"click"}, true},
      {"5 leaves a slider alone and passes on", S::Slider, 80, 30, 5, 30, {}, true},
      {"6 mirrors a knob quietly and ends the chain", S::Knob, 75, 30, 6, 25, {}, false},
      {"6 from a toggle that is off", S::Toggle, 0, 30, 6, 0, {}, false},
      {"6 leaves a slider alone", S::Slider, 75, 30, 6, 30, {}, false},
      {"7 goes to the maximum", S::Toggle, 0, 30, 7, 100, {"click"}, true},
      {"9 ends the chain", S::Knob, 80, 30, 9, 30, {}, false},
  };
  for (const Case& c : cases) {
    EventSink sink;
    ControlPtr target = Knob(0, 100);
    target->SetInt(c.before);
    target->SetNotify(&sink);
    auto* next = control_test::TestControl::Make();
    target->SetLink(next, 9);

    ControlPtr source;
    if (c.source == S::Toggle) {
      source = MakeControl(CLSID_NorvButton);
      source->SetAttribute(ctlkit::kAttrToggle, 1);
      // The toggle is first put into the opposite state, before it is linked. The SetState after
      // SetLink is then a real change, and the only one the target can react to.
      source->SetState(c.source_value != 0 ? 0 : ctlkit::kStateOn, ctlkit::kStateOn);
      source->SetLink(target.get(), c.cookie);
      source->SetState(c.source_value != 0 ? ctlkit::kStateOn : 0, ctlkit::kStateOn);
    } else {
      source = c.source == S::Knob ? Knob(0, 100) : MakeControl(CLSID_NorvSlider);
      source->SetAttribute(ctlkit::kAttrMaximum, 100);
      // Starts the source at a value other than the tested one, again before linking, so that the
      // later SetInt changes it. For a tested 80 it starts at 0.
      source->SetInt(c.source_value == 0 ? 1 : 0);
      source->SetLink(target.get(), c.cookie);
      source->SetInt(c.source_value);
    }
    EXPECT_EQ(target->GetInt(), c.after) << c.name;
    EXPECT_EQ(sink.events, c.events) << c.name;
    // Looks only at whether the recording control was reached, not at which cookie arrived.
    EXPECT_EQ(!next->linked_cookies.empty(), c.passed_on) << c.name;
    // Undoes the links and the sink before anything is released, so that no control is left
    // pointing at one that is gone. The recording control is released by hand, after the target
    // has stopped linking to it.
    source->SetLink(nullptr, 0);
    target->SetNotify(nullptr);
    target->SetLink(nullptr, 0);
    next->Release();
  }
}

TEST(KnobStreams, TheSequenceNameComesBackThroughTheSite) {
  SequenceSite site;
  site.lengths["dial%02d"] = 10;
  ctlkit::ComRef<IStorage> first = Storage("knob_sequence_first");
  // The length word counts the terminator: eight characters of name and one zero byte make 9.
  WriteSequenceStream(first.get(), 9, Scrambled("dial%02d") + '\0');

  ControlPtr knob = Knob(0, 100);
  // The site must be in place before Load, which resolves the name through it; a knob without a
  // panel does not keep the name.
  PutInSite(knob.get(), site);
  ASSERT_EQ(knob->Load(first.get()), S_OK);
  EXPECT_EQ(site.uses(), (Events{"length:dial%02d", "addref:dial%02d"}));

  // Saved again, byte for byte; the value, range and drag mode are not saved.
  ctlkit::ComRef<IStorage> second = Storage("knob_sequence_second");
  ASSERT_EQ(knob->Save(second.get()), S_OK);
  ctlkit::ComRef<IStream> stream;
  ASSERT_EQ(ctlkit::OpenStreamIn(second.get(), u"Sequence", &stream), S_OK);
  BYTE bytes[32] = {};
  // The stream is four bytes of length and nine of name, 13 in all. The buffer is larger than
  // that, so extra bytes written by Save would raise the count and fail.
  EXPECT_EQ(ctlkit::ReadUpTo(stream.get(), bytes, sizeof bytes), 13u);
  EXPECT_EQ(ctlkit::FromLittleEndian32(bytes), 9u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 4)), Scrambled("dial%02d"));
  // Lets the stream go before the same storage is saved into again and the variable is reused.
  stream.reset();

  // Loading a file without the stream gives the sequence up; saving then removes the stream.
  site.calls.clear();
  ctlkit::ComRef<IStorage> empty = Storage("knob_sequence_empty");
  ASSERT_EQ(knob->Load(empty.get()), S_OK);
  EXPECT_EQ(site.uses(), (Events{"release:dial%02d"}));
  ASSERT_EQ(knob->Save(second.get()), S_OK);
  // Saving into a storage that still has the stream must remove it; otherwise the next Load would
  // bring back a sequence the knob no longer has.
  EXPECT_NE(ctlkit::OpenStreamIn(second.get(), u"Sequence", &stream), S_OK);

  // Dropping the pictures gives the sequence up too.
  ASSERT_EQ(knob->Load(first.get()), S_OK);
  site.calls.clear();
  knob->SetAttribute(ctlkit::kAttrDropPictures, 0);
  EXPECT_EQ(site.uses(), (Events{"release:dial%02d"}));
  knob->SetAttribute(ctlkit::kAttrPanel, 0);
}

TEST(KnobStreams, ANameIsReadWithinTheStreamAndEndsAtItsLength) {
  struct Case {
    const char* name;
    // The length word written ahead of the bytes, which need not match them. A 0 here stands for a
    // stream written by hand that is shorter than the word itself.
    std::uint32_t stated;
    std::string bytes;
    Events calls;
  };
  // The name ends at whichever comes first: the stated length, the end of the stream or a
  // terminator. A stated 2 turns "abcd" into "ab". The site is asked for the length first, and the
  // sequence is referenced only when the site knows it, so "other" gets one call and an empty name
  // none.
  const Case cases[] = {
      {"a length past the stream's end: the bytes there", 1000000, Scrambled("abc"), {"length:abc", "addref:abc"}},
      {"no terminator within the length", 2, Scrambled("abcd") + '\0', {"length:ab", "addref:ab"}},
      {"a name the site cannot load is ignored", 6, Scrambled("other") + '\0', {"length:other"}},
      {"an empty name", 1, std::string(1, '\0'), {}},
      {"a stream too short for its length word", 0, "", {}},
  };
  for (const Case& c : cases) {
    SequenceSite site;
    site.lengths["abc"] = 3;
    site.lengths["ab"] = 3;
    ctlkit::ComRef<IStorage> storage = Storage("knob_sequence_damaged");
    if (c.stated != 0) {
      WriteSequenceStream(storage.get(), c.stated, c.bytes);
    } else {
      ctlkit::ComRef<IStream> stream;
      ASSERT_EQ(ctlkit::CreateStreamIn(storage.get(), u"Sequence", &stream), S_OK);
      // One byte where the length word needs four.
      ASSERT_EQ(ctlkit::WriteExact(stream.get(), "\x05", 1), S_OK);
    }
    ControlPtr knob = Knob(0, 100);
    PutInSite(knob.get(), site);
    // Damaged contents do not make Load fail: the knob loads without a sequence, or with the part
    // of the name that could be read.
    EXPECT_EQ(knob->Load(storage.get()), S_OK) << c.name;
    EXPECT_EQ(site.uses(), c.calls) << c.name;
    knob->SetAttribute(ctlkit::kAttrPanel, 0);
  }
  // Without a panel the name read is let go.
  ctlkit::ComRef<IStorage> storage = Storage("knob_sequence_no_panel");
  WriteSequenceStream(storage.get(), 4, Scrambled("abc") + '\0');
  ControlPtr knob = Knob(0, 100);
  EXPECT_EQ(knob->Load(storage.get()), S_OK);
  // Saves into the storage just loaded from. As the knob kept no name, this removes the stream
  // that was there.
  EXPECT_EQ(knob->Save(storage.get()), S_OK);
  ctlkit::ComRef<IStream> stream;
  EXPECT_NE(ctlkit::OpenStreamIn(storage.get(), u"Sequence", &stream), S_OK);
}

TEST(KnobRender, DrawnKnobsAndSequenceFrames) {
  std::vector<desktop::Image> faces;
  ControlPtr knob = Knob(0, 100);
  for (long value : {0L, 50L, 100L}) {
    knob->SetInt(value);
    faces.push_back(button_test::FaceOver(knob.get(), 20, 20));
  }
  // The first argument gives the new bits and the second selects which bits change, so the later
  // call with 0 clears just the pressed state.
  knob->SetState(ctlkit::kStatePressed, ctlkit::kStatePressed);
  faces.push_back(button_test::FaceOver(knob.get(), 20, 20));
  knob->SetState(0, ctlkit::kStatePressed);

  // With a sequence of three discs the value picks the frame and the knob takes its size.
  panel_test::Pictures pictures;
  SequenceSite site;
  // Three frames over 0 to 100: the values 0, 50 and 100 below show the first, the middle and the
  // last disc.
  site.lengths["discs%d"] = 3;
  for (COLORREF colour : {RGB(200, 40, 40), RGB(40, 200, 40), RGB(40, 40, 200)}) {
    INorvBitmap* frame = nullptr;
    ASSERT_EQ(ctlkit::CreateObjectByClass(CLSID_NorvBitmap, IID_INorvBitmap, reinterpret_cast<void**>(&frame)), S_OK);
    ASSERT_EQ(frame->SetFromDib(button_test::Disc(pictures, 30, 30, colour)), S_OK);
    site.frames.push_back(frame);
  }
  ctlkit::ComRef<IStorage> storage = Storage("knob_render");
  WriteSequenceStream(storage.get(), 8, Scrambled("discs%d") + '\0');
  PutInSite(knob.get(), site);
  ASSERT_EQ(knob->Load(storage.get()), S_OK);
  SIZE size{};
  ASSERT_EQ(knob->GetSize(ctlkit::kSizeMinimum, &size), S_OK);
  // The drawn knob asks for at least 20 pixels; with the sequence loaded, the width of its 30
  // pixel discs takes over.
  EXPECT_EQ(size.cx, 30);
  for (long value : {0L, 50L, 100L}) {
    knob->SetInt(value);
    faces.push_back(button_test::FaceOver(knob.get(), 20, 20));
  }
  knob->SetAttribute(ctlkit::kAttrPanel, 0);
  // The golden is a single sheet of seven faces in the order they were added: three drawn, one
  // pressed, three from the sequence. Adding or reordering faces changes the picture.
  const desktop::Image sheet = button_test::SideBySide(faces);
  EXPECT_TRUE(norv::test::matches_golden(sheet.pixels, sheet.width, sheet.height, "ctlkit/tests/data/knob/faces.png"));
}

}  // namespace
