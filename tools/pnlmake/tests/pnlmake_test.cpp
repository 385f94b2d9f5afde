// pnlmake and pnldump from the command line: a description compiled and dumped, buttons and
// labels with their style, texts and pictures, value controls with their own streams and the
// orientation their style flags record, list boxes that keep
// their look and rows but neither items nor the check column's setting, the dump with its
// pictures compiled again to the same dump, a panel compiled at build time, and refusals of bad
// descriptions and damaged files that write nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "foundation/dib.h"
#include "norv/picture_files.h"
#include "norv/test_support.h"
#include "testing/driver_run.h"
#include "tool_runs.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using pnlmake_test::Dumped;
using pnlmake_test::Tool;
using pnlmake_test::WriteText;

// Reads in binary mode so that the bytes of a panel file come back unchanged, which the comparison
// of kept.pnl and the cutting of whole.pnl in half rely on. A file that cannot be opened gives an
// empty string, not a failure.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 24-bit BMP picture (or an 8-bit mask of greys, the red of each colour, when `bits` is 8)
// whose pixel (x, y) is colour(x, y).
void WriteBmp(const fs::path& path, int width, int height, int bits, const std::function<COLORREF(int, int)>& colour) {
  // A COLORREF holds red in its low byte, while the packed value built here has red on top, so the
  // channels are taken apart and put together again. RGB(250, 200, 0) is 0x00C8FA as a COLORREF
  // and becomes 0xFAC800. With 8 bits the red alone is the grey: RGB(255, 0, 0) gives 255 and 0
  // gives 0.
  const auto value = [&](int x, int y) -> std::uint32_t {
    const COLORREF c = colour(x, y);
    if (bits == 8) return GetRValue(c);
    return std::uint32_t(GetRValue(c)) << 16 | std::uint32_t(GetGValue(c)) << 8 | GetBValue(c);
  };
  // ASSERT_TRUE needs a function that returns void and on failure leaves just this function. The
  // test is then marked as failed, but ArtFolder and the test body go on, so a later complaint
  // about a missing picture may have its cause here.
  ASSERT_TRUE(norv::test::write_bmp(path, width, height, value, {bits, {}}));
}

// A folder with the pictures the descriptions below use.
fs::path ArtFolder(const std::string& name) {
  // Each test passes a folder name of its own, so the fixed file names used below, such as
  // panel.json and first.pnl, do not collide between tests.
  const fs::path folder = norv::test::fresh_dir(name);
  // Red grows with x and green with y, from (20, 40) to (59, 69), so no two pixels of the 40x30
  // picture share a colour and a shifted or flipped copy would have other pixels.
  auto background = [](int x, int y) { return RGB(20 + x, 40 + y, 60); };
  WriteBmp(folder / "art" / "background.bmp", 40, 30, 24, background);
  // Equal to the background except for a 10x10 square with its corner at (10, 5). It has the
  // background's size because a look's picture of another size is refused, as the refusal test
  // below shows.
  WriteBmp(folder / "art" / "lit.bmp", 40, 30, 24,
           [&](int x, int y) { return x >= 10 && x < 20 && y >= 5 && y < 15 ? RGB(250, 200, 0) : background(x, y); });
  // At 6x4 it differs in size from the other pictures, so a width of 6 in a dump can be traced to
  // this file.
  WriteBmp(folder / "art" / "source.bmp", 6, 4, 24, [](int x, int y) { return RGB(x * 30, y * 60, 9); });
  // The whole picture but for a 4x10 notch at the lower right, x from 36 and y from 20. The region
  // is no rectangle, yet its bounds are still the full 40x30.
  WriteBmp(folder / "art" / "shape.bmp", 40, 30, 8, [](int x, int y) { return x < 36 || y < 20 ? RGB(255, 0, 0) : 0; });
  // The left 30 columns over the full height, which is a single rectangle.
  WriteBmp(folder / "art" / "narrow.bmp", 40, 30, 8, [](int x, int) { return x < 30 ? RGB(255, 0, 0) : 0; });
  return folder;
}

// Shared by the compile, round trip and damaged file tests, so a change here shifts the numbers
// they expect. Look 0 has a region but no picture, since look 0 is the background itself. The
// count of looks and the size of the colour source are left out on purpose of the checks: the dump
// must show them although nobody wrote them here.
const char* const kDescription = R"({
  "properties": {"faceColour": "#102030", "insetX": 12, "captionRect": [0, 0, 40, 8], "sizingBorder": 2},
  "background": "art/background.bmp",
  "colourSource": "art/source.bmp",
  "looks": [{"region": "art/shape.bmp"}, {"picture": "art/lit.bmp", "region": "art/narrow.bmp"}],
  "strings": {"1": "One", "20": "Twenty"},
  "controls": [
    {"class": "NorvPanel", "layout": 1, "at": [5, 6], "size": [30, 20],
     "properties": {"faceColour": "#808080"}, "strings": {"3": "Inner"},
     "controls": [{"class": "NorvPanel", "size": [8, 8], "hidden": true}]},
    {"class": "NorvPanel", "layout": 4, "size": [12, 10], "background": "art/source.bmp"}
  ]
})";

