// Dialogs from templates: resources and memory, dialog units, modal answers, the keyboard
// interface, message boxes, and what a dialog paints.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "norv/test_support.h"
#include "user_test_support.h"
#include "win/gdi.h"

namespace {

using namespace user_test;

constexpr int kEdit = 100, kKeep = 101, kRed = 102, kGreen = 103, kBlue = 104, kList = 106, kCombo = 107;

struct Command {
  int id;
  int code;
  HWND from;
};

struct DialogLog {
  std::vector<Command> commands;
  std::vector<std::pair<WPARAM, LPARAM>> init;  // WM_INITDIALOG's arguments
  bool end_on_command = true;
};

HWND g_modeless = nullptr;  // the modeless dialog the test's message loop serves

DialogLog& log_of_dialogs() {
  static DialogLog log;
  return log;
}

// Records WM_INITDIALOG and WM_COMMAND; a command from a push button (or Enter and Esc) ends the
// dialog with its id when asked to.
INT_PTR CALLBACK recording_dialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  DialogLog& log = log_of_dialogs();
  if (message == WM_INITDIALOG) {
    log.init.emplace_back(wparam, lparam);
    SetDlgItemTextA(dialog, 1001, "Delete \"a.txt\"?");
    return TRUE;
  }
  if (message == WM_COMMAND) {
    log.commands.push_back({LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam)});
    HWND from = reinterpret_cast<HWND>(lparam);
    bool push = !from || (SendMessageA(from, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
    if (log.end_on_command && HIWORD(wparam) == BN_CLICKED && push) EndDialog(dialog, LOWORD(wparam));
    return TRUE;
  }
  return FALSE;
}

class UserDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    log_of_dialogs() = DialogLog{};
    g_modeless = nullptr;
  }
  void TearDown() override { norv::desktop::set_modal_dialog_hook({}); }
};

// The loop of a program with a modeless dialog: the dialog sees the keys first.
void run_until_idle() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (g_modeless && IsDialogMessageA(g_modeless, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

HWND make_form() {
  HWND form = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(102), nullptr, recording_dialog, 0);
  EXPECT_NE(form, nullptr);
  ShowWindow(form, SW_SHOW);
  g_modeless = form;
  run_until_idle();
  return form;
}

// Screen centre of a dialog item.
POINT centre_of(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void click_on(HWND control) {
  POINT p = centre_of(control);
  norv::desktop::click(p.x, p.y);
  run_until_idle();
}

void press(int vk) {
  norv::desktop::key_press(vk);
  run_until_idle();
}

void press_shifted(int vk) {
  norv::desktop::key_down(VK_SHIFT);
  norv::desktop::key_press(vk);
  norv::desktop::key_up(VK_SHIFT);
  run_until_idle();
}

std::vector<Command> commands_from(int id) {
  std::vector<Command> out;
  for (const Command& c : log_of_dialogs().commands)
    if (c.id == id) out.push_back(c);
  return out;
}

std::string item_text(HWND dialog, int id) {
  char buffer[256];
  GetDlgItemTextA(dialog, id, buffer, int(sizeof buffer));
  return buffer;
}

// The runs of a modal dialog from a resource: what the user presses decides what it answers.
TEST_F(UserDialog, ModalDialogFromAResourceAnswersWhatItsProcedureEndsWith) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    INT_PTR expected;
  };
  const Case cases[] = {
      {"Enter presses the default button", {VK_RETURN}, 6},
      {"Esc is Cancel", {VK_ESCAPE}, 2},
      {"Enter on a focused button presses it", {VK_TAB, VK_RETURN}, 3},
      {"Space presses the focused button", {VK_TAB, VK_TAB, VK_SPACE}, 2},
      {"nobody acting: the default button", {}, 6},
  };
  HWND owner = make_popup(0, 0, 300, 200);
  for (const Case& c : cases) {
    log_of_dialogs() = DialogLog{};
    bool owner_was_disabled = false;
    HWND seen = nullptr, yes = nullptr;
    norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
      seen = dialog;
      yes = GetDlgItem(dialog, 6);
      owner_was_disabled = !IsWindowEnabled(owner);
      EXPECT_TRUE(IsWindowVisible(dialog)) << c.what;
      EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 6)) << c.what;  // the first tab stop
      EXPECT_EQ(item_text(dialog, 1001), "Delete \"a.txt\"?");
      for (int key : c.keys) norv::desktop::key_press(key);
    });
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), owner, recording_dialog, 42), c.expected) << c.what;
    ASSERT_EQ(log_of_dialogs().init.size(), 1u);
    EXPECT_EQ(log_of_dialogs().init[0].second, 42);
    EXPECT_EQ(reinterpret_cast<HWND>(log_of_dialogs().init[0].first), yes);
    EXPECT_TRUE(owner_was_disabled) << c.what;
    EXPECT_TRUE(IsWindowEnabled(owner)) << c.what;
    EXPECT_FALSE(IsWindow(seen)) << c.what;
  }
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(999), owner, recording_dialog, 0), -1);
}

