// The message box: its lines, the keys that press its buttons or move its focus mark, the mouse
// on and off its buttons, where it opens, its button texts, a quit met by its loop, and a button
// that outlives it. Shows run on the headless desktop; the idle hook plays the user.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "button/norv_button.h"
#include "button_fixture.h"
#include "ctlkit/classes.h"
#include "ctlkit/message_box.h"
#include "message_box/norv_message_dialog.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using ctlkit::NorvMessageDialog;
namespace desktop = norv::desktop;
using Action = std::function<void(NorvMessageDialog& box)>;

// Holds the one reference that creation hands out and gives it back at the end of the scope. If
// creation fails, box stays null and the destructor releases nothing.
struct BoxPtr {
  BoxPtr() {
    INorvMessageBox* made = nullptr;
    EXPECT_EQ(ctlkit::CreateObjectByClass(CLSID_NorvMessageDialog, IID_INorvMessageBox, reinterpret_cast<void**>(&made)),
              S_OK);
    box = static_cast<NorvMessageDialog*>(made);
  }
  ~BoxPtr() {
    if (box != nullptr) box->Release();
  }
  NorvMessageDialog* operator->() const { return box; }
  NorvMessageDialog* box;
};

// Shows the box; each time its loop has nothing to do, the next action runs (once the actions
// are done, nothing more happens and a stuck box fails the test).
HRESULT ShowWith(NorvMessageDialog* box, long x, long y, DWORD flags, std::vector<Action> actions, long* result) {
  // The hook captures this counter and the parameters by reference, so it has to be removed before
  // the function returns.
  std::size_t next = 0;
  desktop::set_idle_hook([&](const desktop::IdleLoop&) {
    // Idle moments before the window exists or after it has closed use up no action.
    if (box->window() == nullptr || next >= actions.size()) return;
    // The counter moves on before the action runs, so an idle moment raised inside the action
    // would not start the same one again.
    actions[next++](*box);
  });
  // The call returns only when the box has closed; until then the script runs from inside it,
  // through the hook.
  const HRESULT hr = box->ShowModal(nullptr, x, y, flags, result);
  desktop::set_idle_hook(nullptr);
  // A box that closes too early is caught here, because the remaining actions were not reached.
  EXPECT_EQ(next, actions.size()) << "actions left undone";
  return hr;
}

Action Key(int vk) {
  return [vk](NorvMessageDialog&) { desktop::key_press(vk); };
}
// Only the pointer is captured, so the text must live until the action runs. String literals do.
Action Type(const char* text) {
  return [text](NorvMessageDialog&) { desktop::type_text(text); };
}

// Index 0 is OK, 1 Cancel, 2 Retry and 3 Help. The box must be open, since the rectangle comes
// from the button's window.
RECT ButtonRect(NorvMessageDialog& box, int index) {
  RECT r{};
  GetWindowRect(static_cast<ctlkit::NorvControl*>(box.button(index))->window(), &r);
  return r;
}
POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST(MessageBoxText, LinesBreakAtOneOrTwoBreakCharacters) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> lines;
  };
  // A break takes one break character and, if another follows directly, that one too. In
  // "one\n\n\ntwo" the first two make one break and the third makes a second, with an empty line
  // between them. A break at the very end starts no further line, while one at the start leaves an
  // empty first line.
  const Case cases[] = {
      {"CR LF", "one\r\ntwo", {"one", "two"}},
      {"LF LF", "one\n\ntwo", {"one", "two"}},
      {"LF CR", "one\n\rtwo", {"one", "two"}},
      {"three LFs", "one\n\n\ntwo", {"one", "", "two"}},
      {"CR alone", "one\rtwo", {"one", "two"}},
      {"break at the end", "one\n", {"one"}},
      {"two at the end", "one\r\n", {"one"}},
      {"empty", "", {}},
      {"leading break", "\none", {"", "one"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ctlkit::SplitMessageLines(c.text), c.lines) << c.name;
    BoxPtr box;
    // The text goes in as an argument to "%s", so a percent sign in a case would not be read as a
    // format.
    EXPECT_EQ(box->Printf("%s", c.text), S_OK) << c.name;
    EXPECT_EQ(box->line_count(), c.lines.size()) << c.name;
  }
}

