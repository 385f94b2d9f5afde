/*
 * Checks how shows, player lists and content files are read from disk and how shows are written
 * back. A typical test writes bytes, names the file with SetShowFileName and then reads it, since
 * the read and write calls take no path of their own. Results are judged by the items, their file
 * statuses, the host's modified mark and the error codes that RecordingHost collects. The writer
 * is compared with a golden file and also by reading generated shows back into a second
 * TellarionShow. The last tests load ShowContentFile descriptions and follow the order in which
 * the folders are searched for the names inside them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "tellarion/result_codes.h"
#include "tellarion/show_content_file.h"
#include "tellarion/tellarion_show.h"
#include "test_host.h"
#include "test_paths.h"
#include "win/registry.h"
#include "win/timing.h"

namespace tellarion {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WinPath;
using test::WriteBytes;

// A host that keeps the codes it was asked to report, without boxes.
class RecordingHost : public test::TestHostProgram {
 public:
  using TestHostProgram::TestHostProgram;
  // The unnamed bool is dropped and false is passed on in its place, so no caller can bring up a
  // box that would block the test. The base class still does the rest of its reporting and decides
  // the result.
  bool ReportError(HRESULT result, const char* function, const char* file, int line, const char* detail, bool,
                   bool ask, bool is_mail) override {
    // HRESULT is signed, so it is converted to compare equal with the unsigned codes in the
    // tables.
    reported.push_back(std::uint32_t(result));
    return ProgramBase::ReportError(result, function, file, line, detail, false, ask, is_mail);
  }
  // Codes pile up in the order reported until a test clears them.
  std::vector<std::uint32_t> reported;
};

class ShowFileTest : public ::testing::Test {
 protected:
  // The host gets its own subfolder, prog, so a file found in the program folder can be told from
  // one found beside the show.
  void SetUp() override {
    folder_ = norv::test::fresh_dir("showfile");
    fs::create_directories(folder_ / "prog");
    program_ = std::make_unique<RecordingHost>(folder_ / "prog");
    show_ = program_->show();
    // Warning 5 is the question asked before an existing show is overwritten. It is off by default
    // here so that writes do not wait on a dialog.
    program_->SetWarningEnabled(5, false);
  }
  // Writes `text` (LF line ends, stored as CR LF) as a show and reads it.
  bool Read(const std::string& text, const std::string& name = "s.tlv") {
    std::string bytes;
    // Every LF gains a CR, so callers must pass text with plain LF line ends.
    for (char c : text) {
      if (c == '\n') bytes += '\r';
      bytes += c;
    }
    WriteBytes(folder_ / name, bytes);
    // ReadShowFile works on the current show name, so the name has to be set first.
    show_->SetShowFileName((WinPath(folder_) + "\\" + name).c_str());
    return show_->ReadShowFile();
  }
  fs::path folder_;
  std::unique_ptr<RecordingHost> program_;
  TellarionShow* show_ = nullptr;
};

// Ends inside [Show Object] with no empty line after it. A test can therefore add more show keys
// directly, and must begin with "\n" to start a new section.
constexpr const char kHead[] = "[File ID]\nType=Tellarion\nVersion=1.1\nDate=2026/12/15\n\n[Show Object]\nVolume=0.4\n";

// `items` is the count expected after the read even when it fails, and `reports` must match
// exactly, order included.
struct ReadCase {
  const char* name;
  std::string text;
  bool ok;
  int items;
  std::vector<std::uint32_t> reports;
};

TEST_F(ShowFileTest, ReadingSectionsVersionsAndFileLists) {
  // An empty line is what separates sections. In the fourth row [Object 0] directly follows
  // Volume=0.4, so reading stops there and neither object is taken. Object numbers are ignored: 7
  // then 2 gives two items. Against version 1.1, 1.5 is read with a warning, 2.0 is refused, and a
  // lone 1 passes silently.
  const ReadCase cases[] = {
      {"no identification section", "[Show Object]\nLoop=true\n\n[Object 0]\nType=2\n", true, 1, {}},
      {"an empty line at the end", std::string(kHead) + "\n[Object 0]\nType=2\n\n[Object 1]\nType=3\n\n", true, 2, {}},
      {"a first empty line makes everything file lists", "\n" + std::string(kHead) + "\n[Object 0]\nType=2\n", true, 0,
       {}},
      {"a header right after a key line ends the reading", std::string(kHead) + "[Object 0]\nType=2\n\n[Object 1]\n",
       true, 0, {}},
      {"numbers are not used", std::string(kHead) + "\n[Object 7]\nType=2\n\n[Object 2]\nType=3\n", true, 2, {}},
      {"a wrong type reports and reads on", "[File ID]\nType=Other\n\n[Object 0]\nType=2\n", true, 1, {codes::kShowTypeWrong}},
      {"a higher major version fails", "[File ID]\nVersion=2.0\n\n[Object 0]\nType=2\n", false, 0,
       {codes::kShowMajorVersionHigh}},
      {"a higher minor version warns", "[File ID]\nVersion=1.5\n\n[Object 0]\nType=2\n", true, 1,
       {codes::kShowMinorVersionHigh}},
      {"a single version number", "[File ID]\nVersion=1\n\n[Object 0]\nType=2\n", true, 1, {}},
      {"file lists name no files in a show", std::string(kHead) + "\n[Object 0]\nType=2\n\n[Tellarion files]\nFilename=x.dll",
       true, 1, {}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    program_->reported.clear();
    EXPECT_EQ(Read(c.text), c.ok);
    // The same show is read again for each row, so the count also proves that old items are
    // dropped. The refused 2.0 file follows a row with one item and must leave none.
    EXPECT_EQ(show_->GetObjectCount(), c.items);
    EXPECT_EQ(program_->reported, c.reports);
    // Filling the list by reading is not an edit, so the modified mark must be off afterwards.
    if (c.ok) {
      EXPECT_FALSE(program_->show_modified());
    }
  }
  EXPECT_FALSE(show_->SetShowFileName((WinPath(folder_) + "\\missing.tlv").c_str()) && show_->ReadShowFile());
}

TEST_F(ShowFileTest, KeysMatchByLeadingPart) {
  // A shortened key stands for a full one: Dur is Duration, Sp is Speed, LoopB is
  // LoopBackgroundAudio and a bare D is Delay. The line without an equals sign and the one without
  // a key must not disturb the lines after them.
  ASSERT_TRUE(Read(std::string(kHead) +
                   "\n[Object 0]\nDur=5.5\nBackgroundColor9=4\nBackgroundColor3=-7\nBackgroundColor=4294967295\n"
                   "DelayEnable=TRUE\nWaitForInput=true\nD=3\nAux=both\nAuxSource3=third\nLoopB=false\nno equals\n"
                   "=orphan\nX=0.25\nType=5\nDirection=1\nSp=2.5\n"));
  ASSERT_EQ(show_->GetObjectCount(), 1);
  const ShowObject& item = *show_->GetObject(0);
  EXPECT_EQ(item.Duration, 5.5);
  // Background numbers count from 0, so BackgroundColor3 fills slot 3. Slots run from 0 to 8, and
  // BackgroundColor9 must leave them all alone.
  EXPECT_EQ(item.indexed_background[3], -7);
  for (int i : {0, 1, 2, 4, 5, 6, 7, 8}) EXPECT_EQ(item.indexed_background[std::size_t(i)], 0);
  // The value is 2^32 - 1, which fits only if the number is read as unsigned 32-bit.
  EXPECT_EQ(item.BackgroundColor, 0xFFFFFFFFu);
  // Only lower-case "true" switches a flag on; "TRUE" does not.
  EXPECT_FALSE(item.DelayEnable);
  EXPECT_TRUE(item.WaitForInput);
  EXPECT_EQ(item.Delay, 3.0);
  // Aux without a number reaches the first two sources. Numbered sources count from 1, unlike the
  // backgrounds, so AuxSource3 is index 2.
  EXPECT_EQ(item.AuxSource[0], "both");
  EXPECT_EQ(item.AuxSource[1], "both");
  EXPECT_EQ(item.AuxSource[2], "third");
  EXPECT_FALSE(item.LoopBackgroundAudio);
  EXPECT_EQ(item.X, 0.25);
  EXPECT_EQ(item.type, kContentEffect);
  EXPECT_EQ(item.Direction, 1);
  EXPECT_EQ(item.Speed, 2.5);
  EXPECT_EQ(show_->GetShowObject()->Volume, 0.4);
  // After a read the show object holds the bare file name, not the full path that SetShowFileName
  // gives it.
  EXPECT_STREQ(show_->GetShowObject()->main_file().c_str(), "s.tlv");
}

TEST_F(ShowFileTest, FileNamesResolveAndGetTheirStatus) {
  fs::create_directories(folder_ / "Pics");
  WriteBytes(folder_ / "Pics" / "a.jpeg", "x");
  ASSERT_TRUE(Read(std::string(kHead) + "\n[Object 0]\nFilename=Pics\\a.jpeg\nSoundFilename=..\\gone.wav\n\n"
                                        "[Object 1]\nFilename=\\nowhere\\b.jpeg\n"));
  // Relative names start from the show's folder, ".." climbs out of it, and a leading backslash
  // gains the drive. Statuses are already known when the read returns.
  const ShowObject& a = *show_->GetObject(0);
  EXPECT_TRUE(EqualsNoCase(a.main_file(), WinPath(folder_ / "Pics" / "a.jpeg")));
  EXPECT_EQ(a.file_status, kStatusPresent);
  EXPECT_TRUE(EqualsNoCase(a.sound_file, WinPath(folder_.parent_path() / "gone.wav")));
  EXPECT_EQ(a.sound_file_status, kStatusMissing);
  EXPECT_EQ(show_->GetObject(1)->main_file(), "C:\\nowhere\\b.jpeg");
  EXPECT_EQ(show_->GetObject(1)->file_status, kStatusMissing);
}

TEST_F(ShowFileTest, PlayerListHonoursSafeFileLists) {
  WriteBytes(folder_ / "prog" / "Player.dll", "x");
  // The second key is in lower case and the last line has no line end; both entries must still be
  // read.
  std::string list = std::string(kHead) + "\n[Object 0]\nType=2\n\n[Tellarion files]\nFilename=Player.dll\nfilename=Other.dat";
  WriteBytes(folder_ / "list.tlv", list);
  show_->SetShowFileName((WinPath(folder_) + "\\list.tlv").c_str());
  ASSERT_TRUE(show_->ReadPlayerList());
  // One item from [Object 0] and two from the file list. Other.dat does not exist, yet it is
  // listed and marked missing instead of failing the read.
  ASSERT_EQ(show_->GetObjectCount(), 3);
  EXPECT_TRUE(EqualsNoCase(show_->GetObject(1)->main_file(), program_->program_folder() + "Player.dll"));
  EXPECT_TRUE(EqualsNoCase(show_->GetObject(2)->main_file(), program_->program_folder() + "Other.dat"));
  // Listed files are appended as every item is: with both file statuses known.
  const struct {
    int index;
    int status;
  } listed[] = {{1, kStatusPresent}, {2, kStatusMissing}};
  for (const auto& item : listed) {
    SCOPED_TRACE(item.index);
    EXPECT_EQ(show_->GetObject(item.index)->file_status, item.status);
    EXPECT_EQ(show_->GetObject(item.index)->sound_file_status, kStatusNoFile);
  }

  // A listed name must stay within the program folder. Climbing out, naming a drive or starting
  // from the root each fails the whole read.
  for (const char* bad : {"Filename=..\\secret.txt", "Filename=C:\\etc\\passwd", "Filename=\\etc\\passwd"}) {
    SCOPED_TRACE(bad);
    WriteBytes(folder_ / "list.tlv", std::string(kHead) + "\n[Tellarion files]\n" + bad + "\n");
    EXPECT_FALSE(show_->ReadPlayerList());
  }
  // A system file that is found nowhere fails the read, unlike a missing entry under [Tellarion
  // files]. Player.dll, listed as a system file, is found in the program folder.
  WriteBytes(folder_ / "list.tlv", std::string(kHead) + "\n[System files]\nFilename=nowhere.dll\n");
  EXPECT_FALSE(show_->ReadPlayerList());
  WriteBytes(folder_ / "list.tlv", std::string(kHead) + "\n[System files]\nFilename=Player.dll\n");
  ASSERT_TRUE(show_->ReadPlayerList());
  EXPECT_TRUE(EqualsNoCase(show_->GetObject(0)->main_file(), program_->program_folder() + "Player.dll"));
}

// A player list's show object has its sound status determined as a show's does: no sound file
// is "none" (1), not "not computed" (0).
TEST_F(ShowFileTest, PlayerListShowObjectHasItsSoundStatus) {
  WriteBytes(folder_ / "prog" / "Player.dll", "x");
  WriteBytes(folder_ / "tune.wav", "x");
  // In the third case SoundFilename continues the [Show Object] section that kHead leaves open.
  // tune.wav lies beside the list and not in prog, so the sound is looked for from the list's
  // folder.
  const struct {
    const char* name;
    std::string list;
    int status;
  } cases[] = {
      {"no show object section", "[Tellarion files]\nFilename=Player.dll\n", kStatusNoFile},
      {"a show object without sound", std::string(kHead) + "\n[Tellarion files]\nFilename=Player.dll\n", kStatusNoFile},
      {"a show object with a sound", std::string(kHead) + "SoundFilename=tune.wav\n\n[Tellarion files]\nFilename=Player.dll\n",
       kStatusPresent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(folder_ / "list.ini", c.list);
    ASSERT_TRUE(show_->SetShowFileName((WinPath(folder_) + "\\list.ini").c_str()));
    ASSERT_TRUE(show_->ReadPlayerList());
    EXPECT_EQ(show_->GetShowObject()->sound_file_status, c.status);
  }
}

// Every item a player list appends, from an item section or a file line, has the file statuses
// that appending the same file through InsertObject gives it.
TEST_F(ShowFileTest, PlayerListItemsHaveTheStatusesOfTheSameFilesInserted) {
  WriteBytes(folder_ / "prog" / "Player.dll", "x");
  WriteBytes(folder_ / "prog" / "Two.dll", "x");
  fs::create_directories(folder_ / "system");
  WriteBytes(folder_ / "system" / "Shared.dll", "x");
  // Points the system lookup into the test's own folder. Shared.dll exists only there, so it can
  // be present only if the system folder is searched.
  show_->set_system_folders(WinPath(folder_ / "windows"), WinPath(folder_ / "system"));
  // Duplicates are kept: the second list has one object, four [Tellarion files] lines and two
  // [System files] lines, 1 + 4 + 2 = 7, with Player.dll in it three times. Within file lists a
  // header may directly follow a key line.
  const struct {
    const char* name;
    std::string list;
    std::size_t items;
  } cases[] = {
      {"a first line that is empty", "\n[Tellarion files]\nFilename=Player.dll\nFilename=Gone.dat\n[System files]\n"
                                     "Filename=Shared.dll\n",
       3},
      {"several file lines", std::string(kHead) + "\n[Object 0]\nFilename=prog\\Two.dll\nSoundFilename=gone.wav\n\n"
                                                  "[Tellarion files]\nFilename=Player.dll\nFilename=Two.dll\n"
                                                  "Filename=Gone.dat\nfilename=Player.dll\n[System files]\n"
                                                  "Filename=Shared.dll\nFilename=Player.dll",
       7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(folder_ / "list.ini", c.list);
    ASSERT_TRUE(show_->SetShowFileName((WinPath(folder_) + "\\list.ini").c_str()));
    ASSERT_TRUE(show_->ReadPlayerList());
    ASSERT_EQ(std::size_t(show_->GetObjectCount()), c.items);
    // A separate show on the same host, so that its statuses come from InsertObject while the list
    // under test stays as read.
    TellarionShow inserted(program_.get());
    for (int i = 0; i < show_->GetObjectCount(); ++i) {
      SCOPED_TRACE(show_->GetObject(i)->main_file());
      ShowObject same(*show_->GetObject(i));
      ASSERT_TRUE(inserted.InsertObject(&same, i));
      // Without this check two statuses that were both never determined would compare equal and
      // pass.
      EXPECT_NE(show_->GetObject(i)->file_status, kStatusUnknown);
      EXPECT_EQ(show_->GetObject(i)->file_status, inserted.GetObject(i)->file_status);
      EXPECT_EQ(show_->GetObject(i)->sound_file_status, inserted.GetObject(i)->sound_file_status);
    }
  }
}

// Local date with padded month and day, for example 2027/03/05, in the form that stands after
// Date= in a show.
std::string Today() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[32];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d", now.wYear, now.wMonth, now.wDay);
  return text;
}

TEST_F(ShowFileTest, WriterMatchesTheGoldenAndMakesPathsRelative) {
  // Two folders below folder_, so that a file in folder_\Pics can be reached only by climbing
  // twice.
  std::string mine = WinPath(folder_) + "\\Shows\\Mine";
  fs::create_directories(folder_ / "Shows" / "Mine");
  ASSERT_TRUE(show_->SetShowFileName((mine + "\\golden.tlv").c_str()));
  show_->GetShowObject()->sound_file = mine + "\\bg.wav";
  show_->GetShowObject()->Loop = true;
  ShowObject picture((mine + "\\Pics\\a.jpg").c_str());
  picture.type = kContentPicture;
  picture.Duration = 4.0;
  picture.DurationEnable = false;
  picture.indexed_background[2] = -3;
  // Seen from Shows\Mine this file is ..\..\Pics\b.jpg. Its sound is on another drive and so has
  // no relative form.
  ShowObject far((WinPath(folder_) + "\\Pics\\b.jpg").c_str());
  far.type = kContentPicture;
  far.sound_file = "D:\\c.wav";
  // 0.125 and the speed 3.125 below are exact in binary, so their decimal text involves no
  // rounding.
  far.X = 0.125;
  ShowObject effect("");
  effect.type = kContentEffect;
  effect.AuxSource[1] = "aux two";
  effect.Speed = 3.125;
  effect.Direction = 1;
  effect.BackgroundColor = 0x00FF8000;
  for (ShowObject* item : {&picture, &far, &effect}) show_->AppendObject(item);
  ASSERT_TRUE(show_->WriteShowFile());
  // The appends had set the modified mark; a successful write clears it.
  EXPECT_FALSE(program_->show_modified());
  std::string golden = ReadBytes(norv::test::source_dir() / "tellarion/tests/golden/show_write.tlv");
  // The date is the one part of the golden that changes from day to day. The word DATE has to be
  // in it, since replace throws when given the npos of a failed find.
  golden.replace(golden.find("DATE"), 4, Today());
  // The golden's far item names the show folder's drive-relative climb.
  std::string written = ReadBytes(folder_ / "Shows" / "Mine" / "golden.tlv");
  // Compared byte for byte, line ends included. folder_ differs between machines, so its absolute
  // path in the output would break the match.
  EXPECT_EQ(written, golden);
}

TEST_F(ShowFileTest, AFailedWriteLeavesThePreviousShow) {
  ASSERT_TRUE(show_->SetShowFileName((WinPath(folder_) + "\\keep.tlv").c_str()));
  // Stands for an earlier show. Every failed write below must leave exactly these bytes.
  WriteBytes(folder_ / "keep.tlv", "old show\r\n");
  EXPECT_FALSE(show_->WriteShowFile());  // no items: nothing is written
  ShowObject item("C:\\a.jpeg");
  show_->AppendObject(&item);
  // Written as it is, this name would add a line of its own, "Type=1.jpeg", that a reader would
  // take for a key.
  ShowObject broken("C:\\evil\nType=1.jpeg");
  show_->AppendObject(&broken);
  EXPECT_FALSE(show_->WriteShowFile());  // a name with a line break is refused
  // With the bad name gone, the next failure can only come from the folder.
  show_->DeleteObject(1);
  // Without write permission on the folder no new file can be created in it, so the write fails
  // before it can touch the old show.
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
  bool writable_anyway = ::access(folder_.c_str(), W_OK) == 0;  // root ignores the mode
  if (!writable_anyway) {
    EXPECT_FALSE(show_->WriteShowFile());
  }
  // Restored before the checks below, and so that the folder can be cleaned up afterwards.
  fs::permissions(folder_, fs::perms::owner_all);
  EXPECT_EQ(ReadBytes(folder_ / "keep.tlv"), "old show\r\n");
  std::size_t files = 0;
  // The prog subfolder is not a regular file and adds nothing to the count.
  for (auto& entry : fs::directory_iterator(folder_)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);  // keep.tlv alone: no temporary file is left
  // Declining the overwrite dialog leaves it too.
  program_->SetWarningEnabled(5, true);
  // Answers No as soon as the question opens; without the hook the modal dialog would wait for a
  // user.
  norv::desktop::set_modal_dialog_hook([](HWND dialog) { SendMessageA(dialog, WM_COMMAND, IDNO, 0); });
  EXPECT_FALSE(show_->WriteShowFile());
  // The hook is global, so it is removed before another test can open a dialog.
  norv::desktop::set_modal_dialog_hook(nullptr);
  EXPECT_EQ(ReadBytes(folder_ / "keep.tlv"), "old show\r\n");
}

TEST_F(ShowFileTest, GeneratedShowsRoundTrip) {
  // The fixed seed produces the same shows on every run, so a failing round can be repeated.
  std::mt19937 random(20261215);
  // Gives 0 to n - 1.
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  // Values the writer's six decimals carry exactly.
  auto fraction = [&] {
    char text[32];
    // Covers -1 to 1 in steps of a millionth: a pick of 250000 becomes "-0.750000". Going through
    // text yields the same double that parsing the written decimals gives, which allows exact
    // comparison later.
    std::snprintf(text, sizeof text, "%f", pick(2000001) / 1000000.0 - 1.0);
    return std::atof(text);
  };
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::string base = WinPath(folder_) + "\\gen" + std::to_string(round);
    ASSERT_TRUE(show_->SetShowFileName((base + "\\show.tlv").c_str()));
    fs::create_directories(folder_ / ("gen" + std::to_string(round)));
    show_->ClearObjects();
    // Used for the show object and for items alike. Numbers keep their present value two times in
    // three and background slots are zero as often, so shows mix untouched and changed fields.
    auto fill = [&](ShowObject& o) {
      o.DelayEnable = pick(2);
      o.DurationEnable = pick(2);
      o.Loop = pick(2);
      o.LoopBackgroundAudio = pick(2);
      o.WaitForInput = pick(2);
      for (auto& aux : o.AuxSource) aux = pick(2) ? "aux " + std::to_string(pick(100)) : "";
      o.sound_file = pick(2) ? base + "\\snd\\" + std::to_string(pick(9)) + ".wav" : "";
      o.BackgroundColor = std::uint32_t(random());
      // The conversion to int32 lets about half of the non-zero values be negative.
      for (auto& c : o.indexed_background) c = pick(3) ? 0 : std::int32_t(random());
      for (double* d : {&o.Balance, &o.Delay, &o.Duration, &o.Scale, &o.Speed, &o.Volume, &o.X, &o.Y})
        *d = pick(3) ? *d : fraction();
      o.Direction = pick(2);
    };
    fill(*show_->GetShowObject());
    int count = 1 + pick(12);
    for (int i = 0; i < count; ++i) {
      int kind = pick(10);
      // Only the no-file kind has an empty name. The others share the extension .x, so their kind
      // has to survive through the written Type and not through the name.
      ShowObject item(kind == kContentNoFile ? "" : (base + "\\items\\" + std::to_string(i) + ".x").c_str());
      fill(item);
      // Appended as records; an item of kind show goes in as another kind first, since
      // inserting a show opens it.
      item.type = kind == kContentShow ? kContentUnknown : kind;
      ASSERT_TRUE(show_->AppendObject(&item));
      // The intended kind is set on the stored item, after the insert that would have acted on it.
      show_->GetObject(show_->GetObjectCount() - 1)->type = kind;
    }
    // Items of every kind go in as records (a show item as written, not opened).
    std::vector<ShowObject> expected(show_->items().begin(), show_->items().end());
    // Copies taken before writing, so the comparison is with what was put in, even if the write
    // were to alter the show.
    ShowObject expected_show = *show_->GetShowObject();
    ASSERT_TRUE(show_->WriteShowFile());
    // A second show starts without the first one's items, so whatever it holds afterwards came
    // from the file.
    TellarionShow reread(program_.get());
    reread.SetShowFileName(show_->show_names().path.c_str());
    ASSERT_TRUE(reread.ReadShowFile());
    ASSERT_EQ(reread.GetObjectCount(), int(expected.size()));
    // `item` is false for the show object, whose name is expected to differ: after a read it is
    // the bare file name, while the original holds the full path.
    auto same = [](const ShowObject& a, const ShowObject& b, bool item) {
      EXPECT_EQ(a.DelayEnable, b.DelayEnable);
      EXPECT_EQ(a.DurationEnable, b.DurationEnable);
      EXPECT_EQ(a.Loop, b.Loop);
      EXPECT_EQ(a.LoopBackgroundAudio, b.LoopBackgroundAudio);
      EXPECT_EQ(a.WaitForInput, b.WaitForInput);
      EXPECT_EQ(a.AuxSource, b.AuxSource);
      EXPECT_TRUE(EqualsNoCase(a.sound_file, b.sound_file)) << a.sound_file << " / " << b.sound_file;
      EXPECT_EQ(a.BackgroundColor, b.BackgroundColor);
      EXPECT_EQ(a.indexed_background, b.indexed_background);
      // Pointers to members let one loop compare all eight numbers. They must be exactly equal,
      // not merely close.
      for (auto field : {&ShowObject::Balance, &ShowObject::Delay, &ShowObject::Duration, &ShowObject::Scale,
                         &ShowObject::Speed, &ShowObject::Volume, &ShowObject::X, &ShowObject::Y})
        EXPECT_EQ(a.*field, b.*field);
      EXPECT_EQ(a.Direction, b.Direction);
      if (item) {
        EXPECT_EQ(a.type, b.type);
        EXPECT_TRUE(EqualsNoCase(a.main_file(), b.main_file())) << a.main_file() << " / " << b.main_file();
      }
    };
    same(*reread.GetShowObject(), expected_show, false);
    for (int i = 0; i < reread.GetObjectCount(); ++i) same(*reread.GetObject(i), expected[std::size_t(i)], true);
  }
}

TEST_F(ShowFileTest, ContentFilesResolveAgainstTheStartFolderWhenTheNameIsNowhereElse) {
  // Never given a file, it must report itself as not loaded and still have its default speed. The
  // refused loads below go through this same object.
  ShowContentFile empty;
  EXPECT_FALSE(empty.loaded);
  EXPECT_EQ(empty.Speed, 1.25);
  EXPECT_FALSE(empty.Load(nullptr));
  EXPECT_FALSE(empty.Load((WinPath(folder_) + "\\none.clr").c_str()));
  EXPECT_FALSE(empty.Load((WinPath(folder_) + "\\box.rjv").c_str()));  // no engine
  // Keys may be shortened here too: Effect is EffectFilename and Sp is Speed. AuxSource1 appears
  // four times and its last value, e.jpg, is the one that counts.
  WriteBytes(folder_ / "wipe.dve.txt",
             "AuxSource2=pics\\a.jpg\r\nAuxSource1=..\\b.jpg\r\nEffect=fx\\wipe.nfx\r\nRed=300\r\nGreen=12\r\n"
             "Blue=7\r\nSp=0.75\r\nOther=1\r\nAuxSource1=c.jpg\r\nAuxSource1=d.jpg\r\nAuxSource1=e.jpg\r\n");
  ShowContentFile content((WinPath(folder_) + "\\wipe.dve.txt").c_str());
  ASSERT_TRUE(content.loaded);
  const std::string start = program_->startup_folder();
  std::string parent = start.substr(0, start.find_last_of('\\'));
  // None of these files exist, so each name is placed in the start-up folder. That folder has no
  // trailing backslash, unlike program_folder().
  EXPECT_EQ(content.AuxSource[1], start + "\\pics\\a.jpg");
  EXPECT_EQ(content.AuxSource[0], start + "\\e.jpg");
  EXPECT_EQ(content.EffectFilename, start + "\\fx\\wipe.nfx");
  // Only the low byte is kept: 300 - 256 = 44.
  EXPECT_EQ(content.Red, 300 & 0xFF);
  EXPECT_EQ(content.Green, 12);
  EXPECT_EQ(content.Blue, 7);
  EXPECT_EQ(content.Speed, 0.75);
  // There are five AuxSource lines in the file, but the count stops at four.
  EXPECT_EQ(content.aux_count, 4u);  // never past the four slots
  (void)parent;
}

// A content file's names are found beside it first (where a package puts what a description
// names), then in the content root the registry names (where the suite's descriptions name their
// files from), whatever the current folder; a name found nowhere is the start-up folder's.
TEST_F(ShowFileTest, ContentFileNamesAreFoundBesideTheFileThenInTheContentRoot) {
  // iris.nfx is only in the root, own.nfx only beside the description, and star.png in both, so
  // star.png shows which place is tried first.
  const fs::path root = folder_ / "Content", beside = folder_ / "Unpacked";
  for (const fs::path& file : {root / "Effects" / "iris.nfx", root / "Pictures" / "star.png",
                               beside / "Pictures" / "star.png", beside / "own.nfx"}) {
    fs::create_directories(file.parent_path());
    WriteBytes(file, "x");
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const std::string content_root = WinPath(root);
  // A REG_SZ size includes the terminating zero, hence the + 1.
  RegSetValueExA(key, "Content", 0, REG_SZ, reinterpret_cast<const BYTE*>(content_root.c_str()),
                 DWORD(content_root.size() + 1));
  RegCloseKey(key);
  fs::create_directories(folder_ / "prog2");
  // Created after the registry value is written, as the fixture's host is older than it. The
  // assert below confirms that this host has the new root before any lookup relies on it.
  test::TestHostProgram host(folder_ / "prog2");
  ASSERT_EQ(host.content_root(), content_root);
  const std::string start = host.startup_folder();
  // The start-up folder serves only as the last resort, for nowhere.jpg. An absolute name is kept
  // as written even though the file does not exist.
  const struct {
    const char* name;
    std::string found;
  } cases[] = {
      {"Effects\\iris.nfx", content_root + "\\Effects\\iris.nfx"},
      {"Pictures\\star.png", WinPath(beside) + "\\Pictures\\star.png"},
      {"own.nfx", WinPath(beside) + "\\own.nfx"},
      {"nowhere.jpg", start + "\\nowhere.jpg"},
      {"C:\\elsewhere\\a.jpg", "C:\\elsewhere\\a.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(beside / "d.dve", std::string("EffectFilename=") + c.name + "\r\n");
    ShowContentFile description((WinPath(beside) + "\\d.dve").c_str());
    ASSERT_TRUE(description.loaded);
    EXPECT_EQ(description.EffectFilename, c.found);
  }
}

// A name found neither beside the content file, nor in the content root, nor in the start-up
// folder is looked for in the folders above the content file, nearest first: a description of a
// content tree that is not the recorded one names its files from that tree's root.
TEST_F(ShowFileTest, ContentFileNamesAreFoundInTheTreeAboveTheFileWhenNowhereElse) {
  // The registry is shared between tests, so a Content value recorded earlier could still be there
  // and satisfy the lookup too soon. If the key cannot be opened, the deletion is skipped.
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    RegDeleteValueA(key, "Content");
    RegCloseKey(key);
  }
  const fs::path tree = folder_ / "Copy" / "Content";
  for (const fs::path& file : {tree / "Effects" / "iris.nfx", tree / "Pictures" / "star.png",
                               tree / "Effects" / "Pictures" / "star.png", folder_ / "Copy" / "Music" / "a.wav",
                               tree / "Effects" / "Deep" / "x.nfx"}) {
    fs::create_directories(file.parent_path());
    WriteBytes(file, "x");
  }
  fs::create_directories(folder_ / "prog2");
  test::TestHostProgram host(folder_ / "prog2");
  // If this tree were the recorded root, iris.nfx would be found at that earlier step and the
  // climb would go untested.
  ASSERT_NE(host.content_root(), WinPath(tree));
  const std::string start = host.startup_folder();
  // From here the climb passes Effects, Content and then Copy.
  const fs::path description = tree / "Effects" / "Deep" / "d.dve";
  // Effects\iris.nfx is not under Deep or Effects, so it is found from Content, the second folder
  // up. Music\a.wav shows that the climb goes on above the tree itself, and gone.nfx that a
  // fruitless climb ends at the start-up folder.
  const struct {
    const char* name;
    std::string found;
  } cases[] = {
      {"Effects\\iris.nfx", WinPath(tree) + "\\Effects\\iris.nfx"},
      // The nearest folder that holds the name wins.
      {"Pictures\\star.png", WinPath(tree) + "\\Effects\\Pictures\\star.png"},
      {"Music\\a.wav", WinPath(folder_ / "Copy") + "\\Music\\a.wav"},
      {"x.nfx", WinPath(tree) + "\\Effects\\Deep\\x.nfx"},
      {"Effects\\gone.nfx", start + "\\Effects\\gone.nfx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same name goes into both keys, so effect files and auxiliary sources are held to the
    // same search order.
    WriteBytes(description, std::string("EffectFilename=") + c.name + "\r\nAuxSource1=" + c.name + "\r\n");
    ShowContentFile loaded(WinPath(description).c_str());
    ASSERT_TRUE(loaded.loaded);
    EXPECT_EQ(loaded.EffectFilename, c.found);
    EXPECT_EQ(loaded.AuxSource[0], c.found);
  }
}

}  // namespace
}  // namespace tellarion
