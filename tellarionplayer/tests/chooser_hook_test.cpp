// The chooser's own controls in the template, under a stand-in for the standard open dialog
// that holds its file list and OK button.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "chooser/chooser_hook.h"
#include "chooser/chosen_files.h"
#include "norv/desktop_test.h"
#include "win/commdlg.h"
#include "win/file.h"
#include "norv/test_support.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/user_dialog.h"
#include "win/user_menu.h"

namespace tellarionplayer {
namespace {

// Checks how the chooser sets up its controls, obeys their commands, opens help and reads back the
// chosen shows. FakeModel supplies the settings the functions ask for and keeps what they write,
// so a test can drive a control and then look at the model. The first fixture calls
// InitChooserControls and ChooserCommand directly; the help fixture and the open-dialog test run
// ChooserHookProc, which finds its model through BindChooserModel. That binding is shared state,
// set before the dialog is made and cleared before the model goes. Programs the chooser starts are
// checked by the lines written to the file NORV_PROCESS_LOG names.
class FakeModel : public ChooserModel {
 public:
  bool repeat = true;
  int depth = 2;
  // Indexed by mode: 0 is 8-bit, 1 is 15-bit and 2 is 16-bit. The tests rely on grade 0 disabling
  // the 256-colour choice and on grade 1 beating grade 2, so a click on high colour settles on
  // depth 1.
  int grades[3] = {0, 1, 2};
  // The answer to a depth choice's warning; with false, ChooserCommand must leave the depth alone
  // and put the old radio button back.
  bool accept = true;
  bool Repeat() override { return repeat; }
  void SetRepeat(bool on) override { repeat = on; }
  int DepthChoice() override { return depth; }
  void SetDepthChoice(int choice) override { depth = choice; }
  int Grade(int mode) override { return grades[mode]; }
  bool AcceptPlayMode(int) override { return accept; }
  std::string help_folder = "C:\\Player\\Help\\";
  std::string HelpFolder() override { return help_folder; }
  int saved_without_subject = 0;
  void SaveLogWithoutErrorSubject() override { ++saved_without_subject; }
  void SaveLog() override {}
  std::string SupportAddress() override { return "support@example.invalid"; }
};

// Handles no message itself, so the template's dialog behaves by default and changes only when a
// test calls a chooser function.
INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Builds a parent window with the two standard controls the chooser alters, and the template's
// dialog as its child. The list and the button carry the ids kFileList and IDOK, because the
// chooser's functions look them up by id.
class ChooserHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standard_ = CreateWindowExA(0, "STATIC", "Choose", WS_POPUP | WS_VISIBLE, 100, 100, 600, 400, nullptr, nullptr,
                                nullptr, nullptr);
    // For a child window the menu argument carries the control's id, hence the cast.
    list_ = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE, 200, 20, 300, 200, standard_,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kFileList)), nullptr, nullptr);
    CreateWindowExA(0, "BUTTON", "Open", WS_CHILD | WS_VISIBLE, 400, 300, 80, 20, standard_,
                    reinterpret_cast<HMENU>(static_cast<std::intptr_t>(IDOK)), nullptr, nullptr);
    child_ = CreateDialogParamA(GetModuleHandleA(nullptr), "Dialog_OpenFilesExtension", standard_, &QuietDialog, 0);
    // A fatal failure here keeps the test body from running with a null dialog; TearDown still
    // runs.
    ASSERT_NE(child_, nullptr);
  }
  // Destroying the parent takes the list, the button and the template's dialog with it.
  void TearDown() override { DestroyWindow(standard_); }
  int Height(HWND window) {
    RECT box{};
    GetWindowRect(window, &box);
    return box.bottom - box.top;
  }
  HWND standard_ = nullptr, list_ = nullptr, child_ = nullptr;
  FakeModel model_;
};