// Compiles the shared description, then compares the dump with it value by value. What the
// description gives must come back as given, and what it leaves out must have been derived from
// the looks and pictures.
TEST(Pnlmake, CompilesADescriptionThatPnldumpReadsBack) {
  const fs::path folder = ArtFolder("pnlmake_compile");
  WriteText(folder / "panel.json", kDescription);
  const drivers::DriverRun made = Tool("pnlmake", folder, {"panel.json", "out/panel.pnl"});
  // The same command runs twice. With no "out" folder it must fail with status 1, as pnlmake does
  // not create the folder; once the test has made it, the second run must succeed.
  ASSERT_EQ(made.status, 1) << "the output's folder is not made: " << made.output;
  fs::create_directories(folder / "out");
  const drivers::DriverRun again = Tool("pnlmake", folder, {"panel.json", "out/panel.pnl"});
  ASSERT_EQ(again.status, 0) << again.output;
  ASSERT_TRUE(again.Clean()) << again.output;

  const Json dump = Dumped(folder, {"out/panel.pnl"});
  EXPECT_EQ(dump["properties"]["faceColour"], "#102030");
  EXPECT_EQ(dump["properties"]["insetX"], 12);
  EXPECT_EQ(dump["properties"]["captionRect"], Json::array({0, 0, 40, 8}));
  // The description sets no cutoutCount; its two entries under "looks" give the 2.
  EXPECT_EQ(dump["properties"]["cutoutCount"], 2) << "as many as the looks";
  EXPECT_EQ(dump["properties"]["colourSourceWidth"], 6) << "taken from the colour source";
  EXPECT_EQ(dump["background"]["width"], 40);
  EXPECT_EQ(dump["background"]["format"], "0x400");
  EXPECT_EQ(dump["colourSource"]["height"], 4);
  // Asserted, not expected, because the lines below index into the array, and indexing a const
  // Json past its end is undefined. The same holds for the checks on the size of "controls" in the
  // later tests.
  ASSERT_EQ(dump["looks"].size(), 2u);
  // The notch of shape.bmp leaves column 39 filled in rows 0 to 19 and row 29 filled in columns 0
  // to 35, so the bounds still reach 40 and 30.
  EXPECT_EQ(dump["looks"][0]["region"]["bounds"], Json::array({0, 0, 40, 30}));
  EXPECT_EQ(dump["looks"][1]["region"]["rectangles"], 1);
  EXPECT_EQ(dump["looks"][1]["picture"]["width"], 40);
  // An ordered_json compares its keys in order too, so the strings must also be listed as "1"
  // before "20".
  EXPECT_EQ(dump["strings"], Json::parse(R"({"1": "One", "20": "Twenty"})"));
  const Json& child = dump["controls"][0];
  EXPECT_EQ(child["class"], "NorvPanel");
  EXPECT_EQ(child["layout"], 1);
  EXPECT_EQ(child["at"], Json::array({5, 6}));
  EXPECT_EQ(child["size"], Json::array({30, 20}));
  EXPECT_EQ(child["properties"]["faceColour"], "#808080");
  EXPECT_EQ(child["strings"]["3"], "Inner");
  // The innermost panel is two levels down and hidden, so this covers both the nesting and the
  // flag.
  EXPECT_EQ(child["controls"][0]["hidden"], true);
  EXPECT_EQ(dump["controls"][1]["background"]["width"], 6);
  // A class named on the command line stands for the first child's; the second's storage tells.
  EXPECT_EQ(Dumped(folder, {"out/panel.pnl", "--classes", "NorvPanel"}).dump(2), dump.dump(2));
  const Json& streams = dump["streams"];
  // The sizes fix the layout of the file in bytes. A path names the storages on the way:
  // Control000/Control000 is the first child of the first child. A failure here means that the
  // written format has changed, even if the values above still read back.
  EXPECT_EQ(streams["PanelProperties"], 148);
  EXPECT_EQ(streams["Control000/PanelPositionInfo"], 280);
  EXPECT_EQ(streams["Control000/ChildPanelProperties"], 16);
  EXPECT_EQ(streams["Control000/Control000/ChildPanelProperties"], 16);
  // The size of a 24-bit BMP file of 40x30: 14 and 40 bytes of headers, then 30 rows of 40 * 3 =
  // 120 bytes. 120 is a multiple of 4, so the rows need no padding.
  EXPECT_EQ(streams["Sequoia"], 54 + 120 * 30);
  for (const char* element : {"VeryShapely", "Checkerboard", "PanelRenderColorSource", "PanelStrings"})
    EXPECT_TRUE(streams.contains(element)) << element;
}

