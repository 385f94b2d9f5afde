// The opener's dialog, answered in place of a user: the content drive preselected, the unpack
// into the content folder with the shortcut and the player's start, the overwrite question,
// and a typed show name that would leave the unpack folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dialog/opener_dialog.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "win/com.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/resource.h"
#include "win/user.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Stores a string value under the Wexlo key; the size counts the terminating zero, as REG_SZ data
// should. A failed assertion leaves only this function, so SetUp would go on.
void set_value(const char* name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norv\\Wexlo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(key);
}

// Each test gets a fresh folder standing in for drive Q:, a shell script in place of the player, a
// log that takes program starts, and a new package. The environment variables and desktop hooks
// are process-wide, so TearDown must undo them for the next test.
class OpenerDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    folder_ = norv::test::fresh_dir("opener_dialog");
    drive_ = norv::test::fresh_dir("drive_q");
    setenv("NORV_DRIVE_Q", drive_.c_str(), 1);
    set_value("Content", "Q:\\Norv\\Content");
    player_ = folder_ / "player";
    fs::create_directories(player_);
    std::ofstream(player_ / "TellarionPlayer") << "#!/bin/sh\n";
    fs::permissions(player_ / "TellarionPlayer", fs::perms::owner_all);
    // The registry names the player with .exe, while the file made above has no extension; the log
    // is expected to show the latter.
    set_value("TellarionPlayer", (player_ / "TellarionPlayer.exe").string());
    log_ = folder_ / "starts.log";
    setenv("NORV_PROCESS_LOG", log_.c_str(), 1);
    package_ = folder_ / "Trip.exe";
    write_package("");
  }
  // The show's picture and show file, and any further entries (JSON objects, each ending in ",").
  void write_package(const std::string& more_entries) {
    const fs::path spec = folder_ / "spec.json";
    // The stream is a temporary and is closed at the end of this statement, so the specification
    // is complete before the script reads it. Further entries come first in the list, which is why
    // each must bring its own comma.
    std::ofstream(spec) << "{\"stub\": 500, \"entries\": [" << more_entries <<
                           "{\"flags\": 16, \"name_hex\": \"" << hex("\\Pictures\\a.jpg") << "\", \"data_hex\": \"0102030405\"},"
                           "{\"flags\": 1, \"name_hex\": \"" << hex("\\Trip.tlv") << "\", \"data_hex\": \"" << hex("[Show]\r\n") << "\"}]}";
    std::string output;
    ASSERT_EQ(norv::test::run_tool({"/usr/bin/python3",
                                    (norv::test::source_dir() / "selfopener/tests/write_package.py").string(),
                                    spec.string(), package_.string()},
                                   &output),
              0)
        << output;
  }
  void TearDown() override {
    norv::desktop::set_modal_dialog_hook({});
    norv::desktop::set_message_box_answer({});
    unsetenv("NORV_PROCESS_LOG");
    unsetenv("NORV_DRIVE_Q");
    CoUninitialize();
  }

  // Hex keeps backslashes, quotes and line breaks out of the JSON: \Trip.tlv becomes
  // 5c547269702e746c76. Bytes are taken as unsigned so that the shift cannot give a negative
  // index.
  static std::string hex(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
      static const char* digits = "0123456789abcdef";
      out += digits[c >> 4];
      out += digits[c & 15];
    }
    return out;
  }

  // Runs the dialog; `act` plays the user once it is up.
  void run(const std::function<void(HWND)>& act) {
    selfopener::SelfOpener opener;
    opener.instance = GetModuleHandleA(nullptr);
    // The dialog unpacks the file named here, so the test's package takes the place of the running
    // program.
    opener.own_path = package_.string();
    norv::desktop::set_modal_dialog_hook(act);
    // The call returns once the dialog has ended, so the opener on the stack outlives the pointer
    // handed over.
    DialogBoxParamA(opener.instance, MAKEINTRESOURCEA(selfopener::kDialogId), nullptr, selfopener::SelfOpenerDialogProc,
                    reinterpret_cast<LPARAM>(&opener));
  }

  static std::string item_text(HWND dialog, int id) {
    char text[300] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
  }

  fs::path folder_, drive_, player_, log_, package_;
};