// A template built in memory without a font is sized with the system's dialog base units, so a
// size worked out from GetDialogBaseUnits comes back in pixels; DS_CENTER centres it.
TEST_F(UserDialog, MemoryTemplateWithoutFontUsesTheBaseUnits) {
  LONG units = GetDialogBaseUnits();
  std::vector<std::uint32_t> buffer(1584 / 4, 0);
  DLGTEMPLATE head{};
  head.style = 0x80000A02;  // WS_POPUP | DS_CENTER | DS_SETFOREGROUND | DS_SYSMODAL
  head.cx = short(600 * 4 / LOWORD(units));
  head.cy = short(440 * 8 / HIWORD(units));
  std::memcpy(buffer.data(), &head, sizeof head);
  static RECT client, window;
  auto proc = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message != WM_INITDIALOG) return FALSE;
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &window);
    EndDialog(dialog, 1);
    return TRUE;
  };
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, reinterpret_cast<const DLGTEMPLATE*>(buffer.data()), nullptr, proc, 0), 1);
  EXPECT_EQ(client.right, 600);
  EXPECT_EQ(client.bottom, 440);
  EXPECT_EQ(window.left, (1024 - 600) / 2);
  EXPECT_EQ(window.top, (768 - 440) / 2);
}

// A top-level dialog opens whole on the screen: one at its template's origin without an owner
// (whose frame would start left of and above the screen) and one whose owner lies in the
// screen's bottom-right corner.
TEST_F(UserDialog, ADialogOpensWholeOnTheScreen) {
  std::vector<std::uint32_t> buffer(64, 0);
  DLGTEMPLATE head{};
  head.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  head.x = 0;
  head.y = 0;
  head.cx = 120;
  head.cy = 60;
  std::memcpy(buffer.data(), &head, sizeof head);
  static RECT window;
  auto proc = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message != WM_INITDIALOG) return FALSE;
    GetWindowRect(dialog, &window);
    EndDialog(dialog, 1);
    return TRUE;
  };
  HWND corner = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 1000, 750, 200, 100, nullptr, nullptr, nullptr,
                                nullptr);
  for (HWND owner : {HWND{nullptr}, corner}) {
    EXPECT_EQ(
        DialogBoxIndirectParamA(nullptr, reinterpret_cast<const DLGTEMPLATE*>(buffer.data()), owner, proc, 0), 1);
    EXPECT_GE(window.left, 0) << owner;
    EXPECT_GE(window.top, 0) << owner;
    EXPECT_LE(window.right, GetSystemMetrics(SM_CXSCREEN)) << owner;
    EXPECT_LE(window.bottom, GetSystemMetrics(SM_CYSCREEN)) << owner;
  }
  DestroyWindow(corner);
}

// With a font, dialog units come from the font, and every control sits where its units say.
TEST_F(UserDialog, ControlsSitWhereTheirDialogUnitsSay) {
  HWND form = make_form();
  RECT unit{0, 0, 4, 8};
  ASSERT_TRUE(MapDialogRect(form, &unit));
  EXPECT_GT(unit.right, 3);
  EXPECT_GT(unit.bottom, 8);
  auto to_pixels = [&](int x, int y) { return POINT{x * unit.right / 4, y * unit.bottom / 8}; };
  struct Place {
    int id;
    int x, y, cx;
  };
  for (Place p : {Place{kEdit, 8, 8, 100}, Place{kList, 120, 8, 90}, Place{1, 100, 128, 50}}) {
    RECT r;
    GetWindowRect(GetDlgItem(form, p.id), &r);
    POINT origin{0, 0};
    ClientToScreen(form, &origin);
    POINT expected = to_pixels(p.x, p.y);
    EXPECT_NEAR(r.left - origin.x, expected.x, 1) << p.id;
    EXPECT_NEAR(r.top - origin.y, expected.y, 1) << p.id;
    EXPECT_NEAR(r.right - r.left, to_pixels(p.cx, 0).x, 1) << p.id;
  }
  // The font the template names reaches every control.
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(form, WM_GETFONT, 0, 0));
  EXPECT_NE(font, nullptr);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessageA(form, kKeep, WM_GETFONT, 0, 0)), font);
  DestroyWindow(form);
}

