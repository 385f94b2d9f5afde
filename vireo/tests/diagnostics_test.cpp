// The engine's logs: report lines byte for byte, the error limit, the written-paths table and
// the choice of the log folder.
#include <gtest/gtest.h>

#include "base/diagnostics.h"
#include "base/message_texts.h"
#include "log_test_support.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

using test::Crlf;
using test::FileText;
using test::LogTest;
using test::WindowsPath;

TEST_F(LogTest, ReportLinesMatchTheirGoldenText) {
  struct Case {
    HRESULT code;
    const char* module;
    int line;
    const char* expected;  // empty: nothing is written
  };
  // The top bit of the code chooses Error or Warning, and the decimal number is the low 16 bits:
  // 0xe8100034 ends in 0x34, which is 52. S_FALSE is not zero but still writes nothing.
  const Case cases[] = {
      {S_OK, "Routines", 1, ""},
      {S_FALSE, "Routines", 1, ""},
      {VIREO_W_DISPLAY_EMULATED, "Routines", 120,
       "\nWarning: 0x6810003b = 59 at line 120 in \"Routines\"\nFACILITY Norv Vireo Engine\n"
       "ErrorMessage=\"Some display hardware requirements must be emulated.\"\n\n"},
      {VIREO_E_NO_VXD, "SysInfo", 7,
       "\nError: 0xe8100034 = 52 at line 7 in \"SysInfo\"\nFACILITY Norv Vireo Engine\n"
       "ErrorMessage=\"Unable to load required \".VXD\" file\"\n\n"},
      // A code of the engine's facility without a text: only the facility line.
      {static_cast<HRESULT>(0xE81000FFu), "Helpers", 33,
       "\nError: 0xe81000ff = 255 at line 33 in \"Helpers\"\nFACILITY Norv Vireo Engine\n\n"},
      // A system code takes the system's text, cut at its line break.
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "Registry", 9,
       "\nError: 0x80070002 = 2 at line 9 in \"Registry\"\nFACILITY_WIN32\n"
       "ErrorMessage=\"The system cannot find the file specified.\"\n\n"},
      {static_cast<HRESULT>(0x88760091u), "Images", 400,
       "\nError: 0x88760091 = 145 at line 400 in \"Images\"\nFACILITY DIRECTDRAW\n\n"},
  };
  // The log grows from case to case, so the expected text grows with it, and a stray write by an
  // earlier case fails the comparison too.
  std::string expected;
  for (const Case& c : cases) {
    // Report hands its code back unchanged, so a caller can report and return in one statement.
    EXPECT_EQ(Report(c.code, c.module, c.line), c.code);
    expected += c.expected;
    EXPECT_EQ(Excerpt(), Crlf(expected)) << std::hex << c.code;
  }
  // Without a code there is no facility line, and no blank lines are put around the entry.
  ReportText("Unable to access CPU's RDTSC register", "Routines", 88);
  expected += "Error: = \"Unable to access CPU's RDTSC register\" @ line 88 in \"Routines\"\n";
  EXPECT_EQ(Excerpt(), Crlf(expected));
}

TEST_F(LogTest, TextsAddedByOtherPartsOfTheLibraryAreFound) {
  // Static storage keeps the table alive after the test ends, however AddMessageTexts holds on to
  // it. The second line of the text must not reach the log, as the message is cut at its line
  // break.
  static constexpr MessageText kMixerTexts[] = {{0xE8200003u, "Sound file cannot be opened.\nSecond line"}};
  AddMessageTexts(kMixerTexts);
  Report(static_cast<HRESULT>(0xE8200003u), "Mixer", 5);
  EXPECT_EQ(Excerpt(), Crlf("\nError: 0xe8200003 = 3 at line 5 in \"Mixer\"\nFACILITY Norv Simple Audio\n"
                            "ErrorMessage=\"Sound file cannot be opened.\"\n\n"));
}

TEST_F(LogTest, NothingIsWrittenWhilePrintingIsOff) {
  SetPrinting(false);
  // Print answers 1 when the text is dropped and 0 when it is written.
  EXPECT_EQ(Print("hidden\n"), 1);
  Report(VIREO_E_FILE_OPEN, "Routines", 1);
  SetPrinting(true);
  EXPECT_EQ(Print("shown %d\n", 3), 0);
  // The hidden texts are lost for good; switching printing on again does not bring them back.
  EXPECT_EQ(Excerpt(), "shown 3\r\n");
}