TEST(MessageBoxText, FormattedAndCutToItsRoom) {
  BoxPtr box;
  EXPECT_EQ(box->Printf("%d files in %s", 3, "Pictures"), S_OK);
  EXPECT_EQ(box->line_count(), 1u);
  // Past the room, the text is cut: the second line never arrives.
  const std::string longer(3000, 'a');
  // The line break comes after 3000 characters, beyond the room, so it is cut off with the word
  // behind it and a single line remains.
  EXPECT_EQ(box->Printf("%s\nsecond", longer.c_str()), S_OK);
  EXPECT_EQ(box->line_count(), 1u);
  EXPECT_EQ(box->Printf(nullptr), E_POINTER);
}

// The flags choose the buttons offered: 1 OK, 2 Cancel, 4 Retry, 8 Help. The result is the flag of
// the button pressed. With 2 | 4, Enter presses Cancel because the focus mark starts on the first
// button offered, not on the first one that exists.
TEST(MessageBoxKeys, KeysPressButtonsByFlags) {
  struct Case {
    const char* name;
    DWORD flags;
    std::vector<Action> keys;
    long result;
    const char* cancel_text = nullptr;
  };
  // With all four buttons, four Tabs bring the mark from OK through Cancel, Retry and Help back to
  // OK, so Enter gives 1.
  const Case cases[] = {
      {"o presses OK", 1 | 2, {Type("o")}, 1},
      {"O presses OK", 1 | 2, {Type("O")}, 1},
      {"Escape presses Cancel", 1 | 2, {Key(VK_ESCAPE)}, 2},
      {"Enter presses the first button offered", 1 | 2, {Key(VK_RETURN)}, 1},
      {"Tab then Enter", 1 | 2, {Key(VK_TAB), Key(VK_RETURN)}, 2},
      {"Cancel and Retry: Enter presses Cancel", 2 | 4, {Key(VK_RETURN)}, 2},
      {"Cancel and Retry: Tab then Enter", 2 | 4, {Key(VK_TAB), Key(VK_RETURN)}, 4},
      {"Tab wraps round", 1 | 2 | 4 | 8, {Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Key(VK_RETURN)}, 1},
      {"Help alone: Enter", 8, {Key(VK_RETURN)}, 8},
      {"r presses Retry", 1 | 4, {Type("r")}, 4},
      {"an unknown letter does nothing", 1 | 2, {Type("x"), Key(VK_ESCAPE)}, 2},
      {"a repeated first letter presses nothing", 1 | 2, {Type("s"), Key(VK_TAB), Key(VK_RETURN)}, 2, "Stop"},
      {"Escape needs a button named Cancel", 1 | 2, {Key(VK_ESCAPE), Key(VK_RETURN)}, 1, "Stop"},
  };
  for (const Case& c : cases) {
    BoxPtr box;
    box->Printf("Replace the file?");
    if (c.cancel_text != nullptr) {
      box->SetButton(ctlkit::kMessageBoxCancel, c.cancel_text);
      // "Save" and "Stop" share their first letter, so "s" is ambiguous and leaves the box open;
      // Tab and Enter then give 2. In the Escape case no button reads "Cancel" any more, so Escape
      // does nothing and Enter presses the first button.
      if (std::string(c.cancel_text) == "Stop") box->SetButton(ctlkit::kMessageBoxOk, "Save");
    }
    // No button gives -7, so a result that ShowModal failed to write would show up.
    long result = -7;
    EXPECT_EQ(ShowWith(box.box, -1, -1, c.flags, c.keys, &result), S_OK) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(box->window(), nullptr) << c.name;
  }
}

