// The chooser's own controls in the template, under a stand-in for the standard open dialog
// that holds its file list and OK button.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

namespace tellarionplayer {
namespace {

class FakeModel : public ChooserModel {
 public:
  bool repeat = true;
  int depth = 2;
  int grades[3] = {0, 1, 2};
  bool accept = true;
  bool Repeat() override { return repeat; }
  void SetRepeat(bool on) override { repeat = on; }
  int DepthChoice() override { return depth; }
  void SetDepthChoice(int choice) override { depth = choice; }
  int Grade(int mode) override { return grades[mode]; }
  bool AcceptPlayMode(int) override { return accept; }
  std::string help_folder = "C:\\Player\\Help\\";
  std::string HelpFolder() override { return help_folder; }
  void SaveLogWithoutErrorSubject() override {}
  void SaveLog() override {}
  std::string SupportAddress() override { return "support@example.invalid"; }
};

INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class ChooserHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standard_ = CreateWindowExA(0, "STATIC", "Choose", WS_POPUP | WS_VISIBLE, 100, 100, 600, 400, nullptr, nullptr,
                                nullptr, nullptr);
    list_ = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE, 200, 20, 300, 200, standard_,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kFileList)), nullptr, nullptr);
    CreateWindowExA(0, "BUTTON", "Open", WS_CHILD | WS_VISIBLE, 400, 300, 80, 20, standard_,
                    reinterpret_cast<HMENU>(static_cast<std::intptr_t>(IDOK)), nullptr, nullptr);
    child_ = CreateDialogParamA(GetModuleHandleA(nullptr), "Dialog_OpenFilesExtension", standard_, &QuietDialog, 0);
    ASSERT_NE(child_, nullptr);
  }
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
  RECT list_before{};
  GetWindowRect(list_, &list_before);
  const int height = Height(standard_);
  InitChooserControls(child_, model_);
  EXPECT_EQ(IsDlgButtonChecked(child_, kRepeatBox), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(child_, kColours256), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(child_, kHighColour), BST_CHECKED);
  char text[64] = {};
  GetDlgItemTextA(child_, kHighColour, text, sizeof text);
  EXPECT_STREQ(text, "Use 32,768 colors (High &Color)");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(child_, kColours256)));  // 8-bit mode not usable
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(child_, kHighColour)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(child_, kWebButton)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(child_, kInfoButton)));
  EXPECT_EQ(Height(standard_), height - kInfoPanelHeight);
  RECT list_after{};
  GetWindowRect(list_, &list_after);
  EXPECT_EQ(list_after.left, list_before.left - 75);
  EXPECT_EQ(list_after.right - list_after.left, list_before.right - list_before.left + 120);
  GetDlgItemTextA(standard_, IDOK, text, sizeof text);
  EXPECT_STREQ(text, "&Play");

  EXPECT_EQ(ChooserCommand(child_, kInfoButton, model_), 0u);
  EXPECT_EQ(Height(standard_), height);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(child_, kWebButton)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(child_, kInfoButton)));
}

TEST_F(ChooserHookTest, DepthChoicesFollowTheWarningsAndRepeatFollowsTheBox) {
  InitChooserControls(child_, model_);
  model_.accept = false;
  EXPECT_EQ(ChooserCommand(child_, kColours256, model_), 0u);
  EXPECT_EQ(model_.depth, 2);
  EXPECT_EQ(IsDlgButtonChecked(child_, kHighColour), BST_CHECKED);
  model_.accept = true;
  ChooserCommand(child_, kColours256, model_);
  EXPECT_EQ(model_.depth, 0);
  EXPECT_EQ(IsDlgButtonChecked(child_, kColours256), BST_CHECKED);
  ChooserCommand(child_, kHighColour, model_);
  EXPECT_EQ(model_.depth, 1);  // 15-bit graded better than 16-bit
  CheckDlgButton(child_, kRepeatBox, BST_UNCHECKED);
  ChooserCommand(child_, kRepeatBox, model_);
  EXPECT_FALSE(model_.repeat);
}

TEST_F(ChooserHookTest, TheMailButtonStartsTheSupportProgramWithOneRequestArgument) {
  const auto folder = norv::test::fresh_dir("help");
  std::ofstream(folder / "ContactNorv.exe") << "#!/bin/sh\n";
  std::filesystem::permissions(folder / "ContactNorv.exe", std::filesystem::perms::owner_all);
  model_.help_folder = folder.string() + "/";
  const auto log = folder / "starts.txt";
  setenv("NORV_PROCESS_LOG", log.c_str(), 1);
  ChooserCommand(child_, kMailButton, model_);
  unsetenv("NORV_PROCESS_LOG");
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("ContactNorv.exe\t-bs support@example.invalid Tellarion Player Customer Support Question   "),
            std::string::npos)
      << text.str();
}

// The hook in the layer's real open dialog: the ready notice sets the template's controls, and
// two chosen shows come back as a folder and names.
TEST(ChooserInOpenDialog, ReadyNoticeReachesTheHookAndSeveralShowsAreRead) {
  CreateDirectoryA("C:\\Shows", nullptr);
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
  norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
    char text[32] = {};
    GetDlgItemTextA(dialog, IDOK, text, sizeof text);
    EXPECT_STREQ(text, "&Play");
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (GetDlgItem(child, kRepeatBox) == nullptr) continue;
      saw_ready = IsDlgButtonChecked(child, kRepeatBox) == BST_CHECKED && IsWindowVisible(GetDlgItem(child, kInfoButton));
    }
    norv::desktop::answer_file_dialog(dialog, "\"a\" \"b.tlv\"", IDOK);
  });
  const BOOL chosen = GetOpenFileNameA(&record);
  norv::desktop::set_modal_dialog_hook({});
  BindChooserModel(nullptr);
  ASSERT_TRUE(chosen) << CommDlgExtendedError();
  EXPECT_TRUE(saw_ready);
  ShowPathList list;
  const int count = ReadChosenFiles(files, record.nFileOffset, [](const std::string&) { return false; }, &list);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(list, (ShowPathList{"C:\\Shows\\a.tlv", "C:\\Shows\\b.tlv"}));
}

}  // namespace
}  // namespace tellarionplayer
