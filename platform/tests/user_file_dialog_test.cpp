// The open and save dialogs answered headless: the flags, a hook with a child template, the
// caller's buffer and Cancel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "shell/link_format.h"
#include "user_test_support.h"
#include "win/commdlg.h"
#include "win/file.h"

namespace {

using namespace user_test;

// CREATE_ALWAYS empties a file that is already there, so set-up can run repeatedly. The ASSERT
// needs a void function and leaves only this one, not the test that called it.
void make_file(const char* name) {
  HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
  CloseHandle(h);
}

// The request in ofn_ points into file_, and the message box answer captures the fixture itself,
// so TearDown removes both desktop callbacks before the fixture goes away.
class FileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test process has a drive of its own: the tests of this file run side by side, and a
    // shared folder would let one test's files stand open in another's set-up.
    drive_ = norv::test::fresh_dir("file-dialog-drive");
    // Has to be set before the first path on F: is used, since the folders and files below are
    // created there.
    setenv("NORV_DRIVE_F", drive_.c_str(), 1);
    CreateDirectoryA("F:\\fdlg", nullptr);
    CreateDirectoryA("F:\\fdlg\\Sub", nullptr);
    for (const char* name : {"F:\\fdlg\\Alpha.txt", "F:\\fdlg\\beta.TXT", "F:\\fdlg\\notes.doc", "F:\\fdlg\\Sub\\inner.txt"})
      make_file(name);
    // A shortcut to one of them.
    norv::platform::ShellLinkFields link;
    // The target's path is the only field filled in; the dialog tests use it to tell the shortcut
    // from the file it stands for.
    link.local_path = "F:\\fdlg\\notes.doc";
    const std::vector<std::uint8_t> bytes = norv::platform::write_shell_link(link);
    HANDLE h = CreateFileA("F:\\fdlg\\to notes.lnk", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    DWORD written = 0;
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(h);
    // An empty string in the buffer means no name is proposed, and the tests for declined choices
    // rely on the first character still being zero.
    std::memset(file_, 0, sizeof file_);
    ofn_.lStructSize = sizeof ofn_;
    // Pairs of label and pattern, each ended by a zero. The literal's own final zero follows the
    // last written one, and that double zero ends the list.
    ofn_.lpstrFilter = "Text files\0*.txt\0All files\0*.*\0";
    // Filters are counted from 1: 1 is the text files and 2 is all files.
    ofn_.nFilterIndex = 1;
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = sizeof file_;
    ofn_.lpstrInitialDir = "F:\\fdlg";
    // Assigned, not added to, so flags from an earlier table case vanish when SetUp runs again.
    ofn_.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
  }
  void TearDown() override {
    norv::desktop::set_modal_dialog_hook({});
    norv::desktop::set_message_box_answer({});
    unsetenv("NORV_DRIVE_F");
  }

  // Types `name` and presses `button` when the dialog is up; message boxes answer `box_answer`.
  void answer(std::string name, int button = IDOK, int box_answer = IDOK) {
    // Name and button are captured by value because the hook runs later, inside the dialog call,
    // when this function has already returned.
    norv::desktop::set_modal_dialog_hook([name, button](HWND dialog) {
      norv::desktop::answer_file_dialog(dialog, name, button);
    });
    // Keeps the text of each box in boxes_, which is how a test learns whether the dialog asked or
    // complained.
    norv::desktop::set_message_box_answer([this, box_answer](const std::string& text, const std::string&, UINT) {
      boxes_.push_back(text);
      return box_answer;
    });
  }

  std::filesystem::path drive_;
  char file_[256];
  OPENFILENAMEA ofn_{};
  std::vector<std::string> boxes_;
};

// One run of a dialog: what is typed under which flags, and what must come back. When the choice
// is not accepted, result is unused and the buffer must stay empty.
struct FlagCase {
  const char* what;
  DWORD flags;
  bool save;
  const char* typed;
  const char* default_ext;
  DWORD filter_index;
  int box_answer;
  bool chosen;
  std::string result;  // the whole block, zeros included
  int boxes;           // message boxes asked (at least one when nonzero)
};

