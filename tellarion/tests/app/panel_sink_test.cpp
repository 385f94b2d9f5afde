// The program's panel sink: what every press, click and track of each control id asks of the
// program (operation, arguments, order), the two refreshes after every press and click, the
// guard that keeps the click of an "Options" press from closing what the press opened (on the
// virtual clock), the colour-depth choice from the engine's rankings, the storyboard slider with
// and without its thumb held, and the release and hover events.
#include <cstdlib>

#include "norv/clock.h"
#include "norv/desktop_test.h"
#include "sink_fixture.h"
#include "tellarion/settings_keys.h"
#include "win/timing.h"

namespace tellarion::app::test {
namespace {

// Drives the program's panel sink with fake controls and compares the calls logged during one
// event, in order, with the expected lines. Down, Click and Track pass a control to the sink
// through the fixture's Run, which clears the log first and reads the main window's queue
// afterwards. Program, strips and controls write to one shared log, so the order between them is
// checked too. Strip and program fields keep their values between events of a test, so loops reset
// what an earlier case may have changed. The clock variable is set here, during static
// initialisation, before a test can run.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// The order counts: main panel first, then property panel. Presses and clicks end with these two
// lines, while tracks are expected to log no refresh.
const Lines kRefreshes = {"refresh main panel", "refresh property panel"};

// Takes the first list by value, so a table row passed in stays unchanged. With({"SoundPlay"},
// kRefreshes) gives "SoundPlay", "refresh main panel", "refresh property panel".
Lines With(Lines lines, const Lines& tail) {
  lines.insert(lines.end(), tail.begin(), tail.end());
  return lines;
}

class PanelSinkTest : public ProgramFixture<SinkProgram> {
 protected:
  // SetUp calls this before Initialize, Setup and CreateMainWindow, so the program already holds
  // the log when those run.
  std::unique_ptr<SinkProgram> MakeProgram(const StartValues& start) override {
    return std::make_unique<SinkProgram>(start, &log_);
  }
  // The result is checked inside the event, and the returned lines hold only what this one press
  // logged, since Run clears the log before it.
  Lines Down(FakeControl& control) {
    return Run([&] { EXPECT_EQ(sink()->OnDown(&control), S_OK); });
  }
  Lines Click(FakeControl& control) {
    return Run([&] { EXPECT_EQ(sink()->OnClick(&control), S_OK); });
  }
  Lines Track(FakeControl& control) {
    return Run([&] { EXPECT_EQ(sink()->OnTrack(&control), S_OK); });
  }
  // Cuts the last seven characters, the length of "Effects", and appends the sibling's name, so a
  // path ending in \Effects becomes one ending in \Music. It holds only while the effects folder
  // ends in that word.
  std::string Folder(const char* name) { return program_->effects_folder().substr(0, program_->effects_folder().size() - 7) + name; }
};

struct Case {
  long id;
  Lines expected;  // before the two refreshes
};

TEST_F(PanelSinkTest, EveryPressOfTheTableAsksForItsOperation) {
  // Folder depends on this ending, so a different folder name stops the test here instead of
  // failing the five folder rows with misleading paths.
  ASSERT_EQ(program_->effects_folder().substr(program_->effects_folder().size() - 7), "Effects");
  // Some presses write another id's property: 1314, 1315 and 1316 set 1313 to 1, -1 and 0, and
  // 1327 to 1329 set 1326 to fixed values.
  const Case cases[] = {
      {1038, {"control.SetState(0,1)"}},
      {1157, {"EnableAccelerators(0)"}},
      {1159, {"PlayInterfaceSound(0)", "OpenBinFolder(" + Folder("Effects") + ")", "CloseFloatingPanels"}},
      {1169, {"PlayInterfaceSound(0)", "OpenBinFolder(" + Folder("Music") + ")", "CloseFloatingPanels"}},
      {1172, {"PlayInterfaceSound(0)", "OpenBinFolder(" + Folder("Pictures") + ")", "CloseFloatingPanels"}},
      {1181, {"PlayInterfaceSound(0)", "OpenBinFolder(" + Folder("Shows") + ")", "CloseFloatingPanels"}},
      {1184, {"PlayInterfaceSound(0)", "OpenBinFolder(" + Folder("Sounds") + ")", "CloseFloatingPanels"}},
      {1165, {"PlayInterfaceSound(4)"}},
      {1166, {"PlayInterfaceSound(4)"}},
      {1173, {"control.SetState(0,1)"}},
      {1174, {"control.SetState(0,1)"}},
      {1183, {}},
      {1281, {"CheckPlayModeWarnings(0,1)", "SetDepthChoice(0)"}},
      {1282, {"CheckPlayModeWarnings(1,1)", "SetDepthChoice(1)"}},
      {1292, {"SetCurrentBoolProperty(1292,1)"}},
      {1299, {"SetCurrentBoolProperty(1299,1)"}},
      {1303, {"SetCurrentBoolProperty(1303,1)"}},
      {1306, {"SetCurrentBoolProperty(1306,1)"}},
      {1307, {"SetCurrentBoolProperty(1307,1)"}},
      {1335, {"SetCurrentBoolProperty(1335,1)"}},
      {1295, {"SetCurrentLongProperty(1295,1193046)"}},
      {1298, {"EnableAccelerators(0)"}},
      {1302, {"EnableAccelerators(0)"}},
      {1314, {"SetCurrentDoubleProperty(1313,1.000)"}},
      {1315, {"SetCurrentDoubleProperty(1313,-1.000)"}},
      {1316, {"SetCurrentDoubleProperty(1313,0.000)"}},
      {1320, {"SoundPlay"}},
      {1321, {"StartNarration"}},
      {1322, {}},
      {1323, {}},
      {1327, {"SetCurrentDoubleProperty(1326,3.125)"}},
      {1328, {"SetCurrentDoubleProperty(1326,1.250)"}},
      {1329, {"SetCurrentDoubleProperty(1326,0.500)"}},
      {1331, {"ToggleVideoMode"}},
      // Ids the table leaves out: only the refreshes.
      {1152, {}},
      {1167, {}},
      {1537, {}},
  };
  for (const Case& c : cases) {
    // A new control for each row keeps the state set by one press out of the next.
    FakeControl control(&log_, "control", c.id);
    control.has_colour = true;
    // 0x123456 is 1193046 in decimal, the value the row for 1295 expects.
    control.colour = 0x123456;
    EXPECT_EQ(Down(control), With(c.expected, kRefreshes)) << c.id;
  }
}

// The press table sees the same sound for 1165 and 1166 and no operation for 1322 and 1323, so
// only the program's fields tell these pairs apart. Each mode is switched on before it is switched
// off, which shows that both presses write it.
TEST_F(PanelSinkTest, PressesThatOnlyChangeTheProgramsModes) {
  FakeControl control(&log_, "control", 1166);
  Down(control);
  EXPECT_TRUE(program_->slide_mode);
  control.id = 1165;
  Down(control);
  EXPECT_FALSE(program_->slide_mode);
  control.id = 1323;
  Down(control);
  EXPECT_EQ(program_->narration_quality, 1);
  control.id = 1322;
  Down(control);
  EXPECT_EQ(program_->narration_quality, 0);
}

TEST_F(PanelSinkTest, TheFolderBoxShowsTheBinItemsPathWhileBeingTyped) {
  program_->current_bin_item = 3;
  program_->bin_item_path = "C:\\Pictures\\Sea.bmp";
  FakeControl box(&log_, "box", 1157);
  EXPECT_EQ(Down(box), With({"box.SetText(C:\\Pictures\\Sea.bmp)", "EnableAccelerators(0)"}, kRefreshes));
  // Stands for the user's typing: the click must open this text and not the path that the press
  // put into the box.
  box.text = "C:\\Music";
  EXPECT_EQ(Click(box), With({"OpenBinFolder(C:\\Music)", "CloseFloatingPanels", "EnableAccelerators(1)"}, kRefreshes));
  // A bin item without a path leaves the box as it is.
  program_->bin_item_path.clear();
  // Accelerators go off even when there is no path to show, because the box is about to take
  // typing either way.
  EXPECT_EQ(Down(box), With({"EnableAccelerators(0)"}, kRefreshes));
}

TEST_F(PanelSinkTest, EveryClickOfTheTableAsksForItsOperation) {
  board_->items = 4;
  // Rows 1294 and 1334 change one half of the master audio and keep the other. 1294 puts its 0.25
  // second and keeps 0.800 first; 1334 puts it first and keeps 0.300 second. The flag ids, such as
  // 1292, store 0 on a click where the press stored 1.
  const Case cases[] = {
      {1028, {"StartAndInitializeEngine"}},
      {1029, {}},
      {1038, {"PlayInterfaceSound(2)"}},
      {1173, {"PlayInterfaceSound(2)"}},
      {1174, {"PlayInterfaceSound(2)"}},
      {1153, {"PlayInterfaceSound(1)", "BinBack", "CloseFloatingPanels"}},
      {1154, {"PlayInterfaceSound(1)", "BinForward", "CloseFloatingPanels"}},
      {1155, {"PlayInterfaceSound(1)", "BinDesktop", "CloseFloatingPanels"}},
      {1156, {}},
      {1158, {"PlayInterfaceSound(4)", "DeleteSelection"}},
      {1300, {"DeleteSelection"}},
      {1159, {"PlayInterfaceSound(0)", "OpenBinFolder(" + Folder("Effects") + ")", "CloseFloatingPanels"}},
      {1184, {"PlayInterfaceSound(0)", "OpenBinFolder(" + Folder("Sounds") + ")", "CloseFloatingPanels"}},
      {1161, {"PlayInterfaceSound(6)", "storyboard.ScrollBack(-1)"}},
      {1162, {"PlayInterfaceSound(5)", "storyboard.ScrollForward(-1)"}},
      {1168, {"MinimizeMainWindow"}},
      {1170, {"PlayInterfaceSound(3)", "NewShow"}},
      {1175, {"PlayInterfaceSound(5)", "storyboard.ScrollForward(-2)"}},
      {1176, {"PlayInterfaceSound(6)", "storyboard.ScrollBack(-2)"}},
      {1178, {"RestoreMainWindow"}},
      {1179, {"PlayInterfaceSound(3)", "OpenSaveAsPanel(0)"}},
      {1182, {"ScrollBin(7)"}},
      {1183, {}},
      {1285, {"tile.Select(0)", "OpenPropertyPanel(0,1,1)"}},
      {1286, {"AudioSettings"}},
      {1287, {"AudioTest"}},
      {1292, {"SetCurrentBoolProperty(1292,0)"}},
      {1299, {"SetCurrentBoolProperty(1299,0)"}},
      {1303, {"SetCurrentBoolProperty(1303,0)"}},
      {1306, {"SetCurrentBoolProperty(1306,0)"}},
      {1307, {"SetCurrentBoolProperty(1307,0)"}},
      {1335, {"SetCurrentBoolProperty(1335,0)"}},
      {1293, {"SetCurrentDoubleProperty(1293,0.250)"}},
      {1310, {"SetCurrentDoubleProperty(1310,0.250)"}},
      {1311, {"SetCurrentDoubleProperty(1311,0.250)"}},
      {1313, {"SetCurrentDoubleProperty(1313,0.250)"}},
      {1326, {"SetCurrentDoubleProperty(1326,0.250)"}},
      {1333, {"SetCurrentDoubleProperty(1333,0.250)"}},
      {1294, {"SetCurrentDoubleProperty(1294,0.250)", "GetMasterAudio(1.000,0.500)", "SetMasterAudio(0.800,0.250)"}},
      {1334, {"SetCurrentDoubleProperty(1334,0.250)", "GetMasterAudio(1.000,0.500)", "SetMasterAudio(0.250,0.300)"}},
      {1296, {"UndoPropertyChanges", "ClosePropertyPanel"}},
      {1297, {"ClosePropertyPanel"}},
      {1309, {"ClosePropertyPanel"}},
      {1298, {"EnableAccelerators(1)", "SetCurrentDoubleProperty(1298,0.250)"}},
      {1302, {"EnableAccelerators(1)", "SetCurrentDoubleProperty(1302,0.250)"}},
      {1301, {"ClearSelectedSound"}},
      {1308, {"SelectNextPanelItem"}},
      {1312, {"SelectPreviousPanelItem"}},
      {1324, {"StopAllSounds"}},
      {1325, {"PackageCommand"}},
      {1330, {"UndoPropertyChanges"}},
      {1331, {"ToggleVideoMode"}},
      {1332, {"tile.Select(0)", "OpenPropertyPanel(0,0,1)"}},
      {1538, {"SaveAsClose"}},
      {1152, {}},
      {1167, {}},
  };
  // What each click posts to the main window comes after the refreshes.
  const std::pair<long, Lines> posted[] = {
      {1038, {"posted WM_COMMAND 1173"}},
      {1173, {"posted WM_COMMAND 1173"}},
      {1174, {"posted WM_COMMAND 1174"}},
      {1156, {"posted WM_CLOSE"}},
  };
  for (const Case& c : cases) {
    // Rows 1285 and 1332 both expect "tile.Select(0)", which is asked for only while the tile is
    // unselected. Without this reset, a selection left by the first could remove that line from
    // the second.
    tile_->selected = -1;
    FakeControl control(&log_, "control", c.id);
    // The integer reaches the row for 1182 as ScrollBin(7), and the double below reaches the
    // property rows as 0.250.
    control.int_value = 7;
    control.double_value = 0.25;
    Lines expected = With(c.expected, kRefreshes);
    // Run reads the queue only after the handler has returned, so posted lines come last whenever
    // the handler posted them. A click of 1038 gives "PlayInterfaceSound(2)", the two refreshes,
    // then "posted WM_COMMAND 1173".
    for (const auto& [id, lines] : posted)
      if (id == c.id) expected = With(expected, lines);
    EXPECT_EQ(Click(control), expected) << c.id;
  }
}

// The three arguments of OpenPropertyPanel are the selected index, 1 for the sound's panel (id
// 1285) or 0 for the other (id 1332), and 1 when the show tile is the source. Storyboard item 2
// therefore gives (2,1,0) and (2,0,0).
TEST_F(PanelSinkTest, TheSelectionsPropertiesComeFromTheStoryboardBeforeTheShow) {
  board_->items = 4;
  board_->selected = 2;
  FakeControl sound(&log_, "control", 1285);
  EXPECT_EQ(Click(sound), With({"OpenPropertyPanel(2,1,0)"}, kRefreshes));
  FakeControl video(&log_, "control", 1332);
  EXPECT_EQ(Click(video), With({"OpenPropertyPanel(2,0,0)"}, kRefreshes));
  // The show tile already selected is not selected again.
  board_->selected = -1;
  tile_->selected = 0;
  EXPECT_EQ(Click(video), With({"OpenPropertyPanel(0,0,1)"}, kRefreshes));
}

// The property is stored first and the master audio is still asked for, but no SetMasterAudio
// follows as it does with an engine.
TEST_F(PanelSinkTest, MasterAudioWithoutAnEngineOnlyStoresTheValue) {
  program_->has_engine = false;
  FakeControl knob(&log_, "control", 1334);
  knob.double_value = 0.6;
  EXPECT_EQ(Click(knob), With({"SetCurrentDoubleProperty(1334,0.600)", "GetMasterAudio(1.000,0.500)"}, kRefreshes));
}

TEST_F(PanelSinkTest, CancellingPanelsDropsOnlyWhatTheyHeldBack) {
  FakeControl property_cancel(&log_, "control", 1296);
  // Each pair is the pending action before and after the click: the package panel's is dropped,
  // while a waiting new show survives.
  for (auto [before, after] : {std::pair{kPendingPackagePanel, kPendingNone}, std::pair{kPendingNewShow, kPendingNewShow}}) {
    program_->pending_action = before;
    Click(property_cancel);
    EXPECT_EQ(program_->pending_action, after);
  }
  // Cancel in the save-as panel keeps the show: no pending action survives it.
  FakeControl save_as_cancel(&log_, "control", 1538);
  for (PendingAction before : {kPendingLoadShow, kPendingNewShow, kPendingPackagePanel, kPendingExit}) {
    program_->pending_action = before;
    Click(save_as_cancel);
    EXPECT_EQ(program_->pending_action, kPendingNone) << before;
  }
}

TEST_F(PanelSinkTest, HelpWritesTheErrorSubjectAndSavesTheLogAtOnce) {
  // The cast is needed because the literal does not fit a signed 32-bit HRESULT. The log shows the
  // code as eight upper-case hex digits.
  program_->SetLastResultCode(static_cast<HRESULT>(0x8007000Eu));
  FakeControl help(&log_, "control", 1160);
  EXPECT_EQ(Click(help), With({"ShowHelp(0)"}, kRefreshes));
  // The file is read while the program is still alive, so the text must have reached the disk
  // during the click and not at shutdown.
  const std::string log = tellarion::test::ReadBytes(folder_ / "TellarionLog.txt");
  EXPECT_NE(log.find("Error Subject=Tellarion Error Report (Error #8007000E)   "), std::string::npos) << log;
}

TEST_F(PanelSinkTest, SaveAsSaveTakesThePathBoxsTextThenClosesThePanel) {
  FakePanel panel;
  FakeControl box(&log_, "box", control_id::kSaveAsPath);
  // The text has no extension; the show path is expected to gain ".tlv".
  box.text = "C:\\Work\\Trip";
  panel.Add(&box);
  program_->fake_save_as_panel = &panel;
  FakeControl save(&log_, "control", control_id::kSaveAsSave);
  EXPECT_EQ(Click(save), With({"SaveShow", "SaveAsClose"}, kRefreshes));
  EXPECT_EQ(program_->show_path(), "C:\\Work\\Trip.tlv");
  // A count of one is the test's own reference, so whatever the sink took while reading the box
  // has been released.
  EXPECT_EQ(panel.references, 1) << "the panel and the box are handed back";
  EXPECT_EQ(box.references, 1);
  // Without the box nothing is saved, and the panel still closes.
  FakePanel empty;
  program_->fake_save_as_panel = &empty;
  EXPECT_EQ(Click(save), With({"SaveAsClose"}, kRefreshes));
}

TEST_F(PanelSinkTest, AControlWhoseIdCannotBeReadOnlyRefreshes) {
  // With a readable id this click would log "PlayInterfaceSound(3)" and "NewShow", so a bare
  // refresh shows that the id was not used.
  FakeControl control(&log_, "control", 1170);
  control.id_readable = false;
  EXPECT_EQ(Down(control), kRefreshes);
  EXPECT_EQ(Click(control), kRefreshes);
  EXPECT_EQ(Track(control), Lines{});
  // Down takes a reference and cannot pass null, so the sink is called directly.
  EXPECT_EQ(Run([&] { EXPECT_EQ(sink()->OnDown(nullptr), S_OK); }), kRefreshes);
}

TEST_F(PanelSinkTest, HighColourIsFifteenBitsWhenTheEngineRanksItFirst) {
  struct Ranking {
    int rank15, rank16;
    int choice;
  };
  // A rank of 0 means unranked, and a lower rank wins. Choice 1 needs a rank for fifteen bits that
  // is either below the other or alone: 1/2 and 1/0 give 1, while 2/1, 0/1 and 0/0 give 2.
  const Ranking rankings[] = {{0, 0, 2}, {1, 2, 1}, {2, 1, 2}, {0, 1, 2}, {1, 0, 1}};
  FakeControl button(&log_, "control", 1282);
  for (const Ranking& r : rankings) {
    program_->rankings[1] = r.rank15;
    program_->rankings[2] = r.rank16;
    const std::string choice = std::to_string(r.choice);
    EXPECT_EQ(Down(button), With({"CheckPlayModeWarnings(" + choice + ",1)", "SetDepthChoice(" + choice + ")"}, kRefreshes))
        << r.rank15 << "/" << r.rank16;
  }
  // A declined warning keeps the depth as it was.
  program_->warnings_accepted = false;
  // The last ranking of the loop, 1/0, is still in place, hence choice 1. The refused warning
  // leaves out SetDepthChoice.
  EXPECT_EQ(Down(button), With({"CheckPlayModeWarnings(1,1)"}, kRefreshes));
  FakeControl eight(&log_, "control", 1281);
  EXPECT_EQ(Down(eight), With({"CheckPlayModeWarnings(0,1)"}, kRefreshes));
}

TEST_F(PanelSinkTest, TheStoryboardSliderFollowsItsThumbAndPagesOtherwise) {
  FakeControl slider(&log_, "slider", control_id::kStoryboardSlider);
  board_->scroll_offset = 100;
  board_->max_scroll_offset = 400;
  // The press takes hold of the thumb. Until the click below lets it go, a track sets the scroll
  // position directly, in either direction.
  Down(slider);
  slider.double_value = 0.4;
  EXPECT_EQ(Track(slider), Lines{"storyboard.SetScrollFraction(40%)"});
  slider.double_value = 0.1;
  EXPECT_EQ(Track(slider), Lines{"storyboard.SetScrollFraction(10%)"});
  // Without this release the tracks below would go on setting the fraction and would never page.
  Click(slider);
  struct Page {
    int offset, maximum;
    double value;
    Lines expected;
  };
  // With the thumb free, the slider's value is compared with offset / maximum. 100/400 is 0.25, so
  // 0.4 pages forward, 0.1 pages back and 0.25 does nothing. A maximum of 0 counts as position 0,
  // so 0.0 does nothing and 0.5 pages forward.
  const Page pages[] = {
      {100, 400, 0.4, {"storyboard.ScrollForward(-2)"}},
      {100, 400, 0.1, {"storyboard.ScrollBack(-2)"}},
      {100, 400, 0.25, {}},
      {0, 0, 0.0, {}},
      {0, 0, 0.5, {"storyboard.ScrollForward(-2)"}},
  };
  for (const Page& p : pages) {
    board_->scroll_offset = p.offset;
    board_->max_scroll_offset = p.maximum;
    slider.double_value = p.value;
    EXPECT_EQ(Track(slider), p.expected) << p.offset << "/" << p.maximum << " at " << p.value;
  }
  FakeControl bin_slider(&log_, "bin slider", control_id::kBinSlider);
  bin_slider.int_value = 12;
  // The bin slider scrolls without having been pressed first. The extra parentheses keep the macro
  // from splitting the list at its comma.
  EXPECT_EQ(Track(bin_slider), (Lines{"ScrollBin(12)", "bin slider.Invalidate"}));
  FakeControl other(&log_, "control", 1293);
  EXPECT_EQ(Track(other), Lines{});
}

TEST_F(PanelSinkTest, OptionsPressOpensTheSelectionsPanelUnlessItCannot) {
  struct Scene {
    const char* name;
    int board_selected;
    int tile_selected;
    bool opens;
    Lines expected;
  };
  // A refused panel takes back the selection on the strip it came from: the storyboard for an
  // item, the tile when the press had just selected it.
  const Scene scenes[] = {
      {"storyboard item", 1, -1, true, {"PlayInterfaceSound(4)", "OpenPropertyPanel(1,0,0)"}},
      {"storyboard item refused", 1, -1, false,
       {"PlayInterfaceSound(4)", "OpenPropertyPanel(1,0,0)", "storyboard.Deselect"}},
      {"nothing selected", -1, -1, true, {"PlayInterfaceSound(4)", "tile.Select(0)", "OpenPropertyPanel(0,0,1)"}},
      {"nothing selected, refused", -1, -1, false,
       {"PlayInterfaceSound(4)", "tile.Select(0)", "OpenPropertyPanel(0,0,1)", "tile.Deselect"}},
      {"show tile selected", -1, 0, true, {"PlayInterfaceSound(4)", "OpenPropertyPanel(0,0,1)"}},
  };
  board_->items = 3;
  for (const Scene& s : scenes) {
    board_->selected = s.board_selected;
    tile_->selected = s.tile_selected;
    program_->open_answer = s.opens;
    // A guard left by the previous scene would make this press open nothing. The timer is killed
    // before its id is cleared, since the id is needed to kill it, and a timer left running could
    // tick during a later scene.
    KillTimer(program_->main_hwnd(), program_->click_guard_timer);
    program_->click_guard_timer = 0;
    FakeControl options(&log_, "control", control_id::kOptions);
    EXPECT_EQ(Down(options), With(s.expected, kRefreshes)) << s.name;
  }
}

TEST_F(PanelSinkTest, TheClickOfAnOptionsPressDoesNotCloseWhatThePressOpened) {
  // The waits below are measured against a 100 ms guard, so on the real clock a slow machine could
  // change the outcome.
  ASSERT_TRUE(g_virtual && norv::clock::is_virtual());
  FakeControl options(&log_, "control", control_id::kOptions);
  EXPECT_EQ(Down(options), With({"PlayInterfaceSound(4)", "tile.Select(0)", "OpenPropertyPanel(0,0,1)"}, kRefreshes));
  EXPECT_NE(program_->click_guard_timer, 0u);
  // The release comes within the guard's 100 ms: the panel stays.
  Sleep(60);
  // Handles whatever is due at 60 ms, so the click below meets a guard that has outlived a pass of
  // the message loop.
  norv::desktop::run_until_idle();
  EXPECT_EQ(Click(options), kRefreshes);
  // The guard ends on its first tick; a later click closes the panel and guards again.
  Sleep(60);
  // 60 + 60 is 120 ms, past the guard's 100. The tick takes effect only once its message is
  // handled, so the sleep alone would leave the guard set.
  norv::desktop::run_until_idle();
  EXPECT_EQ(program_->click_guard_timer, 0u);
  EXPECT_EQ(Click(options), With({"ClosePropertyPanel"}, kRefreshes));
  // Closing sets the guard as opening does, which is what makes the press that follows do nothing.
  EXPECT_NE(program_->click_guard_timer, 0u);
  // A press inside that guard opens nothing.
  EXPECT_EQ(Down(options), kRefreshes);
}

// The handlers return E_NOTIMPL even when they did something, so the log and not the result shows
// whether they acted.
TEST_F(PanelSinkTest, ReleaseEndsABinCaptionEditAndHoverUpdatesTheFileName) {
  FakeControl control(&log_, "control", 1300);
  EXPECT_EQ(Run([&] { EXPECT_EQ(sink()->OnRelease(&control), E_NOTIMPL); }), Lines{});
  program_->bin_caption_edit = true;
  EXPECT_EQ(Run([&] { EXPECT_EQ(sink()->OnRelease(&control), E_NOTIMPL); }), Lines{"bin.HandleMessage(0,0,5)"});
  // The flag is not set again here, so the same line shows that the release before it left the
  // caption edit flag on.
  EXPECT_EQ(Run([&] { EXPECT_EQ(sink()->OnRightClick(&control), E_NOTIMPL); }), Lines{"bin.HandleMessage(0,0,5)"});
  EXPECT_EQ(Run([&] { EXPECT_EQ(sink()->OnHover(&control, 0, 0), E_NOTIMPL); }), Lines{});
  program_->property_panel_open = true;
  EXPECT_EQ(Run([&] { EXPECT_EQ(sink()->OnHover(&control, 0, 0), E_NOTIMPL); }), Lines{"UpdateFileNameLabel"});
  // The property panel is still open, so it is the null control alone that keeps the label from
  // being updated.
  EXPECT_EQ(Run([&] { EXPECT_EQ(sink()->OnHover(nullptr, 0, 0), E_NOTIMPL); }), Lines{});
  // The events the program leaves to the base.
  EXPECT_EQ(sink()->OnPress(&control), E_NOTIMPL);
  EXPECT_EQ(sink()->OnRightPress(&control), E_NOTIMPL);
  EXPECT_EQ(sink()->OnReleaseUnchanged(&control), E_NOTIMPL);
}

}  // namespace
}  // namespace tellarion::app::test
