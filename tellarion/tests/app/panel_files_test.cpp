// The program's compiled panel files: what an outside reader (python3-olefile) finds in each, the
// drawn backgrounds' sizes, and the rows the program adds against the panel's description and
// against what pnldump reads back from the compiled file, entry by entry, and no caption shown
// twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "norv/test_support.h"
#include "panelbuild/panel_rows.h"

namespace tellarion::app {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Compares three forms of the panels: the JSON descriptions, the row lists the program builds in
// code, and the compiled .pnl files. The description is the middle term: rows become Entry values
// and are matched to it, and what pnldump prints for the compiled file is matched to it too, so
// the two tests together tie code to file. The eight panels of BuiltPanels have rows to compare;
// kPanels adds two that are checked only as files. Tests that need olefile or ImageMagick are
// skipped when the tool is absent, while a failing pnldump fails its test.
constexpr const char* kPython = "/usr/bin/python3";

fs::path CompiledPanel(const std::string& name) { return norv::test::bin_dir() / (name + ".pnl"); }
fs::path Description(const std::string& name) {
  return norv::test::source_dir() / "tellarion/panels" / (name + ".json");
}

// A missing file ends in a parse exception, which fails the test, rather than in an empty
// description.
Json ReadJson(const fs::path& path) {
  std::ifstream in(path);
  return Json::parse(in);
}

bool HaveOlefile() { return norv::test::run_tool({kPython, "-c", "import olefile"}) == 0; }

// The top-level elements of a compound file, as python3-olefile lists them.
std::set<std::string> TopLevelElements(const fs::path& file) {
  // Each output line is read as a kind and a path. The root, shown as a dot, and paths with a
  // slash are dropped, so Control000 stays while anything inside it goes. If the tool fails, the
  // failure is recorded but the set is still returned, and the caller's comparisons go on.
  std::string out;
  const std::string tool = (norv::test::source_dir() / "platform/tests/storage/olefile_tool.py").string();
  EXPECT_EQ(norv::test::run_tool({kPython, tool, "dump", file.string()}, &out), 0) << file;
  std::set<std::string> names;
  std::istringstream lines(out);
  std::string kind, path;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    words >> kind >> path;
    if (path != "." && path.find('/') == std::string::npos) names.insert(path);
  }
  return names;
}

struct PanelCount {
  const char* name;
  int controls;
};

// The counts are written out apart from the descriptions, so adding or removing a control means
// changing its panel's number here as well.
constexpr PanelCount kPanels[] = {
    {"Tellarion", 31},
    {"TellarionShowProperties", 38},
    {"TellarionPictureProperties", 28},
    {"TellarionColorProperties", 18},
    {"TellarionFadeProperties", 20},
    {"TellarionEffectProperties", 15},
    {"TellarionUnknownProperties", 15},
    {"TellarionAudioProperties", 37},
    {"TellarionSaveAs", 5},
    {"TellarionPackShow", 39},
};

TEST(TellarionPanelFiles, OlefileListsTheStringTableAndOneStoragePerControl) {
  if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
  for (const PanelCount& panel : kPanels) {
    const std::set<std::string> names = TopLevelElements(CompiledPanel(panel.name));
    EXPECT_TRUE(names.contains("PanelStrings")) << panel.name;
    std::set<std::string> controls;
    for (const std::string& name : names)
      if (name.starts_with("Control")) controls.insert(name);
    // Comparing whole sets catches a missing, surplus or wrongly numbered storage, which a plain
    // count could miss.
    std::set<std::string> expected;
    for (int i = 0; i < panel.controls; ++i) {
      const std::string number = std::to_string(i);
      // Pads to three digits: 7 gives Control007 and 30 gives Control030. An index of 1000 would
      // make the unsigned subtraction wrap, so indexes must stay below that.
      expected.insert("Control" + std::string(3 - number.size(), '0') + number);
    }
    EXPECT_EQ(controls, expected) << panel.name;
  }
}