// Types `text` at the box's first idle moment; when the box is still open at the next one, it is
// closed with no button pressed (result 0).
long TypeThenClose(NorvMessageDialog* box, DWORD flags, const char* text) {
  int idles = 0;
  desktop::set_idle_hook([&](const desktop::IdleLoop&) {
    if (box->window() == nullptr) return;
    // If the text presses a button, the window is gone before a second idle moment counts, and the
    // result is that button's. If not, the second moment posts the close message and the result is
    // 0. Without it, a character that presses nothing would leave the box waiting.
    if (idles++ == 0)
      desktop::type_text(text);
    else
      PostMessageA(box->window(), WM_CLOSE, 0, 0);
  });
  long result = -7;
  EXPECT_EQ(box->ShowModal(nullptr, -1, -1, flags, &result), S_OK);
  desktop::set_idle_hook(nullptr);
  return result;
}

// A character beyond ASCII is matched whole against the buttons' first characters, in either
// case: it never stands for the ASCII letter its low byte would be.
TEST(MessageBoxKeys, CharactersBeyondAsciiMatchWholeFirstCharacters) {
  struct Case {
    const char* name;
    const char* ok_text;
    const char* cancel_text;
    const char* typed;
    long result;  // 0: no button pressed
  };
  // Each row types one character. The umlaut matches in both cases, but "u" does not stand for it.
  // Only first characters count: "Schließen" contains ß further in, and the typed ß still presses
  // the other button.
  const Case cases[] = {
      {"ř (U+0159, low byte Y) presses no Yes", "Yes", "No", "\u0159", 0},
      {"Ř (U+0158, low byte X) presses no Xerox", "Xerox", "No", "\u0158", 0},
      {"č (U+010D, low byte CR) is no Enter", "OK", "Cancel", "\u010D", 0},
      {"ü presses Übernehmen", "\u00DCbernehmen", "Abbrechen", "\u00FC", 1},
      {"Ü presses Übernehmen", "\u00DCbernehmen", "Abbrechen", "\u00DC", 1},
      {"ř presses Řekni", "Ano", "\u0158ekni", "\u0159", 2},
      {"ß presses the button that starts with it", "\u00DFchen", "Schlie\u00DFen", "\u00DF", 1},
      {"U does not press Übernehmen", "\u00DCbernehmen", "Abbrechen", "u", 0},
      {"y still presses Yes", "Yes", "No", "y", 1},
      {"N still presses No", "Yes", "No", "N", 2},
  };
  for (const Case& c : cases) {
    BoxPtr box;
    box->Printf("Replace the file?");
    box->SetButton(ctlkit::kMessageBoxOk, c.ok_text);
    box->SetButton(ctlkit::kMessageBoxCancel, c.cancel_text);
    EXPECT_EQ(TypeThenClose(box.box, 1 | 2, c.typed), c.result) << c.name;
    EXPECT_EQ(box->window(), nullptr) << c.name;
  }
}

