// The folder browser answered headless (selection, typed names, the callback, roots and the
// file-system-only flag), and the shell's folder values in the registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "win/commdlg.h"
#include "win/registry.h"
#include "win/shlobj.h"
#include "win/user.h"

namespace {

namespace fs = std::filesystem;

// Opens the folder browser with a hook that plays the user while the modal dialog is up, then
// checks the chosen path, the display name and what the callback heard. The fixture maps drive D:
// to a fresh folder, and browse() installs the hook, runs the dialog and keeps its results for the
// test. The helpers read the dialog's list box and turn item id lists into paths. The last tests
// compare the registry's shell folder values with the shell's own answers, once after another
// process has written them.
std::string path_of(LPCITEMIDLIST list) {
  char path[MAX_PATH] = {};
  return SHGetPathFromIDListA(list, path) ? std::string(path) : std::string("(no path)");
}

// Gives the selected line of the folder list. With no selection LB_GETCURSEL answers LB_ERR, the
// text is never fetched and the result is empty.
std::string list_line(HWND dialog) {
  HWND box = GetDlgItem(dialog, lst1);
  auto index = SendMessageA(box, LB_GETCURSEL, 0, 0);
  char text[MAX_PATH] = {};
  if (index != LB_ERR) SendMessageA(box, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text));
  return text;
}

std::vector<std::string> list_lines(HWND dialog) {
  HWND box = GetDlgItem(dialog, lst1);
  std::vector<std::string> lines;
  auto count = int(SendMessageA(box, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[MAX_PATH] = {};
    SendMessageA(box, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    lines.push_back(text);
  }
  return lines;
}

// Runs every test on a drive D: with the folders Alpha\Deep and zed and one file, so the expected
// paths stay short and do not depend on the host's folders.
class BrowseFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = norv::test::fresh_dir("browse-drive");
    setenv("NORV_DRIVE_D", drive_.c_str(), 1);
    fs::create_directories(drive_ / "Alpha" / "Deep");
    fs::create_directories(drive_ / "zed");
    std::ofstream(drive_ / "file.txt") << "x";
  }
  void TearDown() override {
    // The hook and the message box answer are global, so they are cleared here too, in case a test
    // stopped before doing so.
    norv::desktop::set_modal_dialog_hook({});
    norv::desktop::set_message_box_answer({});
    unsetenv("NORV_DRIVE_D");
  }

  // Runs the browser; `act` plays the user. Answers the chosen path, or empty when none.
  std::string browse(BROWSEINFOA info, std::function<void(HWND)> act) {
    // The preset shows whether the dialog wrote a name: after a cancel it must still read
    // "unchanged".
    char name[MAX_PATH] = "unchanged";
    info.pszDisplayName = name;
    norv::desktop::set_modal_dialog_hook(std::move(act));
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    norv::desktop::set_modal_dialog_hook({});
    display_name_ = name;
    // info is this function's own copy, so the image index the dialog stored in it must be saved
    // before returning.
    image_ = info.iImage;
    if (!chosen) return {};
    std::string path = path_of(chosen);
    // The returned list belongs to the caller and is freed once its path has been read.
    CoTaskMemFree(chosen);
    return path;
  }

  fs::path drive_;
  std::string display_name_;
  int image_ = -1;
};

TEST_F(BrowseFolder, ChoosesWhatTheUserSelectsBelowTheRoot) {
  LPITEMIDLIST drive_root = nullptr;
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  // ParseDisplayName takes a writable wide string, hence a string object and not a literal.
  std::u16string root_name = u"D:\\";
  ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, root_name.data(), nullptr, &drive_root, nullptr), S_OK);
  desktop->Release();
  char desktop_path[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, desktop_path, CSIDL_DESKTOPDIRECTORY, TRUE));
  struct Case {
    const char* what;
    LPCITEMIDLIST root;
    UINT flags;
    const char* select;  // path given to the dialog, empty for none
    const char* typed;   // in the edit box
    int button;
    std::string chosen;
    const char* name;
  };
  const Case cases[] = {
      {"a folder", nullptr, 0, "D:\\Alpha", nullptr, IDOK, "D:\\Alpha", "Alpha"},
      {"cancelled", nullptr, 0, "D:\\Alpha", nullptr, IDCANCEL, "", "unchanged"},
      {"nothing selected: the root", nullptr, 0, "", nullptr, IDOK, desktop_path, "Desktop"},
      {"below a root", drive_root, 0, "D:\\Alpha\\Deep", nullptr, IDOK, "D:\\Alpha\\Deep", "Deep"},
      {"outside the root: the root", drive_root, 0, "C:\\", nullptr, IDOK, "D:\\", "browse-drive (D:)"},
      {"a name typed in the folder shown", drive_root, BIF_EDITBOX, "", "Alpha\\Deep", IDOK, "D:\\Alpha\\Deep", "Deep"},
      {"a full path typed", nullptr, BIF_EDITBOX, "", "d:\\zed", IDOK, "D:\\zed", "zed"},
      {"a file is chosen with files shown", drive_root, BIF_BROWSEINCLUDEFILES, "D:\\file.txt", nullptr, IDOK,
       "D:\\file.txt", "file.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BROWSEINFOA info{};
    info.pidlRoot = c.root;
    info.ulFlags = c.flags;
    info.lpszTitle = "Pick a folder";
    std::string chosen = browse(info, [&](HWND dialog) {
      // The name must be typed before the next call, because that one presses the button and so
      // ends the dialog.
      if (c.typed) SetDlgItemTextA(dialog, edt1, c.typed);
      norv::desktop::answer_folder_dialog(dialog, c.select, c.button);
    });
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(display_name_, c.name);
  }
  // Several cases use this list as their root, so it is freed only after the loop.
  CoTaskMemFree(drive_root);
  EXPECT_EQ(image_, 0);  // the last choice, a text file: the layer's file icon
}

