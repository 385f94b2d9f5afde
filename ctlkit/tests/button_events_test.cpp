// What a button tells its host, as event traces of a recording sink: push and toggle buttons
// with and without mouse tracking, pressed and released inside and outside, dragged out and back,
// hosts that take the press or end it at once, radio buttons, right presses, focus loss, the on
// bit set by the host, and the changes a link brings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "button/norv_button.h"
#include "button_fixture.h"
#include "norv/desktop_test.h"
#include "win/user_constants.h"

namespace {

using button_test::ControlPtr;
using button_test::EventSink;
using button_test::MakeControl;
using ctlkit::NorvButton;
namespace desktop = norv::desktop;
using Events = std::vector<std::string>;

// A button "Go" at (20, 20) of a backdrop at (100, 100), reporting to a recording sink.
struct Scene {
  // Attributes, the sink and the window come first, and messages are drained before `rect` is
  // read. `rect` is in screen coordinates and is taken once, so a test must not move or resize the
  // button afterwards.
  explicit Scene(bool toggle = false, bool tracking = true) : backdrop(100, 100, 200, 150) {
    button = MakeControl(CLSID_NorvButton);
    button->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("Go"));
    if (toggle) button->SetAttribute(ctlkit::kAttrToggle, 1);
    if (!tracking) button->SetAttribute(ctlkit::kAttrTrackMouse, 0);
    button->SetNotify(&sink);
    EXPECT_EQ(button->CreateWindow(backdrop.hwnd, 20, 20), S_OK);
    desktop::run_until_idle();
    GetWindowRect(hwnd(), &rect);
    // Drops whatever creating the window reported, so a trace holds only what the test's own steps
    // cause.
    sink.events.clear();
  }
  ~Scene() {
    // The sink is detached before the window goes, so tearing the button down adds nothing to the
    // trace and the button is left with no pointer to a member that is about to die.
    button->SetNotify(nullptr);
    button->DestroyWindow();
    desktop::run_until_idle();
  }
  HWND hwnd() const { return As().window(); }
  // The cast is unchecked; it holds because the constructor makes the button from
  // CLSID_NorvButton.
  NorvButton& As() const { return *button_test::As<NorvButton>(button); }
  bool on() const { return (button->GetState() & ctlkit::kStateOn) != 0; }
  POINT inside() const { return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }
  // 30 pixels right of the window at the same height, so going from `inside` to `outside` changes
  // x alone. A window from x = 120 to 160 gives 140 inside and 190 outside.
  POINT outside() const { return POINT{rect.right + 30, inside().y}; }

  control_test::Backdrop backdrop;
  EventSink sink;
  ControlPtr button;
  RECT rect{};
};

// In and Out say where the pointer is relative to the button's window, for presses, releases and
// moves alike.
enum class Step { DownIn, UpIn, UpOut, MoveOut, MoveIn };

// Messages are drained after each step, so the button has dealt with one input before the next
// arrives and the events come in the order of the steps.
void Play(const Scene& scene, const std::vector<Step>& steps) {
  for (Step step : steps) {
    const POINT in = scene.inside(), out = scene.outside();
    switch (step) {
      case Step::DownIn: desktop::mouse_down(in.x, in.y); break;
      case Step::UpIn: desktop::mouse_up(in.x, in.y); break;
      case Step::UpOut: desktop::mouse_up(out.x, out.y); break;
      case Step::MoveOut: desktop::mouse_move(out.x, out.y); break;
      case Step::MoveIn: desktop::mouse_move(in.x, in.y); break;
    }
    desktop::run_until_idle();
  }
}