TEST(Pnlmake, ADumpWithItsPicturesCompilesToTheSameDump) {
  const fs::path folder = ArtFolder("pnlmake_round_trip");
  WriteText(folder / "panel.json", kDescription);
  ASSERT_EQ(Tool("pnlmake", folder, {"panel.json", "first.pnl"}).status, 0);
  const Json first = Dumped(folder, {"first.pnl"});

  // The description as pnldump writes it, with its pictures beside it, compiles again.
  const drivers::DriverRun described = Tool("pnldump", folder, {"first.pnl", "--pictures", "dumped"});
  // Checked before the output is used, because the text the tool printed is written to again.json
  // as it stands and becomes the next description.
  ASSERT_EQ(described.status, 0) << described.output;
  WriteText(folder / "again.json", described.output);
  EXPECT_TRUE(fs::exists(folder / "dumped" / "background.png"));
  EXPECT_TRUE(fs::exists(folder / "dumped" / "look1.png"));
  EXPECT_TRUE(fs::exists(folder / "dumped" / "look1-region.png"));
  // With --pictures the dump holds a path in place of the picture's size and format. The path is
  // relative, so again.json must lie in the folder that holds "dumped".
  EXPECT_EQ(Json::parse(described.output)["background"], "dumped/background.png");
  const drivers::DriverRun remade = Tool("pnlmake", folder, {"again.json", "second.pnl"});
  ASSERT_EQ(remade.status, 0) << remade.output;
  // The dumps are compared, not the files' bytes. They include the stream sizes, so a stream that
  // is lost or changes its length shows up here as well.
  EXPECT_EQ(Dumped(folder, {"second.pnl"}).dump(2), first.dump(2));
}

TEST(Pnlmake, ButtonsAndLabelsComeBackWithTheirStyleTextsAndPictures) {
  const fs::path folder = ArtFolder("pnlmake_buttons");
  // The names serve as file names, as keys under "pictures" and as keys in the dump. The four
  // pictures have the same size and the same black strip and differ in their fill colour alone, so
  // mixed up faces can be told apart by their pixels.
  const std::pair<const char*, COLORREF> faces[] = {
      {"up", RGB(190, 60, 30)}, {"excited", RGB(30, 60, 190)}, {"down", RGB(30, 190, 60)}, {"ghosted", RGB(128, 128, 128)}};
  for (const auto& [face, colour] : faces)
    WriteBmp(folder / "art" / (std::string(face) + ".bmp"), 24, 16, 24, [colour](int x, int) {
      return x < 2 ? RGB(0, 0, 0) : colour;
    });
  WriteText(folder / "panel.json", R"({"controls": [
      {"class": "NorvButton", "text": "Search", "at": [4, 4], "attributes": {"88": 5},
       "pictures": {"up": "art/up.bmp", "excited": "art/excited.bmp", "down": "art/down.bmp",
                    "ghosted": "art/ghosted.bmp"}},
      {"class": "NorvLabel", "text": "Formats", "at": [4, 30], "pictures": {"content": "art/source.bmp"}}]})");
  ASSERT_EQ(Tool("pnlmake", folder, {"panel.json", "first.pnl"}).status, 0);
  const Json first = Dumped(folder, {"first.pnl"});
  ASSERT_EQ(first["controls"].size(), 2u) << first.dump(2);
  const Json& button = first["controls"][0];
  EXPECT_EQ(button["class"], "NorvButton");
  EXPECT_EQ(button["text"], "Search");
  EXPECT_EQ(button["attributes"]["88"], 5);
  // Equal hashes fall together in the set: if "down" had been stored with the pixels of "up", the
  // set would hold 3 entries, not 4. A picture without a hash adds an empty string instead of
  // throwing.
  std::set<std::string> hashes;
  for (const auto& [face, colour] : faces) {
    const Json& picture = button["pictures"][face];
    // The name is the path as the description wrote it, not the full path of the file that was
    // read.
    EXPECT_EQ(picture["name"], "art/" + std::string(face) + ".bmp") << face;
    EXPECT_EQ(picture["width"], 24) << face;
    EXPECT_EQ(picture["height"], 16) << face;
    hashes.insert(picture.value("sha1", ""));
  }
  EXPECT_EQ(hashes.size(), 4u) << "each face keeps its own pixels";
  const Json& label = first["controls"][1];
  EXPECT_EQ(label["class"], "NorvLabel");
  EXPECT_EQ(label["text"], "Formats");
  EXPECT_EQ(label["at"], Json::array({4, 30}));
  EXPECT_EQ(label["pictures"]["content"]["width"], 6);

  // The pictures written out by pnldump compile to the same panel.
  const drivers::DriverRun described = Tool("pnldump", folder, {"first.pnl", "--pictures", "dumped"});
  ASSERT_EQ(described.status, 0) << described.output;
  WriteText(folder / "again.json", described.output);
  ASSERT_EQ(Tool("pnlmake", folder, {"again.json", "second.pnl"}).status, 0);
  // The dump includes each picture's name and hash. The second panel was compiled from the files
  // in "dumped", yet it must still name art/up.bmp and hold the same pixels, so both have to
  // survive the way through pnldump's description.
  EXPECT_EQ(Dumped(folder, {"second.pnl"}).dump(2), first.dump(2));
}

