// The player's removal dialog on the headless desktop: the shows listed with everything chosen,
// the suite's note, "Remove" after the confirmation removing the chosen show and the content only
// it used, and "No" leaving everything.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "setup/removal_dialog.h"
#include "win/com.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/user.h"
#include "win/user_dialog.h"

namespace {

namespace fs = std::filesystem;

// Plays the user of the modal removal dialog through hooks. Run sets a hook that receives the
// dialog's window, sends it commands and notes what it shows, while a second hook answers the
// message boxes. Each of these actions ends with IDCANCEL, which closes the dialog and lets Run
// return. Drive J: is a fresh folder with two shows that share one picture, so the removal of one
// show can be checked against what the other still uses.
class RemovalDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    drive_ = norv::test::fresh_dir("drive-j");
    setenv("NORV_DRIVE_J", drive_.c_str(), 1);
    norv::test::write_file(drive_ / "NORV/CONTENT/Pictures/shared.pic", "x");
    norv::test::write_file(drive_ / "NORV/CONTENT/Pictures/only.pic", "x");
    // Names count from the show's own folder: trip.tlv reaches Pictures with one step up, sea.tlv,
    // two folders deeper, needs three.
    norv::test::write_file(drive_ / "NORV/CONTENT/SHOWS/trip.tlv",
                           "[Show]\nFilename=..\\Pictures\\shared.pic\nFilename=..\\Pictures\\only.pic\n");
    norv::test::write_file(drive_ / "NORV/CONTENT/SHOWS/UNPACKAGED/Sea/sea.tlv",
                           "[Show]\nFilename=..\\..\\..\\Pictures\\shared.pic\n");
  }
  void TearDown() override {
    // The hooks outlive a test unless they are reset, and the tests' functions refer to local
    // variables.
    norv::desktop::set_modal_dialog_hook({});
    norv::desktop::set_message_box_answer({});
    unsetenv("NORV_DRIVE_J");
    CoUninitialize();
  }
  void Run(const std::function<void(HWND)>& act) {
    norv::desktop::set_modal_dialog_hook(act);
    setup::RunRemovalDialog(GetModuleHandleA(nullptr), "J:\\Program Files\\Norv\\Wexlo\\Tellarion\\T98Unstager.exe");
  }
  static std::vector<std::string> Lines(HWND dialog, bool selected_only) {
    HWND list = GetDlgItem(dialog, setup::kControlShows);
    std::vector<std::string> lines;
    for (int i = 0; i < int(SendMessageA(list, LB_GETCOUNT, 0, 0)); ++i) {
      // LB_GETSEL gives a positive number for a chosen line, 0 for another and -1 on failure, so
      // both of the latter are skipped.
      if (selected_only && SendMessageA(list, LB_GETSEL, WPARAM(i), 0) <= 0) continue;
      char text[MAX_PATH] = {};
      SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
      lines.emplace_back(text);
    }
    return lines;
  }
  fs::path drive_;
};

TEST_F(RemovalDialog, ListsTheShowsWithEverythingChosen) {
  std::vector<std::string> lines, selected;
  bool list_enabled = true;
  Run([&](HWND dialog) {
    // Read inside the hook, because the dialog and its list are gone once Run returns.
    lines = Lines(dialog, false);
    selected = Lines(dialog, true);
    list_enabled = IsWindowEnabled(GetDlgItem(dialog, setup::kControlShows));
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"J:\\...\\Shows\\trip.tlv", "J:\\...\\Unpackaged\\Sea\\sea.tlv"}));
  EXPECT_EQ(selected, lines);
  // With everything chosen there is nothing to pick, so the list is disabled.
  EXPECT_FALSE(list_enabled);
}

TEST_F(RemovalDialog, SelectedShowRemovedAfterTheConfirmation) {
  std::vector<std::string> questions;
  // The answer function refers to this variable, so changing it later switches the second run to
  // Yes.
  int answer = IDNO;
  norv::desktop::set_message_box_answer([&](const std::string& text, const std::string& caption, UINT) {
    questions.push_back(caption + ": " + text);
    return answer;
  });
  std::vector<std::string> left;
  const auto choose_trip = [&](HWND dialog) {
    // The list is only open to a choice after the switch from everything to selected shows.
    SendMessageA(dialog, WM_COMMAND, setup::kControlSelectedShows, 0);
    HWND list = GetDlgItem(dialog, setup::kControlShows);
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    SendMessageA(list, LB_SETSEL, TRUE, 0);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    // The dialog stays open after Remove, so the list can be read before the cancel.
    left = Lines(dialog, false);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  };
  Run(choose_trip);
  EXPECT_EQ(questions, std::vector<std::string>{"Confirm File Removal: Are you sure you want to remove the selected files?"});
  EXPECT_TRUE(fs::exists(drive_ / "NORV/CONTENT/SHOWS/trip.tlv"));
  EXPECT_EQ(left.size(), 2u);

  answer = IDYES;
  Run(choose_trip);
  EXPECT_EQ(left, std::vector<std::string>{"J:\\...\\Unpackaged\\Sea\\sea.tlv"});
  EXPECT_FALSE(fs::exists(drive_ / "NORV/CONTENT/SHOWS/trip.tlv"));
  // Only trip.tlv named this picture, so it goes with the show; sea.tlv still names shared.pic,
  // which stays.
  EXPECT_FALSE(fs::exists(drive_ / "NORV/CONTENT/Pictures/only.pic"));
  EXPECT_TRUE(fs::exists(drive_ / "NORV/CONTENT/Pictures/shared.pic"));
}

TEST_F(RemovalDialog, DoubleClickActsAsRemove) {
  int asked = 0;
  norv::desktop::set_message_box_answer([&](const std::string&, const std::string& caption, UINT type) {
    // Counts only a box with the right caption and the Yes and No buttons.
    asked += caption == "Confirm File Removal" && (type & MB_YESNO) == MB_YESNO;
    return IDNO;
  });
  Run([&](HWND dialog) {
    // The low word carries the control and the high word its notification, as a list box reports a
    // double click to its parent.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(setup::kControlShows, LBN_DBLCLK), 0);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(fs::exists(drive_ / "NORV/CONTENT/SHOWS/trip.tlv"));
}

TEST_F(RemovalDialog, WithTheSuiteOnlySelectedShowsMayGo) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::string root = "K:\\Program Files\\Norv";
  RegSetValueExA(key, "Uninstall", 0, REG_SZ, reinterpret_cast<const BYTE*>(root.c_str()), DWORD(root.size() + 1));
  std::string note;
  bool everything_enabled = true;
  Run([&](HWND dialog) {
    char text[MAX_PATH] = {};
    GetDlgItemTextA(dialog, setup::kControlNote, text, sizeof text);
    note = text;
    everything_enabled = IsWindowEnabled(GetDlgItem(dialog, setup::kControlEverything));
    EXPECT_EQ(IsDlgButtonChecked(dialog, setup::kControlSelectedShows), UINT(BST_CHECKED));
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  // Deleted before the last checks, so that later tests do not find a suite.
  RegDeleteValueA(key, "Uninstall");
  RegCloseKey(key);
  EXPECT_EQ(note, "(please uninstall Wexlo before selecting this option)  ");
  EXPECT_FALSE(everything_enabled);
}

}  // namespace
