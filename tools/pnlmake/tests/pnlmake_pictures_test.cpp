// What panels share and show, through pnlmake and pnldump: the slider's and the sequence scroll
// bar's picture sequences, picture names that differ only in letter case, and masks (grey and
// palette pictures) beside colour pictures; each compiled, dumped with its pictures and compiled
// again to a file of the same streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "foundation/dib.h"
#include "norv/picture_files.h"
#include "norv/test_support.h"
#include "png_fixture.h"
#include "tool_runs.h"

namespace {

using namespace pnlmake_test;
using ctlkit::test::PngColour;
using ctlkit::test::WritePng;

// A 24-bit BMP of one colour.
void WriteBmp(const fs::path& path, int width, int height, COLORREF colour) {
  const std::uint32_t rgb = std::uint32_t(GetRValue(colour)) << 16 | std::uint32_t(GetGValue(colour)) << 8 | GetBValue(colour);
  ASSERT_TRUE(norv::test::write_bmp(path, width, height, [rgb](int, int) { return rgb; }));
}

// A numbered folder of `count` pictures, each of its own colour; the numbers of `digits` digits.
void WriteFrames(const fs::path& folder, const std::string& stem, int count, int width, int height, int digits = 1) {
  for (int i = 0; i < count; ++i) {
    std::string number = std::to_string(i);
    number.insert(0, std::size_t(std::max(0, digits - int(number.size()))), '0');
    WriteBmp(folder / (stem + number + ".bmp"), width, height, RGB(40 * i, 200 - 30 * i, 90));
  }
}

// The description pnldump writes with its pictures compiles to a file of the same streams.
void ExpectTheDumpCompilesToTheSameStreams(const fs::path& folder, const std::string& file) {
  const drivers::DriverRun described = Tool("pnldump", folder, {file, "--pictures", "dumped"});
  ASSERT_EQ(described.status, 0) << described.output;
  WriteText(folder / "again.json", described.output);
  const drivers::DriverRun remade = Tool("pnlmake", folder, {"again.json", "again.pnl"});
  ASSERT_EQ(remade.status, 0) << remade.output;
  EXPECT_EQ(DifferentStreams(folder / file, folder / "again.pnl"), std::vector<std::string>{}) << described.output;
}

TEST(PnlmakeSequences, TheSliderAndTheKnobShowTheirSequencesAndComeBackWithThem) {
  const fs::path folder = norv::test::fresh_dir("pnlmake_sequences");
  WriteFrames(folder / "art" / "knob%d.bmp", "knob", 4, 24, 24);
  WriteFrames(folder / "art" / "meter%02d.bmp", "meter", 3, 40, 12, 2);
  WriteText(folder / "panel.json", R"({"controls": [
      {"class": "NorvSequenceScrollBar", "at": [4, 4], "sequence": "art/knob%d.bmp"},
      {"class": "NorvSlider", "at": [40, 4], "sequence": {"folder": "art/meter%02d.bmp", "name": "C:\\Art\\Meter%02d.bmp"}},
      {"class": "NorvSlider", "at": [40, 40], "sequence": {"folder": "art/meter%02d.bmp", "name": "c:\\art\\METER%02d.bmp"}},
      {"class": "NorvSlider", "at": [40, 80]}]})");
  const drivers::DriverRun made = Tool("pnlmake", folder, {"panel.json", "first.pnl"});
  ASSERT_EQ(made.status, 0) << made.output;
  const Json dump = Dumped(folder, {"first.pnl"});
  ASSERT_EQ(dump["controls"].size(), 4u) << dump.dump(2);
  const Json& knob = dump["controls"][0]["sequence"];
  EXPECT_EQ(knob["name"], "art/knob%d.bmp");
  EXPECT_EQ(knob["frames"], 4);
  EXPECT_EQ(knob["width"], 24);
  const Json& meter = dump["controls"][1]["sequence"];
  EXPECT_EQ(meter["name"], "C:\\Art\\Meter%02d.bmp");
  EXPECT_EQ(meter["frames"], 3);
  EXPECT_EQ(meter["height"], 12);
  // The second slider names the same sequence in other letters: one sequence, two names.
  EXPECT_EQ(dump["controls"][2]["sequence"]["name"], "c:\\art\\METER%02d.bmp");
  EXPECT_EQ(dump["controls"][2]["sequence"]["sha1"], meter["sha1"]);
  EXPECT_FALSE(dump["controls"][3].contains("sequence"));
  const Json& streams = dump["streams"];
  for (const char* stream : {"Control000/Sequence", "Control001/Sequence", "Control002/Sequence", "Hercules/0000",
                             "Hercules/0001", "Hercules/AlphaCentauri"})
    EXPECT_TRUE(streams.contains(stream)) << stream;
  EXPECT_FALSE(streams.contains("Hercules/0002"));
  EXPECT_FALSE(streams.contains("Control003/Sequence"));

  // With its pictures: each sequence once, as a numbered folder of PNG files.
  const Json described = Dumped(folder, {"first.pnl", "--pictures", "dumped"});
  EXPECT_EQ(described["controls"][0]["sequence"], Json::parse(R"({"folder": "dumped/knob%d.png", "name": "art/knob%d.bmp"})"));
  EXPECT_EQ(described["controls"][1]["sequence"]["folder"], "dumped/Meter%d.png");
  EXPECT_EQ(described["controls"][2]["sequence"]["folder"], "dumped/Meter%d.png");
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(fs::exists(folder / "dumped" / "knob%d.png" / ("knob" + std::to_string(i) + ".png")));
  ExpectTheDumpCompilesToTheSameStreams(folder, "first.pnl");
}

