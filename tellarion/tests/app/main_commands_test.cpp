// The main window's keys, messages and commands, with a show playing and without one: each row
// checked on a recording of the calls the window makes on the show, the program and the strips.
#include "mainwindow/main_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "command_fixture.h"
#include "mainwindow/show_controls.h"
#include "norv/test_support.h"
#include "program/tellarion_program.h"
#include "test_paths.h"
#include "win/module.h"
#include "win/resource.h"
#include "win/user_icon.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {
namespace {

using test::Lines;
using test::MainCommandsTest;

TEST(MainAccelerators, TheResourceTableHoldsTheTwentyThreeKeysInOrder) {
  HACCEL table = LoadAcceleratorsA(GetModuleHandleA(nullptr), "TellarionMainAccel");
  ASSERT_NE(table, nullptr);
  // There is room for more than 23 entries on purpose: the copy count is capped by the array, so a
  // table with a 24th key would still pass if the array held just 23.
  ACCEL loaded[32]{};
  ASSERT_EQ(CopyAcceleratorTableA(table, loaded, 32), 23);
  for (int i = 0; i < 23; ++i) {
    const AcceleratorEntry& entry = MainAccelerators()[std::size_t(i)];
    EXPECT_EQ(loaded[i].key, entry.virtual_key) << i;
    EXPECT_EQ(loaded[i].cmd, entry.command) << i;
    // The program's own table holds the modifiers alone, while the resource entry also carries
    // FVIRTKEY, which marks the key as a virtual key code and not a character.
    EXPECT_EQ(loaded[i].fVirt, FVIRTKEY | entry.modifiers) << i;
  }
  DestroyAcceleratorTable(table);
  // The window's title and icon come from the same resources.
  char title[80] = {};
  ASSERT_GT(LoadStringA(GetModuleHandleA(nullptr), 1, title, sizeof title), 0);
  // The three trailing spaces are part of the title, and the window's own title is compared with
  // the same text below.
  EXPECT_STREQ(title, "Tellarion   ");
  EXPECT_NE(LoadIconA(GetModuleHandleA(nullptr), "TellarionIcon"), nullptr);
}

TEST_F(MainCommandsTest, TheMainWindowIsAHiddenPopupCentredOnTheScreen) {
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(main(), &rect));
  EXPECT_EQ(rect.right - rect.left, 640);
  EXPECT_EQ(rect.bottom - rect.top, 480);
  // Uses the current screen size, so the check holds on any desktop; a 1024 by 768 screen gives
  // left 192 and top 144.
  EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXSCREEN) - 640) / 2);
  EXPECT_EQ(rect.top, (GetSystemMetrics(SM_CYSCREEN) - 480) / 2);
  EXPECT_FALSE(IsWindowVisible(main()));
  char title[80] = {};
  GetWindowTextA(main(), title, sizeof title);
  EXPECT_STREQ(title, "Tellarion   ");
}