// Attributes are keyed by number. The first slider and the two bars after it ask for a vertical
// orientation, the second slider keeps its defaults, and the last control has no picture sequence.
// Each kind is checked for its attributes and for the stream it writes.
TEST(Pnlmake, ValueControlsKeepTheirTrackFlagAndComeBackInTheOrientationTheirStyleFlagsRecord) {
  const fs::path folder = ArtFolder("pnlmake_slider");
  WriteText(folder / "panel.json", R"({"controls": [
      {"class": "NorvSlider", "at": [4, 4], "attributes": {"44": 0, "55": 1, "76": 1, "88": 1}},
      {"class": "NorvSlider", "at": [4, 30]},
      {"class": "NorvDataScrollBar", "at": [4, 60], "attributes": {"45": 1, "76": 1}},
      {"class": "NorvScroomBar", "at": [40, 60], "attributes": {"44": 0, "76": 1}},
      {"class": "NorvSequenceScrollBar", "at": [80, 60], "size": [40, 40]}]})");
  ASSERT_EQ(Tool("pnlmake", folder, {"panel.json", "first.pnl"}).status, 0);
  const Json first = Dumped(folder, {"first.pnl"});
  ASSERT_EQ(first["controls"].size(), 5u) << first.dump(2);
  const Json& vertical = first["controls"][0];
  EXPECT_EQ(vertical["class"], "NorvSlider");
  // Vertical and reversed are only recorded in the style flags, which a load leaves to the
  // program; the dump makes the slider as the flags say, so that it is described so again.
  EXPECT_EQ(vertical["attributes"]["88"], 7);
  EXPECT_EQ(vertical["attributes"]["76"], 1);
  EXPECT_EQ(vertical["attributes"]["44"], 0) << vertical.dump(2);
  EXPECT_EQ(vertical["attributes"]["55"], 1) << vertical.dump(2);
  // Settings that equal the defaults are left out of a dump, so a control nobody changed has no
  // "attributes" key at all.
  EXPECT_FALSE(first["controls"][1].contains("attributes")) << "a horizontal slider as made";
  EXPECT_EQ(first["streams"]["Control000/SliderData"], 8);
  EXPECT_EQ(first["streams"]["Control001/SliderData"], 8);
  const Json& bar = first["controls"][2];
  EXPECT_EQ(bar["class"], "NorvDataScrollBar");
  // The description gives no attribute 88 for this bar; the 2 comes from making it vertical.
  EXPECT_EQ(bar["attributes"]["88"], 2);
  EXPECT_EQ(bar["attributes"]["76"], 1);
  // The sense differs between the classes: here 45 set to 1 means vertical, while the slider and
  // the NorvScroomBar say it with 44 set to 0.
  EXPECT_EQ(bar["attributes"]["45"], 1) << "vertical";
  EXPECT_EQ(first["streams"]["Control002/ScrollbarData"], 8);
  const Json& scroom = first["controls"][3];
  EXPECT_EQ(scroom["class"], "NorvScroomBar");
  EXPECT_EQ(scroom["attributes"]["88"], 2);
  EXPECT_EQ(scroom["attributes"]["76"], 1);
  EXPECT_EQ(scroom["attributes"]["44"], 0) << "vertical";
  EXPECT_EQ(first["streams"]["Control003/ScroomBarData"], 8);
  // A knob without a picture sequence keeps only the base's streams.
  const Json& knob = first["controls"][4];
  EXPECT_EQ(knob["class"], "NorvSequenceScrollBar");
  EXPECT_EQ(knob["size"], Json::array({40, 40}));
  EXPECT_FALSE(first["streams"].contains("Control004/Sequence")) << first.dump(2);
  // No control here has a picture, so the plain dump is a full description and --pictures is not
  // needed.
  const drivers::DriverRun described = Tool("pnldump", folder, {"first.pnl"});
  ASSERT_EQ(described.status, 0) << described.output;
  WriteText(folder / "again.json", described.output);
  ASSERT_EQ(Tool("pnlmake", folder, {"again.json", "second.pnl"}).status, 0);
  // The second panel is compiled from the first dump, not from the original description. What a
  // panel file cannot keep is gone from the first dump already, so this shows that a further pass
  // changes nothing more.
  EXPECT_EQ(Dumped(folder, {"second.pnl"}).dump(2), first.dump(2));
}

