// The standard controls driven like a user drives them: typing into edits, choosing in list and
// combo boxes, with the notifications their parent gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "user_test_support.h"

namespace {

using namespace user_test;

struct Note {
  int id;
  int code;
};

std::vector<Note>& notes() {
  static std::vector<Note> n;
  return n;
}

// A parent that records the WM_COMMAND notifications of its controls.
class UserControl : public ::testing::Test {
 protected:
  void SetUp() override {
    notes().clear();
    parent_ = make_popup(100, 100, 400, 300);
    handlers()[parent_] = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_COMMAND) notes().push_back({LOWORD(w), HIWORD(w)});
      return DefWindowProcA(h, m, w, l);
    };
    norv::desktop::run_until_idle();
  }
  void TearDown() override { DestroyWindow(parent_); }

  HWND make(const char* cls, DWORD style, int id, int x, int y, int w, int h, const char* text = "") {
    HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    norv::desktop::run_until_idle();
    return c;
  }

  std::vector<int> codes_of(int id) const {
    std::vector<int> out;
    for (const Note& n : notes())
      if (n.id == id) out.push_back(n.code);
    return out;
  }

  HWND parent_ = nullptr;
};

std::string text_of(HWND hwnd) {
  char buffer[256];
  GetWindowTextA(hwnd, buffer, int(sizeof buffer));
  return buffer;
}

std::pair<DWORD, DWORD> selection_of(HWND edit) {
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {start, end};
}

void type(const char* text) {
  norv::desktop::type_text(text);
  norv::desktop::run_until_idle();
}

void press(int vk, bool shift = false) {
  if (shift) norv::desktop::key_down(VK_SHIFT);
  norv::desktop::key_press(vk);
  if (shift) norv::desktop::key_up(VK_SHIFT);
  norv::desktop::run_until_idle();
}

void click_client(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  norv::desktop::click(p.x, p.y);
  norv::desktop::run_until_idle();
}

// Typing, selecting with Shift and the arrows, replacing the selection, deleting.
TEST_F(UserControl, EditTakesTypingAndKeepsASelection) {
  HWND edit = make("EDIT", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 10, 150, 20);
  SetFocus(edit);
  type("Hello World");
  EXPECT_EQ(text_of(edit), "Hello World");
  // Every typed character is a change: EN_UPDATE then EN_CHANGE.
  auto codes = codes_of(10);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_CHANGE), 11);
  EXPECT_EQ(codes[0], EN_SETFOCUS);
  EXPECT_EQ(codes[1], EN_UPDATE);

  struct Step {
    std::vector<std::pair<int, bool>> keys;  // key, shift
    const char* typed;
    const char* text;
    std::pair<DWORD, DWORD> selection;
  };
  const Step steps[] = {
      {{{VK_HOME, false}, {VK_RIGHT, true}, {VK_RIGHT, true}}, "", "Hello World", {0, 2}},
      {{}, "J", "Jllo World", {1, 1}},
      {{{VK_END, false}, {VK_BACK, false}, {VK_BACK, false}}, "", "Jllo Wor", {8, 8}},
      {{{VK_LEFT, false}, {VK_DELETE, false}}, "", "Jllo Wo", {7, 7}},
      {{{VK_HOME, true}}, "", "Jllo Wo", {0, 7}},
      {{{VK_RIGHT, false}}, "", "Jllo Wo", {7, 7}},  // an arrow without Shift collapses to the end
  };
  for (const Step& s : steps) {
    for (auto [key, shift] : s.keys) press(key, shift);
    type(s.typed);
    EXPECT_EQ(text_of(edit), s.text);
    EXPECT_EQ(selection_of(edit), s.selection) << s.text;
  }
  SendMessageA(edit, EM_SETSEL, 2, 4);
  SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("--"));
  EXPECT_EQ(text_of(edit), "Jl-- Wo");
  SendMessageA(edit, EM_SETSEL, 0, -1);
  EXPECT_EQ(selection_of(edit), (std::pair<DWORD, DWORD>{0, 7}));
  EXPECT_TRUE(SendMessageA(edit, EM_GETMODIFY, 0, 0));
  SetWindowTextA(edit, "new");
  EXPECT_FALSE(SendMessageA(edit, EM_GETMODIFY, 0, 0));
  EXPECT_EQ(GetWindowTextLengthA(edit), 3);
}

