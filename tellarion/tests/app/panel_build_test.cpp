// The main panel and the property panels built on recording controls: per panel the exact calls,
// row by row as the panel's rows say (class, caption, id, attributes, sizes, states, sink, add
// with flag 2), the links with their cookies, when the program lets go of each control, and
// where it keeps them; a control that cannot be made skips only its own row.
#include <gtest/gtest.h>

#include <filesystem>

#include "app_fakes.h"
#include "mainwindow/tellarion_window.h"
#include "norv/test_support.h"
#include "panel_fakes.h"
#include "recording_ui.h"
#include "program/tellarion_program.h"
#include "tellarion/tellarion_show.h"
#include "test_paths.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The attribute run shared by many rows. The recorder writes calls in the order they were made, so
// where this stands within a row's text is part of what is tested.
const std::string kB2 = " 11=2 12=2 14=2";

// The line of a row up to its adding.
std::string Row(int n, const std::string& type, const char* caption, long id, const std::string& calls,
                bool sink = true) {
  // Builds the text in call order: caption, id, further attributes, sink, add. A null caption or
  // an id of 0 means that the call is not made, so its part is left out. Row(4, "NorvButton", "X",
  // 1156, kB2) gives "#4 NorvButton 21=X 32=1156 11=2 12=2 14=2 sink add(2)".
  std::string line = std::string("#").append(std::to_string(n)) + " " + type;
  if (caption != nullptr) line += std::string(" 21=") + caption;
  if (id != 0) line += " 32=" + std::to_string(id);
  return line + calls + (sink ? " sink" : "") + " add(2)";
}
std::string Release(int n) { return "release #" + std::to_string(n); }

// A row whose control the program lets go of right after adding it.
void Add(Lines* lines, int n, const std::string& type, const char* caption, long id, const std::string& calls) {
  // Suits only controls released directly after their own row. For linked or kept ones use Row and
  // Release separately, since other calls come between the two or no release follows.
  lines->push_back(Row(n, type, caption, id, calls));
  lines->push_back(Release(n));
}

// Notes the function name of a reported error and answers true in place of the base class's
// handling, so a test that makes a creation fail can run on to its checks.
class QuietProgram final : public TellarionProgram {
 public:
  using TellarionProgram::TellarionProgram;
  bool ReportError(HRESULT, const char* function, const char*, int, const char*, bool, bool, bool) override {
    reports.push_back(function);
    return true;
  }
  Lines reports;
};

class PanelBuildTest : public ::testing::Test {
 protected:
  // The factories are reset before the recording ones go in, and all of that precedes the program.
  // Initialize, Setup and CreateMainWindow must succeed in this order. The main panel is left
  // unbuilt, so that a test can still change the folders or the factories before building it.
  void SetUp() override {
    folder_ = norv::test::fresh_dir("tellarion-panels");
    fs::current_path(folder_);
    ResetAppFactories();
    Factories().create_ui_object = test::RecordingUiFactory(&ui_);
    // Writes its own line into the control log, which fixes the moment the strips are made
    // relative to the panel's calls. The program becomes the owner of both fakes; they log their
    // own calls to strips_, apart from the controls.
    Factories().create_storyboards = [this](TellarionProgram& program) {
      ui_.Add("strips");
      program.set_storyboards(std::make_unique<test::FakeStrip>(&strips_, "show tile"),
                              std::make_unique<test::FakeStrip>(&strips_, "storyboard"));
      return true;
    };
    StartValues start;
    start.instance = GetModuleHandleA(nullptr);
    // The program folder comes from this path, so the panel paths expected through FolderPath lie
    // in the fresh test folder.
    start.module_path = tellarion::test::WinPath(folder_ / "TELLARION.EXE");
    start.command_line = "";
    program_ = std::make_unique<QuietProgram>(start);
    ASSERT_TRUE(program_->Initialize());
    ASSERT_TRUE(program_->Setup());
    ASSERT_TRUE(program_->CreateMainWindow());
  }
  // The program goes before the factories are reset, and both go while the logs still exist,
  // because the recording controls and the fake strips hold pointers into ui_ and strips_.
  void TearDown() override {
    program_.reset();
    ResetAppFactories();
  }
  // The program folder as the program keeps it (with its closing backslash) and a name in it.
  std::string FolderPath(const std::string& name) {
    std::string folder = program_->program_folder();
    if (!folder.ends_with('\\')) folder += '\\';
    return folder + name;
  }