TEST(PnlmakeSequences, BadSequencesAreRefusedByName) {
  const fs::path folder = norv::test::fresh_dir("pnlmake_sequence_refusals");
  WriteFrames(folder / "art" / "knob%d.bmp", "knob", 2, 8, 8);
  WriteFrames(folder / "art" / "plain", "knob", 2, 8, 8);
  WriteFrames(folder / "art" / "gap%d.bmp", "gap", 1, 8, 8);
  WriteBmp(folder / "art" / "gap%d.bmp" / "gap2.bmp", 8, 8, RGB(1, 2, 3));
  struct Case {
    const char* name;
    std::string description;
    std::string message;
  };
  const Case cases[] = {
      {"no folder", R"({"controls": [{"class": "NorvSlider", "sequence": "art/none%d.bmp"}]})",
       "controls[0].sequence: missing folder"},
      {"no number field", R"({"controls": [{"class": "NorvSlider", "sequence": "art/plain"}]})",
       "is no numbered folder"},
      {"a gap", R"({"controls": [{"class": "NorvSlider", "sequence": "art/gap%d.bmp"}]})", "are no sequence"},
      {"a class without", R"({"controls": [{"class": "NorvButton", "sequence": "art/knob%d.bmp"}]})",
       "the class \"NorvButton\" shows no picture sequence"},
      {"one name, two folders", R"({"controls": [{"class": "NorvSlider", "sequence": {"folder": "art/knob%d.bmp", "name": "k%d"}},
                                                 {"class": "NorvSlider", "sequence": {"folder": "art/gap%d.bmp", "name": "K%d"}}]})",
       "controls[1].sequence: the name \"K%d\" stands for another folder already"},
      {"a bad key", R"({"controls": [{"class": "NorvSlider", "sequence": {"files": "art/knob%d.bmp"}}]})",
       "controls[0].sequence.files: unknown key"},
  };
  for (const Case& c : cases) {
    WriteText(folder / "bad.json", c.description);
    const drivers::DriverRun run = Tool("pnlmake", folder, {"bad.json", "bad.pnl"});
    EXPECT_EQ(run.status, 1) << c.name << ": " << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << ": " << run.output;
    EXPECT_FALSE(fs::exists(folder / "bad.pnl")) << c.name;
  }
}

// Names are the same for the panel whatever their letter case, and so are file names for the
// picture library; a dump writes each picture once, under a file name no other picture of it
// shares in any case, and names it so in the description.
TEST(PnlmakeNames, PicturesWhoseNamesDifferOnlyInCaseAreEachWrittenOnceUnderTheirOwnFile) {
  const fs::path folder = norv::test::fresh_dir("pnlmake_names");
  WriteBmp(folder / "art" / "red.bmp", 8, 6, RGB(255, 0, 0));
  WriteBmp(folder / "art" / "blue.bmp", 8, 6, RGB(0, 0, 255));
  WriteBmp(folder / "art" / "green.bmp", 8, 6, RGB(0, 255, 0));
  WriteBmp(folder / "art" / "grey.bmp", 8, 6, RGB(90, 90, 90));
  WriteText(folder / "panel.json", R"({"controls": [
      {"class": "NorvButton", "text": "A", "pictures": {"up": {"file": "art/red.bmp", "name": "one\\Face.bmp"},
                                                          "down": {"file": "art/green.bmp", "name": "a\\up.bmp"}}},
      {"class": "NorvButton", "text": "B", "pictures": {"up": {"file": "art/blue.bmp", "name": "two\\FACE.bmp"},
                                                          "down": {"file": "art/red.bmp", "name": "ONE\\face.BMP"},
                                                          "excited": {"file": "art/grey.bmp", "name": "b\\UP.bmp"}}}]})");
  ASSERT_EQ(Tool("pnlmake", folder, {"panel.json", "first.pnl"}).status, 0);
  const Json first = Dumped(folder, {"first.pnl"});
  // Four pictures: one\Face.bmp and ONE\face.BMP name one.
  EXPECT_TRUE(first["streams"].contains("Orion/0003"));
  EXPECT_FALSE(first["streams"].contains("Orion/0004"));

  // A picture of an earlier dump under a name of another case is written over, not kept.
  fs::create_directories(folder / "dumped");
  WriteText(folder / "dumped" / "FACE.png", "an earlier dump's file");
  const Json described = Dumped(folder, {"first.pnl", "--pictures", "dumped"});
  std::set<std::string> files, lowered;
  for (const Json& control : described["controls"])
    for (const auto& [kind, picture] : control["pictures"].items()) {
      const std::string file = picture.is_string() ? picture.get<std::string>() : picture["file"].get<std::string>();
      EXPECT_TRUE(fs::exists(folder / file)) << file << " is named but not written under that name";
      files.insert(file);
    }
  for (const auto& entry : fs::directory_iterator(folder / "dumped")) {
    std::string name = entry.path().filename().string();
    for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(lowered.insert(name).second) << "two files differ only in case: " << entry.path();
  }
  EXPECT_EQ(files.size(), 4u) << "each picture in a file of its own, the shared one once";
  EXPECT_EQ(described["controls"][1]["pictures"]["down"]["file"], described["controls"][0]["pictures"]["up"]["file"]);
  ExpectTheDumpCompilesToTheSameStreams(folder, "first.pnl");
}

