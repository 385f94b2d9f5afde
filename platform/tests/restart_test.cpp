// Restart-time work: the pending-operations list that MoveFileExA(MOVEFILE_DELAY_UNTIL_REBOOT)
// fills, WinInit.ini's "[Rename]" section, and a restart applying both.
#include <vector>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kernel/files/path_map.h"
#include "norv/file_fault_test.h"
#include "norv/restart.h"
#include "norv/test_support.h"
#include "restart/pending_operations.h"
#include "restart/wininit_rename.h"
#include "win/file.h"

namespace {

namespace fs = std::filesystem;
using norv::platform::to_windows_path;
using norv::platform::restart::PendingKind;
using norv::platform::restart::PendingOperation;

// Reads the list from disk on each call, so a test compares what MoveFileExA really recorded and
// not a copy held in memory.
std::vector<PendingOperation> pending() {
  return norv::platform::restart::parse_pending_operations(
      norv::test::file_text(norv::platform::restart::pending_operations_file()));
}

TEST(PendingOperations, LinesReadAndWriteBack) {
  struct Case {
    const char* name;
    const char* line;
    PendingOperation operation;
  };
  // Fields are separated by tabs, so a path may hold spaces. A line that cannot be taken as an
  // operation becomes `unreadable`, with its whole text in the first path and the second left
  // empty. That covers an unknown word, a wrong number of paths, and an empty or relative path. A
  // trailing carriage return is dropped and does not become part of the path.
  const Case cases[] = {
      {"rename", "rename\tC:\\a\tC:\\b", {PendingKind::rename, "C:\\a", "C:\\b"}},
      {"replace", "replace\tC:\\a b\tD:\\c", {PendingKind::replace, "C:\\a b", "D:\\c"}},
      {"delete", "delete\tC:\\x.tmp", {PendingKind::remove, "C:\\x.tmp", ""}},
      {"carriage return", "delete\tC:\\x.tmp\r", {PendingKind::remove, "C:\\x.tmp", ""}},
      {"unknown word", "move\tC:\\a\tC:\\b", {PendingKind::unreadable, "move\tC:\\a\tC:\\b", ""}},
      {"rename without target", "rename\tC:\\a", {PendingKind::unreadable, "rename\tC:\\a", ""}},
      {"delete with target", "delete\tC:\\a\tC:\\b", {PendingKind::unreadable, "delete\tC:\\a\tC:\\b", ""}},
      {"empty path", "delete\t", {PendingKind::unreadable, "delete\t", ""}},
      {"relative path", "delete\tx.tmp", {PendingKind::unreadable, "delete\tx.tmp", ""}},
  };
  for (const Case& c : cases) {
    // The comment and the blank line in front must yield no entry, so the size of 1 below shows
    // that they were skipped and that the unreadable cases were not.
    const auto list = norv::platform::restart::parse_pending_operations(std::string("; comment\n\n") + c.line + "\n");
    ASSERT_EQ(list.size(), 1u) << c.name;
    EXPECT_EQ(list[0], c.operation) << c.name;
    // Written back, every line reads the same, the ones not understood included.
    const std::string text = norv::platform::restart::format_pending_operations(list);
    // Lists are compared, not text, because the comment and blank line have no entry in the list
    // to be written from.
    EXPECT_EQ(norv::platform::restart::parse_pending_operations(text), list) << c.name;
  }
}

TEST(PendingOperations, ARepeatedOperationIsAddedOnlyWhenSomethingElseTouchedItsFiles) {
  const PendingOperation remove_a{PendingKind::remove, "C:\\A", ""};
  const PendingOperation rename_b_to_a{PendingKind::rename, "C:\\B", "C:\\a"};
  const PendingOperation remove_c{PendingKind::remove, "C:\\C", ""};
  struct Case {
    const char* name;
    std::vector<PendingOperation> before;
    PendingOperation added;
    std::size_t size_after;
  };
  // A repeat is dropped as long as nothing after its earlier entry names the same file. Deleting C
  // between two deletes of A changes nothing for A, so the list stays at 2. Renaming B onto A puts
  // a new file there, so the second delete is needed and the list grows to 3. That rename spells
  // the path "C:\a" against "C:\A", so paths have to match without regard to case.
  const Case cases[] = {
      {"new", {remove_c}, remove_a, 2},
      {"same as the last", {remove_a}, remove_a, 1},
      {"same, others between", {remove_a, remove_c}, remove_a, 2},
      {"same, its file renamed onto since", {remove_a, rename_b_to_a}, remove_a, 3},
  };
  for (const Case& c : cases) {
    auto list = c.before;
    norv::platform::restart::add_pending_operation(list, c.added);
    EXPECT_EQ(list.size(), c.size_after) << c.name;
    // A new operation goes to the end, since the order decides the outcome. A dropped repeat must
    // not be moved there either: after {remove_a, remove_c} the last entry is still remove_c.
    EXPECT_EQ(list.back(), c.size_after > c.before.size() ? c.added : c.before.back()) << c.name;
  }
}

// Gives each test a fresh folder holding one file, as the current directory, and a pending list
// that does not exist yet.
class DelayedMove : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = norv::test::fresh_dir("delayed");
    // The list lives at one fixed path and not in the test's folder, so entries left by an earlier
    // test would otherwise show up in pending().
    fs::remove(norv::platform::restart::pending_operations_file());
    // Relative names passed to MoveFileExA resolve against this folder, which lets the tests check
    // that full paths are recorded.
    ASSERT_TRUE(SetCurrentDirectoryA(to_windows_path(folder_).c_str()));
    // The capital F matters: tests ask for "file.dat" too, so the lookup must ignore case.
    norv::test::write_file(folder_ / "File.dat", "data");
  }
  // Keeps the spelling of `name`, because the recorded paths are compared with it letter by
  // letter.
  std::string win(const std::string& name) const { return to_windows_path(folder_) + "\\" + name; }
  fs::path folder_;
};