TEST_F(ChooserHookTest, ReadySetsTheChoicesAndFoldsTheInformationPanel) {
  // Measured before InitChooserControls, which moves the list and shortens the dialog.
  RECT list_before{};
  GetWindowRect(list_, &list_before);
  const int height = Height(standard_);
  InitChooserControls(child_, model_);
  EXPECT_EQ(IsDlgButtonChecked(child_, kRepeatBox), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(child_, kColours256), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(child_, kHighColour), BST_CHECKED);
  char text[64] = {};
  GetDlgItemTextA(child_, kHighColour, text, sizeof text);
  // The model's depth is 2, yet the caption names 32,768 colours, which is 2 to the 15th: the
  // better graded of the two high-colour modes decides the text.
  EXPECT_STREQ(text, "Use 32,768 colors (High &Color)");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(child_, kColours256)));  // 8-bit mode not usable
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(child_, kHighColour)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(child_, kWebButton)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(child_, kInfoButton)));
  EXPECT_EQ(Height(standard_), height - kInfoPanelHeight);
  RECT list_after{};
  GetWindowRect(list_, &list_after);
  // The list goes from left 200 and width 300 to left 125 and width 420, so its right edge moves
  // from 500 to 545.
  EXPECT_EQ(list_after.left, list_before.left - 75);
  EXPECT_EQ(list_after.right - list_after.left, list_before.right - list_before.left + 120);
  GetDlgItemTextA(standard_, IDOK, text, sizeof text);
  EXPECT_STREQ(text, "&Play");

  // Unfolding gives back exactly the height that folding took, and the Information button gives
  // way to the panel's own buttons.
  EXPECT_EQ(ChooserCommand(child_, kInfoButton, model_), 0u);
  EXPECT_EQ(Height(standard_), height);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(child_, kWebButton)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(child_, kInfoButton)));
}

TEST_F(ChooserHookTest, TheInformationPanelUnfoldsUpwardsNearTheBottomOfTheScreen) {
  InitChooserControls(child_, model_);
  struct Case {
    int top;
    int expected_top;
  };
  const int screen = GetSystemMetrics(SM_CYSCREEN);
  // Taken after InitChooserControls, so this is the folded height.
  const int height = Height(standard_);
  // The first position has room below. The second leaves only 10 pixels under the folded dialog,
  // so the top must rise by the panel's height for the panel to fit.
  for (const Case& c : {Case{100, 100}, Case{screen - height - 10, screen - height - 10 - kInfoPanelHeight}}) {
    SCOPED_TRACE(c.top);
    // Puts the folded height back as well as the position; the case before left the dialog
    // unfolded, and its extra height would otherwise be counted twice.
    SetWindowPos(standard_, nullptr, 100, c.top, 600, height, SWP_NOZORDER);
    ChooserCommand(child_, kInfoButton, model_);
    RECT box{};
    GetWindowRect(standard_, &box);
    EXPECT_EQ(box.top, c.expected_top);
    EXPECT_EQ(box.bottom - box.top, height + kInfoPanelHeight);
  }
}

TEST_F(ChooserHookTest, TheFileListMovesLeftOnlyWhileItStaysInsideTheDialog) {
  struct Case {
    int left;           // in the dialog's client area
    int expected_left;
  };
  // The full move is 75 pixels: 200 becomes 125, and 75 becomes 0, which still lies inside. From
  // 12 it would end at -63, so the list keeps its left edge.
  for (const Case& c : {Case{200, 125}, Case{75, 0}, Case{12, 12}}) {
    SCOPED_TRACE(c.left);
    SetWindowPos(list_, nullptr, c.left, 20, 300, 200, SWP_NOZORDER);
    WidenFileList(list_, standard_);
    RECT box{};
    GetWindowRect(list_, &box);
    POINT corner{box.left, box.top};
    ScreenToClient(standard_, &corner);
    EXPECT_EQ(corner.x, c.expected_left);
    // Only the width makes up the difference: a list that moved is 420 wide, while the one left at
    // 12 is 345 wide and ends at 357.
    EXPECT_EQ(corner.x + (box.right - box.left), c.left + 300 + 45);  // the right edge as always
  }
}

TEST_F(ChooserHookTest, DepthChoicesFollowTheWarningsAndRepeatFollowsTheBox) {
  InitChooserControls(child_, model_);
  model_.accept = false;
  // A real click checks the button before the command arrives, so a refusal has a wrong mark to
  // undo.
  CheckRadioButton(child_, kColours256, kHighColour, kColours256);  // as the click left it
  EXPECT_EQ(ChooserCommand(child_, kColours256, model_), 0u);
  EXPECT_EQ(model_.depth, 2);
  EXPECT_EQ(IsDlgButtonChecked(child_, kHighColour), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(child_, kColours256), BST_UNCHECKED);
  model_.accept = true;
  ChooserCommand(child_, kColours256, model_);
  EXPECT_EQ(model_.depth, 0);
  EXPECT_EQ(IsDlgButtonChecked(child_, kColours256), BST_CHECKED);
  ChooserCommand(child_, kHighColour, model_);
  EXPECT_EQ(model_.depth, 1);  // 15-bit graded better than 16-bit
  // The box is changed first because the command copies the box's state to the model; it doesn't
  // toggle the model itself.
  CheckDlgButton(child_, kRepeatBox, BST_UNCHECKED);
  ChooserCommand(child_, kRepeatBox, model_);
  EXPECT_FALSE(model_.repeat);
}