TEST_F(FileDialog, FlagsDecideWhatIsAcceptedAndHowItIsReturned) {
  using namespace std::string_literals;
  // The s suffix keeps the zeros inside a result. Built from a plain literal, the block for
  // several names would stop after the folder.
  const FlagCase cases[] = {
      {"existing file, any case", OFN_FILEMUSTEXIST, false, "ALPHA.txt", nullptr, 1, IDOK, true, "F:\\fdlg\\ALPHA.txt\0"s, 0},
      {"missing file must exist", OFN_FILEMUSTEXIST, false, "gone.txt", nullptr, 1, IDOK, false, "", 1},
      {"missing file may be new", 0, false, "gone.txt", nullptr, 1, IDOK, true, "F:\\fdlg\\gone.txt\0"s, 0},
      {"missing folder must exist", OFN_PATHMUSTEXIST, false, "nowhere\\a.txt", nullptr, 1, IDOK, false, "", 1},
      {"overwrite declined", OFN_OVERWRITEPROMPT, true, "notes.doc", nullptr, 2, IDNO, false, "", 1},
      {"overwrite accepted", OFN_OVERWRITEPROMPT, true, "notes.doc", nullptr, 2, IDYES, true, "F:\\fdlg\\notes.doc\0"s, 1},
      {"overwrite without asking", 0, true, "notes.doc", nullptr, 2, IDOK, true, "F:\\fdlg\\notes.doc\0"s, 0},
      {"extension of the filter", 0, true, "report", "doc", 1, IDOK, true, "F:\\fdlg\\report.txt\0"s, 0},
      {"default extension", 0, true, "report", "doc", 2, IDOK, true, "F:\\fdlg\\report.doc\0"s, 0},
      {"typed extension kept", 0, true, "report.bin", "doc", 1, IDOK, true, "F:\\fdlg\\report.bin\0"s, 0},
      {"name in a sub-folder", OFN_FILEMUSTEXIST, false, "sub\\INNER.txt", nullptr, 1, IDOK, true,
       "F:\\fdlg\\sub\\INNER.txt\0"s, 0},
      {"several names", OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, false, "\"alpha.txt\" \"notes.doc\"", nullptr, 2,
       IDOK, true, "F:\\fdlg\0alpha.txt\0notes.doc\0\0"s, 0},
      {"one of several missing", OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, false, "\"alpha.txt\" \"gone.doc\"",
       nullptr, 2, IDOK, false, "", 1},
      {"a shortcut stands for its target", OFN_FILEMUSTEXIST, false, "to notes.lnk", nullptr, 2, IDOK, true,
       "F:\\fdlg\\notes.doc\0"s, 0},
      {"a shortcut as it is", OFN_FILEMUSTEXIST | OFN_NODEREFERENCELINKS, false, "to notes.lnk", nullptr, 2, IDOK, true,
       "F:\\fdlg\\to notes.lnk\0"s, 0},
      {"one name with multiple selection", OFN_ALLOWMULTISELECT, false, "\"alpha.txt\"", nullptr, 1, IDOK, true,
       "F:\\fdlg\\alpha.txt\0"s, 0},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework runs SetUp once per test, so each case repeats it by hand, with TearDown at
    // the end, to get fresh files, an empty buffer and the basic flags.
    SetUp();
    boxes_.clear();
    ofn_.Flags |= c.flags;
    // Set for every case, null included, because SetUp does not reset the default extension.
    ofn_.lpstrDefExt = c.default_ext;
    ofn_.nFilterIndex = c.filter_index;
    answer(c.typed, IDOK, c.box_answer);
    BOOL chosen = c.save ? GetSaveFileNameA(&ofn_) : GetOpenFileNameA(&ofn_);
    EXPECT_EQ(chosen != FALSE, c.chosen);
    // Zero in both outcomes: a name that is turned down counts as no choice, not as a failure of
    // the dialog.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    if (c.chosen) {
      // The explicit length compares the zeros as well, so the separators and the double zero at
      // the end of a block are checked.
      EXPECT_EQ(std::string(file_, c.result.size()), c.result);
      // True only for a block of several names, where another name follows the first zero. A
      // single path has its only zero at the end, even when multiple selection was allowed.
      if (c.flags & OFN_ALLOWMULTISELECT && c.result.find('\0') < c.result.size() - 1 &&
          c.result[c.result.find('\0') + 1] != '\0') {
        // The offset points at the first name after the folder: "F:\fdlg" has 7 characters, its
        // zero is at 7, and the names start at 8.
        EXPECT_EQ(ofn_.nFileOffset, c.result.find('\0') + 1);
      } else {
        // Without the closing zero, "F:\fdlg\report.txt" has its last backslash at 7 and its dot
        // at 14, so the offsets are 8 for the name and 15 for the extension.
        std::string path = c.result.substr(0, c.result.size() - 1);
        EXPECT_EQ(ofn_.nFileOffset, path.rfind('\\') + 1);
        EXPECT_EQ(ofn_.nFileExtension, path.rfind('.') + 1);
      }
    } else {
      EXPECT_EQ(file_[0], '\0');  // a declined choice leaves the buffer alone
    }
    if (c.boxes == 0) {
      // The streamed text is evaluated only when the check fails, so front() is not called on an
      // empty vector.
      EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    } else {
      EXPECT_FALSE(boxes_.empty());
    }
    TearDown();
  }
}