// A click puts the caret between the characters nearest to it; Shift+click extends.
TEST_F(UserControl, EditPutsTheCaretWhereTheMouseClicks) {
  HWND edit = make("EDIT", 0, 11, 10, 10, 200, 20, "abcdefgh");
  click_client(edit, 1, 5);
  EXPECT_EQ(selection_of(edit), (std::pair<DWORD, DWORD>{0, 0}));
  EXPECT_EQ(GetFocus(), edit);
  click_client(edit, 190, 5);
  EXPECT_EQ(selection_of(edit), (std::pair<DWORD, DWORD>{8, 8}));
  POINT caret;
  GetCaretPos(&caret);
  EXPECT_GT(caret.x, 20);
  norv::desktop::key_down(VK_SHIFT);
  click_client(edit, 1, 5);
  norv::desktop::key_up(VK_SHIFT);
  EXPECT_EQ(selection_of(edit), (std::pair<DWORD, DWORD>{0, 8}));
}

// The styles that filter what is typed, and the limit.
TEST_F(UserControl, EditStylesFilterTypingAndTheLimitCutsIt) {
  struct Case {
    DWORD style;
    unsigned limit;
    const char* typed;
    const char* text;
    bool max_text;
  };
  const Case cases[] = {
      {ES_NUMBER, 0, "1a2 3", "123", false},
      {ES_UPPERCASE, 0, "Mixed", "MIXED", false},
      {ES_LOWERCASE, 0, "Mixed", "mixed", false},
      // Letters beyond ASCII change case as well; ß has no capital of its own.
      {ES_UPPERCASE, 0, "Stra\xC3\x9F" "e \xC3\xA9t\xC3\xA9", "STRA\xC3\x9F" "E \xC3\x89T\xC3\x89", false},
      {ES_LOWERCASE, 0, "\xC3\x9C" "BER \xC5\xBD", "\xC3\xBC" "ber \xC5\xBE", false},
      {ES_READONLY, 0, "abc", "", false},
      {0, 3, "abcd", "abc", true},
  };
  int id = 20;
  for (const Case& c : cases) {
    notes().clear();
    HWND edit = make("EDIT", c.style, ++id, 10, 40, 150, 20);
    if (c.limit) SendMessageA(edit, EM_LIMITTEXT, c.limit, 0);
    SetFocus(edit);
    type(c.typed);
    EXPECT_EQ(text_of(edit), c.text) << c.typed;
    auto codes = codes_of(id);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT) > 0, c.max_text) << c.typed;
    DestroyWindow(edit);
  }
  HWND password = make("EDIT", ES_PASSWORD, 30, 10, 70, 150, 20);
  SetFocus(password);
  type("secret");
  EXPECT_EQ(text_of(password), "secret");  // the stars are only what it shows
}

// Lines of a multi-line edit: Enter breaks them, the line messages count them, Up and Down move
// between them.
TEST_F(UserControl, MultiLineEditKeepsLines) {
  HWND edit = make("EDIT", ES_MULTILINE | ES_WANTRETURN, 40, 10, 10, 200, 100);
  SetFocus(edit);
  type("ab");
  press(VK_RETURN);
  type("cdef");
  EXPECT_EQ(text_of(edit), "ab\r\ncdef");
  EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, 1, 0), 4);
  EXPECT_EQ(SendMessageA(edit, EM_LINELENGTH, 4, 0), 4);
  EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, 5, 0), 1);
  char line[16] = {};
  line[0] = sizeof line;
  EXPECT_EQ(SendMessageA(edit, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 4);
  EXPECT_EQ(std::string(line, 4), "cdef");
  press(VK_UP);
  EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, WPARAM(-1), 0), 0);
  press(VK_END);
  press(VK_DOWN);
  EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, WPARAM(-1), 0), 1);
  press(VK_BACK);  // the caret stood after "cd"
  EXPECT_EQ(text_of(edit), "ab\r\ncef");
  press(VK_HOME);
  press(VK_BACK);  // joins the lines: the whole line break goes
  EXPECT_EQ(text_of(edit), "abcef");
}