  fs::path folder_;
  test::UiLog ui_;
  test::CallLog strips_;
  // Declared after the two logs, so it is destroyed before them even without the reset in
  // TearDown.
  std::unique_ptr<QuietProgram> program_;
};

// The full call list of the main panel, with controls #0 to #30. The panel is first given the size
// 640 by 150, then filled and put into the window, and only at the very end reduced to a height of
// 23.
Lines MainPanelCalls(const std::string& panel_path) {
  const std::string face = " 70=1 68=1";
  const std::string folder = " 13=1 70=1 68=1";
  Lines lines = {"panel.4097=0,0,640,150", "panel.4102=373", "panel.4103=373", "strips"};
  // Three labels without caption, id or sink come first, so the numbered rows below begin at #3.
  for (int n = 0; n < 3; ++n) {
    lines.push_back(Row(n, "NorvLabel", nullptr, 0, "", false));
    lines.push_back(Release(n));
  }
  // A Release after a row means the builder lets go of that control at once; a row without one is
  // held on to. Of the 28 controls #3 to #30 six are released, which leaves the 22 that the window
  // is checked for. The two links stand after #26 because both ends must exist.
  const Lines rows = {
      Row(3, "NorvButton", "_", 1168, kB2),
      Row(4, "NorvButton", "X", 1156, kB2),
      Row(5, "NorvButton", "Play", 1173, face),
      Row(6, "NorvButton", "Back", 1153, ""),
      Row(7, "NorvButton", "Forward", 1154, ""),
      Row(8, "NorvButton", "Up", 1155, ""),
      Release(8),
      Row(9, "NorvButton", "Shows", 1181, folder),
      Row(10, "NorvButton", "Pictures", 1172, folder),
      Row(11, "NorvButton", "Effects", 1159, folder),
      Row(12, "NorvButton", "Sounds", 1184, folder),
      Row(13, "NorvButton", "Save", 1179, face),
      Row(14, "NorvButton", "Music", 1169, folder),
      Row(15, "NorvEditStringBox", nullptr, 1157, " 60=1 62=1"),
      Release(15),
      Row(16, "NorvButton", "New", 1170, face),
      Release(16),
      Row(17, "NorvButton", "First", 1161, face),
      Row(18, "NorvButton", "Previous", 1176, face),
      Release(18),
      Row(19, "NorvButton", "Next", 1175, face),
      Release(19),
      Row(20, "NorvButton", "Last", 1162, face),
      Row(21, "NorvButton", "Mode 640x480", 1152, kB2),
      Release(21),
      Row(22, "NorvButton", "Help", 1160, kB2),
      Row(23, "NorvButton", "Max", 1167, kB2),
      Row(24, "NorvButton", "Play From Here", 1174, kB2),
      Row(25, "NorvButton", "Slide", 1166, " 13=1" + kB2 + " state(1/1)"),
      Row(26, "NorvButton", "Move", 1165, " 13=1" + kB2 + " state(0/1)"),
      "link #26->#25 1",
      "link #25->#26 1",
      Row(27, "NorvButton", "Delete", 1158, kB2),
      Row(28, "NorvButton", "Options", 1171, " 13=1" + kB2 + " state(0/1)"),
      Row(29, "NorvSlider", "Storyboard Slider", 1183, kB2 + " 70=1 double(0)"),
      // The bin slider takes the sink before its last attribute.
      Row(30, "NorvDataScrollBar", "Bin Slider", 1182, " 45=1" + kB2 + " 16=0 15=100 46=1 int(0) double(1) sink 47=1",
          false),
      "panel.SetPanelPath Tellarion",
      "panel.PutInWindow " + panel_path,
      "#29 76=1",
      "panel.4097=0,0,640,23",
  };
  lines.insert(lines.end(), rows.begin(), rows.end());
  return lines;
}

