/*
 * Turns keys and buttons into actions on the show. The accelerator table maps keys to command ids,
 * and HandleMainCommand carries an id out, often by whether a show is playing: the navigation keys
 * steer a running show but scroll the storyboard otherwise. StopSequence deals with the first
 * thing it finds to stop, in a fixed order, and returns, so several presses of Escape may be
 * needed to get through all of them.
 */
#include "mainwindow/main_commands.h"

#include <array>

#include "ctlkit/control.h"
#include "mainwindow/show_controls.h"
#include "mainwindow/main_window_host.h"
#include "program/app_parts.h"
#include "tellarion/tellarion_show.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {

namespace {

constexpr std::uint8_t kAlt = FALT;
constexpr std::uint8_t kCtrl = FCONTROL;
constexpr std::uint8_t kShift = FSHIFT;
constexpr std::uint16_t kF4 = 0x73;
// Laid out as the lParam of a key message: repeat count 1 in the low word, bit 30 for a key that
// was down before. The release below adds bit 31, the key going up.
constexpr LPARAM kEscapeDownBits = 0x40000001;
constexpr LPARAM kEscapeUpBits = static_cast<LPARAM>(0xC0000001u);
constexpr unsigned kFirstKeyMessage = 0x100;
constexpr unsigned kLastKeyMessage = 0x109;

// Rows with the same key are told apart by their modifiers alone: Left steps back, Ctrl+Left goes
// a page up and Alt+Left shifts the balance. The row count is part of the type, so it has to
// change with the rows; a count too high would leave a zeroed entry at the end.
constexpr std::array<AcceleratorEntry, 23> kAccelerators{{
    {VK_END, 0, kCommandEnd},
    {VK_ESCAPE, 0, kCommandStop},
    {kF4, kAlt, kCommandClose},
    {VK_HOME, 0, kCommandHome},
    {VK_LEFT, 0, kCommandLeft},
    {VK_LEFT, kCtrl, kCommandPageUp},
    {VK_NEXT, 0, kCommandPageDown},
    {VK_PRIOR, 0, kCommandPageUp},
    {VK_RIGHT, 0, kCommandRight},
    {VK_RIGHT, kCtrl, kCommandPageDown},
    {VK_SPACE, 0, kCommandSpace},
    {VK_SPACE, kCtrl, kCommandPlayFromHere},
    {VK_TAB, 0, kCommandNextPanelItem},
    {VK_TAB, kShift, kCommandPreviousPanelItem},
    {VK_LEFT, kAlt, kCommandBalanceLeft},
    {VK_RIGHT, kAlt, kCommandBalanceRight},
    {VK_DOWN, kAlt, kCommandVolumeDown},
    {VK_UP, kAlt, kCommandVolumeUp},
    {'D', kCtrl, kCommandDelete},
    {'D', kCtrl | kAlt, kCommandDebug},
    {'H', kCtrl | kAlt, kCommandHelpDebug},
    {'O', kCtrl, kCommandProperties},
    {'X', kAlt, kCommandClose},
}};

// A play input: the command, then manual advance.
void Input(ShowControls& show, int kind) {
  show.UserInput(kind);
  // Set, not toggled, so that a second key in a row leaves manual advance on.
  show.SetManualAdvance(true);
}

// Space and the Play button.
void PlayOrHold(MainWindowHost& program, ShowControls& show) {
  if (show.IsPlaying()) {
    // The input is chosen from the state before the toggle. In manual advance the press sends
    // kPlayNext and returns to automatic; in automatic it sends kPlayWait and holds. Toggling
    // first would swap the two.
    show.UserInput(show.IsManualAdvance() ? kPlayNext : kPlayWait);
    show.ToggleManualAdvance();
    return;
  }
  // A sound heard outside a show uses up the press; the next one can start the show.
  if (program.sound_busy()) {
    program.StopAllSounds();
    return;
  }
  if (show.CanPlay()) {
    show.SetPlaying(true);
    program.PlayShow(0);
  }
}

void Properties(MainWindowHost& program) {
  StoryboardStrip* board = program.storyboard();
  StoryboardStrip* tile = program.show_tile();
  // A selection on the storyboard wins. The show tile stands in when there is none, and is
  // selected first if need be, so that the panel opens on a selected item.
  if (board != nullptr && board->HasSelection()) {
    program.OpenPropertyPanel(board->SelectedIndex(), board->IsAudioCellSelected(), false);
  } else if (tile != nullptr) {
    if (!tile->HasSelection()) tile->Select(0, false, tile->IsAudioCellSelected(), false);
    program.OpenPropertyPanel(0, tile->IsAudioCellSelected(), true);
  }
  // Reached on each path, even when there was neither a selection nor a tile and no panel was
  // opened.
  if (INorvControl* options = program.options_button()) options->SetState(1, 1);
}

// A navigation key: a play input while playing, a storyboard scroll otherwise.
void Navigate(MainWindowHost& program, ShowControls& show, int input, bool forward, int amount) {
  // Of the arguments, the input counts only during play, and the direction and amount only without
  // it: Right sends kPlayNext to a running show, but calls ScrollForward(1) on the storyboard
  // otherwise.
  if (show.IsPlaying()) {
    Input(show, input);
    return;
  }
  StoryboardStrip* board = program.storyboard();
  if (board == nullptr) return;
  if (forward) {
    board->ScrollForward(amount);
  } else {
    board->ScrollBack(amount);
  }
}

}  // namespace

