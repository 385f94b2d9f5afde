// Characters beyond ASCII in every text box of the library: a WM_CHAR carries one code point and
// the box keeps its UTF-8; limits count bytes and never take half a character; Backspace,
// Delete, the caret keys and the visible part move by whole characters; the time-code box takes
// only ASCII digits, never the low byte of another character.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ctlkit/classes.h"
#include "edit/norv_edit_string_box.h"
#include "edit/norv_edit_text.h"
#include "norv/desktop_test.h"
#include "stringbox/norv_old_string_box.h"
#include "stringbox/norv_string_box.h"
#include "text_box_fixture.h"
#include "timecode/norv_time_code_box.h"
#include "win/memory.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

namespace desktop = norv::desktop;
using text_box_test::Scene;

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// One thing the user does: a character (its code point) or a key.
struct Step {
  bool key;
  unsigned value;
};
Step Ch(unsigned code_point) { return Step{false, code_point}; }
Step Key(unsigned vk) { return Step{true, vk}; }

// Begins an edit with the caret at the end of the text, as the host does through SetState.
void BeginEdit(Scene& scene) {
  scene.box->SetState(ctlkit::kStateFocused, ctlkit::kStateFocused);
  desktop::run_until_idle();
  ASSERT_NE(GetFocus(), scene.backdrop.hwnd) << "the box took the focus";
}

// Posts each step to the window that has the focus, as the message loop delivers it.
void Play(const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    PostMessageA(GetFocus(), step.key ? WM_KEYDOWN : WM_CHAR, WPARAM(step.value), 1);
    desktop::run_until_idle();
  }
}

std::string TextOf(INorvControl* box) {
  char text[256] = {};
  EXPECT_EQ(box->GetText(text, sizeof text), S_OK);
  return text;
}

struct Kind {
  const char* name;
  const CLSID* clsid;
};
const Kind kEditingKinds[] = {
    {"string box", &CLSID_NorvStringBox},
    {"old string box", &CLSID_NorvOldStringBox},
    {"string box 2", &CLSID_NorvStringBox2},
    {"edit string box", &CLSID_NorvEditStringBox},
};

TEST(TextBoxCharacters, EveryBoxTypesCharactersBeyondAsciiAndEditsThemWhole) {
  struct Case {
    const char* name;
    const char* initial;
    std::vector<Step> steps;
    const char* text;
  };
  const Case cases[] = {
      {"two-byte letters and a three-byte sign",
       "a",
       {Ch(0xFC), Ch(0xE9), Ch(0xDF), Ch(0xF1), Ch(0xF4), Ch(0x20AC)},
       "aüéßñô€"},
      {"printable ASCII as before", "", {Ch('A'), Ch(' '), Ch('~')}, "A ~"},
      {"controls beyond ASCII are not text", "x", {Ch(0x85), Ch(0x9F), Ch(0x7F), Ch(0xFFFE)}, "x"},
      {"Backspace takes the whole sign, then the whole letter", "aü€", {Key(VK_BACK)}, "aü"},
      {"two Backspaces", "aü€", {Key(VK_BACK), Key(VK_BACK)}, "a"},
      {"Left steps over a whole letter", "ñô", {Key(VK_LEFT), Ch('x')}, "ñxô"},
      {"Left twice then a letter beyond ASCII", "ñô", {Key(VK_LEFT), Key(VK_LEFT), Ch(0xE9)}, "éñô"},
      {"Home, Right and Delete", "ñ€é", {Key(VK_HOME), Key(VK_RIGHT), Key(VK_DELETE)}, "ñé"},
      {"Right then Backspace", "€ßa", {Key(VK_HOME), Key(VK_RIGHT), Key(VK_RIGHT), Key(VK_BACK)}, "€a"},
  };
  for (const Kind& kind : kEditingKinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
      Scene scene(*kind.clsid);
      scene.box->SetText(c.initial);
      BeginEdit(scene);
      Play(c.steps);
      EXPECT_EQ(TextOf(scene.box.get()), c.text);
    }
  }
}

// The boxes' limits count bytes: a character that would not fit whole is refused with a beep,
// a shorter one still fits; a text given whole is cut before the character that would not fit.
TEST(TextBoxCharacters, LimitsCountBytesAndNeverTakeHalfACharacter) {
  struct Case {
    const char* name;
    const CLSID* clsid;
    std::size_t most;  // bytes that typing may reach
  };
  const Case cases[] = {
      {"string box", &CLSID_NorvStringBox, 99},
      {"old string box", &CLSID_NorvOldStringBox, 98},
      {"string box 2", &CLSID_NorvStringBox2, 98},
      {"number box", &CLSID_NorvNumberBox, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // One byte of room: ü (two bytes) is refused, 7 fits.
      Scene scene(*c.clsid);
      const std::string start(c.most - 1, '1');
      scene.box->SetText(start.c_str());
      BeginEdit(scene);
      Play({Key(VK_END)});
      desktop::clear_beep_log();
      Play({Ch(0xFC)});
      EXPECT_EQ(TextOf(scene.box.get()), start);
      EXPECT_EQ(desktop::beep_log(), (std::vector<UINT>{0x30}));
      Play({Ch('7')});
      EXPECT_EQ(TextOf(scene.box.get()), start + "7");
    }
    {
      // Two bytes of room: ü fits exactly.
      Scene scene(*c.clsid);
      const std::string start(c.most - 2, '1');
      scene.box->SetText(start.c_str());
      BeginEdit(scene);
      Play({Key(VK_END), Ch(0xFC)});
      EXPECT_EQ(TextOf(scene.box.get()), start + "ü");
    }
  }
  for (const Kind& kind : {Kind{"string box", &CLSID_NorvStringBox}, Kind{"old string box", &CLSID_NorvOldStringBox}}) {
    SCOPED_TRACE(kind.name);
    Scene scene(*kind.clsid);
    // 98 bytes and a two-byte letter: the 100-byte buffer keeps 99, so the letter stays out.
    scene.box->SetText((std::string(98, 'a') + "ü").c_str());
    EXPECT_EQ(TextOf(scene.box.get()), std::string(98, 'a'));
    scene.box->SetText((std::string(97, 'a') + "ü").c_str());
    EXPECT_EQ(TextOf(scene.box.get()), std::string(97, 'a') + "ü");
  }
}