TEST_F(BrowseFolder, TypedNamesThatNameNothingAreRefusedOrValidated) {
  int boxes = 0;
  norv::desktop::set_message_box_answer([&](const std::string& text, const std::string&, UINT) {
    EXPECT_NE(text.find("missing"), std::string::npos);
    ++boxes;
    return IDOK;
  });
  BROWSEINFOA info{};
  info.ulFlags = BIF_EDITBOX;
  // Refused: the user is told, the dialog stays, and in the end it is cancelled.
  EXPECT_EQ(browse(info, [](HWND dialog) { SetDlgItemTextA(dialog, edt1, "D:\\missing"); }), "");
  // How often the refusal is repeated is left open, so only the first box is required.
  EXPECT_GE(boxes, 1);
  // Validated: the callback hears of it and closes the dialog.
  static std::vector<std::string> validated;
  validated.clear();
  info.ulFlags = BIF_EDITBOX | BIF_VALIDATE;
  // lpfn is a plain function pointer, so the lambda can't capture anything. The list is static for
  // that reason, and it is cleared first because it outlives a run of the test.
  info.lpfn = [](HWND, UINT message, LPARAM lparam, LPARAM) {
    if (message == BFFM_VALIDATEFAILEDA) validated.push_back(reinterpret_cast<LPCSTR>(lparam));
    return 0;
  };
  EXPECT_EQ(browse(info, [](HWND dialog) {
              SetDlgItemTextA(dialog, edt1, "missing");
              norv::desktop::answer_folder_dialog(dialog, "", IDOK);
            }),
            "");
  EXPECT_EQ(validated, std::vector<std::string>{"missing"});
}

TEST_F(BrowseFolder, FileSystemOnlyRefusesTheDrivesLevel) {
  BROWSEINFOA info{};
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  // Starts as true, so the check after the dialog fails if the hook never got as far as reading
  // the button.
  bool ok_enabled = true;
  std::string chosen = browse(info, [&](HWND dialog) {
    LPITEMIDLIST drives = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives), S_OK);
    // FALSE as wparam says that lparam is an item id list; TRUE, used in the callback test below,
    // says that it is a path string.
    EXPECT_TRUE(SendMessageA(dialog, BFFM_SETSELECTIONA, FALSE, reinterpret_cast<LPARAM>(drives)));
    CoTaskMemFree(drives);
    ok_enabled = IsWindowEnabled(GetDlgItem(dialog, IDOK));
    EXPECT_EQ(list_line(dialog), "[My Computer]");
    // The command is sent straight to the dialog, past the disabled button. The empty result shows
    // that the dialog itself refuses this level too.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  });
  EXPECT_FALSE(ok_enabled);
  EXPECT_EQ(chosen, "");
}

