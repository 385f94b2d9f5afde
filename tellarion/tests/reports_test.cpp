/*
 * Drives a program object through its report calls and compares three results: the value-only
 * lines in the log, the text, title and flags of the message box, and the bool handed back to the
 * caller. Message boxes are answered by a recorder that has to be alive while the report is made,
 * and the warning dialogs by a modal hook that plays the user. Reports made during play mode wait
 * in a queue, so those tests switch play mode off before flushing. The programs write into folders
 * from fresh_dir, and expected texts come mostly from the module's string table.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "tellarion/program_base.h"
#include "tellarion/settings_keys.h"
#include "tellarion/tellarion_show.h"
#include "tellarion/warning_dialogs.h"
#include "test_host.h"
#include "test_paths.h"
#include "win/resource.h"
#include "win/user_constants.h"
#include "win/user_dialog.h"

namespace tellarion {
namespace {

using test::TestHostProgram;

// Loads a string from the running module, so expectations follow the resource text instead of
// repeating it. LoadStringA returns 0 for an id that is not there, which becomes an empty string,
// and cuts a text that does not fit the buffer.
std::string S(UINT id) {
  char text[1100] = {};
  int length = LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
  return std::string(text, std::size_t(length > 0 ? length : 0));
}

struct Box {
  std::string text, title;
  UINT flags = 0;
};

// Records every box and answers with `answer`.
class BoxRecorder {
 public:
  // The hook captures this, so the recorder must stay where it was built until its destructor
  // runs. The answer is copied into the lambda and stays the same for the recorder's whole life.
  explicit BoxRecorder(int answer) {
    norv::desktop::set_message_box_answer([this, answer](const std::string& text, const std::string& title, UINT flags) {
      boxes.push_back(Box{text, title, flags});
      return answer;
    });
  }
  // Clears the hook before boxes goes away; a later message box would otherwise push into a
  // destroyed vector.
  ~BoxRecorder() { norv::desktop::set_message_box_answer(nullptr); }
  std::vector<Box> boxes;
};

// The log lines (value-only entries) written after the three head entries.
std::vector<std::string> ReportLines(ProgramBase& program) {
  std::vector<std::string> lines;
  // Entries with a key are passed over, so a test can compare the result with the report lines
  // alone.
  for (const auto& entry : program.log().entries())
    if (entry.key.empty()) lines.push_back(entry.value);
  return lines;
}

// One call of ReportError and its outcome. The answer is what the box returns, expected is what
// ReportError makes of it: IDOK and IDYES give true, IDCANCEL and IDNO give false. The heading and
// hResult lines are built from kind and code in the loop, so log lists just what follows them.
struct ReportCase {
  const char* name;
  std::uint32_t code;
  bool ask;
  bool is_mail;
  int answer;
  bool expected;
  std::vector<std::string> log;  // after the head and hResult lines
  std::string kind;
  std::string body;
  UINT flags;  // 0: no box
};

// Runs one report per row. The last digit of the flags follows the Win32 button sets: 0x4011
// offers OK and Cancel, 0x4034 and 0x4014 offer Yes and No, and the rows without ask end in 0 for
// a lone OK.
TEST(ReportsTest, EachKindOfReportLogsShowsAndAnswers) {
  // Two rows spell this mode name out inside their question, so a different string 70 stops the
  // test here instead of failing later in a less obvious place.
  const std::string mode = S(70);
  ASSERT_EQ(mode, "256 colors");
  const ReportCase cases[] = {
      {"missing content with ask, Cancel", 0xE8110001, true, false, IDCANCEL, false,
       {"    Tellarion Error:  Missing content file"}, "Error",
       "Missing content file.\n\nA file listed in the show was not found on the disk.\n"
       "Tellarion will highlight the item and show its properties.",
       0x4011},
      {"missing content with ask, OK", 0xE8110002, true, false, IDOK, true,
       {"    Tellarion Error:  Invalid content file"}, "Error", S(643), 0x4011},
      {"system error number: success in the log, an error box", 2, false, false, IDOK, true,
       {"    Microsoft Windows Error:  File not found"}, "Success", S(131), 0x4010},
      {"minor version warning", 0x68110001, false, false, IDOK, true,
       {"    Tellarion Warning:  Show Minor Version high"}, "Information", S(514), 0x4030},
      {"package warning with ask, No", 0x68110003, true, false, IDNO, false,
       {"    Tellarion Packager Warning:  Missing content"}, "Information", S(515), 0x4034},
      {"any other code with ask asks about the play mode", 0x80004005, true, false, IDYES, true,
       {"    COM Error:  Fail"}, "Error", S(152) + "\n\nWould you like to use 256 colors anyway?", 0x4014},
      {"the same answered No", 0x80004005, true, false, IDNO, false, {"    COM Error:  Fail"}, "Error",
       S(152) + "\n\nWould you like to use 256 colors anyway?", 0x4014},
      {"facility fallback", 0x80030002, false, false, IDOK, true, {"    Microsoft Storage error"}, "Error",
       S(139) + S(129) + S(34), 0x4010},
      {"unknown facility", 0x85550001, false, false, IDOK, true, {"    Error"}, "Error", S(128) + S(34), 0x4010},
      {"engine code fallback", 0xE81000FF, false, false, IDOK, true, {"    Vireo Error"}, "Error", S(320) + S(34), 0x4010},
      {"no display modes without an engine", 0xE8100011, false, false, IDOK, true,
       {"    Vireo Error:  No usable display modes"}, "Error", S(329), 0x4010},
      {"mail success", 0, false, true, IDOK, true, {"    MAPI Success:  Success"}, "Success", "Message sent.", 0x4030},
      {"mail 8", 8, false, true, IDOK, true, {"    MAPI Error:  Too many sessions"}, "Error",
       "Message not sent:  Too many sessions open.", 0x4010},
      {"mail 3", 3, false, true, IDOK, true, {"    MAPI Error:  Login failure"}, "Error",
       "Message not sent:  Login failure.", 0x4010},
      {"mail 7 has no text line", 7, false, true, IDOK, true, {}, "Error", "Message not sent:  ", 0x4010},
  };
  // The program and the recorder are built anew for each row, so log lines and boxes of one row
  // cannot be counted in the next.
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestHostProgram program(norv::test::fresh_dir("reports"));
    // Set to true first, so that the false expected after the report shows a change. It is
    // expected in every row, mail success included.
    program.set_engine_ready(true);
    BoxRecorder recorder(c.answer);
    EXPECT_EQ(program.ReportError(HRESULT(c.code), "TellarionShow::Test", "tlrnshow", 12, nullptr, true, c.ask, c.is_mail),
              c.expected);
    // The kind depends on more than the number. Without mail it fits the top two bits of the code:
    // 0x68110001 starts with 01 and is Information, 0xE8110001 with 11 and 0x80004005 with 10 are
    // Error, and 2 is Success. As a mail result, 8 is an Error although its top bits are zero.
    std::vector<std::string> expected_log = {c.kind + " reported by TellarionShow::Test in tlrnshow at line 12"};
    char result_line[40];
    // Eight digits with leading zeros, so code 2 is expected as 0x00000002. The text takes 24
    // characters and fits the array.
    std::snprintf(result_line, sizeof result_line, "    hResult = 0x%08X", unsigned(c.code));
    expected_log.push_back(result_line);
    // The mail 7 row adds nothing here, so its whole log is the heading and the hResult line.
    expected_log.insert(expected_log.end(), c.log.begin(), c.log.end());
    EXPECT_EQ(ReportLines(program), expected_log);
    // An assertion that ends the test, because the next checks read boxes[0] and would run off an
    // empty vector.
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, c.body);
    EXPECT_EQ(recorder.boxes[0].flags, c.flags);
    // Both bits have to be compared, since 0x30 contains 0x10. For 0x4011 the mask leaves 0x10 and
    // the title says Error; for 0x4034 it leaves 0x30 and the title says Warning.
    EXPECT_EQ(recorder.boxes[0].title, (c.flags & 0x30) == 0x10 ? "Tellarion Error   " : "Tellarion Warning   ");
    EXPECT_FALSE(program.IsEngineReady());
    EXPECT_EQ(std::uint32_t(program.GetLastResult()), c.code);
  }
}

// A file the engine could not open is named to the user after the code's own text; other
// reports keep their text in the log only.
TEST(ReportsTest, TheFileTheEngineCouldNotOpenIsNamedInTheMessage) {
  const std::string file = "Unable to open file:  C:\\Shows\\Effects\\Iris.nfx";
  // The first row differs from the third in its code and from the second in its detail; the box
  // gains the file line just when code 0xE8100016 comes with a text.
  const struct {
    const char* name;
    std::uint32_t code;
    const char* detail;
    std::string body;
  } cases[] = {
      {"unable to open, with the file", 0xE8100016, file.c_str(), S(320) + S(34) + "\n\n" + file},
      {"unable to open, no text", 0xE8100016, nullptr, S(320) + S(34)},
      {"another engine code keeps its text", 0xE8100025, file.c_str(), S(335)},
      {"a content file's text stays in the log", 0xE8110002, "Invalid graphic file:  C:\\a.jpg", S(643)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHostProgram program(norv::test::fresh_dir("reports"));
    BoxRecorder recorder(IDOK);
    // Queued while the show plays, shown when it has ended, as the player shows it.
    program.QueueReport(HRESULT(c.code), "TellarionShow::PlayDVE", "tlrnshow", 22, c.detail);
    program.FlushQueuedReports(true);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, c.body);
    const std::vector<std::string> lines = ReportLines(program);
    // Without a detail the last line is something else, so there is nothing to compare. With one,
    // the detail closes the report in the log even when the box leaves it out.
    if (c.detail != nullptr) {
      EXPECT_EQ(lines.back(), std::string("    ") + c.detail);
    }
  }
}

// Logging and reporting are switched by separate levels, and the recorder answers IDNO throughout,
// so a true result shows that no box was asked.
TEST(ReportsTest, LevelsDecideWhatIsLoggedAndShown) {
  TestHostProgram program(norv::test::fresh_dir("levels"));
  BoxRecorder recorder(IDNO);
  program.set_logging_level(0);
  // Logging level 0 silences the log but not the box: the question is still put and IDNO comes
  // back as false.
  EXPECT_FALSE(program.ReportError(HRESULT(0x80004005), "A::B", "f", 1, "detail", true, true, false));
  EXPECT_TRUE(ReportLines(program).empty());
  EXPECT_EQ(recorder.boxes.size(), 1u);

  program.set_logging_level(1);
  program.set_reporting_level(0);
  // With reporting level 0 the log is written in full, no box is added to the one from before, and
  // the result is true, so the caller carries on as if the user had agreed.
  EXPECT_TRUE(program.ReportError(HRESULT(0x80004005), "A::B", "f", 1, "detail", true, true, false));
  EXPECT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(ReportLines(program), (std::vector<std::string>{"Error reported by A::B in f at line 1",
                                                            "    hResult = 0x80004005", "    COM Error:  Fail",
                                                            "    detail"}));
  program.set_reporting_level(1);
  // Both levels are on again, but the sixth argument is false, which is enough to suppress the
  // box; ask then has no effect and the result is true.
  EXPECT_TRUE(program.ReportError(HRESULT(0x80004005), "A::B", "f", 1, nullptr, false, true, false));
  EXPECT_EQ(recorder.boxes.size(), 1u);
}

TEST(ReportsTest, DisplayFailureBoxes) {
  TestHostProgram program(norv::test::fresh_dir("display"));
  BoxRecorder recorder(IDOK);
  TellarionShow& show = *program.show();
  // No mode summary holds a failure flag yet, so there is nothing to show and the result is true.
  EXPECT_TRUE(program.ReportDisplayInitFailure());
  EXPECT_TRUE(recorder.boxes.empty());

  ModeSummary mode;
  // Two flags at once give a box that joins three strings with blank lines and leave 0xE811000D as
  // the last result. The single flag further down gives one string and 0xE811000B.
  mode.failure_flags = 0x10 | 0x800;
  show.SetModeSummary(0, mode);
  EXPECT_TRUE(program.ReportDisplayInitFailure());
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].text, S(487) + "\n\n" + S(489) + "\n\n" + S(490));
  EXPECT_EQ(recorder.boxes[0].flags, 0x4010u);
  EXPECT_EQ(std::uint32_t(program.GetLastResult()), 0xE811000Du);

  // One flag, found in the 15- and 16-bit results when the 8-bit one has none.
  show.SetModeSummary(0, ModeSummary{});
  // The assignment replaces the two earlier flags, so slot 2 carries exactly one while slot 0 has
  // just been emptied.
  mode.failure_flags = 0x1000;
  show.SetModeSummary(2, mode);
  program.ReportDisplayInitFailure();
  // The recorder still holds the first box, so the new one is read from the back.
  EXPECT_EQ(recorder.boxes.back().text, S(485));
  EXPECT_EQ(std::uint32_t(program.GetLastResult()), 0xE811000Bu);
  EXPECT_TRUE(ReportLines(program).empty());  // nothing is logged
}

// Walks through the two flag bits: 0x2 without 0x4 warns about speed, 0x4 without 0x2 gives other
// warnings, and 0x6 with both set gives none. The same mode variable is changed and stored again
// for each step.
TEST(ReportsTest, PlayModeWarnings) {
  TestHostProgram program(norv::test::fresh_dir("playmode"));
  TellarionShow& show = *program.show();
  ModeSummary mode;
  mode.bits_per_pixel = 16;
  mode.flags = 0x2;  // free of emulation, not fast enough
  mode.refresh_type = 2;
  show.SetModeSummary(2, mode);
  {
    // Recorders live in their own blocks here, so one has released the hook before the next sets a
    // different answer.
    BoxRecorder recorder(IDNO);
    EXPECT_FALSE(program.ReportPlayModeWarnings(2, true));
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, S(75) + S(76) + "\n\nWould you like to use High Color (16-bit) anyway?");
    // The call with ask adds the question and the Yes and No buttons (0x4034); the later call
    // without it ends after the warnings and has a lone OK (0x4030).
    EXPECT_EQ(recorder.boxes[0].flags, 0x4034u);
    EXPECT_EQ(std::uint32_t(program.GetLastResult()), 0x6810003Cu);
    EXPECT_EQ(ReportLines(program), (std::vector<std::string>{
                                        "PlayMode Warnings:  640x480x16",
                                        "    Vireo Warning:  Display hardware may be too slow to run smoothly"}));
  }
  mode.bits_per_pixel = 8;
  mode.flags = 0x4;
  mode.refresh_type = 1;
  mode.refresh_rate = 72.4;
  show.SetModeSummary(0, mode);
  {
    BoxRecorder recorder(IDOK);
    EXPECT_TRUE(program.ReportPlayModeWarnings(0, false));
    ASSERT_EQ(recorder.boxes.size(), 1u);
    std::string refresh = S(86);
    // Fills the placeholders by hand as the formatting would: no decimals are kept, so the rate
    // 72.4 becomes 72. Both placeholders must be in string 86, because replace throws when find
    // returns npos.
    refresh.replace(refresh.find("%s"), 2, "256 colors");
    refresh.replace(refresh.find("%0.0lf"), 6, "72");
    EXPECT_EQ(recorder.boxes[0].text, S(82) + "\n\n" + S(83) + S(84) + "\n\n" + refresh + S(87));
    EXPECT_EQ(recorder.boxes[0].flags, 0x4030u);
    EXPECT_EQ(std::uint32_t(program.GetLastResult()), 0x68110002u);
  }
  mode.flags = 0x6;
  mode.refresh_type = 3;
  show.SetModeSummary(1, mode);
  BoxRecorder none(IDOK);
  // With both bits set and refresh type 3 no box comes up and the result is true, even though ask
  // is true.
  EXPECT_TRUE(program.ReportPlayModeWarnings(1, true));
  EXPECT_TRUE(none.boxes.empty());
}

TEST(ReportsTest, ReportsWhileFullScreenAreQueuedAndFlushedInOrder) {
  TestHostProgram program(norv::test::fresh_dir("queue"));
  BoxRecorder recorder(IDCANCEL);
  program.show()->SetInPlayMode(true);
  // During play mode the call returns true at once, although the recorder would have answered
  // IDCANCEL, and neither log nor box sees the report yet.
  EXPECT_TRUE(program.ReportError(HRESULT(0xE8110001), "A::First", "f", 1, nullptr, true, true, false));
  EXPECT_TRUE(program.ReportError(HRESULT(0x68110001), "A::Second", "f", 2, "why", true, true, false));
  EXPECT_TRUE(recorder.boxes.empty());
  EXPECT_TRUE(ReportLines(program).empty());
  EXPECT_EQ(program.queued_report_count(), 2u);
  // Play mode has to end before the flush, which then logs and shows the reports in the order they
  // came.
  program.show()->SetInPlayMode(false);
  EXPECT_TRUE(program.FlushQueuedReports(true));
  ASSERT_EQ(recorder.boxes.size(), 2u);
  // The report was made with ask, yet the flags are 0x4010 and not 0x4011: the caller has long
  // gone on, so there is no answer to wait for.
  EXPECT_EQ(recorder.boxes[0].flags, 0x4010u);  // shown without ask
  EXPECT_EQ(recorder.boxes[1].flags, 0x4030u);
  auto lines = ReportLines(program);
  // Three lines for the first report (heading, hResult, text) and four for the second, whose
  // detail "why" comes last at index 6.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "Error reported by A::First in f at line 1");
  EXPECT_EQ(lines[3], "Information reported by A::Second in f at line 2");
  EXPECT_EQ(lines[6], "    why");
  EXPECT_EQ(program.queued_report_count(), 0u);
}

TEST(ReportsTest, TheShowThreadAndTheInterfaceThreadReportTogether) {
  TestHostProgram program(norv::test::fresh_dir("threads"));
  // Set before the thread starts, so that each report from either side goes into the queue. No
  // recorder is installed in this test.
  program.show()->SetInPlayMode(true);
  constexpr int kEach = 200;
  // Holds the show thread back until both loops can run side by side; without it the thread might
  // finish before the other loop begins.
  std::atomic<bool> go{false};
  std::thread show_thread([&] {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < kEach; ++i) program.ReportError(HRESULT(0xE8100025), "Show::Play", "tlrnshow", i, nullptr, true, false, false);
  });
  go = true;
  for (int i = 0; i < kEach; ++i) {
    program.QueueReport(HRESULT(0x68110001), "Ui::Step", "tlrnui", i, nullptr);
    // Goes straight into the log and does not count as a queued report, so the log and the queue
    // are both in use while the other thread reports.
    program.AppendLogLine("interface line");
  }
  // The count is read after the join, when no more reports can arrive.
  show_thread.join();
  EXPECT_EQ(program.queued_report_count(), std::size_t(2 * kEach));
  program.show()->SetInPlayMode(false);
  // Keeps the flush from showing 400 boxes; the reports are still logged.
  program.set_reporting_level(0);
  program.FlushQueuedReports(true);
  // 200 interface lines plus 400 reports of three lines each, 1400 in all. A lost or torn entry
  // would change the sum.
  EXPECT_EQ(ReportLines(program).size(), std::size_t(kEach + 2 * kEach * 3));
}

// A press of OK or Yes makes the dialog return 1, Cancel or No returns 0. The key is the setting
// that the check box writes.
struct DialogCase {
  int number;
  const char* key;
  int press;
  INT_PTR expected;
};

TEST(ReportsTest, WarningDialogsWriteTheirKeys) {
  const DialogCase cases[] = {
      {1, keys::kShowWarning1, IDOK, 1},
      {3, keys::kShowWarning3, IDCANCEL, 0},
      {5, keys::kShowWarning5, IDYES, 1},
      {5, keys::kShowWarning5, IDNO, 0},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.number);
    test::DrainMessages();
    auto folder = norv::test::fresh_dir("dialogs");
    TestHostProgram program(folder);
    ASSERT_TRUE(program.Initialize());
    // Starts as true so that the check for false also fails when the hook was not called at all.
    bool was_checked = true;
    norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
      was_checked = IsDlgButtonChecked(dialog, kDoNotShowAgain) == BST_CHECKED;
      CheckDlgButton(dialog, kDoNotShowAgain, BST_CHECKED);
      // CheckDlgButton changes the mark without notifying the dialog, so the click is sent by
      // hand.
      SendMessageA(dialog, WM_COMMAND, kDoNotShowAgain, 0);
      // Has to come before the press that ends the dialog. Help leaves the error subject in the
      // log, which is checked below.
      if (c.number == 3) SendMessageA(dialog, WM_COMMAND, 9, 0);  // Help
      SendMessageA(dialog, WM_COMMAND, WPARAM(c.press), 0);
    });
    EXPECT_EQ(ShowWarningDialog(program, c.number), c.expected);
    // The hook refers to locals of this loop pass, so it is removed before they go out of scope.
    norv::desktop::set_modal_dialog_hook(nullptr);
    EXPECT_FALSE(was_checked);
    std::string value;
    EXPECT_TRUE(program.settings().GetString(c.key, &value));
    // The setting says whether to show the warning, the reverse of the box: a checked box stores
    // "false". This holds for the rows answered with Cancel and No as well.
    EXPECT_EQ(value, "false");
    EXPECT_FALSE(program.warning_enabled(c.number));
    if (c.number == 3) {
      std::string subject;
      EXPECT_TRUE(program.log().GetString(keys::kLogErrorSubject, &subject));
      EXPECT_EQ(subject, "Tellarion Error Report (Error #E8110003)   ");
      // The subject has to be in the log file on disk too, not just in the log object.
      EXPECT_NE(test::ReadBytes(folder / "TellarionLog.txt").find("Error Subject=Tellarion Error Report"), std::string::npos);
    }
    // Clearing the box writes "true" again.
    program.SetWarningEnabled(c.number, true);
    program.settings().GetString(c.key, &value);
    EXPECT_EQ(value, "true");
  }
}

}  // namespace
}  // namespace tellarion