// The first box is given an unusual height of 3 to show that the size is kept as written and not
// rounded to whole rows. The second has neither size nor attributes and must still come back as a
// list box.
TEST(Pnlmake, AListBoxKeepsItsSizeAndLookButNotItsCheckColumnSetting) {
  const fs::path folder = ArtFolder("pnlmake_list_box");
  WriteText(folder / "panel.json", R"({"controls": [
      {"class": "NorvListBox", "at": [4, 4], "size": [160, 3], "attributes": {"28": "#285078", "81": 1}},
      {"class": "NorvListBox", "at": [4, 80]}]})");
  ASSERT_EQ(Tool("pnlmake", folder, {"panel.json", "first.pnl"}).status, 0);
  const Json first = Dumped(folder, {"first.pnl"});
  ASSERT_EQ(first["controls"].size(), 2u) << first.dump(2);
  const Json& sized = first["controls"][0];
  EXPECT_EQ(sized["class"], "NorvListBox");
  EXPECT_EQ(sized["size"], Json::array({160, 3}));
  EXPECT_EQ(sized["attributes"]["28"], "#285078");
  // Only the control base's streams are written: the hidden check column comes back shown.
  EXPECT_FALSE(sized["attributes"].contains("81")) << sized.dump(2);
  EXPECT_EQ(first["controls"][1]["class"], "NorvListBox");
  const drivers::DriverRun described = Tool("pnldump", folder, {"first.pnl"});
  ASSERT_EQ(described.status, 0) << described.output;
  WriteText(folder / "again.json", described.output);
  ASSERT_EQ(Tool("pnlmake", folder, {"again.json", "second.pnl"}).status, 0);
  EXPECT_EQ(Dumped(folder, {"second.pnl"}).dump(2), first.dump(2));
}

// The attributes fall into two groups: those that have a place in the box's stream and must come
// back, and those that do not and must be missing from the dump. An attribute that gains a place
// in the stream has to move from one group to the other here.
TEST(Pnlmake, StringAndNumberBoxesKeepTheirFontAndColoursInTheirOwnStream) {
  const fs::path folder = ArtFolder("pnlmake_string_box");
  WriteText(folder / "panel.json", R"({"controls": [
      {"class": "NorvStringBox", "at": [4, 4],
       "attributes": {"17": "#102030", "20": "#405060", "48": "Courier", "49": 18, "59": 0, "60": 1, "62": 0}},
      {"class": "NorvStringBox", "at": [4, 30]},
      {"class": "NorvNumberBox", "at": [4, 60], "attributes": {"15": 10, "16": 0, "26": "#aabbcc"}}]})");
  ASSERT_EQ(Tool("pnlmake", folder, {"panel.json", "first.pnl"}).status, 0);
  const Json first = Dumped(folder, {"first.pnl"});
  ASSERT_EQ(first["controls"].size(), 3u) << first.dump(2);
  const Json& box = first["controls"][0];
  EXPECT_EQ(box["class"], "NorvStringBox");
  EXPECT_EQ(box["attributes"]["17"], "#102030") << box.dump(2);
  EXPECT_EQ(box["attributes"]["20"], "#405060");
  EXPECT_EQ(box["attributes"]["48"], "Courier");
  EXPECT_EQ(box["attributes"]["49"], 18);
  // Keep start, frameless and the dot marks live only while the box does: its stream has no room.
  for (const char* unsaved : {"59", "60", "62"}) EXPECT_FALSE(box["attributes"].contains(unsaved)) << unsaved;
  // The unsaved attributes of the first box must not leak into its neighbour, which was made with
  // defaults and must be described without attributes.
  EXPECT_FALSE(first["controls"][1].contains("attributes")) << first["controls"][1].dump(2);
  EXPECT_EQ(first["streams"]["Control000/NorvStringBoxAttributes"], 56);
  // The stream is written for a box with defaults too, and it has the same 56 bytes as the one
  // above that stores "Courier", so its length does not depend on the settings.
  EXPECT_EQ(first["streams"]["Control001/NorvStringBoxAttributes"], 56);
  // A number box saves the same stream; its range is not kept.
  const Json& number = first["controls"][2];
  EXPECT_EQ(number["class"], "NorvNumberBox");
  // Colours are compared as text, so the dump has to write its hex digits in lower case.
  EXPECT_EQ(number["attributes"]["26"], "#aabbcc") << number.dump(2);
  EXPECT_FALSE(number["attributes"].contains("15")) << number.dump(2);
  EXPECT_EQ(first["streams"]["Control002/NorvStringBoxAttributes"], 56);
  const drivers::DriverRun described = Tool("pnldump", folder, {"first.pnl"});
  ASSERT_EQ(described.status, 0) << described.output;
  WriteText(folder / "again.json", described.output);
  ASSERT_EQ(Tool("pnlmake", folder, {"again.json", "second.pnl"}).status, 0);
  EXPECT_EQ(Dumped(folder, {"second.pnl"}).dump(2), first.dump(2));
}

// The settings must survive although the class does not. The dump names both controls
// NorvStringBox, so compiling it again would make string boxes, not the classes of this
// description.
TEST(Pnlmake, OldStringBoxesAndStringBoxes2KeepTheirStreamButComeBackAsStringBoxes) {
  const fs::path folder = ArtFolder("pnlmake_old_string_box");
  WriteText(folder / "panel.json", R"({"controls": [
      {"class": "NorvOldStringBox", "at": [4, 4], "attributes": {"17": "#102030"}},
      {"class": "NorvStringBox2", "at": [4, 40], "attributes": {"48": "Courier"}}]})");
  ASSERT_EQ(Tool("pnlmake", folder, {"panel.json", "first.pnl"}).status, 0);
  const Json first = Dumped(folder, {"first.pnl"});
  ASSERT_EQ(first["controls"].size(), 2u) << first.dump(2);
  EXPECT_EQ(first["streams"]["Control000/NorvStringBoxAttributes"], 56);
  EXPECT_EQ(first["streams"]["Control001/NorvStringBoxAttributes"], 56);
  // A panel file records a control's type only, and all three boxes are of type 5.
  EXPECT_EQ(first["controls"][0]["class"], "NorvStringBox");
  EXPECT_EQ(first["controls"][0]["attributes"]["17"], "#102030") << first["controls"][0].dump(2);
  EXPECT_EQ(first["controls"][1]["attributes"]["48"], "Courier") << first["controls"][1].dump(2);
}