TEST(TellarionPanelFiles, BackgroundsAreDrawnAtTheWindowSizes) {
  if (!norv::test::have_tool("identify")) GTEST_SKIP() << "ImageMagick is not installed";
  const fs::path work = fs::path(TELLARION_PANEL_WORK);
  const struct {
    const char* picture;
    const char* size;
  } kPictures[] = {{"Tellarion_pnl/main.png", "640x480"}, {"TellarionShowProperties_pnl/property.png", "380x275"}};
  for (const auto& picture : kPictures) {
    std::string out;
    ASSERT_EQ(norv::test::run_tool({"identify", "-format", "%wx%h", (work / picture.picture).string()}, &out), 0);
    EXPECT_EQ(out, picture.size) << picture.picture;
  }
}

// The rows of a panel the program builds, as description entries: class, caption, id.
struct Entry {
  std::string type;
  std::string text;
  long id;
  bool operator==(const Entry&) const = default;
};

// Googletest finds this by argument-dependent lookup and prints a mismatch as class, caption and
// id instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Entry& entry) {
  return out << entry.type << " \"" << entry.text << "\" " << entry.id;
}

std::vector<Entry> EntriesOf(const std::vector<PanelRow>& rows) {
  std::vector<Entry> entries;
  // A row without a caption becomes an empty text, the same as a description entry without one, so
  // the two compare equal.
  for (const PanelRow& row : rows)
    entries.push_back({std::string(ClassNameOf(row.type)), row.caption != nullptr ? row.caption : "", row.id});
  return entries;
}

std::vector<Entry> EntriesOf(const Json& description) {
  std::vector<Entry> entries;
  // The class must be present in each entry, while a missing text or id reads as empty or 0.
  for (const Json& control : description["controls"])
    entries.push_back({control["class"].get<std::string>(), control.value("text", std::string()),
                       control.value("id", 0L)});
  return entries;
}

// The pointer refers to a list that the program's functions return by reference, so that list must
// live on after the call.
struct BuiltPanel {
  const char* name;
  const std::vector<PanelRow>* rows;
};

std::vector<BuiltPanel> BuiltPanels() {
  return {
      {"Tellarion", &MainPanelRows()},
      {"TellarionShowProperties", &PropertyPanelRows(kPanelShow)},
      {"TellarionPictureProperties", &PropertyPanelRows(kPanelPicture)},
      {"TellarionColorProperties", &PropertyPanelRows(kPanelColour)},
      {"TellarionFadeProperties", &PropertyPanelRows(kPanelFade)},
      {"TellarionEffectProperties", &PropertyPanelRows(kPanelEffect)},
      {"TellarionUnknownProperties", &PropertyPanelRows(kPanelUnknownFile)},
      {"TellarionAudioProperties", &PropertyPanelRows(kPanelItemSound)},
  };
}

TEST(TellarionPanelFiles, DescriptionsListTheRowsInTheOrderTheProgramAddsThem) {
  for (const BuiltPanel& panel : BuiltPanels()) {
    const Json description = ReadJson(Description(panel.name));
    std::vector<Entry> expected = EntriesOf(*panel.rows);
    // The main panel's three plain labels get no caption in code; their file gives one.
    const std::vector<Entry> described = EntriesOf(description);
    // Stops on a length mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(described.size(), expected.size()) << panel.name;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (std::string(panel.name) == "Tellarion" && i < 3) expected[i].text = described[i].text;
      // The file shows no caption where a control needs none: a face drawn from pictures (a
      // colour swatch, a sign) says what the control is, and the labels beside a digit box name it.
      const Json& entry = description["controls"][i];
      // The code's caption is dropped only where the file's is empty; a control with neither
      // pictures nor a digit box still fails if its row has a caption and the file has none.
      if (described[i].text.empty() && (entry.contains("pictures") || expected[i].type == "NorvDigitBox"))
        expected[i].text.clear();
      EXPECT_EQ(described[i], expected[i]) << panel.name << " entry " << i;
    }
  }
}