TEST_F(PanelBuildTest, TheMainPanelIsBuiltRowByRowAndPutIntoTheMainWindow) {
  ASSERT_TRUE(program_->BuildMainPanel());
  // The whole log is compared, so an additional call, a lost one or a changed order fails, not
  // just a wrong value.
  EXPECT_EQ(ui_.lines, MainPanelCalls(FolderPath("Tellarion")));
  // The window keeps its 22 controls, the program the path box, the slider and the options.
  const auto& kept = program_->window()->controls;
  // Null entries are left out of the count, so a control that was made but never stored would show
  // up here although its calls were right.
  EXPECT_EQ(std::count_if(kept.begin(), kept.end(), [](INorvControl* c) { return c != nullptr; }),
            kMainPanelControlCount);
  EXPECT_NE(program_->main_panel(), nullptr);
  EXPECT_EQ(program_->options_button(), kept[kOptionsButton]);
  EXPECT_NE(program_->show_tile(), nullptr);
  EXPECT_NE(program_->storyboard(), nullptr);
  EXPECT_TRUE(GetWindowLongA(program_->main_hwnd(), GWL_STYLE) & WS_SYSMENU);
}

TEST_F(PanelBuildTest, AProgramFolderStoredWithALeadingQuoteGivesAPathWithoutIt) {
  const std::string folder = tellarion::test::WinPath(folder_);
  // The stored folder has an opening quote but neither a closing one nor a final backslash. The
  // expected path shows both adjustments: the quote dropped and the separator put in before the
  // panel's name.
  program_->SetFolders("\"" + folder, folder);
  ASSERT_TRUE(program_->BuildMainPanel());
  EXPECT_NE(std::find(ui_.lines.begin(), ui_.lines.end(), "panel.PutInWindow " + folder + "\\Tellarion"),
            ui_.lines.end());
}

TEST_F(PanelBuildTest, AControlThatCannotBeMadeSkipsOnlyItsRow) {
  // The failing control still uses up its number, so the rows after it keep theirs and the
  // expected list needs just one line replaced. The close button has no release line in the normal
  // list, so none is left over.
  ui_.failing = {4};
  ASSERT_TRUE(program_->BuildMainPanel());
  Lines expected = MainPanelCalls(FolderPath("Tellarion"));
  std::replace(expected.begin(), expected.end(), Row(4, "NorvButton", "X", 1156, kB2), std::string("#4 fails"));
  EXPECT_EQ(ui_.lines, expected);
  // The slot of the failed control stays null while the build as a whole succeeds, so code that
  // uses the window's controls has to allow for null entries.
  EXPECT_EQ(program_->window()->controls[kCloseButton], nullptr);
  EXPECT_NE(program_->window()->controls[kPlayButton], nullptr);
  // The next creation's result took the failure's place.
  EXPECT_EQ(program_->GetLastResult(), S_OK);
}

TEST_F(PanelBuildTest, WithoutAPanelNothingElseIsMade) {
  // The second argument makes the creation of the panel itself fail. The build must then stop
  // before the strips too, for their factory would have left a "strips" line in the log, which is
  // expected to be empty.
  Factories().create_ui_object = test::RecordingUiFactory(&ui_, true);
  EXPECT_FALSE(program_->BuildMainPanel());
  EXPECT_EQ(program_->GetLastResult(), E_OUTOFMEMORY);
  EXPECT_TRUE(ui_.lines.empty());
  EXPECT_EQ(program_->main_panel(), nullptr);
}

}  // namespace
}  // namespace tellarion::app