// Four boxes with related looks stand side by side, so that each must be recognised for what it
// is: the edit string box and the string box share a type, while the time code box has a stream of
// its own name and size.
TEST(Pnlmake, EditStringTimeCodeAndDigitBoxesKeepTheirLooksInTheirOwnStreams) {
  const fs::path folder = ArtFolder("pnlmake_edit_and_time_code");
  WriteText(folder / "panel.json", R"({"controls": [
      {"class": "NorvEditStringBox", "at": [4, 4], "attributes": {"17": "#102030", "49": 14, "85": 2}},
      {"class": "NorvStringBox", "at": [4, 30]},
      {"class": "NorvTimeCodeBox", "at": [4, 60], "attributes": {"20": "#405060", "48": "Courier", "49": 20}},
      {"class": "NorvDigitBox", "at": [4, 90], "attributes": {"17": "#203040", "49": 12, "15": 99}}]})");
  ASSERT_EQ(Tool("pnlmake", folder, {"panel.json", "first.pnl"}).status, 0);
  const Json first = Dumped(folder, {"first.pnl"});
  ASSERT_EQ(first["controls"].size(), 4u) << first.dump(2);
  // The edit string box is told from the string box by the mark on its stored alignment.
  const Json& edit = first["controls"][0];
  EXPECT_EQ(edit["class"], "NorvEditStringBox");
  EXPECT_EQ(edit["attributes"]["17"], "#102030") << edit.dump(2);
  EXPECT_EQ(edit["attributes"]["49"], 14);
  EXPECT_EQ(edit["attributes"]["85"], 2);
  // The counterpart to the check above: a plain string box has no mark and must not be taken for
  // an edit string box.
  EXPECT_EQ(first["controls"][1]["class"], "NorvStringBox");
  const Json& time = first["controls"][2];
  EXPECT_EQ(time["class"], "NorvTimeCodeBox");
  EXPECT_EQ(time["attributes"]["20"], "#405060") << time.dump(2);
  EXPECT_EQ(time["attributes"]["48"], "Courier");
  EXPECT_EQ(time["attributes"]["49"], 20);
  EXPECT_EQ(first["streams"]["Control000/NorvStringBoxAttributes"], 56);
  EXPECT_EQ(first["streams"]["Control002/NorvTimeBoxAttributes"], 104);
  // The digit box keeps the edit string box's stream under its own type; its range is not kept.
  const Json& digits = first["controls"][3];
  EXPECT_EQ(digits["class"], "NorvDigitBox");
  EXPECT_EQ(digits["attributes"]["17"], "#203040") << digits.dump(2);
  EXPECT_EQ(digits["attributes"]["49"], 12);
  EXPECT_FALSE(digits["attributes"].contains("15")) << digits.dump(2);
  EXPECT_EQ(first["streams"]["Control003/NorvStringBoxAttributes"], 56);
  const drivers::DriverRun described = Tool("pnldump", folder, {"first.pnl"});
  ASSERT_EQ(described.status, 0) << described.output;
  WriteText(folder / "again.json", described.output);
  ASSERT_EQ(Tool("pnlmake", folder, {"again.json", "second.pnl"}).status, 0);
  EXPECT_EQ(Dumped(folder, {"second.pnl"}).dump(2), first.dump(2));
}

// The path under "file" is taken relative to the output, not to the description: panel.json lies
// in the folder itself, the output in "out", and inner.pnl must appear in "out".
TEST(Pnlmake, AChildPanelWithAFileOfItsOwnIsWrittenBesideTheOutput) {
  const fs::path folder = ArtFolder("pnlmake_own_file");
  WriteText(folder / "panel.json", R"({"controls": [
      {"class": "NorvPanel", "file": "inner.pnl", "size": [20, 10], "properties": {"insetY": 7}}]})");
  fs::create_directories(folder / "out");
  ASSERT_EQ(Tool("pnlmake", folder, {"panel.json", "out/outer.pnl"}).status, 0);
  ASSERT_TRUE(fs::exists(folder / "out" / "inner.pnl"));
  EXPECT_EQ(Dumped(folder, {"out/inner.pnl"})["properties"]["insetY"], 7);
  const drivers::DriverRun run = Tool("pnldump", folder, {"out/outer.pnl"});
  // Content kept elsewhere is no error. The dump of the outer panel succeeds and says which
  // control it could not describe in full.
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Control000: a child panel whose content is in a file of its own"), std::string::npos)
      << run.output;
}