TEST_F(OpenerDialog, UnpacksToTheContentDriveMakesTheShortcutAndStartsThePlayer) {
  std::vector<std::string> boxes;
  norv::desktop::set_message_box_answer([&](const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
  std::string drive, name;
  run([&](HWND dialog) {
    const auto index = SendDlgItemMessageA(dialog, selfopener::kControlDrives, CB_GETCURSEL, 0, 0);
    char text[MAX_PATH] = {};
    SendDlgItemMessageA(dialog, selfopener::kControlDrives, CB_GETLBTEXT, WPARAM(index), LPARAM(text));
    drive = text;
    name = item_text(dialog, selfopener::kControlShowName);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(drive.substr(0, 3), "Q:\\");
  EXPECT_EQ(name, "Trip");
  // The message is evaluated on failure alone, so front() is not called on an empty list.
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  const fs::path unpacked = drive_ / "Norv/Content/Shows/Unpackaged/Trip";
  EXPECT_EQ(read_file(unpacked / "Pictures/a.jpg"), std::string("\x01\x02\x03\x04\x05"));
  EXPECT_EQ(read_file(unpacked / "Trip.tlv"), "[Show]\r\n");
  EXPECT_TRUE(fs::exists(drive_ / "Norv/Content/Shows/Trip.tlv.lnk"));
  // One start is expected: the program, a tab, and the show's path with its backslashes doubled.
  EXPECT_EQ(read_file(log_), (player_ / "TellarionPlayer").string() +
                                 "\tQ:\\\\Norv\\\\Content\\\\Shows\\\\Unpackaged\\\\Trip\\\\Trip.tlv\n");
}

TEST_F(OpenerDialog, AsksBeforeOverwritingAndNoKeepsTheDialog) {
  // The show's folder being there is enough to bring up the question; it needs no files in it.
  fs::create_directories(drive_ / "Norv/Content/Shows/Unpackaged/Trip");
  std::vector<std::string> boxes;
  norv::desktop::set_message_box_answer([&](const std::string& text, const std::string& caption, UINT) {
    boxes.push_back(caption + ": " + text);
    return IDNO;
  });
  bool still_open = false;
  run([&](HWND dialog) {
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    still_open = IsWindow(dialog) && IsWindowEnabled(GetDlgItem(dialog, IDOK));
    SendMessageA(dialog, WM_COMMAND, selfopener::kControlCancel, 0);
  });
  EXPECT_TRUE(still_open);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Tellarion Warning: The show already exists.\n\nOverwrite?"}));
  EXPECT_TRUE(fs::is_empty(drive_ / "Norv/Content/Shows/Unpackaged/Trip"));
  EXPECT_FALSE(fs::exists(log_));
}

TEST_F(OpenerDialog, CancelBetweenFilesStopsAndLeavesNothing) {
  std::vector<std::string> boxes;
  norv::desktop::set_message_box_answer([&](const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
  run([&](HWND dialog) {
    // The press of Cancel waits in the queue until the unpacking looks between two files.
    PostMessageA(dialog, WM_COMMAND, selfopener::kControlCancel, 0);
    // Sending runs the OK handler at once, ahead of the posted Cancel; posting both would let
    // Cancel be handled first.
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_TRUE(boxes.empty());
  // Even the folders made above the show's own have to be gone.
  EXPECT_FALSE(fs::exists(drive_ / "Norv"));
  EXPECT_FALSE(fs::exists(log_));
}

TEST_F(OpenerDialog, RefusesATypedNameThatLeavesTheUnpackFolder) {
  std::vector<std::string> boxes;
  norv::desktop::set_message_box_answer([&](const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
  run([&](HWND dialog) {
    // Appended to Norv\Content\Shows\Unpackaged, this name would lead to Norv\Content\Escaped.
    SetDlgItemTextA(dialog, selfopener::kControlShowName, "..\\..\\Escaped");
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    SendMessageA(dialog, WM_COMMAND, selfopener::kControlCancel, 0);
  });
  ASSERT_EQ(boxes.size(), 1u);
  // rfind from position 0 matches a prefix only, so whatever text follows the message is allowed.
  EXPECT_EQ(boxes[0].rfind("Error creating directory structure", 0), 0u) << boxes[0];
  EXPECT_FALSE(fs::exists(drive_ / "Norv"));
}

TEST_F(OpenerDialog, StartsThePackagesInstallerFromAPrivateFolderAndRemovesIt) {
  // Programs really start here: the installer stand-in records its arguments and the mode of the
  // folder it was unpacked to.
  unsetenv("NORV_PROCESS_LOG");
  const fs::path record = folder_ / "installer-start.txt";
  const std::string installer = "#!/bin/sh\n{ printf '%s\\n' \"$@\"; stat -c %a \"${0%/*}\"; } > '" +
                                record.string() + "'\n";
  // Builds the package again over the one from SetUp, with the installer ahead of the picture and
  // the show file.
  write_package("{\"flags\": 16384, \"name_hex\": \"" + hex("\\T98Unstager.exe") + "\", \"data_hex\": \"" +
                hex(installer) + "\"},");
  std::vector<std::string> boxes;
  norv::desktop::set_message_box_answer([&](const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
  run([&](HWND dialog) { SendMessageA(dialog, WM_COMMAND, IDOK, 0); });
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  // Awaited: its record is complete when the dialog is done.
  EXPECT_EQ(read_file(record), "/I\n" + player_.string() + "\n700\n");
  // No folder with the opener's prefix may remain in Temp. The iterator throws when Temp itself is
  // missing, which also fails the test.
  for (const auto& entry : fs::directory_iterator(norv::test::root() / "Temp"))
    EXPECT_NE(entry.path().filename().string().rfind("NorvOpener-", 0), 0u) << entry.path();
}

}  // namespace