// Tab and Shift+Tab visit the tab stops in template order, skipping disabled and hidden controls;
// the arrows move inside a group and choose radio buttons on the way.
TEST_F(UserDialog, KeyboardMovesTheFocusInTabOrderAndInsideGroups) {
  HWND form = make_form();
  auto focused = [&] { return GetDlgCtrlID(GetFocus()); };
  EXPECT_EQ(focused(), kEdit);
  for (int expected : {kKeep, kRed, kList, kCombo, 1, 2, kEdit}) {
    press(VK_TAB);
    EXPECT_EQ(focused(), expected);
  }
  press_shifted(VK_TAB);
  EXPECT_EQ(focused(), 2);

  SetFocus(GetDlgItem(form, kRed));
  struct Step {
    int key;
    int focus;
  };
  for (Step s : {Step{VK_DOWN, kGreen}, Step{VK_DOWN, kBlue}, Step{VK_DOWN, kRed}, Step{VK_UP, kBlue}}) {
    press(s.key);
    EXPECT_EQ(focused(), s.focus);
    for (int id : {kRed, kGreen, kBlue}) EXPECT_EQ(IsDlgButtonChecked(form, id), id == s.focus ? 1u : 0u) << id;
  }
  // Alt+letter (and a plain letter where the focus takes no characters) takes the "&" shortcut.
  press('G');
  EXPECT_EQ(focused(), kGreen);
  EXPECT_EQ(IsDlgButtonChecked(form, kGreen), 1u);
  DestroyWindow(form);
}

// Each kind of button answers clicks its own way, and every click is reported to the dialog.
TEST_F(UserDialog, ButtonsKeepTheirStateAsTheirKindSays) {
  HWND form = make_form();
  struct Case {
    DWORD kind;
    int clicks;
    UINT check;
  };
  const Case cases[] = {
      {BS_AUTOCHECKBOX, 1, BST_CHECKED},  {BS_AUTOCHECKBOX, 2, BST_UNCHECKED},
      {BS_AUTO3STATE, 2, BST_INDETERMINATE}, {BS_AUTO3STATE, 3, BST_UNCHECKED},
      {BS_CHECKBOX, 1, BST_UNCHECKED},    {BS_PUSHBUTTON, 1, BST_UNCHECKED},
  };
  log_of_dialogs().end_on_command = false;
  int id = 500;
  for (const Case& c : cases) {
    HWND button = CreateWindowExA(0, "BUTTON", "x", WS_CHILD | WS_VISIBLE | c.kind, 10, 100, 60, 14, form,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(++id)), nullptr, nullptr);
    run_until_idle();
    for (int i = 0; i < c.clicks; ++i) click_on(button);
    EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), LRESULT(c.check)) << c.kind << " x" << c.clicks;
    auto reported = commands_from(id);
    ASSERT_EQ(reported.size(), std::size_t(c.clicks)) << c.kind;
    EXPECT_EQ(reported[0].code, BN_CLICKED);
    EXPECT_EQ(reported[0].from, button);
    DestroyWindow(button);
  }
  // Automatic radio buttons clear the others of their group; CheckRadioButton sets one of a range.
  click_on(GetDlgItem(form, kBlue));
  click_on(GetDlgItem(form, kGreen));
  EXPECT_EQ(IsDlgButtonChecked(form, kGreen), 1u);
  EXPECT_EQ(IsDlgButtonChecked(form, kBlue), 0u);
  EXPECT_TRUE(CheckRadioButton(form, kRed, kBlue, kRed));
  EXPECT_EQ(IsDlgButtonChecked(form, kRed), 1u);
  EXPECT_EQ(IsDlgButtonChecked(form, kGreen), 0u);
  EXPECT_TRUE(CheckDlgButton(form, kKeep, BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(form, kKeep), 1u);
  EXPECT_FALSE(CheckDlgButton(form, 4242, BST_CHECKED));
  // A click on the disabled button changes nothing and reports nothing.
  click_on(GetDlgItem(form, 108));
  EXPECT_TRUE(commands_from(108).empty());
  DestroyWindow(form);
}