// True when a visible part of a text of a's and then ü's is made of whole characters: dots that
// mark cut ends, a's, and whole ü's.
bool WholeCharacters(std::string_view part) {
  const auto drop_front = [&](char c) { part.remove_prefix(std::min(part.find_first_not_of(c), part.size())); };
  drop_front('.');
  drop_front('a');
  while (!part.empty() && part.back() == '.') part.remove_suffix(1);
  for (; !part.empty(); part.remove_prefix(std::min<std::size_t>(2, part.size())))
    if (part.substr(0, 2) != "ü") return false;
  return true;
}

// A text wider than the box shows a part of whole characters wherever the caret keys, typing
// and the end of the edit move the view.
TEST(TextBoxCharacters, TheVisiblePartIsMadeOfWholeCharacters) {
  const std::string text = std::string(20, 'a') + [] {
    std::string letters;
    for (int i = 0; i < 30; ++i) letters += "ü";
    return letters;
  }();
  std::vector<Step> steps;
  for (int i = 0; i < 7; ++i) steps.push_back(Key(VK_LEFT));
  for (const unsigned key : {VK_HOME, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_END, VK_BACK, VK_LEFT, VK_DELETE})
    steps.push_back(Key(key));
  steps.push_back(Ch(0xFC));
  steps.push_back(Key(VK_RETURN));
  for (const LONG area : {40L, 57L, 83L}) {
    SCOPED_TRACE(area);
    {
      Scene scene(CLSID_NorvStringBox, area);
      auto* box = scene.concrete<ctlkit::NorvStringBox>();
      scene.box->SetText(text.c_str());
      BeginEdit(scene);
      for (const Step& step : steps) {
        Play({step});
        box->UpdateVisibleText();
        EXPECT_TRUE(WholeCharacters(box->visible_text())) << step.value << ": " << box->visible_text();
      }
    }
    {
      Scene scene(CLSID_NorvOldStringBox);
      const SIZE size{area, -1};
      scene.box->SetSize(ctlkit::kSizeHandle, &size);
      auto* box = scene.concrete<ctlkit::NorvOldStringBox>();
      box->RecalcLayout();
      scene.box->SetText(text.c_str());
      BeginEdit(scene);
      for (const Step& step : steps) {
        Play({step});
        box->UpdateVisibleRange();
        // Inside the run of ü the caret and both edges of the view lie between two letters.
        for (const std::uint32_t at : {box->first_visible(), box->visible_end(), box->caret()}) {
          const std::uint32_t into_run = at > 20 ? at - 20 : 0;
          EXPECT_EQ(into_run % 2, 0u) << step.value << ": " << at;
        }
      }
    }
  }
}

// The time-code box takes digits only: a character beyond ASCII beeps as a letter does and is
// never taken for the digit of its low byte (U+0131 is not '1').
TEST(TextBoxCharacters, TheTimeCodeBoxTakesOnlyAsciiDigits) {
  Scene scene(CLSID_NorvTimeCodeBox);
  scene.box->SetInt(0);
  BeginEdit(scene);
  auto* box = scene.concrete<ctlkit::NorvTimeCodeBox>();
  const std::string before = box->text();
  desktop::clear_beep_log();
  Play({Ch(0x131), Ch(0x130), Ch(0x232), Ch(0xFC)});
  EXPECT_EQ(box->text(), before);
  EXPECT_EQ(desktop::beep_log().size(), 4u);
  Play({Ch('1')});
  EXPECT_EQ(box->text().substr(0, 2), "10");
}

// The edit text (inside the edit string box) pastes whole characters up to the first that is
// not text, and GetText into a small buffer gives the whole characters that fit.
TEST(TextBoxCharacters, TheEditTextPastesAndGivesOutWholeCharacters) {
  Scene scene(CLSID_NorvEditStringBox);
  BeginEdit(scene);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const std::string pasted = "café €\r\nnext";
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, pasted.size() + 1);
  std::memcpy(GlobalLock(memory), pasted.c_str(), pasted.size() + 1);
  GlobalUnlock(memory);
  SetClipboardData(CF_TEXT, memory);
  CloseClipboard();
  desktop::key_down(VK_CONTROL);
  desktop::run_until_idle();
  Play({Key('V')});
  desktop::key_up(VK_CONTROL);
  desktop::run_until_idle();
  EXPECT_EQ(TextOf(scene.box.get()), "café €");

  struct Case {
    long size;
    const char* text;
  };
  for (const Case& c : {Case{5, "caf"}, Case{6, "café"}, Case{8, "café "}, Case{11, "café €"}}) {
    char buffer[16] = {};
    EXPECT_EQ(scene.box->GetText(buffer, c.size), S_OK);
    EXPECT_STREQ(buffer, c.text) << c.size;
  }
}

}  // namespace
