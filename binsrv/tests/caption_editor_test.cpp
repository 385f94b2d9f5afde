// The caption editor on the headless desktop: the name without its extension selected on
// opening, typing over the selection, the editing keys with Ctrl and Shift, the 1,023-character
// limit, scrolling that keeps the caret in its box, the blink on the caret timer that pauses
// while a key is held, and the end by Enter (a copy of the text), Escape or lost focus.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <string>

#include "draw_support.h"
#include "norv/desktop_test.h"
#include "support/input_support.h"
#include "views/caption_editor.h"
#include "win/timing.h"
#include "win/user_constants.h"

namespace binsrv {
namespace {

namespace desktop = norv::desktop;

class EditorTest : public ::testing::Test, public CaptionEditorOwner, public IUnknown {
 protected:
  void SetUp() override {
    BYTE characters[BIN_CHARACTER_CODES] = {};
    ASSERT_EQ(drawing_->GetDefaultCharacterSet(characters), S_OK);
    ASSERT_EQ(drawing_->CreateFont(&font_, "Verdana", 15, 50, 0x000000FF, characters), S_OK);
  }
  void TearDown() override {
    editor_.Close();
    drawing_->FreeFont(font_);
    for (int vk : {VK_LSHIFT, VK_LCONTROL, VK_RETURN}) desktop::key_up(vk);
    desktop::run_until_idle();
  }

  HRESULT Open(const char* text, LONG width = 200, LONG startX = 0) {
    const BinEditorRecord record{text, 10, 20, 10 + width, 20 + 17, font_, 15, drawing_.get(), 0, 0xFFFFFF20, 0xB0B0C0FF};
    return editor_.Open(&element_, record, startX);
  }
  static void Press(int vk) {
    desktop::key_press(vk);
    desktop::run_until_idle();
  }
  static void Chord(int modifier, int vk) {
    desktop::key_down(modifier);
    Press(vk);
    desktop::key_up(modifier);
    desktop::run_until_idle();
  }
  std::string Selected() const {
    const LONG from = std::min(editor_.caret(), editor_.anchor()), to = std::max(editor_.caret(), editor_.anchor());
    return std::string(editor_.text()).substr(std::size_t(from), std::size_t(to - from));
  }
  LONG Width(const char* text) const {
    LONG width = 0;
    drawing_->MeasureText(font_, text, &width);
    return width;
  }

  void RedrawEdit(const RECT&, BYTE) override { ++redraws_; }
  void EndEdit(const std::string* text) override {
    ended_ = true;
    endText_ = text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
  }
  IUnknown* OwnerUnknown() override { return this; }
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }

  test::HostWindow host_;
  test::Drawing drawing_;
  BinGlyphFont* font_ = nullptr;
  CaptionEditor editor_{*this};
  BinClippedGroupRecord element_{};
  int redraws_ = 0;
  bool ended_ = false;
  std::optional<std::string> endText_;
};

TEST_F(EditorTest, OpeningBuildsTheElementAndSelectsTheNameWithoutItsExtension) {
  ASSERT_EQ(Open("garden.jpg"), S_OK);
  EXPECT_EQ(element_.group.x, 10);
  EXPECT_EQ(element_.group.y, 20);
  EXPECT_EQ(element_.group.count, 4);
  EXPECT_EQ(element_.clip.right, 200);
  EXPECT_EQ(element_.clip.bottom, 17);
  EXPECT_EQ(element_.group.elements[0].kind, BIN_ELEMENT_RECTS);
  EXPECT_EQ(element_.group.elements[2].kind, BIN_ELEMENT_TEXTS);
  EXPECT_EQ(Selected(), "garden");
  EXPECT_EQ(editor_.caret(), 6);
  EXPECT_TRUE(editor_.selection_shown());
  EXPECT_EQ(editor_.highlight().width, Width("garden"));
  // Typing replaces the selection.
  Press('X');
  EXPECT_STREQ(editor_.text(), "x.jpg");
  EXPECT_EQ(editor_.caret(), 1);
  EXPECT_FALSE(editor_.selection_shown());
}

TEST_F(EditorTest, NameWithoutDotIsSelectedWhole) {
  ASSERT_EQ(Open("garden"), S_OK);
  EXPECT_EQ(Selected(), "garden");
}

TEST_F(EditorTest, EditingKeysWithControlAndShift) {
  ASSERT_EQ(Open("hello world"), S_OK);
  Press(VK_END);
  Chord(VK_LCONTROL, VK_LEFT);
  EXPECT_EQ(editor_.caret(), 6);
  Chord(VK_LSHIFT, VK_HOME);
  EXPECT_EQ(Selected(), "hello ");
  Chord(VK_LCONTROL, VK_RIGHT);
  EXPECT_EQ(editor_.caret(), 6);
  Press(VK_HOME);
  Press(VK_BACK);
  EXPECT_STREQ(editor_.text(), "hello world");
  Press(VK_DELETE);
  EXPECT_STREQ(editor_.text(), "ello world");
  Press(VK_END);
  Press(VK_DELETE);
  EXPECT_STREQ(editor_.text(), "ello world");
  Press(VK_BACK);
  EXPECT_STREQ(editor_.text(), "ello worl");
  Chord(VK_LSHIFT, VK_LEFT);
  Press(VK_DELETE);
  EXPECT_STREQ(editor_.text(), "ello wor");
}

TEST_F(EditorTest, TheThousandTwentyFourthCharacterIsIgnored) {
  const std::string full(1023, 'a');
  ASSERT_EQ(Open(full.c_str(), 200), S_OK);
  Press(VK_END);
  Press('B');
  EXPECT_EQ(std::string(editor_.text()), full);
  Press(VK_BACK);
  Press('B');
  EXPECT_EQ(std::string(editor_.text()), std::string(1022, 'a') + "b");
}

// The buffer's limit counts bytes: a character beyond ASCII (a WM_CHAR code point) goes in only
// when all its bytes fit, a long name is cut between two characters, and the caret and
// Backspace step over whole characters.
TEST_F(EditorTest, TheByteLimitNeverSplitsACharacter) {
  const auto post = [&](char32_t c) {
    PostMessageA(host_.window(), WM_CHAR, WPARAM(c), 1);
    desktop::run_until_idle();
  };
  const std::string full(1022, 'a');
  ASSERT_EQ(Open((full + "\xC3\xA9" "b").c_str(), 200), S_OK);
  EXPECT_EQ(std::string(editor_.text()), full) << "cut before the character that straddles the limit";
  Press(VK_END);
  post(U'\u00E9');
  EXPECT_EQ(std::string(editor_.text()), full);
  Press(VK_BACK);
  post(U'\u00E9');
  EXPECT_EQ(std::string(editor_.text()), std::string(1021, 'a') + "\xC3\xA9");
  Press(VK_LEFT);
  EXPECT_EQ(editor_.caret(), 1021);
  Press(VK_RIGHT);
  EXPECT_EQ(editor_.caret(), 1023);
  Press(VK_BACK);
  EXPECT_EQ(std::string(editor_.text()), std::string(1021, 'a'));
}

// A key press that typed a character beyond ASCII (the e after a dead acute types é, Shift and
// the u after a dead diaeresis type Ü) is followed, once the message loop has
// translated it, by that character as WM_CHAR with the press's own lParam: the name gets the
// character once, never also the key's own ASCII letter; once the key is up it types its letter
// again. A press that typed its own letter types it once, and a press that typed other ASCII
// than the US keyboard's (a German or French layout's) types what the layout made.
struct TypedPress {
  const char* name;
  const char* what;
  int vk;
  int held;              // a modifier's virtual key held over the press (0: none)
  bool apart;            // the character came as text alone
  char32_t typed;        // the WM_CHAR the press made
  const char* expected;  // the name after the press over the selected "garden"
  const char* again;     // and after the same key pressed alone
};

class TypedPressTest : public EditorTest, public ::testing::WithParamInterface<TypedPress> {};

TEST_P(TypedPressTest, TheTypedCharacterArrivesOnce) {
  const TypedPress& press = GetParam();
  ASSERT_EQ(Open("garden.jpg"), S_OK);
  if (press.held != 0) {
    desktop::key_down(press.held);
    desktop::run_until_idle();
  }
  // What the message loop leaves: the press's character is the next message when the press is
  // dispatched.
  const LPARAM bits = 1 | (LPARAM(0x12) << 16);
  PostMessageA(host_.window(), WM_CHAR, WPARAM(press.typed), press.apart ? 1 : bits);
  SendMessageA(host_.window(), WM_KEYDOWN, WPARAM(press.vk), bits);
  desktop::run_until_idle();
  SendMessageA(host_.window(), WM_KEYUP, WPARAM(press.vk), bits | LPARAM(0xC0000000));
  if (press.held != 0) desktop::key_up(press.held);
  desktop::run_until_idle();
  EXPECT_EQ(std::string(editor_.text()), press.expected) << press.what;
  Press(press.vk);
  EXPECT_EQ(std::string(editor_.text()), press.again) << press.what;
}

const TypedPress kTypedPresses[] = {
    {"DeadAcuteE", "e after a dead acute", 'E', 0, false, U'\u00E9', "\xC3\xA9.jpg", "\xC3\xA9" "e.jpg"},
    {"DeadAcuteEApart", "e after a dead acute, é reported apart", 'E', 0, true, U'\u00E9', "\xC3\xA9.jpg",
     "\xC3\xA9" "e.jpg"},
    {"DeadDiaeresisShiftU", "Shift and u after a dead diaeresis", 'U', VK_LSHIFT, false, U'\u00DC', "\xC3\x9C.jpg",
     "\xC3\x9C" "u.jpg"},
    {"DeadTildeN", "n after a dead tilde, ñ reported apart", 'N', 0, true, U'\u00F1', "\xC3\xB1.jpg",
     "\xC3\xB1" "n.jpg"},
    {"OwnLetter", "a letter typed by its own key", 'E', 0, false, U'e', "e.jpg", "ee.jpg"},
    // ASCII comes from the layout too, where the US keyboard has another character or none.
    {"GermanShiftSeven", "Shift and 7 on a German layout, which type /", '7', VK_LSHIFT, false, U'/', "/.jpg",
     "/7.jpg"},
    {"GermanAltGrQ", "AltGr and q on a German layout, which type @", 'Q', VK_RMENU, false, U'@', "@.jpg", "@q.jpg"},
    {"FrenchOne", "1 on a French layout, which types &", '1', 0, false, U'&', "&.jpg", "&1.jpg"},
    {"DeadCircumflexSpaceApart", "space after a dead circumflex, ^ reported apart", VK_SPACE, 0, true, U'^', "^.jpg",
     "^ .jpg"},
    {"GermanKeyBesideShift", "the key beside the left Shift on a German layout, which types <", 0xE2, 0, false,
     U'<', "<.jpg", "<.jpg"},
};

INSTANTIATE_TEST_SUITE_P(Presses, TypedPressTest, ::testing::ValuesIn(kTypedPresses),
                         [](const ::testing::TestParamInfo<TypedPress>& press) { return std::string(press.param.name); });

// Text that came with no key (a key the display has no virtual key for, as ) on a French
// keyboard) is typed, ASCII as well as beyond.
TEST_F(EditorTest, TextWithNoKeyIsTyped) {
  ASSERT_EQ(Open("garden.jpg"), S_OK);
  desktop::text_input(")");
  desktop::run_until_idle();
  desktop::text_input("\xC3\xA9");
  desktop::run_until_idle();
  EXPECT_EQ(std::string(editor_.text()), ")\xC3\xA9.jpg");
}

TEST_F(EditorTest, ScrollingKeepsTheCaretInsideTheBox) {
  const char* text = "a rather long name that does not fit.jpg";
  ASSERT_EQ(Open(text, 60), S_OK);
  Press(VK_END);
  EXPECT_LT(editor_.scroll(), 0);
  EXPECT_EQ(editor_.caret_x(), 58);
  EXPECT_EQ(editor_.scroll(), 60 - Width(text));
  Press(VK_HOME);
  EXPECT_EQ(editor_.scroll(), 0);
  EXPECT_EQ(editor_.caret_x(), 0);
}

TEST_F(EditorTest, CaretBlinksOnlyWhileNoKeyIsHeld) {
  ASSERT_EQ(Open("name"), S_OK);
  Press(VK_END);
  const DWORD shown = editor_.caret_colour();
  EXPECT_EQ(shown, kCaretShown);
  Sleep(401);
  desktop::run_until_idle();
  EXPECT_EQ(editor_.caret_colour(), kCaretHidden);
  Sleep(401);
  desktop::run_until_idle();
  EXPECT_EQ(editor_.caret_colour(), kCaretShown);
  // Held: typing shows the caret and keeps it solid until the key comes up.
  desktop::key_down('Q');
  desktop::run_until_idle();
  for (int i = 0; i < 3; ++i) {
    Sleep(401);
    desktop::run_until_idle();
    EXPECT_EQ(editor_.caret_colour(), kCaretShown);
  }
  desktop::key_up('Q');
  Sleep(401);
  desktop::run_until_idle();
  EXPECT_EQ(editor_.caret_colour(), kCaretHidden);
}

TEST_F(EditorTest, EnterReportsACopyOfTheText) {
  ASSERT_EQ(Open("old.txt"), S_OK);
  desktop::type_text("new");
  desktop::run_until_idle();
  Press(VK_RETURN);
  ASSERT_TRUE(ended_);
  ASSERT_TRUE(endText_.has_value());
  EXPECT_EQ(*endText_, "new.txt");
}

TEST_F(EditorTest, EnterHeldThroughAutoRepeatStillEnds) {
  ASSERT_EQ(Open("old.txt"), S_OK);
  desktop::key_down(VK_RETURN);
  desktop::key_down(VK_RETURN);
  desktop::key_down(VK_RETURN);
  desktop::key_up(VK_RETURN);
  desktop::run_until_idle();
  ASSERT_TRUE(ended_);
  EXPECT_EQ(endText_, std::optional<std::string>("old.txt"));
}

TEST_F(EditorTest, EscapeAndLostFocusReportNoText) {
  ASSERT_EQ(Open("old.txt"), S_OK);
  Press(VK_ESCAPE);
  EXPECT_TRUE(ended_);
  EXPECT_FALSE(endText_.has_value());
  ended_ = false;
  ASSERT_EQ(Open("old.txt"), S_OK);
  const HWND other = CreateWindowExA(0, "BinsrvInputHost", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 0, 100, 100,
                                     nullptr, nullptr, nullptr, nullptr);
  SetFocus(other);
  desktop::run_until_idle();
  EXPECT_TRUE(ended_);
  EXPECT_FALSE(endText_.has_value());
  DestroyWindow(other);
}

TEST_F(EditorTest, WithoutTheHostRecordTheElementStillShows) {
  CloseHandle(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "none"));
  test::HostWindow* none = nullptr;
  (void)none;
  // A thread without the record: the editor opens on another thread's behalf.
  HRESULT opened = S_OK;
  std::thread other([&] { opened = Open("a.b"); editor_.Close(); });
  other.join();
  EXPECT_EQ(opened, E_FAIL);
  EXPECT_EQ(element_.group.count, 4);
  EXPECT_EQ(Selected(), "a");
}

}  // namespace
}  // namespace binsrv