TEST_F(FileDialog, ReadOnlyBoxAndFileTitle) {
  // "beta.txt" needs 9 characters with its zero. With room for 8, seven letters and the zero
  // remain.
  char title[8];
  ofn_.lpstrFileTitle = title;
  ofn_.nMaxFileTitle = sizeof title;
  norv::desktop::set_modal_dialog_hook([](HWND dialog) {
    // Inside the lambda a failed ASSERT leaves the hook only; the test itself goes on with the
    // dialog call.
    ASSERT_NE(GetDlgItem(dialog, chx1), nullptr);
    CheckDlgButton(dialog, chx1, BST_CHECKED);
    norv::desktop::answer_file_dialog(dialog, "beta.txt", IDOK);
  });
  ASSERT_TRUE(GetOpenFileNameA(&ofn_));
  // The state of the box comes back to the caller as a flag in the same record.
  EXPECT_TRUE(ofn_.Flags & OFN_READONLY);
  EXPECT_STREQ(title, "beta.tx");  // cut to the caller's size, still ended
  // The name comes back as it was typed, although the file on the drive is spelled beta.TXT.
  EXPECT_STREQ(file_, "F:\\fdlg\\beta.txt");

  ofn_.Flags |= OFN_HIDEREADONLY;
  norv::desktop::set_modal_dialog_hook([](HWND dialog) {
    EXPECT_EQ(GetDlgItem(dialog, chx1), nullptr);
    norv::desktop::answer_file_dialog(dialog, "beta.txt", IDOK);
  });
  ASSERT_TRUE(GetOpenFileNameA(&ofn_));
}

// What the hook procedure saw, in order.
struct HookLog {
  // Kept as an address, so the test can check that the hook is handed the caller's own record and
  // not a copy.
  const OPENFILENAMEA* init_param = nullptr;
  HWND child = nullptr;
  std::vector<UINT> notes;
  // Grows in step with notes: entry i is the window that sent note i.
  std::vector<HWND> note_senders;
  // Written at every CDN_FILEOK, so it ends up holding the name of the last one.
  std::string file_at_ok;
  int rejections_left = 1;
};

// The hook procedure is a plain function and can capture nothing, so it shares this one log with
// the test, which must reset it before opening the dialog.
HookLog& hook_log() {
  static HookLog log;
  return log;
}

// Stores the initial arguments, then notes every WM_NOTIFY in order. A return of 0 leaves the
// message to the dialog's own handling.
UINT_PTR CALLBACK recording_hook(HWND child, UINT message, WPARAM, LPARAM lparam) {
  HookLog& log = hook_log();
  if (message == WM_INITDIALOG) {
    log.init_param = reinterpret_cast<const OPENFILENAMEA*>(lparam);
    log.child = child;
    return TRUE;
  }
  if (message != WM_NOTIFY) return 0;
  const auto* note = reinterpret_cast<const OFNOTIFYA*>(lparam);
  log.notes.push_back(note->hdr.code);
  log.note_senders.push_back(note->hdr.hwndFrom);
  if (note->hdr.code == CDN_FILEOK) {
    log.file_at_ok = note->pszFile;
    // The first OK is turned down: the dialog stays for the next one.
    if (log.rejections_left-- > 0) {
      // Turning down a name takes both a nonzero DWLP_MSGRESULT and a nonzero return. The counter
      // starts at 1, so the first OK finds 1 > 0 and is refused; the second finds 0 and passes.
      SetWindowLongPtrA(child, DWLP_MSGRESULT, 1);
      return TRUE;
    }
  }
  return 0;
}

