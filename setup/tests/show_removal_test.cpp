// The removal dialog's work on a drive of shows: the lines it lists (with shortcuts, without the
// suite drive's own shows, without shows too new), and "Remove": content only the removed shows
// used goes, shared content and recorded sounds stay, a show another show names stays, and the
// shortcuts of removed shows go with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "setup/install_components.h"
#include "setup/show_removal.h"
#include "win/com.h"
#include "win/errors.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder as drive H:, set through NORV_DRIVE_H, with three shows and three
// content files. trip.tlv names both pictures and the recorded sound, sea.tlv names shared.pic,
// and new.tlv names only-trip.pic. The counts the tests expect all follow from this layout.
class ShowRemoval : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    drive_ = norv::test::fresh_dir("drive-h");
    setenv("NORV_DRIVE_H", drive_.c_str(), 1);
    Content("Pictures/shared.pic");
    Content("Pictures/only-trip.pic");
    Content("Sounds/Recorded/note.wav");
    Show("SHOWS/trip.tlv",
         "[Show]\nVersion=1.5\nFilename=..\\Pictures\\shared.pic\nFilename=..\\Pictures\\only-trip.pic\n"
         "SoundFilename=..\\Sounds\\Recorded\\note.wav\n");
    // Names are taken from the show's own folder, so this deeper show needs three steps up to
    // reach the same shared.pic.
    Show("SHOWS/UNPACKAGED/Sea/sea.tlv", "[Show]\nFilename=..\\..\\..\\Pictures\\shared.pic\n");
    // Version 2.5 makes this show too new to be listed, and the picture it names gains no use from
    // it.
    Show("SHOWS/new.tlv", "[Show]\nVersion=2.5\nFilename=..\\Pictures\\only-trip.pic\n");
  }
  void TearDown() override {
    unsetenv("NORV_DRIVE_H");
    CoUninitialize();
  }
  void Content(const std::string& relative) { norv::test::write_file(drive_ / "NORV/CONTENT" / relative, "x"); }
  void Show(const std::string& relative, const std::string& text) { norv::test::write_file(drive_ / "NORV/CONTENT" / relative, text); }
  // ASSERT_TRUE leaves only this helper; a failed shortcut marks the test failed, but its body
  // still runs on.
  void Link(const std::string& name, const std::string& show) {
    ASSERT_TRUE(setup::CreateShortcutAt("H:\\NORV\\CONTENT\\SHOWS\\" + name, "H:\\NORV\\CONTENT\\SHOWS", show));
  }
  bool Exists(const std::string& relative) { return fs::exists(drive_ / "NORV/CONTENT" / relative); }
  fs::path drive_;
};

TEST_F(ShowRemoval, LinesWithShortcutsAndBackToPaths) {
  Link("Trip.lnk", "trip.tlv");
  const auto catalog = setup::LoadShowCatalog(std::nullopt);
  ASSERT_TRUE(catalog);
  // A shortcut follows its show on the same line after a tab and an equals sign. new.tlv has no
  // line.
  EXPECT_EQ(catalog->lines, (std::vector<std::string>{"H:\\...\\Shows\\trip.tlv\t=H:\\...\\Shows\\Trip.lnk",
                                                      "H:\\...\\Unpackaged\\Sea\\sea.tlv"}));
  // trip.tlv and sea.tlv each name the picture, which gives 2. The recorded sound stays at 0
  // although trip.tlv names it.
  EXPECT_EQ(catalog->counts.Count("H:\\NORV\\CONTENT\\PICTURES\\SHARED.PIC"), 2);
  EXPECT_EQ(catalog->counts.Count("H:\\NORV\\CONTENT\\SOUNDS\\RECORDED\\NOTE.WAV"), 0);
  // The way back drops the shortcut part and puts the full content folder in place of the dots; a
  // path outside that short form gives nothing.
  EXPECT_EQ(setup::ShowPathOfLine(catalog->lines[0]), "H:\\NORV\\CONTENT\\SHOWS\\trip.tlv");
  EXPECT_EQ(setup::ShowPathOfLine(catalog->lines[1]), "H:\\NORV\\CONTENT\\SHOWS\\UNPACKAGED\\Sea\\sea.tlv");
  EXPECT_FALSE(setup::ShowPathOfLine("H:\\Windows\\x.tlv"));
  // Stopped while loading, the dialog closes.
  EXPECT_FALSE(setup::LoadShowCatalog(std::nullopt, [] { return false; }));
}