TEST_F(DelayedMove, RecordsFullPathsAndTouchesNothing) {
  ASSERT_TRUE(MoveFileExA("file.dat", "later.dat", MOVEFILE_DELAY_UNTIL_REBOOT));
  // The replace flag turns the entry into `replace`, and the ".." is resolved before recording:
  // the expected target lies directly in the parent folder.
  ASSERT_TRUE(MoveFileExA("file.dat", "..\\up.dat", MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
  // With the delay flag, a null target asks for the file to be deleted at the restart.
  ASSERT_TRUE(MoveFileExA(win("File.dat").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExA(win("File.dat").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));  // asked twice, kept once
  // Four calls leave three entries, in the order asked. Each path keeps the case the caller typed,
  // "file.dat" or "File.dat", and does not take the one on disk.
  const std::vector<PendingOperation> expected = {
      {PendingKind::rename, win("file.dat"), win("later.dat")},
      {PendingKind::replace, win("file.dat"), to_windows_path(folder_.parent_path()) + "\\up.dat"},
      {PendingKind::remove, win("File.dat"), ""},
  };
  EXPECT_EQ(pending(), expected);
  EXPECT_EQ(norv::test::file_text(folder_ / "File.dat"), "data");
  EXPECT_FALSE(fs::exists(folder_ / "later.dat"));
}

TEST_F(DelayedMove, RefusesWhatCouldNeverBeDone) {
  struct Case {
    const char* name;
    const char* existing;
    const char* target;
    DWORD flags;
    DWORD error;
  };
  // Requests are checked when they are made, not at the restart: the source must exist, the target
  // name must be valid, and copying cannot be combined with the delay.
  const Case cases[] = {
      {"missing file", "absent.dat", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT, ERROR_FILE_NOT_FOUND},
      {"missing folder", "absent\\x.dat", "y.dat", MOVEFILE_DELAY_UNTIL_REBOOT, ERROR_PATH_NOT_FOUND},
      {"no file named", nullptr, "y.dat", MOVEFILE_DELAY_UNTIL_REBOOT, ERROR_INVALID_PARAMETER},
      {"with copying allowed", "file.dat", "y.dat", MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_COPY_ALLOWED,
       ERROR_INVALID_PARAMETER},
      {"target name invalid", "file.dat", "a|b", MOVEFILE_DELAY_UNTIL_REBOOT, ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    // Clears the code left by the case before, so a call that fails without setting an error
    // cannot pass on an old value.
    SetLastError(0);
    EXPECT_FALSE(MoveFileExA(c.existing, c.target, c.flags)) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  // SetUp removed the list, so its absence here shows that no refused request wrote anything.
  EXPECT_FALSE(fs::exists(norv::platform::restart::pending_operations_file()));
}

TEST_F(DelayedMove, ALineNotUnderstoodOutlivesScheduleAndRestart) {
  // Planted before the delete is scheduled, so the line has to survive both the update of the list
  // and the restart.
  norv::test::write_file(norv::platform::restart::pending_operations_file(), "frobnicate\tC:\\x\n");
  fs::create_directory(folder_ / "Empty");
  ASSERT_TRUE(MoveFileExA(win("Empty").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  const norv::restart::RestartReport report = norv::restart::restart_machine();
  // The delete succeeds, yet the report is not complete, because one line is still waiting in the
  // list.
  EXPECT_FALSE(report.complete);
  // Reported in list order: the planted line comes first, then the delete added after it.
  const std::vector<std::string> expected = {
      "kept a line of the pending operations that is not understood: frobnicate\tC:\\x (error 13)",
      "deleted " + win("Empty")};
  EXPECT_EQ(report.lines, expected);
  EXPECT_FALSE(fs::exists(folder_ / "Empty"));
  // The finished delete has left the list; the line that could not be carried out stays word for
  // word.
  const std::vector<PendingOperation> left = {{PendingKind::unreadable, "frobnicate\tC:\\x", ""}};
  EXPECT_EQ(pending(), left);
}

TEST(WinInitRename, LinesGoToTheEndOfTheRenameSection) {
  const std::string line = "NUL=C:\\VIREOS~1.DAT";
  struct Case {
    const char* name;
    std::string before;
    bool keep_one;
    std::string after;
  };
  // The section is found whatever its case or leading spaces, and is created after a blank line if
  // there is none. The new line goes before the next section header, and bare line feeds come out
  // as CR LF. With `keep_one` an equal line, compared without regard to case, stops the addition;
  // without it the line is added again.
  const Case cases[] = {
      {"empty file", "", true, "[Rename]\r\nNUL=C:\\VIREOS~1.DAT\r\n"},
      {"no section", "[Other]\nx=1\n", true, "[Other]\r\nx=1\r\n\r\n[Rename]\r\nNUL=C:\\VIREOS~1.DAT\r\n"},
      {"section last", "[rename]\r\nNUL=C:\\A.TMP\r\n", true, "[rename]\r\nNUL=C:\\A.TMP\r\nNUL=C:\\VIREOS~1.DAT\r\n"},
      {"section before another", "  [Rename]\nNUL=C:\\A.TMP\n[Next]\ny=2\n", false,
       "  [Rename]\r\nNUL=C:\\A.TMP\r\nNUL=C:\\VIREOS~1.DAT\r\n[Next]\r\ny=2\r\n"},
      {"line there, one kept", "[Rename]\r\nnul=c:\\vireos~1.dat\r\n[Next]\r\n", true,
       "[Rename]\r\nnul=c:\\vireos~1.dat\r\n[Next]\r\n"},
      {"line there, added again", "[Rename]\r\nnul=c:\\vireos~1.dat\r\n[Next]\r\n", false,
       "[Rename]\r\nnul=c:\\vireos~1.dat\r\nNUL=C:\\VIREOS~1.DAT\r\n[Next]\r\n"},
      {"a long line kept whole", "[Rename]\n" + std::string(1500, 'x') + "\n", true,
       "[Rename]\r\n" + std::string(1500, 'x') + "\r\n" + line + "\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(norv::platform::restart::add_wininit_line(c.before, line, c.keep_one), c.after) << c.name;
  // The target stands left of the equals sign and the source right; a null target becomes NUL,
  // which means delete.
  EXPECT_EQ(norv::restart::wininit_line("C:\\A.DAT", nullptr), "NUL=C:\\A.DAT");
  EXPECT_EQ(norv::restart::wininit_line("C:\\A.DAT", "C:\\B.DAT"), "C:\\B.DAT=C:\\A.DAT");
}

TEST(WinInitRename, RestartReadsEveryRenameSection) {
  const std::string text =
      "[Rename]\r\nNUL=C:\\A.TMP\r\n; note\r\n C:\\NEW.DLL = C:\\OLD.DLL \r\nno equals\r\n=C:\\X\r\n"
      "[Other]\r\nNUL=C:\\NOT.THIS\r\n[RENAME]\r\nnul=C:\\B.TMP\r\n";
  // Three entries come from two [Rename] sections, in file order. The comment, the line without an
  // equals sign, the one with an empty target and the line under [Other] give none, and the spaces
  // around NEW.DLL and OLD.DLL are trimmed.
  const auto renames = norv::platform::restart::read_wininit_renames(text);
  ASSERT_EQ(renames.size(), 3u);
  EXPECT_EQ(renames[0].target, "NUL");
  EXPECT_EQ(renames[0].source, "C:\\A.TMP");
  EXPECT_EQ(renames[1].target, "C:\\NEW.DLL");
  EXPECT_EQ(renames[1].source, "C:\\OLD.DLL");
  EXPECT_EQ(renames[2].target, "nul");
  EXPECT_EQ(renames[2].source, "C:\\B.TMP");
}

TEST(WinInitRename, TheFileIsReplacedWhole) {
  const fs::path folder = norv::test::fresh_dir("wininit");
  const std::string windows = to_windows_path(folder);
  using norv::restart::RepeatedLine;
  // X is asked for twice with `keep_one` and ends up once; Y is asked for twice with `add` and
  // ends up twice.
  ASSERT_TRUE(norv::restart::add_wininit_line(windows, "NUL=C:\\X.DAT", RepeatedLine::keep_one));
  ASSERT_TRUE(norv::restart::add_wininit_line(windows, "NUL=C:\\X.DAT", RepeatedLine::keep_one));
  ASSERT_TRUE(norv::restart::add_wininit_line(windows, "NUL=C:\\Y.DAT", RepeatedLine::add));
  ASSERT_TRUE(norv::restart::add_wininit_line(windows, "NUL=C:\\Y.DAT", RepeatedLine::add));
  EXPECT_EQ(norv::test::file_text(folder / "WinInit.ini"), "[Rename]\r\nNUL=C:\\X.DAT\r\nNUL=C:\\Y.DAT\r\nNUL=C:\\Y.DAT\r\n");
  const auto files_in_folder = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
  };
  EXPECT_EQ(files_in_folder(), std::vector<std::string>{"WinInit.ini"}) << "no temporary file is left";

  // When the new text cannot be written, the file stays as it was and nothing is left beside it.
  norv::files::fail_nth_write(1, windows);
  EXPECT_FALSE(norv::restart::add_wininit_line(windows, "NUL=C:\\Z.DAT", RepeatedLine::add));
  // Cleared before the checks, so the fault cannot reach later file work in this program.
  norv::files::clear_file_faults();
  EXPECT_EQ(files_in_folder(), std::vector<std::string>{"WinInit.ini"});
  EXPECT_EQ(norv::test::file_text(folder / "WinInit.ini"), "[Rename]\r\nNUL=C:\\X.DAT\r\nNUL=C:\\Y.DAT\r\nNUL=C:\\Y.DAT\r\n");
  // The folder must already exist; a missing one makes the call fail.
  EXPECT_FALSE(norv::restart::add_wininit_line(windows + "\\missing", "NUL=C:\\X.DAT", RepeatedLine::add));
}

}  // namespace