namespace tellarion::app {
namespace {

// Builds the property panels straight into its own slots, without a main panel. The show has a
// sound and its single item has none, so both forms of the sound label occur.
class PropertyPanelTest : public PanelBuildTest {
 protected:
  // The storyboard factory has not run at this point, so the strips are handed over directly. The
  // show file, the show's sound and the item's file are the names the label rows below expect.
  void SetUp() override {
    PanelBuildTest::SetUp();
    program_->show()->SetShowFileName("C:\\Shows\\Trip.tlv");
    program_->show()->GetShowObject()->SetStringProperty(property::kSoundFilename, "C:\\Sounds\\bell.wav");
    ShowObject item("C:\\Content\\Sea.fx");
    program_->show()->AppendObject(&item);
    auto show_tile = std::make_unique<test::FakeStrip>(&strips_, "show tile");
    auto storyboard = std::make_unique<test::FakeStrip>(&strips_, "storyboard");
    // The raw pointers are taken before the strips are moved into the program, which owns them
    // from then on. They are good only until the program goes or is given other strips.
    show_tile_ = show_tile.get();
    storyboard_ = storyboard.get();
    // Matches the one object appended to the show, so that index 0 is a valid selection in the
    // storyboard.
    storyboard_->items = 1;
    program_->set_storyboards(std::move(show_tile), std::move(storyboard));
  }
  // The show tile selected: the show's own panels; otherwise the storyboard's first item.
  Lines Build(int kind, bool show_wide) {
    // Both the log and the creation counter start anew, so every build is numbered from #0 and the
    // results of two builds can be compared line by line. The lines are returned as a copy, which
    // a later build does not disturb.
    ui_.lines.clear();
    ui_.created = 0;
    // One strip gets index 0 and the other -1, no selection, so it is never unclear whether the
    // show or the item supplies the names.
    show_tile_->selected = show_wide ? 0 : -1;
    storyboard_->selected = show_wide ? -1 : 0;
    EXPECT_TRUE(program_->BuildPropertyPanel(*program_->window(), slots_, kind));
    return ui_.lines;
  }