// Each row runs on a fresh Scene, so no press, capture or on bit carries over from the row before.
// The trace is compared as a whole: a missing, extra or reordered event fails the row.
TEST(ButtonEvents, PressesAndReleasesOfPushAndToggleButtons) {
  struct Case {
    const char* name;
    bool toggle;
    bool tracking;
    std::vector<Step> steps;
    Events events;
    bool on_after;
  };
  using S = Step;
  // With tracking, a release outside cancels: a push button sends no "click" and a toggle keeps
  // its state. Without tracking the release counts wherever it happens. A toggle's last event
  // names its new state, "down" for on and "click" for off, so a second click ends in "click". A
  // tracked toggle sends "down" only after "release", while an untracked one sends it at the press
  // as well.
  const Case cases[] = {
      {"push, click", false, true, {S::DownIn, S::UpIn}, {"press", "down", "release", "click"}, false},
      {"push, released outside", false, true, {S::DownIn, S::MoveOut, S::UpOut}, {"press", "down", "track", "release"}, false},
      {"push, dragged out and back", false, true, {S::DownIn, S::MoveOut, S::MoveIn, S::UpIn},
       {"press", "down", "track", "track", "release", "click"}, false},
      {"toggle, click", true, true, {S::DownIn, S::UpIn}, {"press", "release", "down"}, true},
      {"toggle, second click", true, true, {S::DownIn, S::UpIn, S::DownIn, S::UpIn},
       {"press", "release", "down", "press", "release", "click"}, false},
      {"toggle, released outside", true, true, {S::DownIn, S::MoveOut, S::UpOut}, {"press", "track", "release"}, false},
      {"toggle, dragged out and back", true, true, {S::DownIn, S::MoveOut, S::MoveIn, S::UpIn},
       {"press", "track", "track", "release", "down"}, true},
      {"push untracked, click", false, false, {S::DownIn, S::UpIn}, {"press", "down", "release", "click"}, false},
      {"push untracked, released outside", false, false, {S::DownIn, S::MoveOut, S::UpOut},
       {"press", "down", "track", "release", "click"}, false},
      {"toggle untracked, click", true, false, {S::DownIn, S::UpIn}, {"press", "down", "release", "down"}, true},
      {"toggle untracked, released outside", true, false, {S::DownIn, S::MoveOut, S::UpOut},
       {"press", "down", "track", "release", "down"}, true},
  };
  for (const Case& c : cases) {
    Scene scene(c.toggle, c.tracking);
    Play(scene, c.steps);
    EXPECT_EQ(scene.sink.events, c.events) << c.name;
    EXPECT_EQ(scene.on(), c.on_after) << c.name;
    // However the press ended, nothing of it may remain: no counted press, no pressed bit and no
    // mouse capture. A capture left behind would keep drawing mouse input to this window.
    EXPECT_EQ(scene.As().press_count(), 0) << c.name;
    EXPECT_FALSE(scene.button->GetState() & ctlkit::kStatePressed) << c.name;
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
  }
}

// Plays one step at a time and samples the on bit after each. Both kinds look on while the pointer
// is over them and off while it is outside. For the toggle this is only the face: the events table
// shows that its "down" waits for the release.
TEST(ButtonEvents, FaceFollowsThePointerWhilePressed) {
  struct Case {
    const char* name;
    bool toggle;
    std::vector<bool> on;  // after the press, the move out and the move back in
  };
  const Case cases[] = {{"push", false, {true, false, true}}, {"toggle", true, {true, false, true}}};
  for (const Case& c : cases) {
    Scene scene(c.toggle);
    std::vector<bool> seen;
    for (Step step : {Step::DownIn, Step::MoveOut, Step::MoveIn}) {
      Play(scene, {step});
      seen.push_back(scene.on());
    }
    EXPECT_EQ(seen, c.on) << c.name;
    // The move outside must not have cost the button its capture, since without it the move back
    // and the release might go elsewhere.
    EXPECT_EQ(GetCapture(), scene.hwnd()) << c.name;
    // Ends the press before the Scene is torn down, so the next row starts with the mouse button
    // up and no capture.
    Play(scene, {Step::UpIn});
  }
}

// Splits the trace at the mouse-up to show when each event is sent, which a single list could not
// tell: "release" and "click" may already come while the mouse button is still down.
TEST(ButtonEvents, HostsThatTakeOrEndThePress) {
  struct Case {
    const char* name;
    // Answers by event name. An event without an entry gets E_NOTIMPL, which lets the button carry
    // on as usual.
    std::map<std::string, HRESULT> answers;
    bool radio_on;
    Events at_press;
    Events at_release;
    bool on_after;
  };
  // S_OK to "press" means the host takes it, so "down" never follows. S_FALSE to "down" ends the
  // press at once: "release" and "click" come during the mouse-down, and the real mouse-up brings
  // only another "release". S_OK to "release" holds back the "click". A radio button that is on
  // cannot be clicked off, so it sends just "press" and "release".
  const Case cases[] = {
      {"OnPress answers S_OK", {{"press", S_OK}}, false, {"press"}, {"release"}, false},
      {"OnDown answers S_FALSE", {{"down", S_FALSE}}, false, {"press", "down", "release", "click"}, {"release"}, false},
      {"a radio button that is on", {}, true, {"press"}, {"release"}, true},
      {"OnRelease handled", {{"release", S_OK}}, false, {"press", "down"}, {"release"}, false},
  };
  for (const Case& c : cases) {
    Scene scene;
    scene.sink.answers = c.answers;
    if (c.radio_on) {
      // Making it a radio button and turning it on through SetState adds nothing to the trace, so
      // `at_press` still begins with the mouse's own "press".
      scene.button->SetAttribute(ctlkit::kAttrRadio, 1);
      scene.button->SetState(ctlkit::kStateOn, ctlkit::kStateOn);
    }
    Play(scene, {Step::DownIn});
    EXPECT_EQ(scene.sink.events, c.at_press) << c.name;
    // Empties the trace so that `at_release` is checked against what the mouse-up alone brings.
    scene.sink.events.clear();
    Play(scene, {Step::UpIn});
    EXPECT_EQ(scene.sink.events, c.at_release) << c.name;
    EXPECT_EQ(scene.on(), c.on_after) << c.name;
    EXPECT_EQ(scene.As().press_count(), 0) << c.name;
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
  }
}