// Kind 6 has its four rows compared with the start of the unknown-file description; for kind 12
// only the number of rows is checked, and for kind 10 only the panel name.
TEST(TellarionPanelFiles, KindsWithoutAPanelOfTheirOwnMatchTheUnknownFilePanelsFirstEntries) {
  const Json description = ReadJson(Description("TellarionUnknownProperties"));
  const std::vector<Entry> common = EntriesOf(PropertyPanelRows(6));
  ASSERT_EQ(common.size(), 4u);
  EXPECT_EQ(PropertyPanelRows(12).size(), 4u);
  const std::vector<Entry> described = EntriesOf(description);
  EXPECT_EQ(std::vector<Entry>(described.begin(), described.begin() + 4), common);
  EXPECT_STREQ(PropertyPanelName(6), "TellarionUnknownProperties");
  EXPECT_STREQ(PropertyPanelName(10), "TellarionUnknownProperties");
}

TEST(TellarionPanelFiles, CompiledFilesHoldTheirDescriptionsEntriesAndPlaces) {
  for (const PanelCount& panel : kPanels) {
    const Json description = ReadJson(Description(panel.name));
    std::string out;
    ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "pnldump").string(), CompiledPanel(panel.name).string()},
                                   &out),
              0)
        << panel.name;
    const Json dumped = Json::parse(out);
    ASSERT_EQ(dumped["controls"].size(), description["controls"].size()) << panel.name;
    for (std::size_t i = 0; i < description["controls"].size(); ++i) {
      const Json& want = description["controls"][i];
      const Json& got = dumped["controls"][i];
      EXPECT_EQ(got["class"], want["class"]) << panel.name << " entry " << i;
      // A text of the string table takes the place of the stored one.
      std::string text = want.value("text", std::string());
      // The table's keys are strings, so the number is turned into text for the lookup: a stringId
      // of 5 finds the entry under "5".
      if (want.contains("stringId")) text = description["strings"][std::to_string(want["stringId"].get<int>())];
      EXPECT_EQ(got.value("text", std::string()), text) << panel.name << " entry " << i;
      EXPECT_EQ(got["at"], want["at"]) << panel.name << " entry " << i;
      // Leaving hidden out means the same as false, on either side.
      EXPECT_EQ(got.value("hidden", false), want.value("hidden", false)) << panel.name << " entry " << i;
    }
  }
}

// A button whose text alignment puts its caption beside it draws that caption itself: a label
// with the same text shown too would read as the caption written twice.
TEST(TellarionPanelFiles, NoShownLabelRepeatsACaptionAButtonDrawsBesideItself) {
  // Any of bits 4 to 6 counts: 0x21 leaves 0x20 and qualifies, 0x03 leaves 0 and does not.
  constexpr int kBesideBits = 0x70;
  for (const PanelCount& panel : kPanels) {
    const Json description = ReadJson(Description(panel.name));
    // The button captions are all gathered before any label is looked at, because a label may come
    // earlier in the list than its button.
    std::set<std::string> beside;
    for (const Json& entry : description["controls"]) {
      const Json attributes = entry.value("attributes", Json::object());
      if (entry["class"] == "NorvButton" && attributes.contains("27") && (attributes["27"].get<int>() & kBesideBits) != 0)
        beside.insert(entry.value("text", std::string()));
    }
    for (const Json& entry : description["controls"]) {
      if (entry["class"] != "NorvLabel" || entry.value("hidden", false)) continue;
      EXPECT_FALSE(beside.contains(entry.value("text", std::string())))
          << panel.name << ": the label \"" << entry.value("text", std::string()) << "\" repeats a button's caption";
    }
  }
}

}  // namespace
}  // namespace tellarion::app