// A dump told where a child panel's own file is describes that file's content and names it, so
// that compiling the dump again writes the child's file with every property it had.
TEST(Pnldump, AChildPanelInAFileOfItsOwnCompilesAgainWithItsProperties) {
  const fs::path folder = ArtFolder("pnldump_own_file");
  WriteText(folder / "panel.json", R"({"controls": [
      {"class": "NorvButton", "text": "A"},
      {"class": "NorvPanel", "file": "inner.pnl", "size": [20, 10], "properties": {"insetY": 7},
       "controls": [{"class": "NorvButton", "text": "Inside"}]}]})");
  fs::create_directories(folder / "out");
  ASSERT_EQ(Tool("pnlmake", folder, {"panel.json", "out/outer.pnl"}).status, 0);
  // The option takes the child's storage name and the path of its file. The button comes first and
  // is Control000, so the panel is Control001.
  const Json described = Dumped(folder, {"out/outer.pnl", "--child-file", "Control001=out/inner.pnl"});
  const Json& child = described["controls"][1];
  // The bare name, without the "out/" it was read from. That is what lets the next compile put the
  // child's file beside whatever output it is given.
  EXPECT_EQ(child["file"], "inner.pnl") << child.dump(2);
  EXPECT_EQ(child["properties"]["insetY"], 7) << child.dump(2);
  EXPECT_EQ(child["controls"][0]["text"], "Inside") << child.dump(2);

  // A second output folder keeps the first inner.pnl from being overwritten, so that the two can
  // be compared below.
  fs::create_directories(folder / "again");
  WriteText(folder / "again.json", described.dump(2));
  ASSERT_EQ(Tool("pnlmake", folder, {"again.json", "again/outer.pnl"}).status, 0);
  ASSERT_TRUE(fs::exists(folder / "again" / "inner.pnl"));
  EXPECT_EQ(Dumped(folder, {"again/inner.pnl"}).dump(2), Dumped(folder, {"out/inner.pnl"}).dump(2));
  EXPECT_EQ(Dumped(folder, {"again/outer.pnl", "--child-file", "Control001=again/inner.pnl"})["controls"].dump(2),
            described["controls"].dump(2));

  // A file that is not a child panel's is refused by name.
  const drivers::DriverRun wrong = Tool("pnldump", folder, {"out/outer.pnl", "--child-file", "Control001=out/none.pnl"});
  // The path was never written. The message must name that file, not just the outer panel, which
  // is itself in order.
  EXPECT_NE(wrong.status, 0);
  EXPECT_NE(wrong.output.find("none.pnl"), std::string::npos) << wrong.output;
}

// Each case breaks one rule, and the message must lead to the spot by its path in the description,
// such as controls[0].controls[0].at for a mistake two levels down. The text is searched for
// within the output, so the tool may print more around it.
TEST(Pnlmake, BadDescriptionsAreRefusedByNameAndWriteNothing) {
  const fs::path folder = ArtFolder("pnlmake_refusals");
  struct Case {
    const char* name;
    std::string description;
    std::string message;
  };
  // The "no picture" case names bad.json, the description itself: a file that exists but holds no
  // picture, as opposed to the missing one before it. The look cases start with an empty look 0
  // where the mistake is to be in look 1, since a picture in look 0 is refused for a reason of its
  // own.
  const Case cases[] = {
      {"not JSON", "{\"controls\": [", "not a JSON description"},
      {"not an object", "[1, 2]", "a description is a JSON object"},
      {"unknown key", R"({"colour": "#000000"})", "colour: unknown key"},
      {"unknown property", R"({"properties": {"faceColor": 1}})", "properties.faceColor: unknown key"},
      {"bad colour", R"({"properties": {"faceColour": "red"}})", "properties.faceColour: a colour \"#rrggbb\" is needed"},
      {"unknown class", R"({"controls": [{"class": "NorvKnob"}]})", "controls[0].class: unknown class \"NorvKnob\""},
      {"unknown control key", R"({"controls": [{"class": "NorvPanel", "text": "x"}]})", "controls[0].text: unknown key"},
      {"missing picture", R"({"background": "art/none.bmp"})", "background: missing file"},
      {"no picture", R"({"background": "bad.json"})", "background: no picture in"},
      {"look without background", R"({"looks": [{}, {"picture": "art/lit.bmp"}]})", "a look's picture needs a background"},
      {"look of another size", R"({"background": "art/background.bmp", "looks": [{}, {"picture": "art/source.bmp"}]})",
       "the look's picture is 6x4, the background 40x30"},
      {"look 0 with a picture", R"({"background": "art/background.bmp", "looks": [{"picture": "art/lit.bmp"}]})",
       "looks[0].picture: look 0 is the background itself"},
      {"nested mistake", R"({"controls": [{"class": "NorvPanel", "controls": [{"class": "NorvPanel", "at": [1]}]}]})",
       "controls[0].controls[0].at: 2 numbers are needed"},
      {"string id", R"({"strings": {"one": "x"}})", "strings.one: a string's id is a whole number"},
      {"cutoutCount", R"({"properties": {"cutoutCount": 40}})", "properties.cutoutCount: the number must lie from 0 to 32"},
  };
  // This stands for a file the user already has. It need not be a real panel, since the check is
  // that its bytes stay as they were.
  const std::string before = "an older panel file";
  for (const Case& c : cases) {
    WriteText(folder / "bad.json", c.description);
    // Written anew for each case, so that a case which damages the file cannot make the following
    // ones fail as well.
    WriteText(folder / "kept.pnl", before);
    const drivers::DriverRun run = Tool("pnlmake", folder, {"bad.json", "kept.pnl"});
    EXPECT_EQ(run.status, 1) << c.name << ": " << run.output;
    EXPECT_TRUE(run.Clean()) << c.name << ": " << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << ": " << run.output;
    EXPECT_EQ(ReadText(folder / "kept.pnl"), before) << c.name;
  }
  std::size_t files = 0;
  // The iterator does not go into subfolders, and "art" is a folder, so neither it nor its
  // pictures count. A temporary or half written file left behind by any of the runs would make the
  // count 3 or more.
  for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2u) << "bad.json and kept.pnl only";
  // A missing output argument is a mistake in the command line and gives status 2, whereas a
  // refused description gives 1.
  EXPECT_EQ(Tool("pnlmake", folder, {"bad.json"}).status, 2);
}

