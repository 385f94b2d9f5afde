// The delete routines on a mapped drive, the user played by the message-box answer and the modal
// dialog hook: the read-only dialog's three buttons, a system file stopping the walk, the folder
// question, subfolders without recursion, and links deleted without touching what they point at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rvx/delete_routines.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "text/duplicate_string.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/user_dialog.h"

namespace fs = std::filesystem;

namespace {

// The fixture maps drive D to a fresh folder and plays the user: message boxes get box_answer_,
// and dialogs take their answers from the list given to answer_dialogs. The texts asked are kept
// in boxes_ and questions_, which add up over a whole test, so a test that calls the routines
// twice checks both calls' questions together. Files are made through the host's filesystem but
// named to the routines by their D: paths.
class Delete : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = norv::test::fresh_dir("rvx_delete");
    setenv("NORV_DRIVE_D", drive_.c_str(), 1);
    norv::desktop::set_message_box_answer([this](const std::string& text, const std::string& caption, UINT type) {
      EXPECT_EQ(type, MB_YESNO);
      boxes_.push_back(caption + ": " + text);
      // Read when the box opens, so a test can change the answer between two calls.
      return box_answer_;
    });
  }
  // Both hooks hold a pointer to this fixture, so they must be cleared before it is destroyed.
  void TearDown() override {
    norv::desktop::set_modal_dialog_hook({});
    norv::desktop::set_message_box_answer({});
    unsetenv("NORV_DRIVE_D");
  }

  // Every dialog 101 that opens records its question and is answered with the next of `answers`.
  void answer_dialogs(std::vector<int> answers) {
    answers_ = std::move(answers);
    norv::desktop::set_modal_dialog_hook([this](HWND dialog) {
      char text[512] = "";
      GetDlgItemTextA(dialog, 1001, text, int(sizeof text));
      questions_.push_back(text);
      // The question is already recorded, so size() - 1 is this dialog's index. With answers {3},
      // the first dialog gets 3; the second finds size 2 above 1 and gets IDCANCEL, so an
      // unexpected dialog is answered too.
      const int id = questions_.size() <= answers_.size() ? answers_[questions_.size() - 1] : IDCANCEL;
      // Posted, not sent: the command waits in the queue until the dialog handles its messages.
      PostMessageA(dialog, WM_COMMAND, WPARAM(id), 0);
    });
  }

  fs::path make_file(const std::string& relative, DWORD attributes = 0) {
    const fs::path path = drive_ / relative;
    fs::create_directories(path.parent_path());
    norv::test::write_file(path, "x");
    if (attributes != 0) {
      EXPECT_TRUE(SetFileAttributesA(windows(relative).c_str(), attributes));
    }
    return path;
  }
  // "pics/a.jpg" becomes "D:\pics\a.jpg"; a leading slash would give two backslashes after the
  // colon.
  static std::string windows(std::string relative) {
    for (char& c : relative) {
      if (c == '/') c = '\\';
    }
    return "D:\\" + relative;
  }

  fs::path drive_;
  int box_answer_ = IDYES;
  std::vector<std::string> boxes_;
  std::vector<int> answers_;
  std::vector<std::string> questions_;
};

