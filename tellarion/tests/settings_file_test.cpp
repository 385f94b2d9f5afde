/*
 * Checks the settings file object from text to entries and back: loading lines, typed reads and
 * writes, saving to disk, and the log helpers built on the same class. Most tests fill an object
 * from a file, a stream or the setters, then compare the whole written text, which shows the order
 * of the entries as well as their values. Keys match without regard to case, and setting an
 * existing key moves its line to the end. A path has to be accepted before Load or Save can
 * succeed.
 */
#include "tellarion/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "norv/test_support.h"
#include "tellarion/log_layout.h"
#include "tellarion/text_file.h"
#include "test_paths.h"

namespace tellarion {
namespace {

using test::QuotedWinPath;
using test::ReadBytes;
using test::WinPath;
using test::WriteBytes;

// Gives the entries with plain LF line ends, while Save puts CR LF on disk, so the two texts are
// not interchangeable.
std::string Written(const SettingsFile& file) {
  TextWriter writer;
  file.WriteToStream(&writer);
  return writer.text();
}

// One file text, one lookup and the full text expected when the entries are written again. The
// written text shows what loading dropped, such as comments and lines without an equals sign.
struct LoadCase {
  const char* name;
  const char* file;          // on disk (LF or CR LF)
  const char* key;           // looked up after loading (may be null)
  const char* value;         // expected value; null: absent
  const char* written;       // the text WriteToStream gives
};

const LoadCase kLoadCases[] = {
    {"blanks before the key belong to it", "  Logging Level=2\n", "Logging Level", nullptr,
     "  Logging Level=2\n"},
    {"blanks around the equals sign are dropped", "Logging Level  =  2\n", "Logging Level", "2",
     "Logging Level=2\n"},
    {"blanks after the value stay", "Use IconSaver=No \r\n", "Use IconSaver", "No ", "Use IconSaver=No \n"},
    {"the later of two lines wins, written once at its place", "A=1\nB=2\na=3\n", "A", "3", "B=2\na=3\n"},
    {"a first non-blank semicolon is a comment", "  ;Key=1\nK;ey=2\n", "K;ey", "2", "K;ey=2\n"},
    {"a comment key is not read", "  ;Key=1\n", ";Key", nullptr, ""},
    {"an equals sign at the start gives a value-only line", "=just a value\nX=1\n", "X", "1",
     "just a value\nX=1\n"},
    {"a line without an equals sign is ignored", "no equals here\nX=1\n", "X", "1", "X=1\n"},
    {"CR LF and LF read alike", "A=1\r\nB=2\n", "B", "2", "A=1\nB=2\n"},
    {"an empty file gives nothing", "", "A", nullptr, ""},
    {"the last line needs no line end", "A=1\nB=2", "B", "2", "A=1\nB=2\n"},
};

TEST(SettingsFileTest, LoadsLinesAsTheTableSays) {
  auto folder = norv::test::fresh_dir("settings_load");
  for (const LoadCase& c : kLoadCases) {
    SCOPED_TRACE(c.name);
    WriteBytes(folder / "s.ini", c.file);
    SettingsFile file;
    ASSERT_TRUE(file.SetPath(WinPath(folder / "s.ini").c_str()));
    ASSERT_TRUE(file.Load());
    // A marker that has to survive a failed lookup: GetString leaves its output alone when the key
    // is absent.
    std::string value = "untouched";
    bool found = file.GetString(c.key, &value);
    EXPECT_EQ(found, c.value != nullptr);
    EXPECT_EQ(value, c.value ? c.value : "untouched");
    EXPECT_EQ(Written(file), c.written);
  }
}

TEST(SettingsFileTest, LongLinesAreSplitAndValuesCut) {
  // Longer than one read of a line can hold, so the value is cut at kMaxText and the remainder is
  // taken as a line of its own.
  std::string long_value(1500, 'v');
  TextReader reader("K=" + long_value + "\n");
  SettingsFile file;
  ASSERT_TRUE(file.LoadFromStream(&reader));
  std::string value;
  ASSERT_TRUE(file.GetString("K", &value));
  EXPECT_EQ(value.size(), SettingsFile::kMaxText);
  // The rest of the line (from character 1024 on) holds no "=", so it adds nothing.
  EXPECT_EQ(file.entry_count(), 1u);

  // "K=" and 1021 letters fill the first 1023 characters. The next piece then begins exactly at
  // "X=tail" and is read as a separate entry.
  TextReader split("K=" + std::string(1021, 'v') + "X=tail\n");
  SettingsFile second;
  second.LoadFromStream(&split);
  EXPECT_TRUE(second.GetString("X", &value));
  EXPECT_EQ(value, "tail");
}

// What each typed read makes of one text. A number is taken from the start of the text as far as
// it goes, so "2abc" is 2, and "1.5e2" is 1 as a long but 150 as a double.
struct TypedCase {
  const char* text;
  bool has_bool;
  bool bool_value;
  std::int32_t long_value;
  double double_value;
};

TEST(SettingsFileTest, TypedGettersFollowTheRuntimeConversions) {
  const TypedCase cases[] = {
      {"TRUE", true, true, 0, 0.0},   {"false", true, false, 0, 0.0}, {"2abc", false, false, 2, 2.0},
      {"-17", false, false, -17, -17.0}, {"1.5e2", false, false, 1, 150.0}, {"yes", false, false, 0, 0.0},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.text);
    SettingsFile file;
    file.SetString("K", c.text);
    // Starts as true so that a text other than true or false can be seen to leave it unchanged.
    bool b = true;
    EXPECT_EQ(file.GetBool("K", &b), c.has_bool);
    EXPECT_EQ(b, c.has_bool ? c.bool_value : true);
    std::int32_t l = 99;
    // Succeeds whenever the key exists: "yes" holds no number and still returns true with 0.
    // Callers cannot tell that from a stored zero.
    EXPECT_TRUE(file.GetLong("K", &l));
    EXPECT_EQ(l, c.long_value);
    double d = 99;
    EXPECT_TRUE(file.GetDouble("k", &d));
    EXPECT_DOUBLE_EQ(d, c.double_value);
  }
  SettingsFile empty;
  std::int32_t l = 5;
  EXPECT_FALSE(empty.GetLong("K", &l));
  // For an absent key the result is false and the caller's default of 5 stays.
  EXPECT_EQ(l, 5);
}

TEST(SettingsFileTest, SettersWriteTheirTextForms) {
  SettingsFile file;
  file.SetBool("B", true);
  file.SetLong("L", -42);
  file.SetDouble("D", 0.5);
  file.SetDouble("W", 3.0);
  file.SetString("S", nullptr);
  file.SetString(nullptr, "line one");
  file.SetString("", "line two");
  // A whole double keeps its point, so 3.0 is written as "3.". A null value gives an empty one,
  // and a null or empty key gives a line holding the value alone; such lines do not replace each
  // other.
  EXPECT_EQ(Written(file), "B=true\nL=-42\nD=0.5\nW=3.\nS=\nline one\nline two\n");
  file.SetLong("B", 7);  // changing a value moves its line to the end
  EXPECT_EQ(Written(file), "L=-42\nD=0.5\nW=3.\nS=\nline one\nline two\nB=7\n");
  // Removes "L" by its lower-case name, so the second call finds nothing left to remove.
  EXPECT_TRUE(file.RemoveKey("l"));
  EXPECT_FALSE(file.RemoveKey("L"));
  EXPECT_FALSE(file.RemoveKey(nullptr));
}

TEST(SettingsFileTest, PathsAreRefusedRatherThanCut) {
  SettingsFile file;
  EXPECT_FALSE(file.SetPath(nullptr));
  // No path has been accepted yet, so neither loading nor saving has a file to work on.
  EXPECT_FALSE(file.Load());
  EXPECT_FALSE(file.Save());
  // 260 characters are one too many and 259 are accepted; an over-long path is turned down whole,
  // since a shortened one would name another file.
  EXPECT_FALSE(file.SetPath(std::string(260, 'a').c_str()));
  EXPECT_TRUE(file.SetPath(std::string(259, 'a').c_str()));
  EXPECT_FALSE(file.LoadFromStream(nullptr));
  EXPECT_FALSE(file.WriteToStream(nullptr));
}

TEST(SettingsFileTest, SaveMatchesTheGoldenByteForByte) {
  auto folder = norv::test::fresh_dir("settings_save");
  SettingsFile file;
  ASSERT_TRUE(file.SetPath(WinPath(folder / "Tellarion.ini").c_str()));
  file.SetString("Show Warning 1", "true");
  file.SetString("Show Warning 2", "true");
  file.SetString("Show Warning 3", "false");
  file.SetLong("Logging Level", 2);
  // Set a second time, so this line moves behind Logging Level in the saved file.
  file.SetString("Show Warning 2", "false");
  file.SetString(nullptr, "a line of its own");
  ASSERT_TRUE(file.Save());
  auto golden = norv::test::source_dir() / "tellarion/tests/golden/settings_save.ini";
  EXPECT_EQ(ReadBytes(folder / "Tellarion.ini"), ReadBytes(golden));
  // Read back, the file gives the same entries.
  SettingsFile again;
  again.SetPath(file.GetPath());
  ASSERT_TRUE(again.Load());
  // The line without a key is gone after reading back, because loading ignores lines that have no
  // equals sign.
  EXPECT_EQ(Written(again), "Show Warning 1=true\nShow Warning 3=false\nLogging Level=2\nShow Warning 2=false\n");
}

// A save of what the file already holds leaves the file itself alone (the same file, not a
// replacement); a change is saved.
TEST(SettingsFileTest, ASaveThatChangesNothingLeavesTheFileAsItIs) {
  auto folder = norv::test::fresh_dir("settings_unchanged");
  SettingsFile file;
  ASSERT_TRUE(file.SetPath(WinPath(folder / "Tellarion.ini").c_str()));
  file.SetString("Show Warning 1", "true");
  ASSERT_TRUE(file.Save());
  struct stat before {};
  ASSERT_EQ(stat((folder / "Tellarion.ini").c_str(), &before), 0);
  SettingsFile again;
  again.SetPath(file.GetPath());
  ASSERT_TRUE(again.Load());
  ASSERT_TRUE(again.Save());
  struct stat after {};
  ASSERT_EQ(stat((folder / "Tellarion.ini").c_str(), &after), 0);
  // The same inode number means that no new file was renamed over the old one.
  EXPECT_EQ(after.st_ino, before.st_ino);
  again.SetString("Show Warning 1", "false");
  ASSERT_TRUE(again.Save());
  // The changed value is on disk, which shows that a save is skipped for equal content and not for
  // every file that was loaded.
  EXPECT_EQ(ReadBytes(folder / "Tellarion.ini"), "Show Warning 1=false\r\n");
}

TEST(SettingsFileTest, FailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
  auto folder = norv::test::fresh_dir("settings_fail");
  WriteBytes(folder / "old.ini", "Keep=me\r\n");
  SettingsFile file;
  // A path whose folder is a file cannot take a temporary file.
  WriteBytes(folder / "blocker", "x");
  ASSERT_TRUE(file.SetPath(WinPath(folder / "blocker" / "s.ini").c_str()));
  file.SetString("A", "1");
  EXPECT_FALSE(file.Save());
  // A target that is a folder cannot be replaced: the rename fails and the temporary goes.
  std::filesystem::create_directory(folder / "dir.ini");
  ASSERT_TRUE(file.SetPath(WinPath(folder / "dir.ini").c_str()));
  EXPECT_FALSE(file.Save());
  std::vector<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // A directory is listed in no fixed order, so the names are sorted before comparing. A leftover
  // temporary file would appear as a fourth name.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"blocker", "dir.ini", "old.ini"}));
  EXPECT_EQ(ReadBytes(folder / "old.ini"), "Keep=me\r\n");
}

TEST(LogLayoutTest, HeadEntriesAndEngineLogCopy) {
  EXPECT_EQ(LogVersionText(1, 1), "1.1");
  // The arguments are hour, minute, second, month counted from 1, day and year. The time is padded
  // with zeros and the day with a blank, which keeps the text at 20 characters.
  EXPECT_EQ(LogRunTimeText(9, 5, 7, 3, 4, 1999), "09:05:07 Mar  4 1999");
  EXPECT_EQ(LogErrorSubject(0xE8110003), "Tellarion Error Report (Error #E8110003)   ");
  std::string build = LogBuildTimeText();
  ASSERT_EQ(build.size(), 20u);
  EXPECT_EQ(build[2], ':');
  // The quotes are taken off before the backslash is added, so that it ends up as part of the
  // path.
  EXPECT_EQ(FolderWithBackslash("\"C:\\Prog\""), "C:\\Prog\\");

  auto folder = norv::test::fresh_dir("engine_log");
  WriteBytes(folder / "vireoLog.txt", "engine line\r\n");
  SettingsFile log;
  log.SetString("Version", "1.1");
  log.AppendLine("Error reported by A::B in x at line 3");
  ASSERT_TRUE(CopyLogToEngineLog(log, QuotedWinPath(folder).c_str()));
  // The copy is added behind what the engine log already holds: two blank lines, a ruled comment
  // line, a heading, then the entries with CR LF ends.
  EXPECT_EQ(ReadBytes(folder / "vireoLog.txt"),
            "engine line\r\n\r\n\r\n;" + std::string(50, '-') +
                "\r\n[TellarionLog.txt:]\r\n\r\nVersion=1.1\r\nError reported by A::B in x at line 3\r\n");
  // The folder does not exist, so the copy reports failure to its caller.
  EXPECT_FALSE(CopyLogToEngineLog(log, WinPath(folder / "missing" / "deeper").c_str()));
}

}  // namespace
}  // namespace tellarion