// Content pictures are masks: grey and palette pictures stay one-component pictures of 8 bits,
// written out as 8-bit PNG files that load back as the same masks. Faces and backgrounds show
// colours: the tool reads palette and grey pictures for them at 24 bits.
TEST(PnlmakeMasks, MasksStayMasksAndPalettePicturesGiveTheirColoursToFaces) {
  const fs::path folder = norv::test::fresh_dir("pnlmake_masks");
  std::vector<std::uint8_t> ramp;
  for (int i = 0; i < 12 * 5; ++i) ramp.push_back(std::uint8_t(i * 4));
  std::vector<PngColour> palette;
  for (int i = 0; i < 256; ++i) palette.push_back({std::uint8_t(i), 40, std::uint8_t(255 - i)});
  WritePng(folder / "art" / "grey.png", 12, 5, 0, 8, ramp);
  WritePng(folder / "art" / "palette.png", 12, 5, 3, 8, ramp, palette);
  WritePng(folder / "art" / "back.png", 40, 30, 3, 8, std::vector<std::uint8_t>(40 * 30, 200), palette);
  {
    Dib mask;
    ASSERT_TRUE(mask.Create(12, 5, 8));
    mask.Clear(RGB(128, 128, 128));
    ASSERT_EQ(mask.WriteBMPFile((folder / "art" / "palette.bmp").string().c_str()), 0);
  }
  WriteText(folder / "panel.json", R"({"background": "art/back.png", "controls": [
      {"class": "NorvLabel", "text": "Grey", "pictures": {"content": "art/grey.png"}},
      {"class": "NorvLabel", "text": "Palette", "pictures": {"content": "art/palette.png"}},
      {"class": "NorvLabel", "text": "Bmp", "pictures": {"content": "art/palette.bmp"}},
      {"class": "NorvButton", "text": "Face", "pictures": {"up": {"file": "art/palette.png", "name": "face.png"}}}]})");
  const drivers::DriverRun made = Tool("pnlmake", folder, {"panel.json", "first.pnl"});
  ASSERT_EQ(made.status, 0) << made.output;
  const Json first = Dumped(folder, {"first.pnl"});
  EXPECT_EQ(first["background"]["format"], "0x400") << "a palette background in its colours";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(first["controls"][i]["pictures"]["content"]["format"], "0x1") << i;
  EXPECT_EQ(first["controls"][3]["pictures"]["up"]["format"], "0x400");
  EXPECT_NE(first["controls"][1]["pictures"]["content"]["sha1"], first["controls"][3]["pictures"]["up"]["sha1"]);

  // The masks are written as 8-bit PNG files: grey, or with their colours as the palette.
  const Json described = Dumped(folder, {"first.pnl", "--pictures", "dumped"});
  // IHDR: bit depth and colour type.
  auto depth_and_type = [&](const Json& picture) {
    const std::string file = picture.is_string() ? picture.get<std::string>() : picture["file"].get<std::string>();
    const std::string bytes = norv::test::file_text(folder / file);
    return bytes.size() > 26 ? std::pair{int(bytes[24]), int(bytes[25])} : std::pair{-1, -1};
  };
  EXPECT_EQ(depth_and_type(described["controls"][0]["pictures"]["content"]), std::pair(8, 0));
  EXPECT_EQ(depth_and_type(described["controls"][1]["pictures"]["content"]), std::pair(8, 3));
  EXPECT_EQ(depth_and_type(described["controls"][2]["pictures"]["content"]).first, 8);
  EXPECT_EQ(depth_and_type(described["controls"][3]["pictures"]["up"]), std::pair(8, 2));
  ExpectTheDumpCompilesToTheSameStreams(folder, "first.pnl");

  // One name cannot be both the mask and the colours of a palette picture.
  WriteText(folder / "both.json", R"({"controls": [
      {"class": "NorvLabel", "pictures": {"content": "art/palette.png"}},
      {"class": "NorvButton", "pictures": {"up": "art/palette.png"}}]})");
  const drivers::DriverRun both = Tool("pnlmake", folder, {"both.json", "both.pnl"});
  EXPECT_EQ(both.status, 1);
  EXPECT_NE(both.output.find("controls[1].pictures.up: the name \"art/palette.png\" stands for a mask and for a colour "
                             "picture"),
            std::string::npos)
      << both.output;
}

}  // namespace
