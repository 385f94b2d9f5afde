// Typed text beyond ASCII: the text a display's layout makes of a key press becomes WM_CHAR by
// code point, each character once; text with no key reaches the focus; the layer's edit control,
// WM_GETTEXT and dialog shortcuts keep characters whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "display/window_host.h"
#include "norv/utf8_text.h"
#include "user_test_support.h"

namespace {

using namespace user_test;
using norv::platform::user::push_raw_input;
using norv::platform::user::RawInput;

constexpr std::string_view kSentence = "Ürlaub café Straße ñ ô";

// A key press as a display that knows the layout reports it: the press with the text it typed
// (empty for a dead key or a key that types nothing), then the release.
void press_with_text(int vk, std::string_view text) {
  RawInput in;
  in.kind = RawInput::Kind::key;
  in.vk = vk;
  in.scan = 0x1A;  // any: the key bits differ from the 1 of text with no key
  in.down = true;
  in.text = std::string(text);
  push_raw_input(in);
  in.down = false;
  in.text.reset();
  push_raw_input(in);
}

struct Typed {
  UINT message;
  char32_t code;
  bool from_key;  // lParam carries key bits, not the 1 of text with no key
  bool operator==(const Typed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Typed& t) {
  return out << (t.message == WM_CHAR ? "WM_CHAR " : "WM_SYSCHAR ") << std::hex << unsigned(t.code)
             << (t.from_key ? " (key)" : " (no key)");
}

std::vector<Typed> typed_into(HWND hwnd) {
  std::vector<Typed> out;
  for (const Received& r : received())
    if (r.hwnd == hwnd && (r.message == WM_CHAR || r.message == WM_SYSCHAR))
      out.push_back({r.message, char32_t(r.wparam), r.lparam != 1});
  return out;
}

TEST(UserTextInput, TranslateMessageTypesTheTextThatCameWithTheKey) {
  struct Case {
    const char* name;
    std::vector<int> held;  // pressed before, released after
    std::function<void()> input;
    std::vector<Typed> expected;
  };
  const Case cases[] = {
      // The de layout's ü key is the US ';' key: its text counts, never the US character.
      {"direct key", {}, [] { press_with_text(0xBA, "ü"); }, {{WM_CHAR, U'ü', true}}},
      {"shifted direct key", {VK_LSHIFT}, [] { press_with_text(0xBA, "Ü"); }, {{WM_CHAR, U'Ü', true}}},
      {"dead key then the letter",
       {},
       [] {
         press_with_text(0xDD, "");
         press_with_text('E', "é");
       },
       {{WM_CHAR, U'é', true}}},
      {"dead-key result with no key", {}, [] { norv::desktop::text_input("é"); }, {{WM_CHAR, U'é', false}}},
      {"text of two characters with no key",
       {},
       [] { norv::desktop::text_input("ñô"); },
       {{WM_CHAR, U'ñ', false}, {WM_CHAR, U'ô', false}}},
      {"Ctrl+text is dropped", {VK_LCONTROL}, [] { press_with_text(0xBA, "ü"); }, {}},
      {"Ctrl+letter is still its control character", {VK_LCONTROL}, [] { press_with_text('A', ""); },
       {{WM_CHAR, 1, true}}},
      {"Ctrl with text of no key is dropped", {VK_LCONTROL}, [] { norv::desktop::text_input("é"); }, {}},
      {"left Alt: the menu letter, not the text", {VK_LMENU}, [] { press_with_text('F', "f"); },
       {{WM_SYSCHAR, 'f', true}}},
      {"AltGr text arrives", {VK_RMENU}, [] { press_with_text('Q', "@"); }, {{WM_CHAR, '@', true}}},
      {"Backspace, Tab, Enter and Escape",
       {},
       [] {
         for (int vk : {VK_BACK, VK_TAB, VK_RETURN, VK_ESCAPE}) press_with_text(vk, "");
       },
       {{WM_CHAR, 8, true}, {WM_CHAR, 9, true}, {WM_CHAR, 13, true}, {WM_CHAR, 27, true}}},
      {"a key with text and a key without",
       {},
       [] {
         press_with_text('A', "a");
         press_with_text(VK_LEFT, "");
       },
       {{WM_CHAR, 'a', true}}},
  };
  for (const Case& c : cases) {
    HWND top = make_popup(0, 0, 100, 100);
    SetFocus(top);
    norv::desktop::run_until_idle();
    received().clear();
    for (int vk : c.held) norv::desktop::key_down(vk);
    c.input();
    for (int vk : c.held) norv::desktop::key_up(vk);
    norv::desktop::run_until_idle();
    EXPECT_EQ(typed_into(top), c.expected) << c.name;
    DestroyWindow(top);
  }
}

// A window that keeps what WM_CHAR brings, as UTF-8.
TEST(UserTextInput, TypeTextTypesEveryCharacterOnceAsItsCodePoint) {
  HWND top = make_popup(0, 0, 100, 100);
  SetFocus(top);
  norv::desktop::run_until_idle();
  received().clear();
  norv::desktop::type_text(kSentence);
  norv::desktop::run_until_idle();
  std::string got;
  for (const Typed& t : typed_into(top)) {
    EXPECT_EQ(t.message, UINT(WM_CHAR));
    // ASCII comes from keys, the rest as text with no key.
    EXPECT_EQ(t.from_key, t.code < 0x80) << std::hex << unsigned(t.code);
    got += norv::platform::utf8_of(t.code);
  }
  EXPECT_EQ(got, kSentence);
  DestroyWindow(top);
}

class UserTextEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = make_popup(100, 100, 400, 300);
    edit_ = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 300, 20, parent_,
                            reinterpret_cast<HMENU>(INT_PTR(5)), nullptr, nullptr);
    SetFocus(edit_);
    norv::desktop::run_until_idle();
  }
  void TearDown() override { DestroyWindow(parent_); }

  std::string text() const {
    char buffer[256];
    GetWindowTextA(edit_, buffer, int(sizeof buffer));
    return buffer;
  }
  DWORD caret() const {
    DWORD end = 0;
    SendMessageA(edit_, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&end));
    return end;
  }
  void press(int vk) {
    norv::desktop::key_press(vk);
    norv::desktop::run_until_idle();
  }

  HWND parent_ = nullptr;
  HWND edit_ = nullptr;
};