TEST(MessageBoxMouse, ClicksOnAndOffTheButtonsAndHover) {
  struct Case {
    const char* name;
    DWORD flags;
    std::vector<Action> script;
    long result;
    std::size_t beeps;
  };
  auto click_button = [](int index) {
    return [index](NorvMessageDialog& box) {
      // The position is looked up when the action runs, because the button has no window while the
      // script is being put together.
      const POINT at = Centre(ButtonRect(box, index));
      desktop::click(at.x, at.y);
    };
  };
  auto hover_button = [](int index) {
    return [index](NorvMessageDialog& box) {
      const POINT at = Centre(ButtonRect(box, index));
      desktop::mouse_move(at.x, at.y);
    };
  };
  // The box opens with its top near y 200, so this point lies well above it.
  const Action click_outside = [](NorvMessageDialog&) { desktop::click(5, 5); };
  const Action click_inside = [](NorvMessageDialog& box) {
    RECT r;
    GetWindowRect(box.window(), &r);
    // Six pixels in from the window's corner is on the slab but clear of the buttons.
    desktop::click(r.left + 6, r.top + 6);
  };
  // While buttons are offered, a click that misses them beeps and leaves the box open, so those
  // rows need a second action to close it. With no button offered, a click closes the box silently
  // with result 0, whether it falls inside or outside.
  const Case cases[] = {
      {"OK clicked", 1 | 2, {click_button(0)}, 1, 0},
      {"Cancel clicked", 1 | 2, {click_button(1)}, 2, 0},
      {"hover moves the focus mark", 1 | 2, {hover_button(1), Key(VK_RETURN)}, 2, 0},
      {"a click outside beeps", 1, {click_outside, Key(VK_RETURN)}, 1, 1},
      {"a click on the slab beeps", 1 | 2, {click_inside, Key(VK_ESCAPE)}, 2, 1},
      {"without buttons a click closes", 0, {click_outside}, 0, 0},
      {"without a button row a click closes", ctlkit::kMessageBoxNoRowInSize, {click_inside}, 0, 0},
  };
  for (const Case& c : cases) {
    BoxPtr box;
    box->Printf("Copy the show\nto the disk?");
    // The beep log is shared, so beeps from an earlier case would be counted here.
    desktop::clear_beep_log();
    long result = -7;
    EXPECT_EQ(ShowWith(box.box, 300, 200, c.flags, c.script, &result), S_OK) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(desktop::beep_log().size(), c.beeps) << c.name;
    if (c.beeps > 0) {
      EXPECT_EQ(desktop::beep_log()[0], UINT(MB_ICONEXCLAMATION)) << c.name;
    }
  }
}

TEST(MessageBoxPlace, WhereTheBoxOpens) {
  struct Case {
    const char* name;
    SIZE screen;
    POINT at;
    POINT place;
  };
  const SIZE box{200, 100}, shadow{8, 8};
  // A place of -1, -1 means centred: (768 - 100) / 2 = 334 from the top. Very wide desktops are
  // taken as several screens side by side, and the box goes on the first: 2560 and 3840 both give
  // screens of 1280 with their centre at 640. Otherwise x is the middle of the top edge, so 300
  // gives 200, and 50 gives -50, held at 0. At 1020 the left edge would be 920, but box and shadow
  // need 208 pixels, so it is held at 816.
  const Case cases[] = {
      {"centred on 1024 x 768", {1024, 768}, {-1, -1}, {512 - 100, 334}},
      {"first of two screens on 2560 x 768", {2560, 768}, {-1, -1}, {640 - 100, 334}},
      {"first of three on 3840 x 768", {3840, 768}, {-1, -1}, {640 - 100, 334}},
      {"a point is the top centre", {1024, 768}, {300, 40}, {200, 40}},
      {"near the left edge", {1024, 768}, {50, 40}, {0, 40}},
      {"bottom-right corner keeps the shadow on the screen", {1024, 768}, {1020, 760}, {1024 - 200 - 8, 768 - 100 - 8}},
      {"bottom-right of the wide desktop", {2560, 768}, {2550, 767}, {2560 - 208, 768 - 108}},
  };
  for (const Case& c : cases) {
    const POINT place = ctlkit::PlaceMessageBox(c.screen, c.at, box, shadow);
    EXPECT_EQ(place.x, c.place.x) << c.name;
    EXPECT_EQ(place.y, c.place.y) << c.name;
  }
}

TEST(MessageBoxPlace, OnTheDesktopWithItsShadow) {
  struct Case {
    const char* name;
    POINT at;
  };
  for (const Case& c : {Case{"centred", {-1, -1}}, Case{"bottom-right corner", {1020, 760}}}) {
    BoxPtr box;
    box->Printf("Nothing to show.");
    RECT seen{};
    long result = 0;
    // The rectangle is taken by the first action, while the window exists; after ShowWith returns
    // there is none to ask.
    ShowWith(box.box, c.at.x, c.at.y, 1, {[&](NorvMessageDialog& b) { GetWindowRect(b.window(), &seen); }, Key(VK_RETURN)},
             &result);
    const LONG width = seen.right - seen.left, height = seen.bottom - seen.top;
    // The window is larger than the slab by 8 pixels of shadow and 4 of margin in each direction.
    // Placement works on the slab, so the expected positions use w and h.
    const LONG w = width - 8 - 4, h = height - 8 - 4;  // the slab without shadow and margin
    if (c.at.x < 0) {
      EXPECT_EQ(seen.left, 512 - w / 2) << c.name;
      EXPECT_EQ(seen.top, (768 - h) / 2) << c.name;
    } else {
      // In the corner only the shadow's 8 pixels are kept free; the margin is not counted.
      EXPECT_EQ(seen.left, 1024 - w - 8) << c.name;
      EXPECT_EQ(seen.top, 768 - h - 8) << c.name;
    }
  }
}