// A sorted list: finding, choosing with the mouse and the keys (notified), setting from code
// (not notified), deleting.
TEST_F(UserControl, ListBoxSortsFindsAndReportsChoices) {
  HWND list = make("LISTBOX", LBS_NOTIFY | LBS_SORT | WS_BORDER, 50, 10, 10, 120, 100);
  for (const char* s : {"pear", "Apple", "fig", "banana"}) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  struct Find {
    UINT message;
    int start;
    const char* text;
    LRESULT index;
  };
  for (Find f : {Find{LB_FINDSTRING, -1, "F", 2}, Find{LB_FINDSTRINGEXACT, -1, "PEAR", 3},
                 Find{LB_FINDSTRING, 2, "a", 0}, Find{LB_FINDSTRINGEXACT, -1, "pea", LB_ERR}})
    EXPECT_EQ(SendMessageA(list, f.message, WPARAM(f.start), reinterpret_cast<LPARAM>(f.text)), f.index) << f.text;
  char buffer[32];
  EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer)), 6);
  EXPECT_STREQ(buffer, "banana");

  EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 3, 0), 3);
  EXPECT_TRUE(codes_of(50).empty());
  LRESULT height = SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
  click_client(list, 20, int(height) * 2 + 2);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
  press(VK_DOWN);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
  press(VK_HOME);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
  auto codes = codes_of(50);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), LBN_SELCHANGE), 3);

  SendMessageA(list, LB_SETITEMDATA, 1, 77);
  EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 0, 0), 3);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);  // the selected item went
  EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 0, 0), 77);
  EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 9, 0), LB_ERR);
}

// A drop-down list: the mouse drops it and chooses, the keys step through it, the text selects.
TEST_F(UserControl, DropDownListChoosesAndNotifies) {
  HWND combo = make("COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, 60, 10, 10, 120, 120);
  for (const char* s : {"16", "256", "65536", "16777216"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(text_of(combo), "256");
  RECT field;
  GetClientRect(combo, &field);
  EXPECT_LT(field.bottom, 40);  // the field is one line high; the rest of the height is the list's

  click_client(combo, 10, 5);
  EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  HWND list = FindWindowA("ComboLBox", nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(IsWindowVisible(list));
  RECT item;
  SendMessageA(list, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&item));
  click_client(list, 10, (item.top + item.bottom) / 2);
  EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(text_of(combo), "16777216");
  EXPECT_EQ(codes_of(60), (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));

  notes().clear();
  press(VK_UP);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  press(VK_DOWN);
  press(VK_DOWN);  // already the last
  EXPECT_EQ(codes_of(60), (std::vector<int>{CBN_SELCHANGE, CBN_SELCHANGE}));

  // Dropped down with the keys and dismissed with Esc: the selection stays.
  press(VK_F1 + 3);
  EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  press(VK_ESCAPE);
  EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 3);

  EXPECT_TRUE(SetWindowTextA(combo, "16"));
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessageA(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("7")), CB_ERR);
  char buffer[16];
  EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(buffer)), 5);
  EXPECT_STREQ(buffer, "65536");
}

// A drop-down combo box types into its edit and reports the edit's changes as its own.
TEST_F(UserControl, DropDownComboTypesIntoItsEdit) {
  HWND combo = make("COMBOBOX", CBS_DROPDOWN | CBS_SORT, 70, 10, 10, 120, 120);
  for (const char* s : {"Slow", "Fast", "Normal"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  char buffer[16];
  SendMessageA(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buffer));
  EXPECT_STREQ(buffer, "Fast");
  SetFocus(combo);
  type("Nor");
  EXPECT_EQ(text_of(combo), "Nor");
  auto codes = codes_of(70);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), CBN_EDITCHANGE), 3);
  EXPECT_EQ(SendMessageA(combo, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("nor")), 1);
  EXPECT_EQ(text_of(combo), "Normal");
}

}  // namespace
