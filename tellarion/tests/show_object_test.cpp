/*
 * Checks a single show item as plain data, with no engine and no play involved. The tests cover
 * its default values, what a copy and a reset keep, access to its fields through numeric ids, and
 * the presence checks on its picture and sound files. They also cover the free functions that sort
 * content files by name alone. A small host program is created only where the recorded sounds
 * folder matters, and real files are written only where presence on disk is checked.
 */
#include "tellarion/show_object.h"

#include <gtest/gtest.h>

#include "norv/test_support.h"
#include "tellarion/program_base.h"
#include "test_host.h"
#include "test_paths.h"

namespace tellarion {
namespace {

TEST(ShowObjectTest, DefaultsAndCopies) {
  ShowObject item;
  EXPECT_EQ(item.type, kContentNoFile);
  EXPECT_TRUE(item.DurationEnable);
  EXPECT_TRUE(item.LoopBackgroundAudio);
  EXPECT_EQ(item.ExternalIndex, -1);
  EXPECT_EQ(item.Speed, kSpeedRange[1]);
  EXPECT_EQ(item.Volume, 0.5);
  EXPECT_EQ(item.Delay, 1.0);
  EXPECT_EQ(item.Duration, 2.0);

  // The source gets values that differ from the defaults, so a member the copy misses shows up
  // below.
  ShowObject source("C:\\a.jpg");
  source.type = kContentPicture;
  source.file_status = kStatusPresent;
  source.sound_file_status = kStatusPresent;
  source.sound_file = "C:\\s.wav";
  source.AuxSource[2] = "aux";
  source.indexed_background[8] = -4;
  source.Direction = 1;
  ShowObject copy(source);
  EXPECT_EQ(copy.main_file(), "C:\\a.jpg");
  EXPECT_EQ(copy.type, kContentPicture);
  EXPECT_EQ(copy.sound_file, "C:\\s.wav");
  EXPECT_EQ(copy.AuxSource[2], "aux");
  EXPECT_EQ(copy.indexed_background[8], -4);
  EXPECT_EQ(copy.Direction, 1);
  // What was learned about the files on disk does not travel with a copy: both statuses start
  // again as unknown although the source said present.
  EXPECT_EQ(copy.file_status, kStatusUnknown);
  EXPECT_EQ(copy.sound_file_status, kStatusUnknown);

  // A reset keeps the main file but drops the sound and the direction.
  copy.SetDefaults();
  EXPECT_EQ(copy.main_file(), "C:\\a.jpg");
  EXPECT_TRUE(copy.sound_file.empty());
  EXPECT_EQ(copy.Direction, 0);
  // Null is answered with false, yet it still empties the name.
  EXPECT_FALSE(copy.SetMainFile(nullptr));
  EXPECT_TRUE(copy.main_file().empty());
  EXPECT_EQ(copy.type, kContentNoFile);
  EXPECT_FALSE(copy.SetMainFile(std::string(260, 'a').c_str()));  // refused, not cut
}

// One typed read: `op` picks the getter and `answer` is its expected return value.
struct PropertyCase {
  const char* name;
  int id;
  char op;  // b, s, l, d
  bool answer;
};

// An id outside the table is answered with true, while a known id asked for as the wrong type
// gives false. Neither may write to the output.
TEST(ShowObjectTest, TypedPropertiesByIdAndType) {
  const PropertyCase cases[] = {
      {"below the range", 1000, 'l', true}, {"above the range", 2000, 'l', true},
      {"a gap in the table", 1294, 'd', true}, {"bool id as double", 1299, 'd', false},
      {"double id as bool", 1302, 'b', false}, {"text id as long", 1319, 'l', false},
      {"long id as text", 1295, 's', false},
  };
  for (const PropertyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ShowObject item;
    // These starting values must survive the call, which proves the output was left alone.
    bool b = true;
    std::string s = "x";
    std::int32_t l = 77;
    double d = 7.5;
    bool answer = c.op == 'b' ? item.GetBoolProperty(c.id, &b)
                  : c.op == 's' ? item.GetStringProperty(c.id, &s)
                  : c.op == 'l' ? item.GetLongProperty(c.id, &l)
                                : item.GetDoubleProperty(c.id, &d);
    EXPECT_EQ(answer, c.answer);
    EXPECT_TRUE(b);
    EXPECT_EQ(s, "x");
    EXPECT_EQ(l, 77);
    EXPECT_EQ(d, 7.5);
  }
  ShowObject item;
  EXPECT_FALSE(item.SetDoubleProperty(1299, 5.0));
  EXPECT_FALSE(item.DelayEnable);
  EXPECT_TRUE(item.SetDoubleProperty(1302, 5.0));
  EXPECT_EQ(item.Duration, 5.0);
  // Two ids look at one field from opposite sides: false through 1305 stores Direction 1, which
  // 1292 then reads as true.
  EXPECT_TRUE(item.SetBoolProperty(1305, false));
  EXPECT_EQ(item.Direction, 1);
  bool backward = false;
  EXPECT_TRUE(item.GetBoolProperty(1292, &backward));
  EXPECT_TRUE(backward);
  EXPECT_FALSE(item.GetStringProperty(1288, nullptr));
  EXPECT_TRUE(item.SetStringProperty(1291, "fourth"));
  EXPECT_EQ(item.AuxSource[3], "fourth");
  // Writing null is accepted and clears the text, unlike reading into a null pointer above.
  EXPECT_TRUE(item.SetStringProperty(1291, nullptr));
  EXPECT_TRUE(item.AuxSource[3].empty());
  // The signed -1 keeps its 32 bits in the unsigned colour, giving 0xFFFFFFFF.
  EXPECT_TRUE(item.SetLongProperty(1295, -1));
  EXPECT_EQ(item.BackgroundColor, 0xFFFFFFFFu);
  EXPECT_TRUE(item.SetLongProperty(1318, 3));
  std::int32_t track = 0;
  EXPECT_TRUE(item.GetLongProperty(1318, &track));
  EXPECT_EQ(track, 3);
  const std::pair<int, double ShowObject::*> doubles[] = {
      {1293, &ShowObject::Balance}, {1298, &ShowObject::Delay}, {1310, &ShowObject::X}, {1311, &ShowObject::Y},
      {1313, &ShowObject::Scale},   {1326, &ShowObject::Speed}, {1333, &ShowObject::Volume}};
  // Each id writes its own value, for example 1.293 for 1293, so an id wired to the wrong field
  // fails.
  for (auto [id, field] : doubles) {
    EXPECT_TRUE(item.SetDoubleProperty(id, id / 1000.0));
    EXPECT_EQ(item.*field, id / 1000.0) << id;
  }
}

TEST(ShowObjectTest, ClassifiesContentFilesByName) {
  auto prog = norv::test::fresh_dir("classify_prog");
  test::TestHostProgram program(prog);
  const std::string recorded = program.recorded_sounds_folder();
  std::string lower = recorded;
  // The cast matters because tolower is undefined for negative char values.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Case {
    std::string name;
    int kind;
  };
  // Extensions match in either case, and a .wav counts as recorded only under the program's
  // recorded sounds folder, whose path is matched without regard to case.
  const Case cases[] = {
      {"a.jpg", kContentUnknown},  // shorter than six characters
      {"a.jpeg", kContentPicture}, {"bb.JPG", kContentPicture}, {"pic.png", kContentUnknown},
      {"a.MOV", kContentUnknown},  {"show.tlv", kContentShow},  {"show.SHW", kContentShow},
      {"alt.wxs", kContentShow},   {"red.clr", kContentColour}, {"fade.fde", kContentFade},
      {"wipe.dve", kContentEffect}, {"wipe.nfx", kContentEffect}, {"thing.nth", kContentNth},
      {"C:\\x\\song.wav", kContentSound}, {lower + "\\mine.WAV", kContentRecordedSound},
      {"box.rjv", kContentUnknown},  // no engine to ask
      {"noextension", kContentUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyContentFile(c.name.c_str()), c.kind) << c.name;
  EXPECT_EQ(ClassifyContentFile(nullptr), kContentUnknown);
  std::string list;
  ASSERT_TRUE(GetPictureExtensions(&list));
  EXPECT_EQ(list, ".JPG.JPEG.JPE.JFIF.JFI.");
}

TEST(ShowObjectTest, FileStatuses) {
  auto folder = norv::test::fresh_dir("statuses");
  test::WriteBytes(folder / "here.jpg", "x");
  ShowObject item((test::WinPath(folder) + "\\here.jpg").c_str());
  EXPECT_EQ(item.CheckFileStatus(), kStatusPresent);
  item.sound_file = test::WinPath(folder) + "\\gone.wav";
  EXPECT_EQ(item.CheckSoundFileStatus(), kStatusMissing);
  // A path ending in a backslash names no file, so the answer is "no file" rather than "missing",
  // even though the folder exists.
  item.sound_file = test::WinPath(folder) + "\\";
  EXPECT_EQ(item.CheckSoundFileStatus(), kStatusNoFile);
  item.SetMainFile("");
  EXPECT_EQ(item.CheckFileStatus(), kStatusNoFile);
}

}  // namespace
}  // namespace tellarion