TEST(MessageBoxButtons, TextsSetAndGivenBack) {
  BoxPtr box;
  auto text = [&](int index) {
    char buffer[80] = {};
    // The text is written into the caller's buffer without a length being passed, so 80 bytes must
    // be enough for the texts used here.
    box->button(index)->GetAttribute(ctlkit::kAttrText, buffer);
    return std::string(buffer);
  };
  auto texts = [&] { return std::vector<std::string>{text(0), text(1), text(2), text(3)}; };
  EXPECT_EQ(texts(), (std::vector<std::string>{"OK", "Cancel", "Retry", "Help"}));
  struct Step {
    long kind;
    const char* text;
    HRESULT result;
    std::vector<std::string> after;
  };
  // The steps build on each other, so their order matters. Both 1 and 3 set the OK button. A null
  // text gives back the built-in one: kind 2 restores Cancel alone, while 16 undoes "Go" and
  // "Again" in one call. Kind 5 is refused and changes no text.
  const Step steps[] = {
      {8, "Manual", S_OK, {"OK", "Cancel", "Retry", "Manual"}},
      {8, nullptr, S_OK, {"OK", "Cancel", "Retry", "Help"}},
      {3, "Go", S_OK, {"Go", "Cancel", "Retry", "Help"}},
      {2, "Stop", S_OK, {"Go", "Stop", "Retry", "Help"}},
      {4, "Again", S_OK, {"Go", "Stop", "Again", "Help"}},
      {2, nullptr, S_OK, {"Go", "Cancel", "Again", "Help"}},
      {5, nullptr, E_INVALIDARG, {"Go", "Cancel", "Again", "Help"}},
      {16, nullptr, S_OK, {"OK", "Cancel", "Retry", "Help"}},
      {1, "Yes", S_OK, {"Yes", "Cancel", "Retry", "Help"}},
      {0, nullptr, S_OK, {"OK", "Cancel", "Retry", "Help"}},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(box->SetButton(s.kind, s.text), s.result) << s.kind;
    EXPECT_EQ(texts(), s.after) << s.kind;
  }
  // The box answers both of its interface identifiers and its own sink.
  for (const IID& iid : {IID_INorvMessageBox, IID_INorvMessageBox2, IID_INorvNotify}) {
    // COM interfaces begin with the IUnknown methods, so one pointer type can release the answer
    // whichever interface was asked for. Each successful query adds a reference that must be given
    // back.
    IUnknown* answered = nullptr;
    EXPECT_EQ(box->QueryInterface(iid, reinterpret_cast<void**>(&answered)), S_OK);
    if (answered != nullptr) answered->Release();
  }
}

TEST(MessageBoxLoop, AQuitDuringTheShowEndsTheCallersLoopAfterwards) {
  BoxPtr box;
  box->Printf("Waiting");
  long result = -7;
  // The quit arrives while the box's own loop is running. That loop ends and closes the box, and
  // the quit must still reach the caller with its code, here 7.
  EXPECT_EQ(ShowWith(box.box, -1, -1, 1 | 2, {[](NorvMessageDialog&) { PostQuitMessage(7); }}, &result), S_OK);
  EXPECT_EQ(result, 0);  // no button was pressed
  EXPECT_EQ(box->window(), nullptr);
  MSG msg{};
  // Taking the quit off the queue is also needed for what follows: left there, it would end the
  // second show before Escape could act.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, WPARAM(7));
  // Shown again, it works as before.
  EXPECT_EQ(ShowWith(box.box, -1, -1, 1 | 2, {Key(VK_ESCAPE)}, &result), S_OK);
  EXPECT_EQ(result, 2);
}