TEST_F(ChooserHookTest, TheMailButtonStartsTheSupportProgramWithOneRequestArgument) {
  const auto folder = norv::test::fresh_dir("help");
  std::ofstream(folder / "ContactNorv.exe") << "#!/bin/sh\n";
  std::filesystem::permissions(folder / "ContactNorv.exe", std::filesystem::perms::owner_all);
  // The folder ends with a separator, like the model's default.
  model_.help_folder = folder.string() + "/";
  const auto log = folder / "starts.txt";
  setenv("NORV_PROCESS_LOG", log.c_str(), 1);
  ChooserCommand(child_, kMailButton, model_);
  unsetenv("NORV_PROCESS_LOG");
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  // The three spaces at the end belong to the argument and must reach the mail program's command
  // line.
  EXPECT_NE(text.str().find("ContactNorv.exe\t-bs support@example.invalid Tellarion Player Customer Support Question   "),
            std::string::npos)
      << text.str();
}

// After a display change the chooser, found by its title among the windows the player's window
// owns, is centred on the new screen; other windows stay where they are.
TEST(CenterChooserDialogTest, OnlyThePlayersChooserIsCentred) {
  HWND player = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND other_owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // CenterChooserDialog compares each window with the owner and title kept here, trailing spaces
  // included.
  SetChooserOwnerAndTitle(player, "Choose Tellarion Show file   ");
  struct Case {
    HWND owner;
    const char* title;
    bool centred;
  };
  // Owner and title must both match; each of the last two cases breaks one of them.
  for (const Case& c : {Case{player, "Choose Tellarion Show file   ", true}, Case{player, "Tellarion Warning", false},
                        Case{other_owner, "Choose Tellarion Show file   ", false}}) {
    SCOPED_TRACE(c.title);
    HWND window = CreateWindowExA(0, "STATIC", c.title, WS_POPUP | WS_VISIBLE, 10, 20, 300, 200, c.owner, nullptr,
                                  nullptr, nullptr);
    // TRUE is expected for windows left alone too, as an EnumWindows callback needs to go on to
    // the next window.
    EXPECT_TRUE(CenterChooserDialog(window, MAKELPARAM(800, 600)));
    RECT box{};
    GetWindowRect(window, &box);
    // The centred corner is (800 - 300) / 2 = 250 across and (600 - 200) / 2 = 200 down.
    EXPECT_EQ(box.left, c.centred ? 250 : 10);
    EXPECT_EQ(box.top, c.centred ? 200 : 20);
    EXPECT_EQ(box.right - box.left, 300);
    DestroyWindow(window);
  }
  // Clears the kept owner before its window is destroyed, so no later test is matched against a
  // dead handle.
  SetChooserOwnerAndTitle(nullptr, "");
  DestroyWindow(other_owner);
  DestroyWindow(player);
}

// The start recorder's lines written while `act` runs.
std::string StartsDuring(const std::filesystem::path& folder, const std::function<void()>& act) {
  const auto log = folder / "starts.txt";
  // Drops the lines of an earlier call. If nothing is started the file stays absent and the answer
  // is an empty string, which the cases without help expect.
  std::filesystem::remove(log);
  setenv("NORV_PROCESS_LOG", log.c_str(), 1);
  act();
  unsetenv("NORV_PROCESS_LOG");
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The template's dialog with the hook as its procedure, as the open dialog runs it.
INT_PTR CALLBACK HookedDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return static_cast<INT_PTR>(ChooserHookProc(dialog, message, wparam, lparam));
}