// LB_GETTEXT is given no buffer size, so the entries have to be shorter than the 64 characters of
// text.
std::vector<std::string> list_items(HWND dialog) {
  std::vector<std::string> items;
  auto count = int(SendDlgItemMessageA(dialog, lst1, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[64] = {};
    SendDlgItemMessageA(dialog, lst1, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}

TEST_F(FileDialog, HookSeesNotificationsInOrderAndTemplateSitsBelow) {
  hook_log() = HookLog{};
  ofn_.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  ofn_.lpfnHook = recording_hook;
  ofn_.lpTemplateName = MAKEINTRESOURCEA(200);
  ofn_.lCustData = 42;
  norv::desktop::set_modal_dialog_hook([](HWND dialog) {
    HookLog& log = hook_log();
    // The child is already known here because its WM_INITDIALOG arrives before the modal hook
    // runs.
    ASSERT_NE(log.child, nullptr);
    // The hook procedure gets a child window of the dialog. Template controls are therefore looked
    // up in log.child and the standard ones in dialog.
    EXPECT_EQ(GetParent(log.child), dialog);
    // The template's controls exist and lie below every standard control.
    HWND repeat = GetDlgItem(log.child, 500);
    ASSERT_NE(repeat, nullptr);
    EXPECT_NE(GetDlgItem(log.child, 501), nullptr);
    RECT box{}, cancel{}, name{}, frame{};
    GetWindowRect(repeat, &box);
    GetWindowRect(GetDlgItem(dialog, IDCANCEL), &cancel);
    GetWindowRect(GetDlgItem(dialog, edt1), &name);
    GetWindowRect(dialog, &frame);
    // GetWindowRect answers in screen coordinates, so controls with different parents can be
    // compared directly.
    EXPECT_GE(box.top, cancel.bottom);
    EXPECT_GE(box.top, name.bottom);
    EXPECT_LE(box.bottom, frame.bottom);
    // The list holds the folder and the text files; the other type adds the rest.
    EXPECT_EQ(list_items(dialog), (std::vector<std::string>{"[..]", "[Sub]", "Alpha.txt", "beta.TXT"}));
    char folder[MAX_PATH] = {};
    SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
    EXPECT_STREQ(folder, "F:\\fdlg");
    // A click on a file, a change of type, then OK (turned down once, then the default button).
    SendDlgItemMessageA(dialog, lst1, LB_SETCURSEL, 2, 0);
    // Setting the selection by message does not notify the parent, so the test sends the
    // notification a real click would cause. Item 2 is Alpha.txt, after "[..]" and "[Sub]".
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(lst1, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, lst1)));
    char typed[64] = {};
    GetDlgItemTextA(dialog, edt1, typed, int(sizeof typed));
    EXPECT_STREQ(typed, "Alpha.txt");
    // The combo box counts from 0, so item 1 is filter 2, the value expected in nFilterIndex at
    // the end.
    SendDlgItemMessageA(dialog, cmb1, CB_SETCURSEL, 1, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, cmb1)));
    EXPECT_EQ(list_items(dialog), (std::vector<std::string>{"[..]", "[Sub]", "Alpha.txt", "beta.TXT", "notes.doc",
                                                               "to notes.lnk"}));
    // This is the OK that the hook procedure turns down, which is why the dialog must still be
    // visible afterwards.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    EXPECT_TRUE(IsWindowVisible(dialog));
  });
  ASSERT_TRUE(GetOpenFileNameA(&ofn_)) << CommDlgExtendedError();
  HookLog& log = hook_log();
  EXPECT_EQ(log.init_param, &ofn_);
  // CDN_FILEOK appears twice: once for the refused OK and once for the accepted one.
  EXPECT_EQ(log.notes, (std::vector<UINT>{CDN_INITDONE, CDN_FOLDERCHANGE, CDN_SELCHANGE, CDN_TYPECHANGE, CDN_FILEOK,
                                          CDN_FILEOK}));
  for (HWND sender : log.note_senders) EXPECT_NE(sender, nullptr);
  EXPECT_EQ(log.file_at_ok, "F:\\fdlg\\Alpha.txt");
  EXPECT_STREQ(file_, "F:\\fdlg\\Alpha.txt");
  EXPECT_EQ(ofn_.nFilterIndex, 2u);
}

