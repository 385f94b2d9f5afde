// The edit text inside an owner window of the headless desktop: its windows and sizes, the key
// table over the three modes with selections and the clipboard, clicks that place the caret, the
// keys a handler drains from the queue, and messages that reach its windows after it is gone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "control_fixture.h"
#include "ctlkit/classes.h"
#include "ctlkit/com_ref.h"
#include "foundation/dib.h"
#include "edit/norv_edit_text.h"
#include "norv/desktop_test.h"
#include "win/gdi.h"
#include "win/memory.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/user_icon.h"

namespace {

using ctlkit::ComRef;
using ctlkit::NorvEditText;
namespace desktop = norv::desktop;

// The lambda sets NORV_CLOCK during static initialisation, so it is in the environment before a
// test body runs; the last argument, 1, overwrites a value inherited from the shell. The constant
// exists only for this side effect.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// What the owner window heard from the edit text.
std::vector<std::string> g_owner_heard;

// The owner: hands a press back to the edit text's window as the edit string box does, and
// notes the edit's focus messages and the characters and keys passed on to it.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Focus messages, characters and keys are logged in order of arrival and answered with 0 rather
  // than passed to DefWindowProcA, so the log holds what reached the owner and nothing else
  // happens because of it.
  switch (message) {
    case WM_LBUTTONDOWN: {
      // The coordinates are unpacked as signed 16-bit values, so a position left of or above the
      // client area stays negative instead of turning into one near 65535.
      POINT point{LONG(std::int16_t(LOWORD(lparam))), LONG(std::int16_t(HIWORD(lparam)))};
      ClientToScreen(hwnd, &point);
      // GW_CHILD gives the child at the top of the Z order. There is none once the edit text's
      // window is destroyed, and the press is then swallowed.
      const HWND child = GetWindow(hwnd, GW_CHILD);
      if (child == nullptr) return 0;
      ScreenToClient(child, &point);
      // The point goes through screen coordinates into the child's: with the edit at (10, 5), a
      // press at (15, 15) of the owner arrives as (5, 10). SendMessageA waits, so the child has
      // handled the press before the owner returns the child's own result.
      return SendMessageA(child, WM_LBUTTONDOWN, wparam, MAKELPARAM(point.x, point.y));
    }
    case WM_SETFOCUS: g_owner_heard.push_back("setfocus"); return 0;
    case WM_KILLFOCUS: g_owner_heard.push_back("killfocus"); return 0;
    case WM_CHAR: g_owner_heard.push_back("char " + std::to_string(wparam)); return 0;
    case WM_KEYDOWN: g_owner_heard.push_back("key " + std::to_string(wparam)); return 0;
    default: return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

// An edit text at (10, 5) of an owner window at (20, 20) of a backdrop at (100, 100); the
// backdrop holds the focus first.
struct Field {
  // The steps depend on each other: the owner needs the backdrop's window, and mode and font are
  // set before Create because the font size takes part in the width the window gets. The default
  // width of 150 is not of the form 8n + 1, so it is not the widened case.
  explicit Field(long width = 150, long mode = ctlkit::kEditModeText, const char* face = "Arial", short size = 18)
      : backdrop(100, 100, 300, 100) {
    // A window class can be registered only once per process under one name, and tests build many
    // Fields, so a function-local static does it on the first construction.
    static const bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = OwnerProc;
      wc.lpszClassName = "EditTextOwner";
      return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    // On the screen the owner covers x 120 to 319 and y 120 to 159. Tests that click outside it
    // rely on these bounds.
    owner = CreateWindowExA(0, "EditTextOwner", "", WS_CHILD | WS_VISIBLE, 20, 20, 200, 40, backdrop.hwnd, nullptr,
                            nullptr, nullptr);
    EXPECT_EQ(ctlkit::CreateObjectByClass(CLSID_NorvEditText, IID_INorvEditText, edit.put_void()), S_OK);
    edit->SetMode(mode);
    edit->SetFont(face, size, 0);
    EXPECT_EQ(edit->Create(owner, 10, 5, width, 24), S_OK);
    // With the focus on the backdrop, a test can tell that an edit took the focus and later gave
    // it back.
    SetFocus(backdrop.hwnd);
    desktop::run_until_idle();
    // Creating the windows and moving the focus may already have left entries, so both logs are
    // cleared last, after the queue has run dry. A test then sees only what it caused.
    g_owner_heard.clear();
    desktop::clear_beep_log();
  }
  // The edit text is released while its owner window still exists, and the queue is drained so
  // that no leftover message runs inside the next Field. Both steps tolerate a test that has
  // already reset the edit or destroyed the owner. The backdrop, being a member, goes after this
  // body.
  ~Field() {
    edit.reset();
    DestroyWindow(owner);
    desktop::run_until_idle();
  }
  // The cast holds because the constructor creates the object from CLSID_NorvEditText. After
  // edit.reset() the pointer is null, so window() must not be called then; a test that needs the
  // handles later saves them first.
  NorvEditText* concrete() const { return static_cast<NorvEditText*>(edit.get()); }
  HWND window() const { return concrete()->window(); }
  std::string Text() const {
    char text[256] = {};
    EXPECT_EQ(edit->GetText(text, sizeof text), S_OK);
    return text;
  }
  // Begins an edit at the end of the text, all of it selected when asked.
  void Begin(bool select_all = false) {
    // The second argument of Activate depends on the first: when starting an edit it asks for the
    // whole text to be selected, when ending one it says whether the typed text is kept.
    edit->Activate(TRUE, select_all);
    desktop::run_until_idle();
  }
  // The message goes straight to the window procedure, past the queue and the keyboard state. No
  // WM_CHAR follows from it, and a modifier such as Ctrl has to be held down through the desktop
  // instead. The 1 is a repeat count of one.
  LRESULT Key(WPARAM key) { return SendMessageA(window(), WM_KEYDOWN, key, 1); }
  // The repeat count travels in the low 16 bits of lparam, so a held key is one message with a
  // count and not several messages.
  void Char(char character, LPARAM repeat = 1) { SendMessageA(window(), WM_CHAR, WPARAM(character), repeat); }
  void Chars(const std::string& text) {
    for (char character : text) Char(character);
  }
  // A screen point at x of the edit's window.
  POINT At(long x) const { return POINT{LONG(130 + x), 135}; }
  void Click(long x) {
    desktop::click(At(x).x, At(x).y);
    desktop::run_until_idle();
  }

  // Declared first so that it is built before the owner that needs its window, and destroyed last.
  control_test::Backdrop backdrop;
  HWND owner = nullptr;
  ComRef<INorvEditText> edit;
};

// Returns "(closed)" when the clipboard cannot be opened, which a test can tell from the empty
// string given when it holds no text. The text is copied out before the unlock; the handle belongs
// to the clipboard and is not freed here.
std::string Clipboard() {
  std::string text;
  if (!OpenClipboard(nullptr)) return "(closed)";
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const auto* bytes = static_cast<const char*>(GlobalLock(data))) {
      text = bytes;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// Returns void because ASSERT_TRUE needs that. The extra byte carries the terminating zero CF_TEXT
// requires, and the block must be movable. SetClipboardData hands the memory to the system, so it
// is not freed here.
void PutOnClipboard(const std::string& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
  GlobalUnlock(memory);
  SetClipboardData(CF_TEXT, memory);
  CloseClipboard();
}

TEST(EditTextObject, WindowsSizesAndPlainCalls) {
  // Widths of 8n + 1 are made one wider; a small font lets the width stand.
  for (const auto& [asked, made] : {std::pair{9L, 10L}, std::pair{16L, 16L}, std::pair{17L, 18L}}) {
    Field field(asked, ctlkit::kEditModeText, "Arial", 8);
    SIZE size{};
    field.edit->GetSize(&size);
    EXPECT_EQ(size.cx, made) << asked;
    RECT rect{};
    GetWindowRect(field.window(), &rect);
    EXPECT_EQ(rect.right - rect.left, made) << asked;
    char name[32] = {};
    GetClassNameA(field.window(), name, sizeof name);
    EXPECT_STREQ(name, ctlkit::kEditTextClass);
    EXPECT_EQ(GetPropA(field.window(), ctlkit::kWantFocusProperty), reinterpret_cast<HANDLE>(1));
    GetClassNameA(field.concrete()->caret_window(), name, sizeof name);
    EXPECT_STREQ(name, ctlkit::kEditTextCaretClass);
    EXPECT_FALSE(IsWindowVisible(field.concrete()->caret_window()));
    EXPECT_EQ(field.edit->Create(field.owner, 0, 0, 20, 20), E_FAIL) << "a second window";
  }
  Field field;
  field.edit->SetText("abcdef");
  // Filled with 'x' so that the terminating zero can only come from GetText: four bytes hold three
  // letters and the zero.
  char four[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(field.edit->GetText(four, sizeof four), S_OK);
  EXPECT_STREQ(four, "abc");
  EXPECT_EQ(field.edit->GetText(nullptr, 4), E_INVALIDARG);
  EXPECT_EQ(field.edit->GetLength(), 6);
  // A refused mode must leave the one set before in force, not only return an error.
  for (long mode : {0L, 4L}) {
    EXPECT_EQ(field.edit->SetMode(mode), E_NOTIMPL) << mode;
    EXPECT_EQ(field.concrete()->mode(), ctlkit::kEditModeText) << mode;
  }
  // The values start at 1, which none of the expected colours equals, so an output left unwritten
  // shows. A COLORREF keeps red in its low byte: 0x0000FF is red and 0xFF0000 blue.
  COLORREF normal = 1, editing = 1, excited = 1;
  field.edit->GetColors(&normal, &editing, &excited);
  EXPECT_EQ(normal, 0x000000u);
  EXPECT_EQ(editing, 0x0000FFu);
  EXPECT_EQ(excited, 0xFF0000u);
  char face[8] = {};
  short size = 0, style = -1;
  field.edit->GetFont(face, sizeof face, &size, &style);
  EXPECT_STREQ(face, "Arial");
  EXPECT_EQ(size, 18);
  EXPECT_EQ(style, 0);
  // The caret's shape is the library's bitmap: two pixels by eighteen, white.
  HBITMAP shape = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(ctlkit::kEditCaretResource));
  ASSERT_NE(shape, nullptr);
  BITMAP described{};
  GetObjectA(shape, sizeof described, &described);
  EXPECT_EQ(described.bmWidth, 2);
  EXPECT_EQ(described.bmHeight, 18);
  DeleteObject(shape);
  // An object on which Create was never called: scrolling needs the window and fails, while
  // SetSize still returns 0. The null device context is reported as a bad argument even though no
  // glyphs exist yet, so that check comes before the E_FAIL for missing glyphs.
  ComRef<INorvEditText> unmade;
  ASSERT_EQ(ctlkit::CreateObjectByClass(CLSID_NorvEditText, IID_INorvEditText, unmade.put_void()), S_OK);
  EXPECT_EQ(unmade->ScrollTo(0, TRUE), E_FAIL);
  SIZE any{10, 10};
  EXPECT_EQ(unmade->SetSize(&any), 0);
  EXPECT_EQ(unmade->PaintDigitsToDC(nullptr, 0, 0), E_INVALIDARG);
}

// Keys and characters over the three modes. Mended rows: a cut keeps the text on the clipboard,
// and a repeat count of 16 types 16 characters.
TEST(EditTextEditing, KeyTable) {
  // The repeat steps send one WM_CHAR with a count of 3 or 16. kCut holds Ctrl and sends X, and
  // ignores the action's value.
  enum Step { kKey, kChar, kRepeat3, kRepeat16, kCut };
  struct Action {
    Step step;
    int value;
  };
  // The caret is a boundary between characters, counted from 0 before the first; the beeps are
  // those made by the actions alone.
  struct Case {
    const char* name;
    long mode;
    const char* initial;
    bool select_all;
    std::vector<Action> actions;
    const char* text;
    unsigned long caret;
    std::size_t beeps;
    const char* clipboard;  // null: not looked at
  };
  // In the time code rows Home puts the caret at 0. Typing 1, 2, 3 fills cells 0 and 1, steps over
  // the colon at 2, fills cell 3 and ends at 4. With 3, 2, 4, 3 the first 3 and the 4 are refused,
  // since hours go no further than 23, and the caret ends at 3. Backspace zeroes cell 0 and moves
  // forward, then Delete zeroes cell 1 and steps to 3. In the number row the second dot, the late
  // minus and the letter are dropped without a beep.
  const Case cases[] = {
      {"empty: Backspace and Delete beep, End stays", ctlkit::kEditModeText, "", false,
       {{kKey, VK_BACK}, {kKey, VK_DELETE}, {kKey, VK_END}}, "", 0, 2, nullptr},
      {"typing over a selection", ctlkit::kEditModeText, "abc", true, {{kChar, 'x'}}, "x", 1, 0, nullptr},
      {"Backspace and Delete inside", ctlkit::kEditModeText, "abcd", false,
       {{kKey, VK_LEFT}, {kKey, VK_LEFT}, {kKey, VK_BACK}, {kKey, VK_DELETE}}, "ad", 1, 0, nullptr},
      {"Home then typing", ctlkit::kEditModeText, "bc", false, {{kKey, VK_HOME}, {kChar, 'a'}}, "abc", 1, 0, nullptr},
      {"repeat 3", ctlkit::kEditModeText, "", false, {{kRepeat3, 'z'}}, "zzz", 3, 0, nullptr},
      {"repeat 16 (mended)", ctlkit::kEditModeText, "", false, {{kRepeat16, 'q'}}, "qqqqqqqqqqqqqqqq", 16, 0,
       nullptr},
      {"a tab is refused", ctlkit::kEditModeText, "a", false, {{kChar, '\t'}}, "a", 1, 0, nullptr},
      {"cut keeps the text on the clipboard (mended)", ctlkit::kEditModeText, "abc", true, {{kCut, 0}}, "", 0, 0,
       "abc"},
      {"number: digits, one dot, one minus", ctlkit::kEditModeNumber, "", false,
       {{kChar, '-'}, {kChar, '1'}, {kChar, '.'}, {kChar, '2'}, {kChar, '.'}, {kChar, '-'}, {kChar, 'a'}}, "-1.2", 4,
       0, nullptr},
      {"number: a dot replaces a selection over the dot", ctlkit::kEditModeNumber, "1.5", true, {{kChar, '.'}}, ".",
       1, 0, nullptr},
      {"time code: typing replaces cells and steps over separators", ctlkit::kEditModeTimeCode, "00:00:00:00", false,
       {{kKey, VK_HOME}, {kChar, '1'}, {kChar, '2'}, {kChar, '3'}}, "12:30:00:00", 4, 0, nullptr},
      {"time code: 3 refused first, 4 refused after a 2", ctlkit::kEditModeTimeCode, "00:00:00:00", false,
       {{kKey, VK_HOME}, {kChar, '3'}, {kChar, '2'}, {kChar, '4'}, {kChar, '3'}}, "23:00:00:00", 3, 0, nullptr},
      {"time code: Backspace and Delete type a zero", ctlkit::kEditModeTimeCode, "12:34:56:78", false,
       {{kKey, VK_HOME}, {kKey, VK_BACK}, {kKey, VK_DELETE}}, "00:34:56:78", 3, 0, nullptr},
      {"time code: Right from 1 lands on 3, Left goes back over the separator", ctlkit::kEditModeTimeCode,
       "00:00:00:00", false, {{kKey, VK_HOME}, {kKey, VK_RIGHT}, {kKey, VK_RIGHT}, {kKey, VK_LEFT}}, "00:00:00:00", 1,
       0, nullptr},
  };
  for (const Case& c : cases) {
    Field field(150, c.mode);
    field.edit->SetText(c.initial);
    field.Begin(c.select_all);
    // A known text is put there first, so a cut that left the clipboard untouched would be found
    // by reading "before" instead of "abc".
    PutOnClipboard("before");
    // Cleared after Begin, so that beeps from the preparation do not count.
    desktop::clear_beep_log();
    for (const Action& action : c.actions) {
      switch (action.step) {
        case kKey: field.Key(WPARAM(action.value)); break;
        case kChar: field.Char(char(action.value)); break;
        case kRepeat3: field.Char(char(action.value), 3); break;
        case kRepeat16: field.Char(char(action.value), 16); break;
        case kCut:
          // WM_KEYDOWN says nothing about modifiers, so Ctrl is pressed on the desktop, and the
          // queue is run to bring the key state up to date before X is sent. Ctrl is released the
          // same way, or it would still be down in the next case.
          desktop::key_down(VK_CONTROL);
          desktop::run_until_idle();
          field.Key('X');
          desktop::key_up(VK_CONTROL);
          desktop::run_until_idle();
          break;
      }
    }
    EXPECT_EQ(field.Text(), c.text) << c.name;
    EXPECT_EQ(field.concrete()->caret(), c.caret) << c.name;
    EXPECT_EQ(desktop::beep_log().size(), c.beeps) << c.name;
    if (c.clipboard != nullptr) {
      EXPECT_EQ(Clipboard(), c.clipboard) << c.name;
    }
  }
}

TEST(EditTextEditing, PastesTypeUpToTheFirstLineBreakThroughTheModeFilter) {
  struct Case {
    long mode;
    const char* pasted;
    const char* text;
  };
  // The first paste stops at the carriage return. In the second only the refused dot is dropped
  // and the paste goes on behind it: 1, dot, 2, 3 gives "1.23".
  const Case cases[] = {{ctlkit::kEditModeText, "12\r\n34", "12"}, {ctlkit::kEditModeNumber, "1.2.3", "1.23"}};
  for (const Case& c : cases) {
    Field field(150, c.mode);
    field.Begin();
    PutOnClipboard(c.pasted);
    desktop::key_down(VK_CONTROL);
    desktop::run_until_idle();
    field.Key('V');
    desktop::key_up(VK_CONTROL);
    desktop::run_until_idle();
    EXPECT_EQ(field.Text(), c.text) << c.pasted;
  }
}

TEST(EditTextEditing, EscapeBringsBackTheStartAndReturnKeepsTheTypedTextBothHandingTheFocusBack) {
  for (const WPARAM key : {WPARAM(VK_ESCAPE), WPARAM(VK_RETURN)}) {
    Field field;
    field.edit->SetText("start");
    field.Begin();
    EXPECT_EQ(GetFocus(), field.window());
    EXPECT_TRUE(field.concrete()->editing());
    // Begin leaves the caret behind "start", so the two letters make "started", and Escape has
    // something to undo.
    field.Chars("ed");
    field.Key(key);
    desktop::run_until_idle();
    EXPECT_EQ(field.Text(), key == VK_ESCAPE ? "start" : "started");
    EXPECT_EQ(GetFocus(), field.backdrop.hwnd);
    EXPECT_FALSE(field.concrete()->editing());
    // Exactly one message of each kind: "setfocus" from Begin and "killfocus" from the key that
    // ended the edit.
    EXPECT_EQ(g_owner_heard, (std::vector<std::string>{"setfocus", "killfocus"}));
  }
}

TEST(EditTextEditing, ActivateEndsAnEditByPostingReturnOrEscape) {
  for (const BOOL keep : {TRUE, FALSE}) {
    Field field;
    field.edit->SetText("old");
    field.Begin(true);
    EXPECT_EQ(field.concrete()->anchor(), 0u);
    EXPECT_EQ(field.concrete()->selection_end(), 3u);
    field.Char('n');
    // Here the second argument means keep. The end is only posted, so the text and the focus can
    // be judged only after the queue has run. The 'n' replaced the selected "old", which is what
    // keeping or restoring decides between.
    field.edit->Activate(FALSE, keep);
    desktop::run_until_idle();
    EXPECT_EQ(field.Text(), keep ? "n" : "old");
    EXPECT_EQ(GetFocus(), field.backdrop.hwnd);
  }
}

TEST(EditTextEditing, CharactersTheModeRefusesAndTabAndArrowsGoToTheOwner) {
  Field field(150, ctlkit::kEditModeNumber);
  field.Begin();
  // Drops the "setfocus" that Begin caused.
  g_owner_heard.clear();
  field.Char('a');
  field.Key(VK_TAB);
  field.Key(VK_UP);
  // The queue is not run after the three sends, so the owner must have been told during them; a
  // posted message would not be in the log yet. 97 is 'a', 9 is VK_TAB and 38 is VK_UP.
  EXPECT_EQ(g_owner_heard, (std::vector<std::string>{"char 97", "key 9", "key 38"}));
  EXPECT_EQ(field.Text(), "");
}

TEST(EditTextEditing, KeysQueuedBehindAKeyAreTakenInTheSameDispatch) {
  Field field;
  field.edit->SetText("abcdef");
  field.Begin();
  for (int i = 0; i < 3; ++i) PostMessageA(field.window(), WM_KEYDOWN, VK_LEFT, 1);
  MSG message{};
  // Only the first of the three Left presses is taken out and dispatched here. The caret going
  // from 6 to 3, and not to 5, shows that its handler took the other two from the queue itself,
  // and the last PeekMessageA finds no key left.
  ASSERT_TRUE(PeekMessageA(&message, field.window(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  DispatchMessageA(&message);
  EXPECT_EQ(field.concrete()->caret(), 3u);
  EXPECT_FALSE(PeekMessageA(&message, field.window(), WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
}

// Keys queued all at once, as a fast typist or a typing tool leaves them: every letter arrives,
// whether it follows a Shift press the edit ignores or an editing key that takes the keys queued
// behind it, even one still held down when the next letter is pressed.
TEST(EditTextEditing, EveryLetterOfABurstOfQueuedKeysArrives) {
  struct Burst {
    // Only fills the queue; nothing is dispatched until run_until_idle below, so all the keys of a
    // burst are waiting at once.
    std::function<void()> queue;
    std::string_view expected;
  };
  // In the last burst A goes down while Home is still held, and D while End is. Home puts 'a'
  // before "bc" and End puts 'd' behind it; pressed without Shift, the letter keys give small
  // letters.
  const Burst bursts[] = {
      {[] { desktop::type_text("Hello World"); }, "Hello World"},
      {[] { desktop::type_text("aBc"), desktop::key_press(VK_SHIFT), desktop::type_text("De"); }, "aBcDe"},
      {[] { desktop::type_text("ab"), desktop::key_press(VK_BACK), desktop::type_text("Cd"); }, "aCd"},
      {[] { desktop::type_text("xy"), desktop::key_press(VK_LEFT), desktop::type_text("Z!"); }, "xZ!y"},
      {[] {
         desktop::type_text("bc");
         desktop::key_down(VK_HOME), desktop::key_down('A'), desktop::key_up(VK_HOME), desktop::key_up('A');
         desktop::key_down(VK_END), desktop::key_down('D'), desktop::key_up(VK_END), desktop::key_up('D');
       },
       "abcd"},
  };
  for (const Burst& burst : bursts) {
    SCOPED_TRACE(burst.expected);
    Field field;
    field.Begin();
    burst.queue();
    desktop::run_until_idle();
    EXPECT_EQ(field.Text(), burst.expected);
  }
}

// Where a click puts the caret: nearer boundary, exactly halfway to the right, and the left half
// of the last character already at the end.
TEST(EditTextMouse, ClicksPutTheCaretOnTheNearerBoundary) {
  Field field;
  field.edit->SetText("MMW");
  // A separate renderer measures where the characters end, so it must have the same font, size,
  // style and text as the Field's defaults.
  ComRef<INorvTextRenderer> ruler;
  ASSERT_EQ(ctlkit::CreateObjectByClass(CLSID_NorvTextRenderer, IID_INorvTextRenderer, ruler.put_void()), S_OK);
  ruler->SetFont("Arial", 18, 0);
  ruler->SetText("MMW");
  // The width of the first count characters, which is the x of the boundary behind them. For 0
  // nothing is measured and the zeroed size gives 0.
  auto width = [&](long count) {
    SIZE size{};
    if (count > 0) ruler->MeasureText(0, count, &size);
    return long(size.cx);
  };
  const long w1 = width(1), w2 = width(2);
  for (long x = w1; x < w2; ++x) {
    field.Click(x);
    // With boundaries at 10 and 20, x 14 is 4 from the left and 6 from the right and gives 1; x 15
    // is 5 from both, fails the strict comparison and gives 2.
    const unsigned long wanted = x - w1 < w2 - x ? 1 : 2;
    EXPECT_EQ(field.concrete()->caret(), wanted) << "x " << x;
  }
  // One pixel past boundary 2 is nearer to 2 than to 3, so the rule used in the loop would give 2;
  // the last character is the exception.
  field.Click(w2 + 1);
  EXPECT_EQ(field.concrete()->caret(), 3u) << "the left half of the last character";
  Field empty;
  empty.Click(40);
  EXPECT_EQ(empty.concrete()->caret(), 0u);
  EXPECT_EQ(GetFocus(), empty.window());
}

TEST(EditTextMouse, AClickOutsideTheOwnerEndsTheEditAndReachesTheWindowThere) {
  Field field;
  field.edit->SetText("kept");
  field.Click(5);
  ASSERT_EQ(GetFocus(), field.window());
  field.Char('!');
  // Screen x 360 is 260 in the backdrop, whose left edge is at 100; the log must show that x, so
  // the click that ended the edit was also delivered. The '!' stands behind the 'k' because the
  // click at 5 had put the caret there.
  desktop::click(360, 180);  // on the backdrop, outside the owner
  desktop::run_until_idle();
  EXPECT_EQ(GetFocus(), field.backdrop.hwnd);
  EXPECT_EQ(field.Text(), "k!ept");
  ASSERT_FALSE(control_test::backdrop_log().clicks.empty());
  EXPECT_EQ(control_test::backdrop_log().clicks.back().x, 260);
}

TEST(EditTextLifetime, MessagesAfterTheObjectIsGoneFindNoWindow) {
  HWND text = nullptr, caret = nullptr;
  {
    Field field;
    // Both handles are saved while the object lives, since they can be asked only through it.
    text = field.window();
    caret = field.concrete()->caret_window();
    field.edit.reset();
    EXPECT_FALSE(IsWindow(text));
    EXPECT_FALSE(IsWindow(caret));
    SendMessageA(text, WM_CHAR, 'a', 1);
    SendMessageA(caret, WM_PAINT, 0, 0);
  }
  // The owner's window going first takes the edit's windows with it; the object lives on safely.
  Field field;
  // Destroying a parent destroys its child windows. The object has to forget its handle then, so
  // ScrollTo fails as it does before Create, while the text is held by the object and can still be
  // set and read.
  DestroyWindow(field.owner);
  EXPECT_EQ(field.concrete()->window(), nullptr);
  EXPECT_EQ(field.edit->ScrollTo(0, TRUE), E_FAIL);
  field.edit->SetText("still here");
  EXPECT_EQ(field.Text(), "still here");
}

// The owner draws the text through Render: the visible part, the selection tinted in the editing
// colour, and a time code through the digit glyphs, which the digit painters reuse.
TEST(EditTextRender, TextSelectionAndDigitGlyphs) {
  // Counts the pixels that are not white, so each picture must be cleared to white before it is
  // drawn into.
  auto inked = [](const Dib& picture) {
    long count = 0;
    for (int y = 0; y < picture.Rows(); ++y)
      for (int x = 0; x < picture.GetWidth(); ++x) count += picture.GetPixel(x, y) != 0xFFFFFF ? 1 : 0;
    return count;
  };
  Field field;
  field.edit->SetText("Render");
  Dib picture(200, 40);
  picture.Clear(RGB(255, 255, 255));
  const POINT at{4, 4};
  EXPECT_EQ(field.edit->Render(picture.GetInfo(), picture.GetBits(), nullptr, &at), S_OK);
  const long plain = inked(picture);
  EXPECT_GT(plain, 0);
  field.Begin(true);
  picture.Clear(RGB(255, 255, 255));
  field.edit->Render(picture.GetInfo(), picture.GetBits(), nullptr, &at);
  // The tint colours background that was white around the letters, so the same text at the same
  // place has more inked pixels.
  EXPECT_GT(inked(picture), plain) << "the selection is tinted";
  EXPECT_EQ(field.edit->Render(nullptr, picture.GetBits(), nullptr, &at), E_INVALIDARG);

  Field clock(150, ctlkit::kEditModeTimeCode);
  clock.edit->SetText("01:02:03:04");
  HDC dc = CreateCompatibleDC(nullptr);
  // The digit painters use glyphs that the first Render of a time code makes. The same call on the
  // same device context succeeds further down, after that Render.
  EXPECT_EQ(clock.edit->PaintDigitsToDC(dc, 0, 0), E_FAIL) << "no glyphs yet";
  picture.Clear(RGB(255, 255, 255));
  clock.edit->Render(picture.GetInfo(), picture.GetBits(), nullptr, &at);
  const long drawn = inked(picture);
  EXPECT_GT(drawn, 0);
  picture.Clear(RGB(255, 255, 255));
  EXPECT_EQ(clock.edit->RenderDigits(picture.GetInfo(), picture.GetBits(), &at), S_OK);
  EXPECT_GT(inked(picture), 0);
  EXPECT_EQ(clock.edit->PaintDigitsToDC(dc, 0, 0), S_OK);
  DeleteDC(dc);
  EXPECT_EQ(ctlkit::DigitGlyphIndex(':', 0, 5), 30);
  EXPECT_EQ(ctlkit::DigitGlyphIndex('.', 2, 5), 34);
  EXPECT_EQ(ctlkit::DigitGlyphIndex('-', 4, 5), 38);
  // A character without a glyph gives -1, not an index.
  EXPECT_EQ(ctlkit::DigitGlyphIndex('x', 1, 5), -1);
}

TEST(EditTextRender, TheCurrentColourFollowsExcitementGhostingAndEditing) {
  Field field;
  // In order: normal, editing, excited, ghosted. Four different values let each check tell exactly
  // which one is in use.
  field.edit->SetColors(0x000001, 0x000002, 0x000003, 0x000004);
  EXPECT_EQ(field.concrete()->current_colour(), 0x000001u);
  field.edit->SetExcited(TRUE);
  EXPECT_EQ(field.concrete()->current_colour(), 0x000003u);
  field.edit->SetExcited(FALSE);
  EXPECT_EQ(field.concrete()->current_colour(), 0x000001u);
  field.edit->SetGhosted(TRUE);
  EXPECT_EQ(field.concrete()->current_colour(), 0x000004u);
  field.edit->SetGhosted(FALSE);
  field.Begin();
  EXPECT_EQ(field.concrete()->current_colour(), 0x000002u);
  field.Key(VK_RETURN);
  // Read without running the queue: Return sent straight to the window ends the editing colour
  // before the call comes back, unlike the end that Activate posts.
  EXPECT_EQ(field.concrete()->current_colour(), 0x000001u);
}

}  // namespace