std::span<const AcceleratorEntry> MainAccelerators() { return kAccelerators; }

void StopSequence(MainWindowHost& program, ShowControls& show, HWND window) {
  // Tested before the playing state: a start that is still pending is called off by its flag, and
  // nothing else is touched.
  if (show.IsInitPending()) {
    show.SetInitCancel(true);
    return;
  }
  if (show.IsEngineBusy()) {
    // Keys typed while the engine is busy are dropped; the stop comes again once it is free.
    MSG pending{};
    while (PeekMessageA(&pending, nullptr, kFirstKeyMessage, kLastKeyMessage, PM_REMOVE)) {
    }
    // Posted after the loop, which would otherwise remove them as well. The accelerator table
    // turns this Escape into kCommandStop, which brings control back here.
    PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, kEscapeDownBits);
    PostMessageA(window, WM_KEYUP, VK_ESCAPE, kEscapeUpBits);
    return;
  }
  if (show.IsPlaying()) {
    show.UserInput(kPlayStop);
    show.AbortShow();
    return;
  }
  if (program.sound_busy()) {
    program.StopAllSounds();
    return;
  }
  if (program.bin_caption_edit()) {
    // An object on view is ended before the browser gets its Escape. The caption flag is cleared
    // last, so a further Escape passes this branch and reaches the plain ShowEnded below.
    if (program.viewing_object()) {
      program.ShowEnded();
      program.set_viewing_object(false);
    }
    if (BinBrowserPort* bin = program.bin_browser()) {
      bin->HandleKey(VK_ESCAPE, 0);
      bin->HandleKey(VK_ESCAPE, 1);
    }
    program.set_bin_caption_edit(false);
    return;
  }
  program.ShowEnded();
}

LRESULT HandleMainCommand(MainWindowHost& program, ShowControls& show, HWND window, int command, LPARAM lparam) {
  // Read once, so the cases below go by the state at the start of the command, even if the command
  // changes it.
  const bool playing = show.IsPlaying();
  switch (command) {
    case kCommandHelpDebug: break;
    case kCommandDebug:
      if (!playing) {
        program.set_debug_flag(!program.debug_flag());
        program.DebugFunction1(0);
      }
      break;
    case kCommandDelete:
    case kCommandDeleteButton:
      if (!playing) {
        const bool board = program.storyboard() != nullptr && program.storyboard()->HasSelection();
        const bool tile = program.show_tile() != nullptr && program.show_tile()->HasSelection();
        if (board || tile) program.DeleteSelection();
      }
      break;
    case kCommandInitPlayMode: program.InitPlayMode(); break;
    case kCommandCursor: program.SetCursorHidden(lparam == 1); break;
    case kCommandBalanceLeft: show.AdjustBalance(-0.05); break;
    case kCommandBalanceRight: show.AdjustBalance(0.05); break;
    case kCommandVolumeDown: show.AdjustVolume(-0.05); break;
    case kCommandVolumeUp: show.AdjustVolume(0.05); break;
    case kCommandSoundEnded: program.UpdatePropertyPanel(); break;
    case kCommandSpace:
    case kCommandPlay: PlayOrHold(program, show); break;
    case kCommandToggleAdvance:
      if (playing) show.ToggleManualAdvance();
      break;
    case kCommandStop: StopSequence(program, show, window); break;
    case kCommandNextPanelItem: program.SelectNextPanelItem(); break;
    case kCommandPreviousPanelItem: program.SelectPreviousPanelItem(); break;
    case kCommandStoryboardScrolled: program.SyncStoryboardSlider(); break;
    case kCommandClose:
      if (window != program.main_hwnd()) break;
      // During play, close only stops the show, and a second close is needed to end the program.
      // The stop is sent and so has run when this returns; WM_CLOSE is posted, so this command is
      // finished before the window handles it.
      if (playing) {
        SendMessageA(window, WM_COMMAND, kCommandStop, 0);
      } else {
        PostMessageA(window, WM_CLOSE, 0, 0);
      }
      break;
    case kCommandHome: Navigate(program, show, kPlayFirst, false, -1); break;
    case kCommandEnd: Navigate(program, show, kPlayLast, true, -1); break;
    case kCommandRight: Navigate(program, show, kPlayNext, true, 1); break;
    case kCommandLeft: Navigate(program, show, kPlayBack, false, 1); break;
    case kCommandPageDown: Navigate(program, show, kPlayNextPage, true, -2); break;
    case kCommandPageUp: Navigate(program, show, kPlayBackPage, false, -2); break;
    case kCommandProperties:
      if (!playing) Properties(program);
      break;
    case kCommandPlayFromHere:
      if (playing) break;
      if (program.storyboard() != nullptr && program.storyboard()->HasSelection()) {
        // Marked as playing before the start, as in PlayOrHold.
        show.SetPlaying(true);
        program.StartPlaying(program.storyboard()->SelectedIndex(), false);
      } else {
        program.PlayShow(0);
      }
      break;
    case kCommandNarrate:
      if (playing) {
        program.StartNarration();
        if (program.narration_active()) program.FinishNarration();
      } else {
        program.PlayShow(1);
      }
      break;
    // The one command whose answer can differ from 0: it reports play mode to the sender. Its id
    // equals SC_SCREENSAVE.
    case kCommandScreenSave: return show.IsInPlayMode() ? 1 : 0;
    default: break;
  }
  return 0;
}

}  // namespace tellarion::app