TEST_F(FileDialog, NameLongerThanTheBufferReportsTheSizeNeeded) {
  // The array is larger than the size given to the dialog, and the x characters beyond that size
  // show whether anything was written past it.
  char small[40];
  std::memset(small, 'x', sizeof small);
  small[0] = '\0';
  ofn_.lpstrFile = small;
  ofn_.nMaxFile = 10;
  answer("alpha.txt");
  EXPECT_FALSE(GetOpenFileNameA(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  WORD needed = 0;
  // The size needed comes back in the first two bytes of the name buffer, copied out because a
  // char array need not be aligned for a WORD.
  std::memcpy(&needed, small, sizeof needed);
  // 7 for the folder, 1 for the backslash, 9 for the name and 1 for the zero make 18, more than
  // the 10 allowed.
  EXPECT_EQ(needed, std::strlen("F:\\fdlg\\alpha.txt") + 1);
  for (std::size_t i = 10; i < sizeof small; ++i) EXPECT_EQ(small[i], 'x') << i;

  // Several names count the whole block.
  std::memset(small, 'x', sizeof small);
  small[0] = '\0';
  ofn_.nMaxFile = 20;
  ofn_.Flags |= OFN_ALLOWMULTISELECT;
  answer("\"alpha.txt\" \"beta.txt\"");
  EXPECT_FALSE(GetOpenFileNameA(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  std::memcpy(&needed, small, sizeof needed);
  // The folder with its zero takes 8, "alpha.txt" 10, "beta.txt" 9 and the closing zero 1: 28 in
  // all, more than the 20 allowed.
  EXPECT_EQ(needed, std::strlen("F:\\fdlg") + 1 + 10 + 9 + 1);
  for (std::size_t i = 20; i < sizeof small; ++i) EXPECT_EQ(small[i], 'x') << i;
}

TEST_F(FileDialog, CancelUnansweredAndBadCallsReturnFalse) {
  std::strcpy(file_, "start.txt");
  answer("alpha.txt", IDCANCEL);
  EXPECT_FALSE(GetOpenFileNameA(&ofn_));
  // FALSE with an error of 0 is how a caller tells Cancel from a failed call.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_STREQ(file_, "start.txt");

  // Nobody answers: the empty name makes OK do nothing, and Cancel ends it.
  norv::desktop::set_modal_dialog_hook({});
  file_[0] = '\0';
  EXPECT_FALSE(GetSaveFileNameA(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), 0u);

  // Each bad call starts from a new copy of the good record, so only the one change made to it can
  // explain the error.
  OPENFILENAMEA bad = ofn_;
  bad.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileNameA(&bad));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
  bad = ofn_;
  bad.Flags |= OFN_ENABLEHOOK;
  bad.lpfnHook = nullptr;
  EXPECT_FALSE(GetOpenFileNameA(&bad));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_NOHOOK);
  bad = ofn_;
  bad.Flags |= OFN_ENABLETEMPLATE;
  bad.lpTemplateName = MAKEINTRESOURCEA(999);
  EXPECT_FALSE(GetOpenFileNameA(&bad));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_FINDRESFAILURE);
  bad = ofn_;
  // The shorter record of the older layout is a valid size too, so this call opens the dialog and
  // needs an answer ready.
  bad.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  answer("alpha.txt");
  EXPECT_TRUE(GetOpenFileNameA(&bad));
}

}  // namespace