// Help for the player's controls: the Information panel's buttons, the Help button's help file,
// F1 on a focused control, and "What's this?" from a right click, each recorded as a start.
class ChooserHelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = norv::test::fresh_dir("chooser-help");
    for (const char* name : {"TellarionPlayer.hlp", "VisitNorv.html"}) std::ofstream(folder_ / name) << "help";
    model_.help_folder = folder_.string() + "/";
    // Bound before the dialog exists, because the hook receives messages while it is being created
    // and has no parameter for the model.
    BindChooserModel(&model_);
    standard_ = CreateWindowExA(0, "STATIC", "Choose", WS_POPUP | WS_VISIBLE, 100, 100, 700, 400, nullptr, nullptr,
                                nullptr, nullptr);
    child_ = CreateDialogParamA(GetModuleHandleA(nullptr), "Dialog_OpenFilesExtension", standard_, &HookedDialog, 0);
    ASSERT_NE(child_, nullptr);
    // No open dialog is here to send the ready notice, so the controls are set directly.
    InitChooserControls(child_, model_);
    norv::desktop::run_until_idle();
  }
  void TearDown() override {
    // The menu hook holds references to a finished test's locals. The window then goes before the
    // model is unbound, since its last messages still reach the hook.
    norv::desktop::set_popup_menu_hook({});
    DestroyWindow(standard_);
    BindChooserModel(nullptr);
  }
  // The 8 is WinHelp's HELP_CONTEXTPOPUP command, followed by the topic's context number.
  std::string HelpPopup(ULONG_PTR context) const {
    return "winhlp32\t" + (folder_ / "TellarionPlayer.hlp").string() + "\t8\t" + std::to_string(context) + "\n";
  }
  POINT CentreOf(int control) const {
    RECT box{};
    GetWindowRect(GetDlgItem(child_, control), &box);
    return {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  }
  std::filesystem::path folder_;
  FakeModel model_;
  HWND standard_ = nullptr, child_ = nullptr;
};

TEST_F(ChooserHelpTest, HelpAsksTheHelpFileForEachControlsOwnPopup) {
  struct Case {
    int control;
    ULONG_PTR context;
  };
  // The file list belongs to the open dialog and doesn't exist in this fixture; the control id in
  // the message is enough to pick its help.
  for (const Case& c : {Case{kHelpButton, 98308}, Case{kMailButton, 98310}, Case{kRepeatBox, 98311},
                        Case{kHighColour, 98313}, Case{kInfoButton, 98307}, Case{kFileList, 98307}}) {
    SCOPED_TRACE(c.control);
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = c.control;
    const std::string starts =
        StartsDuring(folder_, [&] { SendMessageA(child_, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)); });
    EXPECT_EQ(starts, HelpPopup(c.context));
  }
  // F1 on the focused box: the layer's help message climbs from the box to the hook.
  SetFocus(GetDlgItem(child_, kRepeatBox));
  const std::string starts = StartsDuring(folder_, [] {
    norv::desktop::key_press(VK_F1);
    norv::desktop::run_until_idle();
  });
  EXPECT_EQ(starts, HelpPopup(98311));
}

TEST_F(ChooserHelpTest, WhatsThisFromARightClickOverAVisibleControl) {
  struct Case {
    int control;
    UINT choice;        // what the user picks in the menu (0: leaves it)
    bool menu_expected;
    std::string starts;
  };
  const Case cases[] = {
      {kRepeatBox, 1025, true, HelpPopup(98311)},
      {kInfoButton, 1025, true, HelpPopup(98307)},
      {kRepeatBox, 0, true, ""},
      {kWebButton, 1025, false, ""},  // folded away: not what the user points at
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    bool menu_shown = false;
    // Takes the user's place at the popup menu: the value returned is the item picked. It is set
    // again in each pass because it refers to that pass's variables.
    norv::desktop::set_popup_menu_hook([&](HMENU menu) -> UINT {
      menu_shown = true;
      char text[32] = {};
      GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
      EXPECT_STREQ(text, "What's this?");
      return c.choice;
    });
    // A folded control lies under the dialog's face: the click is aimed at where it would be.
    const POINT at = CentreOf(c.control);
    const std::string starts = StartsDuring(folder_, [&] {
      norv::desktop::click(at.x, at.y, 1);
      norv::desktop::run_until_idle();
    });
    EXPECT_EQ(menu_shown, c.menu_expected);
    EXPECT_EQ(starts, c.starts);
  }
}

