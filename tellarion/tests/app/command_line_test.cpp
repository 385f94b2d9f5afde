// The authoring program's command line, its window layout keys and its warning switches.
#include "program/command_line.h"

#include <gtest/gtest.h>

#include <set>

#include "program/window_layout.h"
#include "tellarion/settings_file.h"

namespace tellarion::app {
namespace {

// Checks the text handling behind the program's start: command line switches, show names and
// paths, numbers at the start of a text, and the layout and warning settings. The tests call the
// functions directly, without a window, and a callback stands in for the disk where free names are
// sought. Tables of input and expected value carry most of the cases, and the input is added to
// the failure message to name the row. The layout tests share a fixture that reads its settings
// over a fresh default layout.
TEST(ParseCommandLine, EachSwitchGivesTheTextAfterItsOwnColon) {
  // nullopt means the switch is absent, which differs from a switch with nothing after it:
  // "/AUTOLOAD:" gives an empty string.
  const struct {
    const char* line;
    std::optional<std::string> autoload;
    std::optional<std::string> autoplay;
  } cases[] = {
      {"", std::nullopt, std::nullopt},
      {"/AUTOLOAD:C:\\Shows\\a.tlv", "C:\\Shows\\a.tlv", std::nullopt},
      // Lower case switches are found, and the name keeps its case.
      {"/autoload:c:\\Shows\\Trip.tlv", "c:\\Shows\\Trip.tlv", std::nullopt},
      {"-AutoPlay:D:\\x.tlv", std::nullopt, "D:\\x.tlv"},
      // Quotes round the name or the whole switch go; blanks round it are trimmed.
      {"/AUTOLOAD:\"C:\\My Shows\\a b.tlv\"", "C:\\My Shows\\a b.tlv", std::nullopt},
      {"\"/AUTOPLAY:C:\\My Shows\\a b.tlv\"", std::nullopt, "C:\\My Shows\\a b.tlv"},
      {"/AUTOLOAD:   C:\\My Shows\\a b.tlv   ", "C:\\My Shows\\a b.tlv", std::nullopt},
      // An earlier colon changes nothing.
      {"C:\\x /AUTOLOAD:C:\\A.TLV", "C:\\A.TLV", std::nullopt},
      // Both switches: each name ends where the other switch starts.
      {"/AUTOLOAD:C:\\one.tlv /AUTOPLAY:C:\\two.tlv", "C:\\one.tlv", "C:\\two.tlv"},
      {"-autoplay:C:\\two.tlv -autoload:C:\\one.tlv", "C:\\one.tlv", "C:\\two.tlv"},
      // A Linux-style path.
      {"/AUTOPLAY:/home/ann/Shows/Trip.tlv", std::nullopt, "/home/ann/Shows/Trip.tlv"},
      // A switch name inside a path is no switch.
      {"/AUTOLOAD:C:\\x-autoplay:y.tlv", "C:\\x-autoplay:y.tlv", std::nullopt},
      {"/AUTOLOAD:", "", std::nullopt},
  };
  for (const auto& c : cases) {
    // Both fields are checked on every row, so text that ends up under the wrong switch fails too.
    const CommandLineShows shows = ParseCommandLine(c.line);
    EXPECT_EQ(shows.autoload, c.autoload) << c.line;
    EXPECT_EQ(shows.autoplay, c.autoplay) << c.line;
  }
}

TEST(FormatMissingFile, ALongNameIsFormattedWhole) {
  // 300 characters is more than a MAX_PATH buffer of 260 would hold; the whole message comes to
  // 334.
  const std::string name(300, 'n');
  const std::string text = FormatMissingFile("Autoload failed.  File %s not found.", name);
  EXPECT_EQ(text, "Autoload failed.  File " + name + " not found.");
}

TEST(NextFreeShowName, TheSmallestUnusedNumberIsTaken) {
  std::set<std::string> existing;
  // Captures the set by reference, so the names inserted further down are seen by the same
  // callback.
  auto exists = [&](const std::string& path) { return existing.count(path) != 0; };
  EXPECT_EQ(NextFreeShowName("C:\\Shows", exists), "C:\\Shows\\Show_1.tlv");
  existing.insert("C:\\Shows\\Show_1.tlv");
  // With 1 and 3 taken the gap at 2 is used, not the number after the highest.
  existing.insert("C:\\Shows\\Show_3.tlv");
  EXPECT_EQ(NextFreeShowName("C:\\Shows", exists), "C:\\Shows\\Show_2.tlv");
}

// A type that is already there stays, even one other than .tlv, and its case is kept. The folder
// keeps its closing separator, and a path with forward slashes is split as well.
TEST(SplitShowPath, AShowTypeIsAddedWhenTheNameHasNone) {
  EXPECT_EQ(SplitShowPath("C:\\Shows\\Trip").path, "C:\\Shows\\Trip.tlv");
  EXPECT_EQ(SplitShowPath("C:\\Shows\\Trip").folder, "C:\\Shows\\");
  EXPECT_EQ(SplitShowPath("C:\\Shows\\Trip").name, "Trip.tlv");
  EXPECT_EQ(SplitShowPath("C:\\Shows\\Old.SHW").path, "C:\\Shows\\Old.SHW");
  EXPECT_EQ(SplitShowPath("/home/ann/a.TLV").name, "a.TLV");
}

// Blanks and then one sign may come before the digits, and reading stops at the first other
// character. "- 3" gives 0 because a blank parts the sign from the digit. Text without a number
// also gives 0, so a caller can't tell it from a real zero.
TEST(LeadingInteger, ConvertsTheDigitsAtTheStart) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {{"120", 120}, {"  -7", -7}, {"+15px", 15}, {"abc", 0}, {"", 0}, {"12 34", 12}, {"- 3", 0}};
  for (const auto& c : cases) EXPECT_EQ(LeadingInteger(c.text), c.value) << c.text;
}

class LayoutKeys : public ::testing::Test {
 protected:
  void Set(const char* key, const char* value) { settings_.SetString(key, value); }
  WindowLayout Read() {
    // The defaults go in first because ReadWindowLayout changes only the values that have keys.
    WindowLayout layout = DefaultWindowLayout();
    ReadWindowLayout(settings_, &layout);
    return layout;
  }
  SettingsFile settings_;
};

TEST_F(LayoutKeys, MissingKeysKeepTheDefaults) {
  EXPECT_EQ(Read(), DefaultWindowLayout());
  // A LayoutRect holds left, top, width and height, not two corners: this one ends at 592, 117.
  EXPECT_EQ(Read()[kLayoutStoryboard], (LayoutRect{50, 24, 542, 93}));
  EXPECT_EQ(Read()[kLayoutBin], (LayoutRect{208, 192, 356, 275}));
}

TEST_F(LayoutKeys, LowerRightKeysGiveSizesFromTheCornerAsItStands) {
  Set("Show Upper Left X", "100");
  Set("Show Lower Right X", "60");  // left of the corner: a negative width, kept
  Set("Show Lower Right Y", "300");
  // The blank before the number does no harm, and moving the top leaves the height at 93.
  Set("Storyboard Upper Left Y", " 30");
  Set("Property Panel Upper Left X", "10");  // no lower-right key: the default width stays
  const WindowLayout layout = Read();
  // The width is 60 - 100 = -40. No key gives the top, so it stays at the default 142 and the
  // height is 300 - 142 = 158.
  EXPECT_EQ(layout[kLayoutShowTile], (LayoutRect{100, 142, -40, 158}));
  EXPECT_EQ(layout[kLayoutStoryboard], (LayoutRect{50, 30, 542, 93}));
  EXPECT_EQ(layout[kLayoutPropertyWindow], (LayoutRect{10, 192, 380, 275}));
}

// The whole value is compared, without regard to case, so "falsely", "no" and "0" leave the
// warning on.
TEST(ReadWarningSwitch, OnlyFalseTurnsAWarningOffAndAMissingKeyIsWritten) {
  const struct {
    const char* value;
    bool on;
  } cases[] = {{"false", false}, {"FALSE", false}, {"False", false}, {"no", true}, {"0", true}, {"true", true},
               {"falsely", true}};
  for (const auto& c : cases) {
    SettingsFile settings;
    settings.SetString("Show Warning 4", c.value);
    EXPECT_EQ(ReadWarningSwitch(settings, "Show Warning 4"), c.on) << c.value;
  }
  // Starts without the key: the read answers true and also stores "true", so reading a switch can
  // change the settings.
  SettingsFile settings;
  EXPECT_TRUE(ReadWarningSwitch(settings, "Show Warning 4"));
  std::string written;
  ASSERT_TRUE(settings.GetString("Show Warning 4", &written));
  EXPECT_EQ(written, "true");
}

}  // namespace
}  // namespace tellarion::app