// The answer to "right-press" decides: S_OK makes the button count the press and capture the
// mouse, E_NOTIMPL does neither. "right-click" is sent on the mouse-up in both cases.
TEST(ButtonEvents, RightPressesAreTrackedWhenTheHostAsks) {
  struct Case {
    const char* name;
    HRESULT answer;
    // Also serves as a flag: 1 means that the capture is held and the move is reported as "track",
    // 0 means neither.
    long count_while_down;
  };
  const Case cases[] = {{"tracked", S_OK, 1}, {"not tracked", E_NOTIMPL, 0}};
  for (const Case& c : cases) {
    Scene scene;
    scene.sink.answers["right-press"] = c.answer;
    const POINT in = scene.inside();
    desktop::mouse_down(in.x, in.y, 1);
    desktop::run_until_idle();
    EXPECT_EQ(scene.As().press_count(), c.count_while_down) << c.name;
    EXPECT_EQ(GetCapture(), c.count_while_down ? scene.hwnd() : nullptr) << c.name;
    // Moves during a right press leave the face alone.
    desktop::mouse_move(in.x + 1, in.y);
    desktop::run_until_idle();
    EXPECT_FALSE(scene.on()) << c.name;
    desktop::mouse_up(in.x + 1, in.y, 1);
    desktop::run_until_idle();
    // Gives right-press, track, right-click for the tracked row and right-press, right-click for
    // the other.
    Events expected{"right-press"};
    if (c.count_while_down) expected.push_back("track");
    expected.push_back("right-click");
    EXPECT_EQ(scene.sink.events, expected) << c.name;
    EXPECT_EQ(scene.As().press_count(), 0) << c.name;
    EXPECT_FALSE(scene.button->GetState() & ctlkit::kStatePressed) << c.name;
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
  }
}

// Losing the focus during a press ends it like a release inside, with "release" and "click" and
// with the capture given up. Without a press it still reports a lone "release".
TEST(ButtonEvents, FocusLossEndsAPressOrReportsARelease) {
  struct Case {
    const char* name;
    bool pressed;
    Events events;
  };
  const Case cases[] = {{"pressed", true, {"press", "down", "release", "click"}}, {"idle", false, {"release"}}};
  for (const Case& c : cases) {
    Scene scene;
    // The button needs the focus first, or the SetFocus on the backdrop would take nothing from
    // it. The idle row also shows that gaining the focus sends no event, as its trace is just
    // "release".
    SetFocus(scene.hwnd());
    if (c.pressed) Play(scene, {Step::DownIn});
    SetFocus(scene.backdrop.hwnd);
    desktop::run_until_idle();
    EXPECT_EQ(scene.sink.events, c.events) << c.name;
    EXPECT_FALSE(scene.on()) << c.name;
    EXPECT_EQ(scene.As().press_count(), 0) << c.name;
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
    // A later click works as ever.
    scene.sink.events.clear();
    // In the pressed row no mouse-up was played, so this mouse-down directly follows a press that
    // only the focus loss ended. It must start a new press, not be taken as part of the old one.
    Play(scene, {Step::DownIn, Step::UpIn});
    EXPECT_EQ(scene.sink.events, (Events{"press", "down", "release", "click"})) << c.name;
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
  }
}