TEST_F(ChooserHelpTest, InformationButtonsOpenHelpTheWebPageAndTheSupportMail) {
  struct Case {
    int control;
    std::string starts;
  };
  const Case cases[] = {
      {kHelpButton, "winhlp32\t" + (folder_ / "TellarionPlayer.hlp").string() + "\t11\t0\n"},
      // The page opens with the desktop's opener, wherever it is installed.
      {kWebButton, "xdg-open\t" + (folder_ / "VisitNorv.html").string() + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    // These buttons answer 1, where the Information button answers 0.
    const std::string starts = StartsDuring(folder_, [&] { EXPECT_EQ(ChooserCommand(child_, c.control, model_), 1u); });
    EXPECT_TRUE(starts.ends_with(c.starts)) << starts;
    // The ending alone would also fit a log with further starts before it, so the lines are
    // counted.
    EXPECT_EQ(std::count(starts.begin(), starts.end(), '\n'), 1) << starts;
  }
  EXPECT_EQ(model_.saved_without_subject, 1);
}

// The hook in the layer's real open dialog: the ready notice sets the template's controls, and
// two chosen shows come back as a folder and names.
TEST(ChooserInOpenDialog, ReadyNoticeReachesTheHookAndSeveralShowsAreRead) {
  CreateDirectoryA("C:\\Shows", nullptr);
  // The files must exist, since the dialog is opened with OFN_FILEMUSTEXIST.
  for (const char* name : {"C:\\Shows\\a.tlv", "C:\\Shows\\b.tlv"}) {
    HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  FakeModel model;
  BindChooserModel(&model);
  char files[2048] = {};
  OPENFILENAMEA record{};
  record.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  record.hInstance = GetModuleHandleA(nullptr);
  // Pairs of label and pattern, each ended by a null; the literal's own terminator supplies the
  // second null that closes the list.
  record.lpstrFilter = "Tellarion Show files    (*.tlv)\0*.tlv\0All files (*.*)\0*.*\0";
  record.nFilterIndex = 1;
  record.lpstrFile = files;
  record.nMaxFile = sizeof files;
  record.lpstrInitialDir = "C:\\Shows";
  record.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST |
                 OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_LONGNAMES | OFN_NOCHANGEDIR;
  record.lpstrDefExt = ".tlv";
  record.lpfnHook = ChooserHookProc;
  record.lpTemplateName = "Dialog_OpenFilesExtension";
  bool saw_ready = false;
  // Runs while GetOpenFileNameA is blocked in its dialog, so the checks come first and the answer
  // that closes it last.
  norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
    char text[32] = {};
    GetDlgItemTextA(dialog, IDOK, text, sizeof text);
    EXPECT_STREQ(text, "&Play");
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      // The template's dialog is one child among the standard controls, recognised by holding the
      // repeat box.
      if (GetDlgItem(child, kRepeatBox) == nullptr) continue;
      saw_ready = IsDlgButtonChecked(child, kRepeatBox) == BST_CHECKED && IsWindowVisible(GetDlgItem(child, kInfoButton));
    }
    // The list shows what the folder holds, inside the dialog.
    EXPECT_GE(SendDlgItemMessageA(dialog, kFileList, LB_GETCOUNT, 0, 0), 2);
    RECT list{};
    GetWindowRect(GetDlgItem(dialog, kFileList), &list);
    POINT corner{list.left, list.top};
    ScreenToClient(dialog, &corner);
    EXPECT_GE(corner.x, 0);
    // One name lacks its extension, so the default one has to complete it to a.tlv.
    norv::desktop::answer_file_dialog(dialog, "\"a\" \"b.tlv\"", IDOK);
  });
  const BOOL chosen = GetOpenFileNameA(&record);
  norv::desktop::set_modal_dialog_hook({});
  // Unbound before the assertion, which would leave the test at once with the hook still pointing
  // to a local model.
  BindChooserModel(nullptr);
  ASSERT_TRUE(chosen) << CommDlgExtendedError();
  // Without this, a dialog in which the template's child was never found would pass unnoticed.
  EXPECT_TRUE(saw_ready);
  ShowPathList list;
  // With several files chosen the buffer holds the folder, a null, then the names, each ended by a
  // null. The offset leads to the first name: after the 8 characters of C:\Shows and the null,
  // that is 9.
  const int count = ReadChosenFiles(files, record.nFileOffset, [](const std::string&) { return false; }, &list);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(list, (ShowPathList{"C:\\Shows\\a.tlv", "C:\\Shows\\b.tlv"}));
}

}  // namespace
}  // namespace tellarionplayer