TEST_F(ShowRemoval, SuiteDriveShowsAreNotOffered) {
  const auto catalog = setup::LoadShowCatalog('H');
  ASSERT_TRUE(catalog);
  EXPECT_EQ(catalog->lines, std::vector<std::string>{"H:\\...\\Unpackaged\\Sea\\sea.tlv"});
  // On the suite's drive only content under SHOWS\UNPACKAGED counts.
  EXPECT_EQ(catalog->counts.Count("H:\\NORV\\CONTENT\\PICTURES\\SHARED.PIC"), 0);
}

TEST_F(ShowRemoval, SharedContentSurvivesAndOnlyContentGoes) {
  Link("Trip.lnk", "trip.tlv");
  auto catalog = setup::LoadShowCatalog(std::nullopt);
  ASSERT_TRUE(catalog);
  // RemoveShows also updates the catalog it is given, so the later lines read the state after the
  // removal.
  EXPECT_EQ(setup::RemoveShows(*catalog, {catalog->lines[0]}), "H");
  EXPECT_FALSE(Exists("SHOWS/trip.tlv"));
  EXPECT_FALSE(Exists("SHOWS/Trip.lnk"));
  // new.tlv still names this picture but was not counted, so trip.tlv was its last use. shared.pic
  // only falls from 2 to 1.
  EXPECT_FALSE(Exists("Pictures/only-trip.pic"));
  EXPECT_TRUE(Exists("Pictures/shared.pic"));
  EXPECT_TRUE(Exists("Sounds/Recorded/note.wav"));
  EXPECT_TRUE(Exists("SHOWS/new.tlv"));
  EXPECT_EQ(catalog->lines, std::vector<std::string>{"H:\\...\\Unpackaged\\Sea\\sea.tlv"});
  // The first line is now sea.tlv. Its removal takes shared.pic from 1 to 0, and the emptied Sea
  // folder goes too.
  EXPECT_EQ(setup::RemoveShows(*catalog, {catalog->lines[0]}), "H");
  EXPECT_FALSE(Exists("Pictures/shared.pic"));
  EXPECT_FALSE(Exists("SHOWS/UNPACKAGED/Sea"));
}

TEST_F(ShowRemoval, AShowThatAnotherNamesStays) {
  // The menu names a show instead of a picture, so trip.tlv itself is in use. Its file must stay,
  // while the picture that only it used still goes.
  Show("SHOWS/menu.tlv", "[Show]\nFilename=trip.tlv\n");
  auto catalog = setup::LoadShowCatalog(std::nullopt);
  ASSERT_TRUE(catalog);
  setup::RemoveShows(*catalog, {"H:\\...\\Shows\\trip.tlv"});
  EXPECT_TRUE(Exists("SHOWS/trip.tlv"));
  EXPECT_FALSE(Exists("Pictures/only-trip.pic"));
}

TEST_F(ShowRemoval, TraversingNamesDeleteNothingOutside) {
  norv::test::write_file(drive_ / "WINDOWS/X", "system file");
  // Both names lead to H:\WINDOWS\X, the first as a full path that begins with the content folder,
  // the second by three steps up from SHOWS. Comparing the beginning of the text alone would take
  // the first for content.
  Show("SHOWS/evil.tlv", "[Show]\nFilename=H:\\NORV\\CONTENT\\..\\..\\WINDOWS\\X\nFilename=..\\..\\..\\WINDOWS\\X\n");
  auto catalog = setup::LoadShowCatalog(std::nullopt);
  ASSERT_TRUE(catalog);
  setup::RemoveShows(*catalog, {"H:\\...\\Shows\\evil.tlv"});
  EXPECT_FALSE(Exists("SHOWS/evil.tlv"));
  EXPECT_TRUE(fs::exists(drive_ / "WINDOWS/X"));
}

}  // namespace