// The desktop's mode changed: the mouse goes back where it was before play mode when that is
// pending, and the window is centred on the new screen unless the engine is starting.
TEST_F(MainCommandsTest, ADisplayChangeRestoresTheMouseAndCentresTheWindow) {
  // Each case pairs the two flags with the calls and the window position they lead to. The place
  // 192, 144 is the centre for 1024 by 768: (1024 - 640) / 2 and (768 - 480) / 2. The last case
  // shows that the flags act separately: the mouse is still restored, but the window stays at 0,
  // 0.
  struct Case {
    const char* what;
    bool cursor_restore, engine_starting;
    Lines calls;
    POINT place;
  };
  const Case cases[] = {
      {"restore pending", true, false, {"program.HideCursor(0)", "show.SetCursorRestorePending(0)"}, {192, 144}},
      {"nothing pending", false, false, {}, {192, 144}},
      {"engine starting", true, true, {"program.HideCursor(0)", "show.SetCursorRestorePending(0)"}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts the window off centre first; otherwise a window that was never moved could pass for one
    // that was centred.
    MoveWindow(main(), 0, 0, 640, 480, FALSE);
    SetCursorPos(5, 6);
    show_->cursor_restore = c.cursor_restore;
    show_->engine_starting = c.engine_starting;
    // Cleared after the set-up, so that the list compared below holds the calls of the display
    // change alone.
    log_.Clear();
    SendMessageA(main(), WM_DISPLAYCHANGE, 16, MAKELPARAM(1024, 768));
    EXPECT_EQ(log_.lines(), c.calls);
    POINT mouse{};
    GetCursorPos(&mouse);
    // Without a pending restore the mouse must stay at the 5 set above.
    EXPECT_EQ(mouse.x, c.cursor_restore ? 70 : 5);
    RECT rect{};
    GetWindowRect(main(), &rect);
    EXPECT_EQ(rect.left, c.place.x);
    EXPECT_EQ(rect.top, c.place.y);
    EXPECT_EQ(rect.right - rect.left, 640);
  }
}

// Each row lists the exact calls of one command, first with a show playing, then without. An empty
// list means that no call is recorded. The movement commands change their meaning: while playing
// they become user input followed by manual advance, otherwise they scroll the storyboard, where
// Left passes 1, Home -1 and Page Up -2. Delete does nothing here because nothing is selected, and
// 4242 stands for an id that no command uses.
TEST_F(MainCommandsTest, EachCommandActsAsItsRowSaysPlayingAndNotPlaying) {
  const struct {
    int id;
    Lines playing;
    Lines idle;
  } rows[] = {
      {kCommandHelpDebug, {}, {}},
      {kCommandBalanceLeft, {"show.AdjustBalance(-5)"}, {"show.AdjustBalance(-5)"}},
      {kCommandBalanceRight, {"show.AdjustBalance(5)"}, {"show.AdjustBalance(5)"}},
      {kCommandVolumeDown, {"show.AdjustVolume(-5)"}, {"show.AdjustVolume(-5)"}},
      {kCommandVolumeUp, {"show.AdjustVolume(5)"}, {"show.AdjustVolume(5)"}},
      {kCommandInitPlayMode, {"program.InitPlayMode"}, {"program.InitPlayMode"}},
      {kCommandSoundEnded, {"program.UpdatePropertyPanel"}, {"program.UpdatePropertyPanel"}},
      {kCommandSpace, {"show.UserInput(3)", "show.ToggleManualAdvance"}, {"show.SetPlaying(1)", "program.PlayShowFrom(0,0)"}},
      {kCommandPlay, {"show.UserInput(3)", "show.ToggleManualAdvance"}, {"show.SetPlaying(1)", "program.PlayShowFrom(0,0)"}},
      {kCommandToggleAdvance, {"show.ToggleManualAdvance"}, {}},
      {kCommandStop, {"show.UserInput(11)", "show.AbortShow"}, {"program.ShowEnded"}},
      {kCommandNextPanelItem, {"program.SelectNextPanelItem"}, {"program.SelectNextPanelItem"}},
      {kCommandPreviousPanelItem, {"program.SelectPreviousPanelItem"}, {"program.SelectPreviousPanelItem"}},
      {kCommandHome, {"show.UserInput(0)", "show.SetManualAdvance(1)"}, {"storyboard.ScrollBack(-1)"}},
      {kCommandEnd, {"show.UserInput(6)", "show.SetManualAdvance(1)"}, {"storyboard.ScrollForward(-1)"}},
      {kCommandRight, {"show.UserInput(4)", "show.SetManualAdvance(1)"}, {"storyboard.ScrollForward(1)"}},
      {kCommandLeft, {"show.UserInput(2)", "show.SetManualAdvance(1)"}, {"storyboard.ScrollBack(1)"}},
      {kCommandPageDown, {"show.UserInput(5)", "show.SetManualAdvance(1)"}, {"storyboard.ScrollForward(-2)"}},
      {kCommandPageUp, {"show.UserInput(1)", "show.SetManualAdvance(1)"}, {"storyboard.ScrollBack(-2)"}},
      {kCommandProperties, {}, {"tile.Select(0)", "program.OpenPropertyPanel(0,0,1)"}},
      {kCommandPlayFromHere, {}, {"program.PlayShowFrom(0,0)"}},
      {kCommandNarrate, {"program.StartNarration"}, {"program.PlayShowFrom(0,1)"}},
      {kCommandCursor, {"program.HideCursor(0)"}, {"program.HideCursor(0)"}},
      {kCommandDelete, {}, {}},
      {4242, {}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    // The flag is set anew before each command, so no row depends on what an earlier one did to
    // the playing state.
    show_->playing = true;
    EXPECT_EQ(Command(row.id), row.playing);
    show_->playing = false;
    EXPECT_EQ(Command(row.id), row.idle);
  }
}

TEST_F(MainCommandsTest, SpaceStopsARunningSoundAndDoesNothingWithAnEmptyShow) {
  // A running sound comes before starting the show: Space stops the sound and does not go on to
  // play.
  program_->sound_busy = true;
  EXPECT_EQ(Command(kCommandSpace), Lines{"program.StopAllSounds"});
  program_->sound_busy = false;
  show_->can_play = false;
  EXPECT_EQ(Command(kCommandSpace), Lines{});
  // During manual advance Space moves on.
  show_->playing = true;
  // can_play is still false here, which shows that it holds back only the start of a show, not
  // input to one that is playing. The input is now 4, the same as for the Right command, where the
  // table above has 3 without manual advance.
  show_->manual = true;
  EXPECT_EQ(Command(kCommandSpace), (Lines{"show.UserInput(4)", "show.ToggleManualAdvance"}));
}

// The storyboard's selection is passed on as the start index. Properties uses it too, and its last
// argument is then 0; with nothing selected, the table above has the show tile selected and that
// argument set to 1.
TEST_F(MainCommandsTest, PlayFromHereStartsAtTheSelectedItem) {
  board_->items = 4;
  board_->selected = 2;
  EXPECT_EQ(Command(kCommandPlayFromHere), (Lines{"show.SetPlaying(1)", "program.PlayShowFrom(2,0)"}));
  EXPECT_EQ(Command(kCommandProperties), Lines{"program.OpenPropertyPanel(2,0,0)"});
}

// After the removal the same index is tried first, so that the following item would take over the
// selection. With three items and the last one deleted, only indexes 0 and 1 remain: Select(2)
// fails and Select(1) follows. The property panel is open, so it is opened again for item 1.
TEST_F(MainCommandsTest, DeletingTheLastItemSelectsTheOneBeforeIt) {
  board_->items = 3;
  board_->selected = 2;
  program_->property_panel_open = true;
  EXPECT_EQ(Command(kCommandDelete), (Lines{"storyboard.Deselect", "storyboard.RemoveItem(2)", "storyboard.Select(2)",
                                             "storyboard.Select(1)", "storyboard.Redraw",
                                             "program.OpenPropertyPanel(1,0,0)"}));
  // The only item: nothing is left selected.
  board_->items = 1;
  // Select(0) fails on the empty storyboard and there is no lower index to try, so the panel is
  // opened with -1, meaning no item. The delete button's command takes the same path as the Delete
  // key's.
  board_->selected = 0;
  EXPECT_EQ(Command(kCommandDeleteButton),
            (Lines{"storyboard.Deselect", "storyboard.RemoveItem(0)", "storyboard.Select(0)", "storyboard.Redraw",
                   "program.OpenPropertyPanel(-1,0,0)"}));
  // A selected show sound is cleared.
  tile_->items = 1;
  tile_->selected = 0;
  // With the audio cell selected, a property is cleared and no RemoveItem is expected: the tile
  // keeps its item.
  tile_->audio_cell = true;
  // With the panel closed, the expected calls end without an OpenPropertyPanel.
  program_->property_panel_open = false;
  // Closing the property window on the way stops the sounds and shows the audio cell again.
  EXPECT_EQ(Command(kCommandDelete),
            (Lines{"program.SetCurrentStringProperty(1319)", "tile.Redraw", "storyboard.Redraw", "program.StopAllSounds",
                   "tile.UpdateAudioCell(0)", "program.UpdatePropertyPanel", "tile.Deselect", "tile.Redraw"}));
}

// The flags are raised one at a time and lowered before the next step, because an earlier case
// hides the later ones: a pending init is cancelled and nothing else happens, then a running sound
// is stopped and nothing else happens. Only when neither applies does the command reach the
// caption edit, which receives Escape (27) in two calls and is then over.
TEST_F(MainCommandsTest, TheStopSequenceTakesTheFirstCaseThatApplies) {
  show_->init_pending = true;
  EXPECT_EQ(Command(kCommandStop), Lines{"show.SetInitCancel"});
  show_->init_pending = false;
  program_->sound_busy = true;
  EXPECT_EQ(Command(kCommandStop), Lines{"program.StopAllSounds"});
  program_->sound_busy = false;
  program_->bin_caption_edit = true;
  program_->viewing_object = true;
  EXPECT_EQ(Command(kCommandStop), (Lines{"program.ShowEnded", "bin.HandleKey(27,0)", "bin.HandleKey(27,1)"}));
  EXPECT_FALSE(program_->bin_caption_edit);
  EXPECT_FALSE(program_->viewing_object);
}

// While the engine is busy, the stop command makes no recorded call. It empties the queue of typed
// keys and posts one Escape press and release, to be handled later.
TEST_F(MainCommandsTest, EscapeWhileTheEngineIsBusyDropsTypedKeysAndComesBackOnce) {
  show_->busy = true;
  // Keys typed while the engine works.
  PostMessageA(main(), WM_KEYDOWN, 'A', 1);
  PostMessageA(main(), WM_CHAR, 'a', 1);
  // This release has the same lParam as the replayed one, so the single WM_KEYUP expected below
  // also proves that the typed one was dropped.
  PostMessageA(main(), WM_KEYUP, 'A', 0xC0000001);
  EXPECT_EQ(Command(kCommandStop), Lines{});
  MSG message{};
  std::vector<std::pair<UINT, LPARAM>> queued;
  // Takes every message out of the queue, so that none is left for later steps, but keeps only the
  // keyboard ones. The upper bound WM_KEYUP + 6 is 0x107, which takes in the WM_SYSKEY messages as
  // well.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message >= WM_KEYDOWN && message.message <= WM_KEYUP + 6) queued.push_back({message.message, message.lParam});
  }
  // The replayed press has bit 30 set (the key was already down) and a repeat count of 1, giving
  // 0x40000001. The typed press was posted with 1, so the two cannot be confused.
  EXPECT_EQ(queued, (std::vector<std::pair<UINT, LPARAM>>{{WM_KEYDOWN, 0x40000001}, {WM_KEYUP, LPARAM(0xC0000001u)}}));
  // Once the engine is free, the replayed Escape stops the show.
  show_->busy = false;
  // The replayed keys were removed above and not dispatched, so the command sent next takes their
  // place.
  show_->playing = true;
  EXPECT_EQ(Command(kCommandStop), (Lines{"show.UserInput(11)", "show.AbortShow"}));
}

TEST_F(MainCommandsTest, MessagesActAsTheirRowsSay) {
  // Returns the message's result together with the calls it caused; the log is cleared first, so
  // each check stands alone.
  auto send = [&](UINT message, WPARAM wparam, LPARAM lparam) {
    log_.Clear();
    const LRESULT result = SendMessageA(main(), message, wparam, lparam);
    return std::make_pair(result, log_.lines());
  };
  // While a show plays, the mouse steers it: a left press gives the same input 2 as the Left
  // command, a right press the same 4 as Right. Help and typed characters are ignored.
  show_->playing = true;
  EXPECT_EQ(send(WM_LBUTTONDOWN, 0, 0).second,
            (Lines{"program.HideCursor(1)", "show.UserInput(2)", "show.SetManualAdvance(1)"}));
  EXPECT_EQ(send(WM_RBUTTONDOWN, 0, 0).second,
            (Lines{"program.HideCursor(1)", "show.UserInput(4)", "show.SetManualAdvance(1)"}));
  EXPECT_EQ(send(WM_HELP, 0, 0).second, Lines{});
  EXPECT_EQ(send(WM_CHAR, 'a', 0).second, Lines{});
  // In play mode both messages are answered with 1; the same WM_SYSCOMMAND gets 0 once play mode
  // is off.
  show_->play_mode = true;
  EXPECT_EQ(send(WM_SYSCOMMAND, 0xF140, 0).first, 1);
  EXPECT_EQ(send(WM_COMMAND, kCommandScreenSave, 0).first, 1);
  show_->playing = false;
  show_->play_mode = false;
  EXPECT_EQ(send(WM_SYSCOMMAND, 0xF140, 0).first, 0);
  EXPECT_EQ(send(WM_SETCURSOR, 0, 0).first, 1);
  EXPECT_EQ(send(WM_LBUTTONDOWN, 0, MAKELPARAM(30, 40)).second, Lines{"program.BeginItemDrag"});
  EXPECT_EQ(program_->item_drag().mouse_down.x, 30);
  // A right press inside the storyboard starts its grab scroll.
  EXPECT_EQ(send(WM_RBUTTONDOWN, 0, MAKELPARAM(60, 30)).second, Lines{"storyboard.BeginGrabScroll"});
  // This point lies outside the storyboard, so the right press does nothing.
  EXPECT_EQ(send(WM_RBUTTONDOWN, 0, MAKELPARAM(10, 300)).second, Lines{});
  // Characters reach the bin only during a caption edit. Enter (13) ends the edit and starts a
  // scan.
  program_->bin_caption_edit = true;
  EXPECT_EQ(send(WM_CHAR, 13, 0).second, (Lines{"bin.HandleKey(13,1)", "bin.StartScan"}));
  EXPECT_FALSE(program_->bin_caption_edit);
  EXPECT_EQ(send(WM_LBUTTONDBLCLK, 0, 0).second, Lines{"program.DoubleClickItem"});
  board_->items = 2;
  board_->selected = 1;
  // With Control held, the double click steps through the effect of the selected storyboard item,
  // here 1.
  EXPECT_EQ(send(WM_LBUTTONDBLCLK, MK_CONTROL, 0).second, Lines{"show.PlayEffectStepThrough(1)"});
  EXPECT_EQ(send(kMessageSoundEnded, 0, 0).second, Lines{"program.InterfaceSoundEnded"});
  // F1: the help topic of the last failure, the show's when the program has none.
  EXPECT_EQ(send(WM_HELP, 0, 0).second, Lines{"program.ShowHelp(2147942414)"});
  // The help code 2147942414 is 0x8007000E in decimal, the same number that the report's subject
  // shows in hex.
  std::string subject;
  ASSERT_TRUE(program_->log().GetString("Error Subject", &subject));
  EXPECT_EQ(subject, "Tellarion Error Report (Error #8007000E)   ");
}

// A close during a show only stops the show and posts WM_CLOSE again, so that the window closes
// once the show has ended. Without a show the save question comes first, and its answer decides
// whether the window goes.
TEST_F(MainCommandsTest, ClosingStopsAPlayingShowFirstAndAsksBeforeTheWindowGoes) {
  show_->playing = true;
  log_.Clear();
  SendMessageA(main(), WM_CLOSE, 0, 0);
  EXPECT_EQ(log_.lines(), (Lines{"show.UserInput(11)", "show.AbortShow"}));
  EXPECT_TRUE(IsWindow(main()));
  MSG message{};
  // Finding the message proves that the close was posted again; taking it out keeps it from being
  // handled later in the test.
  ASSERT_TRUE(PeekMessageA(&message, main(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
  show_->playing = false;
  // A refused save question leaves the window open, with the exit noted as the pending action.
  program_->save_answer = false;
  log_.Clear();
  SendMessageA(main(), WM_CLOSE, 0, 0);
  EXPECT_EQ(log_.lines(), Lines{"program.QuerySaveChanges"});
  EXPECT_EQ(program_->pending_action, kPendingExit);
  EXPECT_TRUE(IsWindow(main()));
  program_->save_answer = true;
  SendMessageA(main(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(main()));
  // The window is gone by now and WM_QUIT belongs to the thread, so the search names no window.
  ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// The command posts WM_CLOSE and does not close the window itself, so idle it records no calls and
// the message is found in the queue. With a show playing it stops the show.
TEST_F(MainCommandsTest, AltF4ClosesThroughTheCommandAndStopsAPlayingShow) {
  EXPECT_EQ(Command(kCommandClose), Lines{});
  MSG message{};
  EXPECT_TRUE(PeekMessageA(&message, main(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
  show_->playing = true;
  EXPECT_EQ(Command(kCommandClose), (Lines{"show.UserInput(11)", "show.AbortShow"}));
}

}  // namespace
}  // namespace tellarion::app