TEST(Pnldump, DamagedOrMissingFilesAreRefusedWithoutACrash) {
  const fs::path folder = ArtFolder("pnldump_refusals");
  WriteText(folder / "panel.json", kDescription);
  ASSERT_EQ(Tool("pnlmake", folder, {"panel.json", "whole.pnl"}).status, 0);
  const std::string whole = ReadText(folder / "whole.pnl");
  // Half of a real panel file still begins like one, so it gets further into the reading than the
  // plain text in text.pnl, which fails from its first bytes.
  WriteText(folder / "truncated.pnl", whole.substr(0, whole.size() / 2));
  WriteText(folder / "text.pnl", "no compound file");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  // Status 1 stands for a file or class that is refused, 2 for a wrong command line. The last case
  // names a sound file but gives --pictures no folder, so the refusal can come from the arguments
  // alone.
  const Case cases[] = {
      {{"truncated.pnl"}, 1, "truncated.pnl"},
      {{"text.pnl"}, 1, "cannot be opened as a panel file"},
      {{"none.pnl"}, 1, "cannot be opened as a panel file"},
      {{"whole.pnl", "--classes", "NorvKnob"}, 1, "Control000: unknown class \"NorvKnob\""},
      {{}, 2, "usage"},
      {{"whole.pnl", "--pictures"}, 2, "usage"},
  };
  for (const Case& c : cases) {
    const drivers::DriverRun run = Tool("pnldump", folder, c.args);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_TRUE(run.Clean()) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

#ifdef SAMPLE_PANEL
// Built when SAMPLE_PANEL is defined, as the path of a panel that the build has compiled. The
// expected values repeat that panel's design, so a change to the design has to be made here too.
// The fresh folder is just a place to run pnldump in.
TEST(Pnlmake, PanelsCompiledAtBuildTimeHoldTheirDesign) {
  const fs::path folder = norv::test::fresh_dir("pnlmake_sample");
  const Json dump = Dumped(folder, {SAMPLE_PANEL});
  EXPECT_EQ(dump["properties"]["faceColour"], "#304050");
  EXPECT_EQ(dump["background"]["width"], 80);
  EXPECT_EQ(dump["background"]["format"], "0x400") << "the art is drawn at 24 bits";
  ASSERT_EQ(dump["looks"].size(), 2u);
  // The region covers 60x50 of a background that is 80 wide, so the bounds come from the mask and
  // not from the picture's full size.
  EXPECT_EQ(dump["looks"][1]["region"]["bounds"], Json::array({0, 0, 60, 50}));
  EXPECT_EQ(dump["looks"][1]["picture"]["height"], 50);
  EXPECT_EQ(dump["controls"][0]["at"], Json::array({10, 14}));
  EXPECT_EQ(dump["strings"]["1"], "Sample");
  // A grey mask stays a mask; a palette face shows its colours; two faces whose names differ
  // only in case stay two; the knob and the slider show their sequences.
  EXPECT_EQ(dump["controls"][1]["pictures"]["content"]["format"], "0x1");
  EXPECT_EQ(dump["controls"][2]["pictures"]["up"]["format"], "0x400");
  // The hashes differ if both faces kept their own pixels. Had names been compared without regard
  // to case, one picture would have stood for both.
  EXPECT_NE(dump["controls"][2]["pictures"]["down"]["sha1"], dump["controls"][2]["pictures"]["excited"]["sha1"]);
  EXPECT_EQ(dump["controls"][3]["sequence"]["frames"], 4);
  // The sequence is stored under one name with a place for the frame number, in two digits: number
  // 3 stands for meter03.png.
  EXPECT_EQ(dump["controls"][4]["sequence"]["name"], "meter%02d.png");
}
#endif

}  // namespace