  test::FakeStrip* show_tile_ = nullptr;
  test::FakeStrip* storyboard_ = nullptr;
  PropertyPanelSlots slots_;
};

// These four take #0 to #3, which is why the rows of the individual kinds start at #4.
Lines CommonRows() {
  Lines lines;
  Add(&lines, 0, "NorvButton", "Previous", 1312, kB2);
  Add(&lines, 1, "NorvButton", "Next", 1308, kB2);
  Add(&lines, 2, "NorvButton", "OK", 1309, kB2);
  Add(&lines, 3, "NorvButton", "Cancel", 1296, kB2);
  return lines;
}

// Adds the two lines that end a build. Tests that look at the end of a log have to step over
// exactly these two.
void Finish(Lines* lines, const char* panel) {
  lines->push_back(std::string("panel.PutInWindow ") + panel);
  // The program lets go of the panel once the window holds it.
  lines->push_back("release panel");
}

// Comes before a label's second 21, the one with the file name. The caption is set first and
// replaced only if there is a name, so a label without one ends after this attribute.
const std::string kKeep = " 61=1";

TEST_F(PropertyPanelTest, TheShowPanelPairsItsColourDepthsAndNamesTheShowsFileAndSound) {
  // The show's file label gets the full path, while the sound label gets only bell.wav out of
  // C:\Sounds\bell.wav.
  Lines expected = CommonRows();
  Add(&expected, 4, "NorvLabel", "Show Filename", 1304, kB2 + kKeep + " 21=C:\\Shows\\Trip.tlv");
  Add(&expected, 5, "NorvButton", "Loop", 1306, " 13=1" + kB2);
  // Nine buttons, #6 to #14, with the same caption and the same id 1295. The id alone cannot tell
  // which was pressed.
  for (int n = 6; n <= 14; ++n) Add(&expected, n, "NorvButton", "C", 1295, " 56=0 14=2");
  Add(&expected, 15, "NorvSequenceScrollBar", "Master Volume", 1334, " 16=0 15=100 14=2 size1(40x40)");
  Add(&expected, 16, "NorvSequenceScrollBar", "Master Balance", 1294, " 16=0 15=1000 14=2 size1(40x40)");
  // Both depth buttons are held until they have been linked in both directions, so their releases
  // follow the links instead of their rows.
  expected.push_back(Row(17, "NorvButton", "8-bit color", 1281, " 13=1 22=1" + kB2));
  expected.push_back(Row(18, "NorvButton", "16-bit color", 1282, " 13=1 22=1" + kB2));
  expected.insert(expected.end(), {"link #17->#18 1", "link #18->#17 1", Release(17), Release(18)});
  Add(&expected, 19, "NorvButton", "CD Track", 1318, kB2);
  Add(&expected, 20, "NorvButton", "Video Mode", 1331, " 13=1" + kB2);
  Add(&expected, 21, "NorvButton", "Package", 1325, kB2);
  Add(&expected, 22, "NorvLabel", "<No Sound>", 1319, kB2 + kKeep + " 21=bell.wav");
  Add(&expected, 23, "NorvButton", "Delete Sound", 1301, kB2);
  Add(&expected, 24, "NorvButton", "Sound Properties", 1285, kB2);
  Add(&expected, 25, "NorvLabel", "Background Color", 0, kB2 + kKeep);
  Add(&expected, 26, "NorvButton", "Loop Background Audio", 1307, " 13=1" + kB2);
  Add(&expected, 27, "NorvLabel", "Show Options", 0, kB2);
  Add(&expected, 28, "NorvButton", "Undo", 1330, kB2);
  // Seven labels take #29 to #35, so the row after the loop is #36. A label added to the list
  // moves the numbers written out below it.
  int n = 29;
  for (const char* label : {"Filename:", "Repeat show until Escape", "Display Pictures", "Limit show to 256 colors",
                            "Use 65,000 colors", "L", "R"})
    Add(&expected, n++, "NorvLabel", label, 0, kB2);
  Add(&expected, 36, "NorvButton", "Advanced Controls", 1286, kB2);
  Add(&expected, 37, "NorvButton", "Play Test Sound", 1287, kB2);
  Finish(&expected, "TellarionShowProperties");
  EXPECT_EQ(Build(kPanelShow, true), expected);
  // Nine colour buttons, one slot each, told apart only by the slot.
  for (int slot = kSlotColourButton1; slot <= kSlotColourButton9; ++slot) EXPECT_NE(SlotOf(slots_, slot), nullptr);
  // Comparing the first with the last guards against all nine slots having been filled with the
  // same button. The forward button belongs to another kind of panel, so its slot must be empty
  // here.
  EXPECT_NE(SlotOf(slots_, kSlotColourButton1), SlotOf(slots_, kSlotColourButton9));
  EXPECT_EQ(SlotOf(slots_, kSlotForwardButton), nullptr);
}

TEST_F(PropertyPanelTest, TheFadePanelRingsItsThreeSpeeds) {
  const std::string radio = " 13=1 22=1" + kB2;
  Lines expected = CommonRows();
  Add(&expected, 4, "NorvLabel", "Fade Filename", 1304, kB2 + kKeep + " 21=C:\\Content\\Sea.fx");
  Add(&expected, 5, "NorvButton", "Delete Fade", 1300, kB2);
  Add(&expected, 6, "NorvDigitBox", "Speed", 1326, " 65=1 60=1 14=2 size1(80x14)");
  // Three buttons make a ring rather than pairs: #7 to #8, #8 to #9 and #9 back to #7. As with the
  // colour depths, none is released before the last link is made.
  expected.push_back(Row(7, "NorvButton", "Slow", 1327, radio));
  expected.push_back(Row(8, "NorvButton", "Medium", 1328, radio));
  expected.push_back(Row(9, "NorvButton", "Fast", 1329, radio));
  expected.insert(expected.end(),
                  {"link #7->#8 1", "link #8->#9 1", "link #9->#7 1", Release(7), Release(8), Release(9)});
  // The item has no sound: the label keeps its caption.
  Add(&expected, 10, "NorvLabel", "<No Sound>", 1319, kB2 + kKeep);
  Add(&expected, 11, "NorvButton", "Delete Sound", 1301, kB2);
  Add(&expected, 12, "NorvButton", "Sound Properties", 1285, kB2);
  Add(&expected, 13, "NorvLabel", "Fade Options", 0, kB2);
  Add(&expected, 14, "NorvButton", "Undo", 1330, kB2);
  int n = 15;
  for (const char* label : {"Filename:", "Speed", "Slow", "Medium", "Fast"}) Add(&expected, n++, "NorvLabel", label, 0, kB2);
  Finish(&expected, "TellarionFadeProperties");
  EXPECT_EQ(Build(kPanelFade, false), expected);
}

// The rows shared by the effect and the unknown-file panels, with the captions of #4, #5 and #11
// left to the caller. The closing lines are missing on purpose, since the two panels are put into
// the window under different names.
Lines EffectLike(const char* file_caption, const char* delete_caption, const char* title) {
  Lines expected = CommonRows();
  Add(&expected, 4, "NorvLabel", file_caption, 1304, kB2 + kKeep + " 21=C:\\Content\\Sea.fx");
  Add(&expected, 5, "NorvButton", delete_caption, 1300, kB2);
  // "Forward" is let go of only once "Backward" is in; the two are not linked.
  expected.push_back(Row(6, "NorvButton", "Forward", 1305, " 13=1 22=1" + kB2));
  expected.push_back(Row(7, "NorvButton", "Backward", 1292, " 13=1" + kB2));
  expected.push_back(Release(6));
  expected.push_back(Release(7));
  Add(&expected, 8, "NorvLabel", "<No Sound>", 1319, kB2 + kKeep);
  Add(&expected, 9, "NorvButton", "Delete Sound", 1301, kB2);
  Add(&expected, 10, "NorvButton", "Sound Properties", 1285, kB2);
  Add(&expected, 11, "NorvLabel", title, 0, kB2);
  Add(&expected, 12, "NorvButton", "Undo", 1330, kB2);
  Add(&expected, 13, "NorvLabel", "Filename:", 0, kB2);
  Add(&expected, 14, "NorvLabel", "Play effect in reverse", 0, kB2);
  return expected;
}

TEST_F(PropertyPanelTest, TheEffectAndUnknownFilePanelsDifferOnlyInThreeCaptions) {
  Lines effect = EffectLike("Effect Filename", "Delete Effect", "Effect Options");
  Finish(&effect, "TellarionEffectProperties");
  EXPECT_EQ(Build(kPanelEffect, false), effect);
  Lines unknown = EffectLike("Filename", "Delete", "Unknown Content File");
  Finish(&unknown, "TellarionUnknownProperties");
  EXPECT_EQ(Build(kPanelUnknownFile, false), unknown);
  // The second unknown-file kind is held against the same list, including the panel name at its
  // end, so both kinds must lead to one panel.
  EXPECT_EQ(Build(kPanelUnknownFile2, false), unknown);
}

TEST_F(PropertyPanelTest, KindsWithoutAPanelOfTheirOwnGetTheCommonButtonsAndTheUnknownFilePanel) {
  Lines expected = CommonRows();
  Finish(&expected, "TellarionUnknownProperties");
  // 6 and 11 stand for kinds without rows of their own. The build still succeeds, which Build
  // checks, and yields just controls #0 to #3 in the unknown-file panel.
  EXPECT_EQ(Build(6, false), expected);
  EXPECT_EQ(Build(11, false), expected);
}

TEST_F(PropertyPanelTest, TheSoundPanelIsTheSameForTheShowsSoundAndAnItemsAndItsLengthBoxIsInert) {
  // Kept as a copy because the item's sound panel, built further down, clears the log and is then
  // compared with it.
  const Lines show_sound = Build(kPanelShowSound, true);
  EXPECT_NE(std::find(show_sound.begin(), show_sound.end(),
                      Row(4, "NorvSequenceScrollBar", "Volume", 1333, " 16=0 15=100 14=2 size1(40x40)")),
            show_sound.end());
  EXPECT_NE(std::find(show_sound.begin(), show_sound.end(),
                      Row(6, "NorvDigitBox", "Delay", 1298, " 16=0 65=1 60=1 14=2 size1(80x14)")),
            show_sound.end());
  EXPECT_NE(std::find(show_sound.begin(), show_sound.end(),
                      Row(17, "NorvStringBox", "Audio Length", 1283, " state(64/64) 60=1" + kB2)),
            show_sound.end());
  // Every row text ends in add(2), so counting that ending counts the controls: 37 in all, #0 to
  // #36, with the four common buttons included.
  EXPECT_EQ(std::count_if(show_sound.begin(), show_sound.end(), [](const std::string& l) { return l.ends_with("add(2)"); }),
            37);
  EXPECT_EQ(std::count_if(show_sound.begin(), show_sound.end(), [](const std::string& l) { return l.starts_with("link"); }),
            0);
  EXPECT_NE(SlotOf(slots_, kSlotRepeatSoundLabel), nullptr);
  EXPECT_NE(SlotOf(slots_, kSlotWaitLabel), nullptr);
  EXPECT_NE(SlotOf(slots_, kSlotSecondsBeforePlayingLabel), nullptr);
  // The show's sound names its file; an item's sound the item's (none here).
  Lines item_sound = Build(kPanelItemSound, false);
  // The expected list for the item is the show's list with one row changed: #8 loses the file
  // name, as the item has no sound. Everything else, down to the panel's name, must be equal.
  Lines show_rows = show_sound;
  std::replace(show_rows.begin(), show_rows.end(), Row(8, "NorvLabel", "<No Sound>", 1319, kB2 + kKeep + " 21=bell.wav"),
               Row(8, "NorvLabel", "<No Sound>", 1319, kB2 + kKeep));
  EXPECT_EQ(item_sound, show_rows);
}

TEST_F(PropertyPanelTest, ThePictureAndColourPanelsPairWaitForInputWithDurationEnable) {
  const Lines picture = Build(kPanelPicture, false);
  // The partner of #10 is made last, as #27, so #10 is held over all the rows between. The links
  // run both ways and only then are the two released.
  const Lines tail = {Row(27, "NorvButton", "Duration Enable", 1303, " 13=1" + kB2), "link #10->#27 1",
                      "link #27->#10 1", Release(10), Release(27)};
  // Makes sure that the log is long enough before iterators are counted back from its end: five
  // lines of tail and the two closing ones.
  ASSERT_GE(picture.size(), tail.size() + 2);
  // The last two lines, putting the panel into the window and releasing it, are skipped, so the
  // five before them are compared.
  EXPECT_EQ(Lines(picture.end() - long(tail.size()) - 2, picture.end() - 2), tail);
  EXPECT_NE(std::find(picture.begin(), picture.end(),
                      Row(6, "NorvDigitBox", "Duration", 1302, " 16=0 65=1 60=1 14=2 size1(80x14)")),
            picture.end());
  const Lines colour = Build(kPanelColour, false);
  // The same pairing with other numbers, #7 and #17, as this panel has fewer rows before its last
  // button.
  const Lines colour_tail = {Row(17, "NorvButton", "Duration Enable", 1303, " 13=1" + kB2), "link #7->#17 1",
                             "link #17->#7 1", Release(7), Release(17)};
  EXPECT_EQ(Lines(colour.end() - long(colour_tail.size()) - 2, colour.end() - 2), colour_tail);
}

TEST_F(PropertyPanelTest, EachBuildKeepsOneCopyOfTheRecordAndTheShowPanelTheMasterSettings) {
  // Built twice, so the record is also checked after an earlier copy has been replaced.
  Build(kPanelShow, true);
  Build(kPanelShow, true);
  ASSERT_NE(program_->saved_item_record(), nullptr);
  // A different address but the same sound name below show that the record is a copy and not the
  // show's own object.
  EXPECT_NE(program_->saved_item_record(), program_->show()->GetShowObject());
  std::string sound;
  EXPECT_TRUE(program_->saved_item_record()->GetStringProperty(property::kSoundFilename, &sound));
  EXPECT_EQ(sound, "C:\\Sounds\\bell.wav");
  // Building for the storyboard item replaces the show's record: the file name now comes from the
  // item.
  Build(kPanelEffect, false);
  EXPECT_EQ(program_->saved_item_record()->main_file(), "C:\\Content\\Sea.fx");
}

TEST_F(PropertyPanelTest, OnlyTheShowPanelKeepsTheMasterSettingsAndTheDepthChoice) {
  // The fake show reports settings other than zero, so a value that was kept can be told from one
  // never set.
  program_->set_show_controls(std::make_unique<test::MasterSettingsShow>());
  // The fade panel has to come first. After the show panel the saved values would be filled
  // already, and the zeros below could no longer show that a fade build leaves them alone.
  Build(kPanelFade, false);
  EXPECT_EQ(program_->saved_master_volume(), 0.0);
  EXPECT_EQ(program_->saved_colour_depth(), 0);
  Build(kPanelShow, true);
  // Exact comparison works here because 0.75 and 0.25 have exact binary forms and are expected
  // back unchanged.
  EXPECT_EQ(program_->saved_master_volume(), 0.75);
  EXPECT_EQ(program_->saved_master_balance(), 0.25);
  EXPECT_EQ(program_->saved_colour_depth(), 2);
}

}  // namespace
}  // namespace tellarion::app