TEST_F(BrowseFolder, TheCallbackHearsOfTheDialogAndDrivesIt) {
  struct Heard {
    UINT message;
    std::string path;
  };
  static std::vector<Heard> heard;
  heard.clear();
  BROWSEINFOA info{};
  info.ulFlags = BIF_STATUSTEXT;
  // A recognisable value that each callback must receive back as its last argument.
  info.lParam = 7;
  info.lpfn = [](HWND dialog, UINT message, LPARAM lparam, LPARAM data) {
    EXPECT_EQ(data, 7);
    // Only for BFFM_SELCHANGED is lparam an item id list, so the path is read for that message
    // alone.
    heard.push_back({message, message == BFFM_SELCHANGED ? path_of(reinterpret_cast<LPCITEMIDLIST>(lparam)) : ""});
    // The selection is made from within the first message, which is why BFFM_SELCHANGED with
    // D:\zed must be the second one heard and why the hook finds [zed] already selected.
    if (message == BFFM_INITIALIZED) {
      SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>("D:\\zed"));
      SendMessageA(dialog, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>("Pick one"));
    }
    return 0;
  };
  std::vector<std::string> in_alpha;
  std::string status, selected;
  std::string chosen = browse(info, [&](HWND dialog) {
    char text[64] = {};
    GetDlgItemTextA(dialog, stc2, text, sizeof text);
    status = text;
    selected = list_line(dialog);
    // A double click opens a folder; ".." goes back up with it selected.
    HWND box = GetDlgItem(dialog, lst1);
    auto lines = list_lines(dialog);
    auto alpha = std::find(lines.begin(), lines.end(), "[Alpha]") - lines.begin();
    SendMessageA(box, LB_SETCURSEL, WPARAM(alpha), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(lst1, LBN_DBLCLK), reinterpret_cast<LPARAM>(box));
    in_alpha = list_lines(dialog);
    SendMessageA(box, LB_SETCURSEL, 0, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(lst1, LBN_DBLCLK), reinterpret_cast<LPARAM>(box));
    EXPECT_EQ(list_line(dialog), "[Alpha]");
    // No path is given, so OK takes the current selection. That is Alpha, which going up left
    // selected.
    norv::desktop::answer_folder_dialog(dialog, "", IDOK);
  });
  EXPECT_EQ(status, "Pick one");
  EXPECT_EQ(selected, "[zed]");
  EXPECT_EQ(in_alpha, (std::vector<std::string>{"..", "[Deep]"}));
  EXPECT_EQ(chosen, "D:\\Alpha");
  // Stops the test before heard[0] and heard[1] are read from a list that is too short.
  ASSERT_GE(heard.size(), 2u);
  EXPECT_EQ(heard[0].message, BFFM_INITIALIZED);
  EXPECT_EQ(heard[1].message, BFFM_SELCHANGED);
  EXPECT_EQ(heard[1].path, "D:\\zed");
  EXPECT_EQ(heard.back().path, "D:\\Alpha");
}

// Answers a text in brackets for a missing key and another for a missing value or one that is not
// REG_SZ, so a failed comparison shows which it was.
std::string shell_folder_value(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return "(no key)";
  char value[MAX_PATH] = {};
  DWORD size = sizeof value, type = 0;
  LONG status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && type == REG_SZ ? std::string(value) : "(no value)";
}

TEST(ShellFoldersKey, ValuesAreTheFoldersTheShellShows) {
  struct Case {
    const char* value;
    int csidl;
  };
  for (const Case& c : {Case{"Desktop", CSIDL_DESKTOPDIRECTORY}, Case{"Programs", CSIDL_PROGRAMS},
                        Case{"Personal", CSIDL_PERSONAL}}) {
    SCOPED_TRACE(c.value);
    char path[MAX_PATH] = {};
    // TRUE asks for the folder to be created if it is missing, so the call does not depend on what
    // the host already has.
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, c.csidl, TRUE));
    EXPECT_EQ(shell_folder_value(c.value), path);
  }
  // The desktop the namespace shows is the "Desktop" value.
  char desktop[MAX_PATH] = {};
  LPITEMIDLIST empty = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &empty), S_OK);
  ASSERT_TRUE(SHGetPathFromIDListA(empty, desktop));
  CoTaskMemFree(empty);
  EXPECT_EQ(shell_folder_value("Desktop"), desktop);
}

TEST(ShellFoldersKey, AProcessStartedWithOtherFoldersWritesThem) {
  // The read comes first on purpose: the last check then proves that a process with the registry
  // already in use sees what another process writes later.
  EXPECT_NE(shell_folder_value("Desktop"), "(no key)");  // this process has opened the registry
  fs::path elsewhere = norv::test::fresh_dir("other-desktop");
  // The variable is set only around the start of the tool, which inherits it. It is removed before
  // the status is checked, so a failure can't leave it behind.
  setenv("XDG_DESKTOP_DIR", elsewhere.c_str(), 1);
  std::string output;
  int status = norv::test::run_tool({(norv::test::bin_dir() / "regtool").string(), "dump",
                                     "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"},
                                    &output);
  unsetenv("XDG_DESKTOP_DIR");
  ASSERT_EQ(status, 0) << output;
  // The host's root is drive C:, so a folder such as /tmp/x is expected as C:\tmp\x.
  std::string expected = "C:" + elsewhere.string();
  for (char& c : expected)
    if (c == '/') c = '\\';
  EXPECT_EQ(shell_folder_value("Desktop"), expected);
}

}  // namespace