TEST(MessageBoxLoop, ShownAgainTheFocusMarkStartsOnTheFirstButtonOffered) {
  BoxPtr box;
  box->Printf("Again?");
  long result = 0;
  ShowWith(box.box, -1, -1, 1 | 2, {Type("o")}, &result);
  EXPECT_EQ(result, 1);
  // The first show ended with OK pressed. This one does not offer OK, so the mark must start on
  // index 1, and the pressed state of button 0 must not linger from before.
  ShowWith(box.box, -1, -1, 2 | 4, {[](NorvMessageDialog& b) {
                                      EXPECT_EQ(b.focused(), 1);
                                      EXPECT_FALSE(b.button(0)->GetState() & ctlkit::kStateOn);
                                      EXPECT_TRUE(b.button(1)->GetState() & ctlkit::kStateHighlighted);
                                    },
                                    Key(VK_RETURN)},
           &result);
  EXPECT_EQ(result, 2);
}

TEST(MessageBoxLoop, AButtonThatOutlivesTheBoxCallsNothingFreed) {
  INorvControl* kept = nullptr;
  INorvNotify* sink = nullptr;
  {
    BoxPtr box;
    box->Printf("Going");
    long result = 0;
    ShowWith(box.box, -1, -1, 1, {Key(VK_RETURN)}, &result);
    kept = box->button(0);
    // The button and the sink each get a reference of their own here, so both survive the end of
    // the scope that releases the box.
    kept->AddRef();
    ASSERT_EQ(box->QueryInterface(IID_INorvNotify, reinterpret_cast<void**>(&sink)), S_OK);
  }
  // The box is gone; its button still holds the box's sink and reports to it.
  kept->SetAttribute(ctlkit::kAttrToggle, 1);
  auto* source = button_test::ValueSource::Make(ctlkit::kTypeSlider, 0.0);
  source->SetLink(kept, 7);
  source->Change();  // on: OnDown to the sink
  EXPECT_TRUE(kept->GetState() & ctlkit::kStateOn);
  source->SetLink(kept, 1);
  source->Change();  // off: OnClick to the sink, which has no box to tell
  // The sink still exists, but the box it would tell is gone, so it answers with a failure instead
  // of following an old pointer.
  EXPECT_EQ(sink->OnClick(kept), E_FAIL);
  EXPECT_EQ(sink->OnHover(kept, 0, 0), E_FAIL);
  // The source, the sink and the kept button were each acquired once above, and each is released
  // once.
  source->Release();
  sink->Release();
  kept->Release();
}

TEST(MessageBoxLook, SlabShadowTextAndButtonsOverTheDesktop) {
  // The golden picture contains text, so with other fonts the comparison would mean nothing; the
  // test stops here in that case.
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  // The backdrop fills the desktop with known content, and the idle run gets it painted before the
  // box opens, so whatever shows around the slab is the same on each run.
  control_test::Backdrop backdrop(0, 0, 1024, 768);
  desktop::run_until_idle();
  BoxPtr box;
  box->Printf("The show was saved.\r\nCopy it to the disk?");
  desktop::Image seen;
  long result = 0;
  ShowWith(box.box, 400, 300, 1 | 2,
           {[&](NorvMessageDialog& b) {
              RECT r;
              GetWindowRect(b.window(), &r);
              // The capture has to happen while the box is up, and it is cropped to the window's
              // rectangle so that only the box and its surroundings are compared.
              seen = control_test::Crop(desktop::capture_desktop(), r);
            },
            Key(VK_ESCAPE)},
           &result);
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(norv::test::matches_golden(seen.pixels, seen.width, seen.height,
                                         "ctlkit/tests/data/message_box/ok_cancel.png"));
}

}  // namespace
