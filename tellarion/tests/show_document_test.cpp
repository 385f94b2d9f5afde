/*
 * Checks TellarionShow mainly through its in-memory state: completing and splitting file names,
 * resolving paths, editing and searching the item list, setting item properties, and choosing a
 * depth from mode rankings. The fixture builds a host over a fresh folder and drives the show that
 * the host hands out, so edits can be read back both from the list and from the host's modified
 * mark. File names on drive C: are mostly made up and count as missing; tests that need a present
 * file write one into the fixture's folder. Several tests build on the list left by their earlier
 * lines, so the order of calls within a test matters.
 */
#include "tellarion/tellarion_show.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "norv/test_support.h"
#include "test_host.h"
#include "test_paths.h"
#include "win/timing.h"

namespace tellarion {
namespace {

using test::TestHostProgram;
using test::WinPath;

// show_ is a plain pointer obtained from program_, so it must not be used once program_ is reset.
// GoogleTest builds a new fixture for each test, which keeps one test's items and names out of the
// next.
class ShowDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = norv::test::fresh_dir("document");
    program_ = std::make_unique<TestHostProgram>(folder_);
    show_ = program_->show();
  }
  // The kind is assigned after construction, so it is the caller's choice whatever the file's
  // extension suggests.
  ShowObject Item(const std::string& file, int kind, const std::string& sound = "") {
    ShowObject item(file.c_str());
    item.type = kind;
    item.sound_file = sound;
    return item;
  }
  std::filesystem::path folder_;
  std::unique_ptr<TestHostProgram> program_;
  TellarionShow* show_ = nullptr;
};