TEST_F(UserTextEdit, TakesTheSentenceTypedByteForByte) {
  norv::desktop::type_text(kSentence);
  norv::desktop::run_until_idle();
  EXPECT_EQ(text(), kSentence);
}

TEST_F(UserTextEdit, BackspaceAndTheCaretStepOverWholeCharacters) {
  // Characters of one, two, three and four bytes.
  SetWindowTextA(edit_, "aé€😀");
  SendMessageA(edit_, EM_SETSEL, 10, 10);
  const DWORD starts[] = {6, 3, 1, 0};
  for (DWORD start : starts) {
    press(VK_LEFT);
    EXPECT_EQ(caret(), start);
  }
  SendMessageA(edit_, EM_SETSEL, 10, 10);
  const char* const left[] = {"aé€", "aé", "a", ""};
  for (const char* expected : left) {
    press(VK_BACK);
    EXPECT_EQ(text(), expected);
  }
  // Delete at the start takes the first whole character.
  SetWindowTextA(edit_, "ßx");
  SendMessageA(edit_, EM_SETSEL, 0, 0);
  press(VK_DELETE);
  EXPECT_EQ(text(), "x");
}

TEST_F(UserTextEdit, LimitsCountBytesAndNeverTakeHalfACharacter) {
  struct Case {
    std::size_t limit;
    const char* typed;
    const char* kept;
  };
  const Case cases[] = {
      {5, "abé€", "abé"},  // € needs three more bytes than the one left
      {4, "abé", "abé"},   // exactly full
      {3, "abé", "ab"},
      {1, "ñ", ""},
  };
  for (const Case& c : cases) {
    SetWindowTextA(edit_, "");
    SendMessageA(edit_, EM_LIMITTEXT, c.limit, 0);
    norv::desktop::type_text(c.typed);
    norv::desktop::run_until_idle();
    EXPECT_EQ(text(), c.kept) << c.typed << " in " << c.limit;
  }
  // Text set over the limit is cut between characters too.
  SendMessageA(edit_, EM_LIMITTEXT, 4, 0);
  SetWindowTextA(edit_, "abcé");
  EXPECT_EQ(text(), "abc");
}

TEST(UserTextGetText, ABufferTooSmallGetsWholeCharactersOnly) {
  HWND top = make_popup(0, 0, 100, 100);
  HWND edit = CreateWindowExA(0, "EDIT", "Straße", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, top, nullptr, nullptr, nullptr);
  SetWindowTextA(top, "Straße");
  for (HWND hwnd : {top, edit}) {
    struct Case {
      int buffer;
      const char* got;
    };
    // "Straße" is S t r a, two bytes of ß, e: seven bytes, eight with the closing zero.
    const Case cases[] = {{8, "Straße"}, {7, "Straß"}, {6, "Stra"}, {5, "Stra"}, {1, ""}};
    for (const Case& c : cases) {
      char buffer[16];
      std::fill(std::begin(buffer), std::end(buffer), 'X');
      const int copied = GetWindowTextA(hwnd, buffer, c.buffer);
      EXPECT_EQ(std::string(buffer), c.got) << c.buffer;
      EXPECT_EQ(copied, int(std::string_view(c.got).size())) << c.buffer;
    }
  }
  DestroyWindow(top);
}

TEST(UserTextShortcuts, ADialogShortcutBeyondAsciiPressesItsButton) {
  HWND dialog = make_popup(0, 0, 300, 200);
  HWND other = CreateWindowExA(0, "BUTTON", "&Abbrechen", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 90, 24,
                               dialog, reinterpret_cast<HMENU>(INT_PTR(8)), nullptr, nullptr);
  CreateWindowExA(0, "BUTTON", "&Übernehmen", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 110, 10, 90, 24, dialog,
                  reinterpret_cast<HMENU>(INT_PTR(7)), nullptr, nullptr);
  SetFocus(other);
  norv::desktop::run_until_idle();
  // Upper or lower case, typed with or without Alt.
  for (UINT message : {WM_CHAR, WM_SYSCHAR}) {
    for (char32_t c : {U'ü', U'Ü'}) {
      received().clear();
      MSG msg{other, message, WPARAM(c), 1, 0, {}};
      EXPECT_TRUE(IsDialogMessageA(dialog, &msg));
      norv::desktop::run_until_idle();
      auto commands = messages_of(dialog, WM_COMMAND);
      ASSERT_EQ(commands.size(), 1u) << std::hex << unsigned(c);
      EXPECT_EQ(LOWORD(commands[0].wparam), 7);
      SetFocus(other);
    }
  }
  DestroyWindow(dialog);
}

}  // namespace