TEST_F(Delete, TheReadOnlyDialogAsksWithThePathAndCancelKeepsTheFile) {
  const fs::path file = make_file("keep.txt", FILE_ATTRIBUTE_READONLY);
  answer_dialogs({IDCANCEL, IDYES});
  // Cancel also returns 0, so the result cannot tell a kept file from a deleted one; the file
  // itself has to be looked at.
  EXPECT_EQ(rvx::DeleteWithConfirmation("D:\\keep.txt", false, true, false), 0u);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(rvx::DeleteWithConfirmation("D:\\keep.txt", false, true, false), 0u);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(questions_, (std::vector<std::string>(
                            2, "Are you sure you want to delete the read-only file D:\\keep.txt?")));
  // The read-only question replaces the ordinary one.
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(Delete, YesToAllTakesEveryReadOnlyFileOfTheWalkAfterOneQuestion) {
  for (const char* name : {"pics/a.jpg", "pics/b.jpg", "pics/c.jpg"}) make_file(name, FILE_ATTRIBUTE_READONLY);
  // One answer for three read-only files: a second dialog would be recorded and answered IDCANCEL.
  answer_dialogs({3});
  EXPECT_EQ(rvx::DeleteWithConfirmation("D:\\pics", true, true, true), 0u);
  EXPECT_FALSE(fs::exists(drive_ / "pics"));
  EXPECT_EQ(questions_, (std::vector<std::string>{"Are you sure you want to delete the read-only file D:\\pics\\a.jpg?"}));
  EXPECT_EQ(boxes_, (std::vector<std::string>{
                        "Confirm Folder Delete: Are you sure you want to delete the folder D:\\pics and all its contents?"}));

  // Yes To All lasts one call: the next read-only file is asked about again.
  make_file("again.txt", FILE_ATTRIBUTE_READONLY);
  // The answer list is used up by now, so this dialog gets IDCANCEL and the file stays. The
  // question comes although the third argument is false.
  EXPECT_EQ(rvx::DeleteWithConfirmation("D:\\again.txt", false, false, false), 0u);
  EXPECT_EQ(questions_.size(), 2u);
  EXPECT_TRUE(fs::exists(drive_ / "again.txt"));
}

TEST_F(Delete, ASystemFileStopsTheWalkWithTheEntriesBeforeItGone) {
  make_file("box/a.txt");
  make_file("box/b.txt");
  make_file("box/c.sys", FILE_ATTRIBUTE_SYSTEM);
  make_file("box/d.txt");
  // The expected leftovers depend on the entries being walked in name order: a and b go, c.sys
  // stops the walk, and d is not reached.
  EXPECT_EQ(rvx::DeleteWithConfirmation("D:\\box", true, false, true), ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(fs::exists(drive_ / "box/a.txt"));
  EXPECT_FALSE(fs::exists(drive_ / "box/b.txt"));
  EXPECT_TRUE(fs::exists(drive_ / "box/c.sys"));
  EXPECT_TRUE(fs::exists(drive_ / "box/d.txt"));
}

TEST_F(Delete, FoldersFollowTheQuestionTheRecursionAndTheRemoveFlag) {
  // In the second row a.txt goes but f/sub stays, so f cannot be removed and the call returns
  // ERROR_DIR_NOT_EMPTY. The third row empties f and returns 0, since removing the folder was not
  // asked for.
  struct Case {
    const char* what;
    int answer;
    bool recurse;
    bool remove_folder;
    DWORD result;
    bool folder_left;
    bool file_left;
    bool sub_left;
  } cases[] = {
      {"No keeps everything", IDNO, true, true, 0, true, true, true},
      {"a subfolder without recursion", IDYES, false, true, ERROR_DIR_NOT_EMPTY, true, false, true},
      {"emptied but kept", IDYES, true, false, 0, true, false, false},
      {"removed whole", IDYES, true, true, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(drive_ / "f");
    make_file("f/a.txt");
    make_file("f/sub/b.txt");
    box_answer_ = c.answer;
    EXPECT_EQ(rvx::DeleteWithConfirmation("D:\\f", c.recurse, true, c.remove_folder), c.result);
    EXPECT_EQ(fs::exists(drive_ / "f"), c.folder_left);
    EXPECT_EQ(fs::exists(drive_ / "f/a.txt"), c.file_left);
    EXPECT_EQ(fs::exists(drive_ / "f/sub"), c.sub_left);
  }
}

TEST_F(Delete, AFileAsksConfirmFileDeleteAndMissingPathsGiveTheirError) {
  make_file("one.txt");
  box_answer_ = IDNO;
  EXPECT_EQ(rvx::DeleteWithConfirmation("D:\\one.txt", false, true, true), 0u);
  EXPECT_TRUE(fs::exists(drive_ / "one.txt"));
  box_answer_ = IDYES;
  EXPECT_EQ(rvx::DeleteWithConfirmation("D:\\one.txt", false, true, true), 0u);
  EXPECT_FALSE(fs::exists(drive_ / "one.txt"));
  EXPECT_EQ(boxes_, (std::vector<std::string>(2, "Confirm File Delete: Are you sure you want to delete D:\\one.txt?")));
  // The call before deleted this file. A missing file and a missing folder give different codes.
  EXPECT_EQ(rvx::DeleteWithConfirmation("D:\\one.txt", false, true, true), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(rvx::DeleteFolderContents("D:\\nowhere", true), ERROR_PATH_NOT_FOUND);
}

TEST_F(Delete, LinksAreDeletedWithoutTouchingWhatTheyPointAt) {
  const fs::path outside = norv::test::fresh_dir("rvx_delete_outside");
  norv::test::write_file(outside / "precious.txt", "keep");
  // The target is made read-only so that a delete looking through the link would find that
  // attribute and ask; questions_ has to stay empty.
  fs::permissions(outside / "precious.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  make_file("walk/a.txt");
  fs::create_directory_symlink(outside, drive_ / "walk/to_folder");
  fs::create_symlink(outside / "precious.txt", drive_ / "walk/to_file");
  // This target is never made; the link must still be deleted, or the folder could not be removed.
  fs::create_symlink(outside / "gone", drive_ / "walk/dangling");
  fs::create_directory_symlink(outside, drive_ / "top_link");

  answer_dialogs({});
  EXPECT_EQ(rvx::DeleteWithConfirmation("D:\\walk", true, false, true), 0u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(drive_ / "walk")));
  // A link named directly goes too, as a file.
  EXPECT_EQ(rvx::DeleteWithConfirmation("D:\\top_link", true, false, true), 0u);
  // A plain exists(path) would follow the link and report on its target; symlink_status looks at
  // the link itself.
  EXPECT_FALSE(fs::exists(fs::symlink_status(drive_ / "top_link")));
  EXPECT_TRUE(questions_.empty());
  EXPECT_EQ(norv::test::file_text(outside / "precious.txt"), "keep");
  // The read-only target kept its attribute.
  EXPECT_EQ(fs::status(outside / "precious.txt").permissions() & fs::perms::owner_write, fs::perms::none);
  fs::permissions(outside / "precious.txt", fs::perms::owner_write, fs::perm_options::add);
}

TEST(DuplicateString, CopiesTheTextOrAnEmptyOneAndCountsTheTerminator) {
  std::string holder = "old";
  // Six letters and the terminator make 7. A null source empties the holder and counts 1.
  EXPECT_EQ(rvx::DuplicateString(holder, "picons"), 7u);
  EXPECT_EQ(holder, "picons");
  EXPECT_EQ(rvx::DuplicateString(holder, nullptr), 1u);
  EXPECT_EQ(holder, "");
}

}  // namespace