TEST_F(ShowDocumentTest, ShowFileNames) {
  // The program folder comes with its trailing backslash, which is why the table can simply join
  // it to "show.tlv".
  const std::string prog = program_->program_folder();
  struct Case {
    std::string path;
    std::string folder, name, full;
  };
  // A bare name lands in the program folder and gains .tlv. An unknown extension is kept and .tlv
  // added after it, so show.txt becomes show.txt.tlv, while .SHW and .ini stay as spelled. A
  // leading backslash gains the drive. A name that is only a folder keeps that folder but leaves
  // both the name and the full path empty.
  const Case cases[] = {
      {"show", prog, "show.tlv", prog + "show.tlv"},
      {"C:\\x\\show.txt", "C:\\x\\", "show.txt.tlv", "C:\\x\\show.txt.tlv"},
      {"C:\\x\\show.SHW", "C:\\x\\", "show.SHW", "C:\\x\\show.SHW"},
      {"C:\\x\\set.ini", "C:\\x\\", "set.ini", "C:\\x\\set.ini"},
      {"\\x\\show.tlv", "C:\\x\\", "show.tlv", "C:\\x\\show.tlv"},
      {"\\\\server\\share\\s.tlv", "\\\\server\\share\\", "s.tlv", "\\\\server\\share\\s.tlv"},
      {"C:\\x\\", "C:\\x\\", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // One show serves all the rows, so each call must replace every part of the previous name. It
    // also has to carry the full path and the show kind into the show object.
    ASSERT_TRUE(show_->SetShowFileName(c.path.c_str()));
    EXPECT_EQ(show_->show_names().folder, c.folder);
    EXPECT_EQ(show_->show_names().name, c.name);
    EXPECT_EQ(show_->show_names().path, c.full);
    EXPECT_EQ(show_->GetShowObject()->main_file(), c.full);
    EXPECT_EQ(show_->GetShowObject()->type, kContentShow);
  }
  EXPECT_FALSE(show_->SetShowFileName(nullptr));
  // 3 + 300 = 303 characters, more than the 260 of MAX_PATH.
  EXPECT_FALSE(show_->SetShowFileName(("C:\\" + std::string(300, 'a')).c_str()));
  // The alternative name has its own default extension, .wxs, and unlike the show name it leaves
  // .txt alone. GetAltFileName gives the name without its folder.
  ASSERT_TRUE(show_->SetAltFileName("C:\\y\\alt"));
  EXPECT_STREQ(show_->GetAltFileName(), "alt.wxs");
  EXPECT_EQ(show_->alt_names().path, "C:\\y\\alt.wxs");
  ASSERT_TRUE(show_->SetAltFileName("C:\\y\\alt.txt"));
  EXPECT_STREQ(show_->GetAltFileName(), "alt.txt");
}

TEST_F(ShowDocumentTest, ResolvesAndMakesRelativePaths) {
  // Both tables share this struct. In the second one `name` is the absolute path going in and
  // `resolved` is the relative path expected back.
  struct Case {
    const char* show;
    const char* name;
    const char* resolved;
  };
  // Names are taken from the show's folder. From C:\Shows\Mine, "..\..\Pics\a.jpg" drops Mine,
  // then Shows, and gives C:\Pics\a.jpg. A single leading backslash borrows only the drive, and a
  // name with its own drive or host is left as it is.
  const Case resolve[] = {
      {"C:\\Shows\\s.tlv", ".\\a.jpg", "C:\\Shows\\a.jpg"},
      {"C:\\Shows\\s.tlv", "a.jpg", "C:\\Shows\\a.jpg"},
      {"C:\\Shows\\s.tlv", "\\Pics\\a.jpg", "C:\\Pics\\a.jpg"},
      {"C:\\Shows\\s.tlv", "D:\\a.jpg", "D:\\a.jpg"},
      {"C:\\Shows\\s.tlv", "\\\\host\\a.jpg", "\\\\host\\a.jpg"},
      {"C:\\Shows\\Mine\\s.tlv", "..\\..\\Pics\\a.jpg", "C:\\Pics\\a.jpg"},
      {"C:\\Shows\\Mine\\s.tlv", "..\\..\\..\\..\\a.jpg", "C:\\a.jpg"},  // stops at the root
      {"\\\\server\\share\\s.tlv", "D:\\x.jpg", "D:\\x.jpg"},
      {"\\\\server\\share\\s.tlv", "x.jpg", "\\\\server\\share\\x.jpg"},
  };
  for (const Case& c : resolve) {
    SCOPED_TRACE(std::string(c.show) + " + " + c.name);
    ASSERT_TRUE(show_->SetShowFileName(c.show));
    std::string out;
    ASSERT_TRUE(show_->ResolvePath(c.name, &out));
    EXPECT_EQ(out, c.resolved);
  }
  // Shared leading folders are dropped without regard to case, and each remaining folder of the
  // show becomes one "..". A file on another drive has no relative form and stays absolute.
  const Case relative[] = {
      {"C:\\Shows\\s.tlv", "C:\\Shows\\Pics\\a.jpg", "Pics\\a.jpg"},
      {"C:\\Shows\\Mine\\s.tlv", "C:\\Pics\\a.jpg", "..\\..\\Pics\\a.jpg"},
      {"C:\\Shows\\Mine\\s.tlv", "c:\\shows\\mine\\a.jpg", "a.jpg"},
      {"C:\\Shows\\Mine\\s.tlv", "D:\\a.jpg", "D:\\a.jpg"},
  };
  for (const Case& c : relative) {
    SCOPED_TRACE(std::string(c.show) + " + " + c.name);
    ASSERT_TRUE(show_->SetShowFileName(c.show));
    std::string out;
    ASSERT_TRUE(show_->MakeRelativePath(c.name, &out));
    EXPECT_EQ(out, c.resolved);
    std::string back;
    ASSERT_TRUE(show_->ResolvePath(out.c_str(), &back));
    // Resolving the relative form must lead back to the same file. Case is ignored because the
    // third row returns with the show's spelling of the folders, C:\Shows\Mine, instead of
    // c:\shows\mine.
    EXPECT_TRUE(EqualsNoCase(back, c.name));
  }
  // A refused call must leave the caller's string alone, so it starts with a recognisable value.
  std::string out = "kept";
  EXPECT_FALSE(show_->ResolvePath(nullptr, &out));
  EXPECT_FALSE(show_->ResolvePath(("..\\" + std::string(300, 'a')).c_str(), &out));
  EXPECT_EQ(out, "kept");
  // A base folder takes precedence over the show's own. The last show name was in C:\Shows\Mine,
  // which would otherwise have given C:\Shows\Mine\b.jpg.
  show_->set_base_folder("D:\\Other\\");
  ASSERT_TRUE(show_->ResolvePath("b.jpg", &out));
  EXPECT_EQ(out, "D:\\Other\\b.jpg");
}

TEST_F(ShowDocumentTest, ItemListOperations) {
  EXPECT_FALSE(show_->InsertObject(nullptr, 0));
  ShowObject a = Item("C:\\a.jpeg", kContentPicture);
  EXPECT_FALSE(show_->InsertObject(&a, -1));
  // Cleared first, so that the mark seen below can only come from the append.
  program_->set_show_modified(false);
  ASSERT_TRUE(show_->AppendObject(&a));
  EXPECT_TRUE(program_->show_modified());
  // Inserting at 0 moves a to position 1, so after the next calls the order is b, a, c, d.
  // InsertFile gets no kind from the caller: the .fde name alone makes the item a fade.
  ASSERT_TRUE(show_->InsertFile("C:\\b.fde", 0));
  ASSERT_TRUE(show_->AppendFile("C:\\c.clr"));
  ShowObject d = Item("C:\\d.jpeg", kContentPicture);
  ASSERT_TRUE(show_->InsertObject(&d, 99));  // past the end appends
  ASSERT_EQ(show_->GetObjectCount(), 4);
  EXPECT_EQ(show_->GetObjectCountPlusOne(), 5);
  EXPECT_EQ(show_->GetObject(0)->main_file(), "C:\\b.fde");
  EXPECT_EQ(show_->GetObject(0)->type, kContentFade);
  EXPECT_EQ(show_->GetObject(0)->file_status, kStatusMissing);
  EXPECT_EQ(show_->GetObject(3)->main_file(), "C:\\d.jpeg");
  // Positions off either end give null. The index still reads 4 after the refused -1.
  EXPECT_EQ(show_->GetObject(4), nullptr);
  EXPECT_EQ(show_->GetObject(-1), nullptr);
  EXPECT_EQ(show_->GetCurrentIndex(), 4);  // the walk ended past the last item

  // Deleting past the end succeeds and removes nothing, whereas a negative position is an error.
  EXPECT_TRUE(show_->DeleteObject(4));
  EXPECT_EQ(show_->GetObjectCount(), 4);
  EXPECT_FALSE(show_->DeleteObject(-1));
  EXPECT_FALSE(show_->SetObjectFile("", 0));
  // Position 10 is past the end: the call succeeds without adding an item, as the count of 4
  // further down confirms.
  EXPECT_TRUE(show_->SetObjectFile("C:\\e.dve", 10));
  // Position 1 held the picture a.jpeg; giving it a .dve file changes its kind to effect as well.
  ASSERT_TRUE(show_->SetObjectFile("C:\\e.dve", 1));
  EXPECT_EQ(show_->GetObject(1)->type, kContentEffect);

  // Replacing keeps the old sound when the new item has none, and never loses the old item.
  show_->GetObject(2)->sound_file = "C:\\music.wav";
  ShowObject f = Item("C:\\f.jpeg", kContentPicture);
  ASSERT_TRUE(show_->ReplaceObject(&f, 2));
  EXPECT_EQ(show_->GetObjectCount(), 4);
  EXPECT_EQ(show_->GetObject(2)->main_file(), "C:\\f.jpeg");
  EXPECT_EQ(show_->GetObject(2)->sound_file, "C:\\music.wav");
  EXPECT_EQ(show_->GetObject(1)->main_file(), "C:\\e.dve");
  EXPECT_EQ(show_->GetObject(3)->main_file(), "C:\\d.jpeg");
  // An item that brings its own sound replaces the one kept from before.
  ShowObject g = Item("C:\\g.jpeg", kContentPicture, "C:\\own.wav");
  ASSERT_TRUE(show_->ReplaceObject(&g, 2));
  EXPECT_EQ(show_->GetObject(2)->sound_file, "C:\\own.wav");
  EXPECT_FALSE(show_->ReplaceObject(nullptr, 0));
  ASSERT_TRUE(show_->ReplaceObject(&g, 7));  // past the end: appended
  EXPECT_EQ(show_->GetObjectCount(), 5);

  // Emptying the list also clears the modified mark that the edits above had set.
  EXPECT_TRUE(show_->ClearObjects());
  EXPECT_EQ(show_->GetObjectCount(), 0);
  EXPECT_FALSE(program_->show_modified());
}

// An item's property is set through its position in the list; the show's modified mark stays
// the caller's, and a position past the list or a value of the wrong type is refused.
TEST_F(ShowDocumentTest, SettingAnItemsPropertyByItsPosition) {
  ShowObject a = Item("C:\\a.jpeg", kContentPicture);
  ShowObject b = Item("C:\\b.jpeg", kContentPicture);
  ASSERT_TRUE(show_->AppendObject(&a));
  ASSERT_TRUE(show_->AppendObject(&b));
  // The two appends set the mark, so it is cleared here to show that the property calls leave it
  // alone.
  program_->set_show_modified(false);

  EXPECT_TRUE(show_->SetObjectBoolProperty(1, property::kDelayEnable, true));
  EXPECT_TRUE(show_->SetObjectLongProperty(1, property::kBackgroundColor, 0x123456));
  EXPECT_TRUE(show_->SetObjectDoubleProperty(1, property::kDelay, 4.5));
  EXPECT_TRUE(show_->GetObject(1)->DelayEnable);
  EXPECT_EQ(show_->GetObject(1)->BackgroundColor, 0x123456u);
  EXPECT_EQ(show_->GetObject(1)->Delay, 4.5);
  EXPECT_FALSE(show_->GetObject(0)->DelayEnable);
  EXPECT_FALSE(program_->show_modified());

  // Two items occupy positions 0 and 1, so 2 is the first one refused. The last two calls use
  // valid positions but the wrong type: kDelayEnable takes a bool and kDelay a double.
  EXPECT_FALSE(show_->SetObjectBoolProperty(2, property::kDelayEnable, true));
  EXPECT_FALSE(show_->SetObjectLongProperty(-1, property::kBackgroundColor, 1));
  EXPECT_FALSE(show_->SetObjectDoubleProperty(0, property::kDelayEnable, 1.0));
  EXPECT_FALSE(show_->SetObjectBoolProperty(0, property::kDelay, true));
}

TEST_F(ShowDocumentTest, FindingItems) {
  // Pictures sit at 1 and 3, and sounds at 1, 2 and 4. The expected positions below all follow
  // from this layout.
  ShowObject items[] = {Item("C:\\0.fde", kContentFade), Item("C:\\1.jpeg", kContentPicture, "C:\\1.wav"),
                        Item("C:\\2.clr", kContentColour, "C:\\2.wav"), Item("C:\\3.jpeg", kContentPicture),
                        Item("C:\\4.dve", kContentEffect, "C:\\4.wav")};
  for (auto& item : items) show_->AppendObject(&item);
  // The picture at 1 has a sound, and the fade at 0 has none but is no picture, which leaves 3.
  EXPECT_EQ(show_->FindPictureWithoutSound(), 3);
  EXPECT_EQ(show_->FindAdjacentPictures(), 2);
  // The search begins after the given position: from 2, itself a sound item, it reaches 4. With
  // nothing further on, starting at 4 or even at 9 still gives 4.
  EXPECT_EQ(show_->FindNextSoundItem(0), 1);
  EXPECT_EQ(show_->FindNextSoundItem(2), 4);
  EXPECT_EQ(show_->FindNextSoundItem(4), 4);
  EXPECT_EQ(show_->FindNextSoundItem(9), 4);
  // The backward search also skips its starting point, so 4 leads to 2. Item 0 has no sound, so a
  // result of 0 here means that nothing was found, including for a start past the end.
  EXPECT_EQ(show_->FindPreviousSoundItem(0), 0);
  EXPECT_EQ(show_->FindPreviousSoundItem(4), 2);
  EXPECT_EQ(show_->FindPreviousSoundItem(9), 0);
  EXPECT_EQ(show_->CountSoundFiles(), 3);
  // The show object's own sound is counted with those of the items: 3 + 1 = 4.
  show_->GetShowObject()->sound_file = "C:\\bg.wav";
  EXPECT_EQ(show_->CountSoundFiles(), 4);
  // Every file is missing: the show's own sound fails first.
  EXPECT_FALSE(show_->CheckAllFiles());
  EXPECT_EQ(show_->FindFirstProblemItem(), 0);
  EXPECT_FALSE(show_->AreAllFilesPresent());
  auto present = folder_ / "bg.wav";
  test::WriteBytes(present, "x");
  show_->GetShowObject()->sound_file = WinPath(present);
  // Assigning sound_file leaves the stored status as it was for the previous file, so it is set
  // back to unknown to have the new file looked up.
  show_->GetShowObject()->sound_file_status = kStatusUnknown;
  EXPECT_FALSE(show_->CheckAllFiles());
  EXPECT_EQ(show_->GetCurrentIndex(), 0);  // stopped on the first missing item
}

TEST_F(ShowDocumentTest, WithoutAPlaybackThereIsNoPlayToStartOrSteer) {
  ShowObject a = Item("C:\\a.jpeg", kContentPicture);
  show_->AppendObject(&a);
  EXPECT_FALSE(show_->PlayShowFrom(0, 0));
  EXPECT_FALSE(show_->SetPlayCommand(kPlayWait));
  EXPECT_FALSE(show_->IsPaused());
  // Aborting with nothing playing must simply return and leave the show stopped.
  show_->AbortShow();
  EXPECT_FALSE(show_->IsShowPlaying());
}

TEST_F(ShowDocumentTest, BestDepthsFromTheModeRankings) {
  EXPECT_EQ(show_->GetBestDepth(), -1);  // no engine
  // Both methods fail on purpose: the depth choice needs an engine to be set but gets its rankings
  // from the mode summaries.
  struct NoEngine : ShowEngine {
    HRESULT GetContainerClass(const char*, GUID*) override { return E_FAIL; }
    HRESULT LoadContainerStream(const char*, const char*, std::string*) override { return E_FAIL; }
  } engine;
  show_->SetEngine(&engine);
  // A lower ranking is better: slot 1 with ranking 1 beats slot 0 with ranking 2, and slot 1
  // stands for depth 15.
  ModeSummary ranked;
  ranked.ranking = 2;
  show_->SetModeSummary(0, ranked);
  ranked.ranking = 1;
  show_->SetModeSummary(1, ranked);
  show_->ComputeBestDepths();
  EXPECT_EQ(show_->GetBestDepth(), 15);
  EXPECT_EQ(show_->GetTopRankedDepth(), 15);
  // A slot that was given a ranking reports 0 and slot 2, left without one, reports 1. Slot 3
  // yields E_FAIL instead of a flag.
  EXPECT_EQ(show_->GetDepthFailed(0), 0);
  EXPECT_EQ(show_->GetDepthFailed(2), 1);
  EXPECT_EQ(show_->GetDepthFailed(3), E_FAIL);
  EXPECT_EQ(show_->FindTopRankedDepth(), 1);
  EXPECT_EQ(show_->GetDepth(2), 16);
  // The engine is a local of this test while the show lives on in the fixture, so the pointer must
  // be taken back before the body ends.
  show_->SetEngine(nullptr);
}

TEST_F(ShowDocumentTest, InsertingAShowFileResolvesAgainstItsFolder) {
  auto other = folder_ / "other";
  std::filesystem::create_directories(other / "pics");
  test::WriteBytes(other / "pics" / "x.jpeg", "x");
  // Both names are relative to the folder of in.tlv. Only pics\x.jpeg exists there, so one item
  // should turn out present and the other missing.
  test::WriteBytes(other / "in.tlv",
                   "[File ID]\r\nType=Tellarion\r\nVersion=1.1\r\n\r\n[Show Object]\r\nVolume=0.5\r\n\r\n"
                   "[Object 0]\r\nFilename=pics\\x.jpeg\r\nType=2\r\n\r\n[Object 1]\r\nFilename=y.jpeg\r\n\r\n");
  ShowObject a = Item("C:\\a.jpeg", kContentPicture);
  show_->AppendObject(&a);
  // Inserting at 0 puts both items of the file ahead of a.jpeg, which moves to position 2.
  ASSERT_TRUE(show_->InsertShowFile((WinPath(other) + "\\in.tlv").c_str(), 0));
  ASSERT_EQ(show_->GetObjectCount(), 3);
  EXPECT_TRUE(EqualsNoCase(show_->GetObject(0)->main_file(), WinPath(other / "pics" / "x.jpeg")));
  EXPECT_EQ(show_->GetObject(0)->file_status, kStatusPresent);
  EXPECT_EQ(show_->GetObject(1)->file_status, kStatusMissing);
  EXPECT_EQ(show_->GetObject(2)->main_file(), "C:\\a.jpeg");
  // The inserted file's folder must not remain as the base folder, or later relative names in this
  // show would resolve against it.
  EXPECT_TRUE(show_->base_folder().empty());
  EXPECT_FALSE(show_->InsertShowFile((WinPath(other) + "\\none.tlv").c_str(), 0));
}

}  // namespace
}  // namespace tellarion