// Both bits are passed as the state and the mask picks which of them count. Including the pressed
// bit changes the answer to E_NOTIMPL, yet the on bit is still set and the linked control still
// told; the pressed bit stays clear.
TEST(ButtonEvents, TheHostsOnBitTellsTheLinkedControlButNotTheSink) {
  struct Case {
    const char* name;
    DWORD mask;
    HRESULT result;
  };
  const Case cases[] = {{"on bit alone", ctlkit::kStateOn, S_OK},
                        {"with the pressed bit", ctlkit::kStateOn | ctlkit::kStatePressed, E_NOTIMPL}};
  for (const Case& c : cases) {
    Scene scene;
    auto* linked = control_test::TestControl::Make();
    scene.button->SetLink(linked, 7);
    EXPECT_EQ(scene.button->SetState(ctlkit::kStateOn | ctlkit::kStatePressed, c.mask), c.result) << c.name;
    EXPECT_TRUE(scene.on()) << c.name;
    EXPECT_FALSE(scene.button->GetState() & ctlkit::kStatePressed) << c.name;
    EXPECT_TRUE(scene.sink.events.empty()) << c.name;
    EXPECT_EQ(linked->linked_cookies, std::vector<long>{7}) << c.name;
    // Unchanged: nobody is told again.
    scene.button->SetState(ctlkit::kStateOn, ctlkit::kStateOn);
    EXPECT_EQ(linked->linked_cookies.size(), 1u) << c.name;
    // The link is cut while `linked` is still alive, and only then is the test's reference given
    // up.
    scene.button->SetLink(nullptr, 0);
    linked->Release();
  }
}

// ---- Links ---------------------------------------------------------------------------------------

enum class Source { Toggle, Knob, Slider, Push };

// A source changes once and the target toggle reacts by cookie: 1 turns off, 7 turns on, 2
// inverts, 5 copies the source and 6 copies its opposite. Cookies 3, 4 and 8 leave the target
// alone and stop the chain. The sink hears "down" when the target goes on, "click" when it goes
// off and nothing when its state stays.
TEST(ButtonLinks, CookieTableFromToggleKnobAndSliderSources) {
  struct Case {
    const char* name;
    Source source;
    double value;     // knob and slider
    bool source_on;   // toggle: the state the source changes to
    long cookie;
    bool target_on;   // before
    bool target_after;
    Events events;
    // Whether the control behind the target is told too. This depends on the cookie, not on a
    // change: cookie 1 on a toggle that is already off is still passed on.
    bool passed_on;
  };
  using S = Source;
  // For cookies 5 and 6 a knob or slider counts as on below half: 0.25 with cookie 5 turns the
  // target on, while 0.5 already turns it off. Cookie 6 gives the reverse.
  const Case cases[] = {
      {"1 turns off", S::Toggle, 0, true, 1, true, false, {"click"}, true},
      {"1 on an off toggle", S::Toggle, 0, true, 1, false, false, {}, true},
      {"2 inverts", S::Toggle, 0, true, 2, false, true, {"down"}, true},
      {"3 ends the chain", S::Toggle, 0, true, 3, false, false, {}, false},
      {"4 ends the chain", S::Toggle, 0, true, 4, true, true, {}, false},
      {"5 copies a toggle that went on", S::Toggle, 0, true, 5, false, true, {"down"}, true},
      {"5 copies a toggle that went off", S::Toggle, 0, false, 5, true, false, {"click"}, true},
      {"6 inverts for a toggle that went on", S::Toggle, 0, true, 6, true, false, {"click"}, true},
      {"6 leaves it for a toggle that went off", S::Toggle, 0, false, 6, true, true, {}, true},
      {"7 turns on", S::Toggle, 0, false, 7, false, true, {"down"}, true},
      {"8 ends the chain", S::Toggle, 0, true, 8, false, false, {}, false},
      {"5, knob below half", S::Knob, 0.25, false, 5, false, true, {"down"}, true},
      {"5, knob at half", S::Knob, 0.5, false, 5, true, false, {"click"}, true},
      {"6, knob at half", S::Knob, 0.5, false, 6, false, true, {"down"}, true},
      {"6, knob below half", S::Knob, 0.25, false, 6, true, false, {"click"}, true},
      {"5, slider high", S::Slider, 0.9, false, 5, true, false, {"click"}, true},
      {"6, slider high", S::Slider, 0.9, false, 6, false, true, {"down"}, true},
      {"5, a push button source changes nothing", S::Push, 0, true, 5, false, false, {}, true},
  };
  for (const Case& c : cases) {
    EventSink sink;
    ControlPtr target = MakeControl(CLSID_NorvButton);
    target->SetAttribute(ctlkit::kAttrToggle, 1);
    target->SetState(c.target_on ? ctlkit::kStateOn : 0, ctlkit::kStateOn);
    target->SetNotify(&sink);
    auto* next = control_test::TestControl::Make();
    // `next` stands behind the target and records each cookie that reaches it, which shows whether
    // the chain went on.
    target->SetLink(next, 9);

    // Declared after `target`, so it is destroyed first, while the control it links to still
    // exists.
    ControlPtr button_source;
    ctlkit::NorvControl* value_source = nullptr;
    if (c.source == S::Toggle || c.source == S::Push) {
      button_source = MakeControl(CLSID_NorvButton);
      if (c.source == S::Toggle) button_source->SetAttribute(ctlkit::kAttrToggle, 1);
      // The source first takes the opposite state, before it is linked, so that the later SetState
      // is a real change. Setting a state that already holds tells nobody, and the target would
      // never hear of it.
      button_source->SetState(c.source_on ? 0 : ctlkit::kStateOn, ctlkit::kStateOn);
      button_source->SetLink(target.get(), c.cookie);
      button_source->SetState(c.source_on ? ctlkit::kStateOn : 0, ctlkit::kStateOn);
    } else {
      // Has no state to flip; its type tells the target how to read it, and Change sends the one
      // notice.
      auto* source = button_test::ValueSource::Make(c.source == S::Knob ? ctlkit::kTypeSequenceScrollBar
                                                                         : ctlkit::kTypeSlider,
                                                    c.value);
      source->SetLink(target.get(), c.cookie);
      source->Change();
      value_source = source;
    }
    EXPECT_EQ((target->GetState() & ctlkit::kStateOn) != 0, c.target_after) << c.name;
    EXPECT_EQ(sink.events, c.events) << c.name;
    EXPECT_EQ(next->linked_cookies.size(), c.passed_on ? 1u : 0u) << c.name;
    target->SetNotify(nullptr);
    target->SetLink(nullptr, 0);
    next->Release();
    if (value_source != nullptr) value_source->Release();
  }
}