// Enter with no default button is IDOK; DM_SETDEFID moves the default; closing is Cancel.
TEST_F(UserDialog, DefaultButtonAndClose) {
  HWND form = make_form();
  log_of_dialogs().end_on_command = false;
  EXPECT_EQ(SendMessageA(form, DM_GETDEFID, 0, 0), LRESULT(MAKELONG(1, DC_HASDEFID)));
  SendMessageA(form, DM_SETDEFID, 2, 0);
  EXPECT_EQ(SendMessageA(form, DM_GETDEFID, 0, 0), LRESULT(MAKELONG(2, DC_HASDEFID)));
  EXPECT_EQ(GetWindowLongA(GetDlgItem(form, 1), GWL_STYLE) & BS_TYPEMASK, LONG(BS_PUSHBUTTON));
  EXPECT_EQ(GetWindowLongA(GetDlgItem(form, 2), GWL_STYLE) & BS_TYPEMASK, LONG(BS_DEFPUSHBUTTON));
  SetFocus(GetDlgItem(form, kEdit));
  press(VK_RETURN);
  SendMessageA(form, WM_CLOSE, 0, 0);
  run_until_idle();
  auto& commands = log_of_dialogs().commands;
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(commands[commands.size() - 2].id, 2);  // Enter: the new default
  EXPECT_EQ(commands.back().id, IDCANCEL);         // WM_CLOSE
  DestroyWindow(form);
}

// Message boxes are dialogs with the buttons their type asks for; keys answer them as they would
// a user.
TEST_F(UserDialog, MessageBoxesAreDialogsThatKeysAnswer) {
  struct Case {
    UINT type;
    int key;
    int expected;
  };
  const Case cases[] = {
      {MB_OK, VK_ESCAPE, IDOK},
      {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
      {MB_YESNO, VK_ESCAPE, IDYES},  // no Cancel: Esc does nothing, then the default answers
      {MB_YESNOCANCEL | MB_DEFBUTTON2, VK_RETURN, IDNO},
      {MB_YESNO | MB_ICONQUESTION, 'N', IDNO},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, VK_RETURN, IDIGNORE},
  };
  for (const Case& c : cases) {
    norv::desktop::set_modal_dialog_hook([&](HWND) { norv::desktop::key_press(c.key); });
    EXPECT_EQ(MessageBoxA(nullptr, "Delete it?", "Bin", c.type), c.expected) << c.type << " " << c.key;
  }
}

// A dialog paints its face, fields and buttons; the picture of the desktop shows them.
TEST_F(UserDialog, MessageBoxAndFormPaintWhatTheyShow) {
  norv::desktop::Image picture;
  norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
    picture = norv::desktop::capture_window(dialog);
    click_on(GetDlgItem(dialog, IDNO));
  });
  EXPECT_EQ(MessageBoxA(nullptr, "Overwrite the show?", "Warning", MB_YESNO | MB_DEFBUTTON2), IDNO);
  ASSERT_GT(picture.width, 0);
  auto face = [] {
    COLORREF c = GetSysColor(COLOR_BTNFACE);
    return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
  }();
  EXPECT_EQ(picture.at(picture.width - 8, picture.height - 4), face);
  int dark = 0;  // the text and the button labels are drawn
  for (std::uint32_t p : picture.pixels) dark += (p & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40;
  EXPECT_GT(dark, 100);

  HWND form = make_form();
  CheckDlgButton(form, kKeep, BST_CHECKED);
  SetDlgItemTextA(form, kEdit, "hello");
  run_until_idle();
  auto image = norv::desktop::capture_window(form);
  auto path = norv::test::fresh_dir("dialog") / "form.png";
  ASSERT_TRUE(norv::desktop::save_png(image, path));
  RECT edit;
  GetWindowRect(GetDlgItem(form, kEdit), &edit);
  RECT frame;
  GetWindowRect(form, &frame);
  // Inside the edit, right of its text: the window colour.
  EXPECT_EQ(image.at(edit.right - frame.left - 4, (edit.top + edit.bottom) / 2 - frame.top), 0xFFFFFFu);
  // The check mark darkens the inside of the checked box.
  RECT keep;
  GetWindowRect(GetDlgItem(form, kKeep), &keep);
  int ink = 0;
  for (int y = keep.top; y < keep.bottom; ++y)
    for (int x = keep.left; x < keep.left + 13; ++x)
      ink += image.at(x - frame.left, y - frame.top) == 0u;
  EXPECT_GT(ink, 10);
  DestroyWindow(form);
}

}  // namespace
