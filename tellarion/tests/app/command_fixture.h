// A main window on its own, with recordings in place of the show, the strips and the bin: what
// the window's procedure does with a command or a message is read from one log.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_fakes.h"
#include "mainwindow/show_controls.h"
#include "program/tellarion_program.h"
#include "program_fixture.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app::test {

// Records what the main window's procedure asks of the show and the program. Queries are answered
// from fields or fixed values, while actions go into one CallLog, marked "show." or "program.", so
// a test can check the order of calls across both. MainCommandsTest makes the program, gives it
// the show in SetUp, and then Command sends one WM_COMMAND and returns the lines it caused. Both
// recorders hold a bare pointer to the fixture's log, so the log must outlive them.
class RecordingShow final : public ShowControls {
 public:
  explicit RecordingShow(CallLog* log) : log_(log) {}
  // A test sets these answers before it sends a command. The recorded setters leave them alone:
  // after SetPlaying(true), IsPlaying still gives whatever the test put in playing.
  bool playing = false, manual = false, init_pending = false, busy = false, play_mode = false, can_play = true;
  bool engine_starting = false, cursor_restore = false;
  bool IsPlaying() override { return playing; }
  void SetPlaying(bool on) override { Note(std::string("SetPlaying(") + (on ? "1" : "0") + ")"); }
  void UserInput(int kind) override { Note("UserInput(" + std::to_string(kind) + ")"); }
  bool IsManualAdvance() override { return manual; }
  void SetManualAdvance(bool on) override { Note(std::string("SetManualAdvance(") + (on ? "1" : "0") + ")"); }
  void ToggleManualAdvance() override { Note("ToggleManualAdvance"); }
  bool IsInitPending() override { return init_pending; }
  // The argument is dropped, so the log tells that the call came but not with which value.
  void SetInitCancel(bool) override { Note("SetInitCancel"); }
  bool IsEngineBusy() override { return busy; }
  void AbortShow() override { Note("AbortShow"); }
  bool IsInPlayMode() override { return play_mode; }
  bool IsEngineStarting() override { return engine_starting; }
  // Logged in whole hundredths, cut toward zero: 0.25 gives "show.AdjustBalance(25)", but 0.29
  // gives 28 because the product falls just short of 29. Tests should use changes that binary
  // fractions hold exactly.
  void AdjustBalance(double change) override { Note("AdjustBalance(" + std::to_string(int(change * 100)) + ")"); }
  void AdjustVolume(double change) override { Note("AdjustVolume(" + std::to_string(int(change * 100)) + ")"); }
  bool CanPlay() override { return can_play; }
  void PlayEffectStepThrough(int index) override { Note("PlayEffectStepThrough(" + std::to_string(index) + ")"); }
  // A fixed failure, E_OUTOFMEMORY, whatever was called before.
  HRESULT LastResult() override { return 0x8007000E; }
  bool IsCursorRestorePending() override { return cursor_restore; }
  void SetCursorRestorePending(bool on) override {
    Note(std::string("SetCursorRestorePending(") + (on ? "1" : "0") + ")");
  }
  POINT SavedCursorPosition() override { return POINT{70, 80}; }

 private:
  void Note(const std::string& call) { log_->Add("show." + call); }
  CallLog* log_;
};

// Each override replaces the base's work altogether and only logs the call; what is not overridden
// still runs the real TellarionProgram code.
class RecordingProgram final : public TellarionProgram {
 public:
  RecordingProgram(const StartValues& start, CallLog* log) : TellarionProgram(start), log_(log) {}
  bool PlayShowFrom(std::int32_t index, std::int32_t flag) override {
    return Note("PlayShowFrom(" + std::to_string(index) + "," + std::to_string(flag) + ")");
  }
  bool ShowEnded() override { return Note("ShowEnded"); }
  bool HideCursor(bool hide) override { return Note(std::string("HideCursor(") + (hide ? "1" : "0") + ")"); }
  bool StartNarration() override { return Note("StartNarration"); }
  bool FinishNarration() override { return Note("FinishNarration"); }
  // The comma logs the call first, drops Note's bool and returns S_OK.
  HRESULT ShowHelp(std::uint32_t code) override { return Note("ShowHelp(" + std::to_string(code) + ")"), S_OK; }
  bool OpenPropertyPanel(int index, bool audio, bool whole) override {
    // The bools are logged as digits: index 3 with audio but not whole gives
    // "program.OpenPropertyPanel(3,1,0)".
    return Note("OpenPropertyPanel(" + std::to_string(index) + "," + std::to_string(audio) + "," + std::to_string(whole) + ")");
  }
  bool UpdatePropertyPanel() override { return Note("UpdatePropertyPanel"); }
  void SelectNextPanelItem() override { Note("SelectNextPanelItem"); }
  void SelectPreviousPanelItem() override { Note("SelectPreviousPanelItem"); }
  void StopAllSounds() override { Note("StopAllSounds"); }
  void InterfaceSoundEnded() override { Note("InterfaceSoundEnded"); }
  void InitPlayMode() override { Note("InitPlayMode"); }
  void DoubleClickItem(POINT) override { Note("DoubleClickItem"); }
  void BeginItemDrag(HWND, UINT, WPARAM, LPARAM) override { Note("BeginItemDrag"); }
  // The one bool override whose answer a test can choose, through save_answer; the others report
  // success.
  bool QuerySaveChanges() override { return Note("QuerySaveChanges"), save_answer; }
  bool SetCurrentStringProperty(int id, const char*) override { return Note("SetCurrentStringProperty(" + std::to_string(id) + ")"); }
  bool save_answer = true;

 private:
  // Returns true so that a bool override can log and report success in one expression.
  bool Note(const std::string& call) {
    log_->Add("program." + call);
    return true;
  }
  CallLog* log_;
};

class MainCommandsTest : public ProgramFixture<RecordingProgram> {
 protected:
  std::unique_ptr<RecordingProgram> MakeProgram(const StartValues& start) override {
    return std::make_unique<RecordingProgram>(start, &log_);
  }
  void SetUp() override {
    // Must come first, since program_ is used below.
    ProgramFixture::SetUp();
    auto show = std::make_unique<RecordingShow>(&log_);
    // Taken before the move, which empties the local pointer; show_ does not own the show and is
    // good only while the program keeps it.
    show_ = show.get();
    program_->set_show_controls(std::move(show));
  }
  HWND main() { return program_->main_hwnd(); }
  Lines Command(int id, LPARAM lparam = 0) {
    // Drops what set-up or an earlier command logged. SendMessageA returns only after the window
    // procedure has dealt with the message, so the log can be read at once.
    log_.Clear();
    SendMessageA(main(), WM_COMMAND, WPARAM(id), lparam);
    return log_.lines();
  }

  RecordingShow* show_ = nullptr;
};

}  // namespace tellarion::app::test