TEST_F(LogTest, TheThousandthErrorEndsTheLog) {
  // Stops one error short of the limit, so that the next one is the thousandth.
  for (int i = 0; i < 999; ++i) Report(VIREO_E_FILE_READ, "Routines", i);
  const std::string before = Excerpt();
  // This one comes through ReportText, which shows that both kinds of report share one count. It
  // is still written in full, and the closing notice follows it.
  ReportText("last", "Routines", 1000);
  EXPECT_EQ(Excerpt(), before + Crlf("Error: = \"last\" @ line 1000 in \"Routines\"\n"
                                     "\n;***** TOO MANY ERRORS *****\n\n"));
  const std::string full = Excerpt();
  // Past the limit both functions leave the log untouched.
  Report(VIREO_E_FILE_READ, "Routines", 1001);
  ReportText("more", "Routines", 1002);
  EXPECT_EQ(Excerpt(), full);
  // Plain prints are not errors and still go on.
  Print("after\n");
  EXPECT_EQ(Excerpt(), full + "after\r\n");
}

TEST_F(LogTest, SixteenPathsAtMostAndTheFirstWriteStartsAfresh) {
  // The error log is one path already.
  for (int i = 0; i < 16; ++i) {
    // With the error log counted, log0 to log14 fill the sixteen places, and log15 is the first
    // path refused.
    SetTarget(WindowsPath(folder_ / ("log" + std::to_string(i) + ".txt")));
    Print("line %d\n", i);
  }
  EXPECT_EQ(FileText(folder_ / "log14.txt"), "line 14\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "log15.txt"));  // the 17th path

  // A file left from an earlier process is replaced by the first write, then appended to.
  std::ofstream(folder_ / "old.txt") << "old text";
  // Empties the table of written paths. It is full at this point, so without the reset old.txt
  // would be refused instead of replaced.
  ResetLogsForTesting();
  OpenLogs();
  SetTarget(WindowsPath(folder_ / "old.txt"));
  Print("one\n");
  Print("two\n");
  EXPECT_EQ(FileText(folder_ / "old.txt"), "one\r\ntwo\r\n");
}

TEST_F(LogTest, LogsLiveInTheCurrentFolderAndLeaveOtherFilesAlone) {
  std::ofstream(folder_ / "tmp.tmp") << "the user's";
  // Makes the next OpenLogs choose the folder again, now with the user's tmp.tmp already in it.
  ResetLogsForTesting();
  OpenLogs();
  OpenLogs();  // later calls change nothing
  EXPECT_EQ(LogFolder(), WindowsPath(folder_) + "\\");
  EXPECT_EQ(ErrorLogPath(), WindowsPath(folder_ / "vireoErr.txt"));
  EXPECT_EQ(AnalysisLogPath(), WindowsPath(folder_ / "vireoLog.txt"));
  // The heading stands there once although OpenLogs ran twice.
  EXPECT_EQ(FileText(folder_ / "vireoErr.txt"), "\r\n[vireoErr.txt:]\r\n");
  EXPECT_EQ(FileText(folder_ / "tmp.tmp"), "the user's");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_)) ++files;
  // The analysis log has a path already but no file yet, otherwise there would be three.
  EXPECT_EQ(files, 2u);  // tmp.tmp and vireoErr.txt: the probe left nothing behind
}

TEST(FacilityName, Table) {
  struct Case {
    std::uint32_t code;
    const char* name;
  };
  // The names end in a line break because they go into the log as whole lines. Neighbouring codes
  // mark where a name stops: 0xE811 has its own name, 0xE812 and 0xE81F share one, and 0xE823
  // between two known facilities is unknown.
  const Case cases[] = {
      {0x00000000, "FACILITY_NULL\n"},         {0x80010106, "FACILITY_RPC\n"},
      {0x80030002, "FACILITY_STORAGE\n"},      {0x80040154, "FACILITY_ITF\n"},
      {0x8007000E, "FACILITY_WIN32\n"},        {0x800C0005, "FACILITY_INTERNET\n"},
      {0xE8300001, "FACILITY Unknown!\n"},     {0xE8000001, "FACILITY ravelink driver\n"},
      {0xE80E0001, "FACILITY PropertySets\n"}, {0xE8100001, "FACILITY Norv Vireo Engine\n"},
      {0xE8110001, "FACILITY Tellarion\n"},    {0xE8120001, "FACILITY Vireo Engine\n"},
      {0xE81F0001, "FACILITY Vireo Engine\n"}, {0xE8200001, "FACILITY Norv Simple Audio\n"},
      {0xE8230001, "FACILITY Unknown!\n"},     {0xE8240001, "FACILITY Norv Structured Storage\n"},
      {0x88760005, "FACILITY DIRECTDRAW\n"},   {0x88780005, "FACILITY DIRECTSOUND\n"},
      {0xE8ED0001, "FACILITY Editor/Switcher Application\n"},
      {0x80050001, "FACILITY Unknown!\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FacilityName(static_cast<HRESULT>(c.code)), c.name) << std::hex << c.code;
}

}  // namespace
}  // namespace vireo