// Cookie 7 would turn a toggle on, but a push button keeps its state, tells its sink nothing and
// does not pass the notice on.
TEST(ButtonLinks, APushButtonIgnoresLinks) {
  EventSink sink;
  ControlPtr target = MakeControl(CLSID_NorvButton);
  target->SetNotify(&sink);
  auto* next = control_test::TestControl::Make();
  target->SetLink(next, 1);
  auto* source = button_test::ValueSource::Make(ctlkit::kTypeSlider, 0.1);
  source->SetLink(target.get(), 7);
  source->Change();
  EXPECT_FALSE(target->GetState() & ctlkit::kStateOn);
  EXPECT_TRUE(sink.events.empty());
  EXPECT_TRUE(next->linked_cookies.empty());
  target->SetNotify(nullptr);
  source->Release();
  next->Release();
}

TEST(ButtonLinks, ARingOfTogglesLinkedWithCookieOneIsARadioGroup) {
  control_test::Backdrop backdrop(100, 100, 300, 100);
  std::vector<ControlPtr> ring;
  // Sized at once and never grown, because the buttons are given the addresses of its elements.
  std::vector<EventSink> sinks(3);
  for (int i = 0; i < 3; ++i) {
    ring.push_back(MakeControl(CLSID_NorvButton));
    ring[i]->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("Opt"));
    ring[i]->SetAttribute(ctlkit::kAttrToggle, 1);
    ring[i]->SetNotify(&sinks[i]);
    ring[i]->CreateWindow(backdrop.hwnd, 10 + 90 * i, 20);
  }
  // Button 1 is turned on before the links exist, so this tells no other button, and the first
  // click then has something to turn off.
  ring[1]->SetState(ctlkit::kStateOn, ctlkit::kStateOn);
  // Links 0 to 1, 1 to 2 and 2 back to 0.
  for (int i = 0; i < 3; ++i) ring[i]->SetLink(ring[(i + 1) % 3].get(), 1);
  desktop::run_until_idle();

  auto click = [&](int index) {
    RECT r;
    GetWindowRect(button_test::As<NorvButton>(ring[index])->window(), &r);
    desktop::click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    desktop::run_until_idle();
  };
  auto states = [&] {
    std::vector<bool> on;
    for (auto& b : ring) on.push_back((b->GetState() & ctlkit::kStateOn) != 0);
    return on;
  };
  // Button 0 goes on and the notice runs round the ring, turning 1 off and finding 2 already off.
  // Button 0 must stay on, although the last link leads back to it with the same cookie.
  click(0);
  EXPECT_EQ(states(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(sinks[1].events, (Events{"click"}));  // turned off by the link
  EXPECT_TRUE(sinks[2].events.empty());          // already off
  // Here the link that closes the ring does the work: button 2 tells button 0, which goes off.
  click(2);
  EXPECT_EQ(states(), (std::vector<bool>{false, false, true}));
  // `sinks` is declared after `ring` and dies first, so the buttons must let go of their sinks
  // here. The buttons are released only with the vector, when no link between them is left.
  for (auto& b : ring) {
    b->SetLink(nullptr, 0);
    b->SetNotify(nullptr);
    b->DestroyWindow();
  }
  desktop::run_until_idle();
}

}  // namespace
