// The program's panel sink on a recording program: every operation the sink may ask for is
// written to one log with its arguments, next to what the strips and the controls are told, and
// the messages the sink posts to the main window are taken from the queue into the log.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_fakes.h"
#include "program_fixture.h"
#include "norv/test_support.h"
#include "panel_fakes.h"
#include "program/panel_sink.h"
#include "program/tellarion_program.h"
#include "test_paths.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app::test {

// Writes a number with exactly three decimals, so 0.8 becomes "0.800" and log lines can be
// compared as plain text. A difference below the third decimal is rounded away and does not show
// in the log.
inline std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// Stands in for the program behind the sink: an override notes the call and gives a preset answer
// instead of doing the work. Virtual calls made while the base constructor runs do not reach these
// overrides, so log_ is never used before it is set.
class SinkProgram final : public TellarionProgram {
 public:
  SinkProgram(const StartValues& start, CallLog* log) : TellarionProgram(start), log_(log) {}

  // What the recording answers.
  bool open_answer = true;
  bool warnings_accepted = true;
  // When false, GetMasterAudio fails and leaves the caller's two values as they were.
  bool has_engine = true;
  // Indexed directly by the mode given to ModeRanking, so a test may use only modes 0 to 2. That
  // query leaves no log line.
  int rankings[3] = {1, 2, 3};
  std::string bin_item_path;
  // Handed out unchanged by save_as_panel, without a log line. The test that sets it keeps
  // ownership.
  INorvPanel* fake_save_as_panel = nullptr;

  void PlayInterfaceSound(int sound) override { Note("PlayInterfaceSound(" + std::to_string(sound) + ")"); }
  std::string CurrentBinItemPath() override { return bin_item_path; }
  void OpenBinFolder(const std::string& folder) override { Note("OpenBinFolder(" + folder + ")"); }
  void BinBack() override { Note("BinBack"); }
  void BinForward() override { Note("BinForward"); }
  void BinDesktop() override { Note("BinDesktop"); }
  void ScrollBin(int position) override { Note("ScrollBin(" + std::to_string(position) + ")"); }
  void SoundPlay() override { Note("SoundPlay"); }
  bool StartNarration() override { return Note("StartNarration"); }
  void ToggleVideoMode() override { Note("ToggleVideoMode"); }
  void MinimizeMainWindow() override { Note("MinimizeMainWindow"); }
  void RestoreMainWindow() override { Note("RestoreMainWindow"); }
  void AudioSettings() override { Note("AudioSettings"); }
  void AudioTest() override { Note("AudioTest"); }
  void UndoPropertyChanges() override { Note("UndoPropertyChanges"); }
  void UpdateFileNameLabel() override { Note("UpdateFileNameLabel"); }
  void StartAndInitializeEngine() override { Note("StartAndInitializeEngine"); }
  int ModeRanking(int mode) override { return rankings[mode]; }
  void SetDepthChoice(int mode) override { Note("SetDepthChoice(" + std::to_string(mode) + ")"); }
  // The log line begins with CheckPlayModeWarnings, not with the method's name, and expected logs
  // must use that word. Mode 2 with ask set gives "CheckPlayModeWarnings(2,1)".
  bool ReportPlayModeWarnings(std::int32_t mode, bool ask) override {
    Note("CheckPlayModeWarnings(" + std::to_string(mode) + "," + std::to_string(ask) + ")");
    return warnings_accepted;
  }
  // Both pointers are inputs as well as outputs and must not be null: the incoming values are
  // logged first, and only then replaced by 0.8 and 0.3.
  bool GetMasterAudio(double* volume, double* balance) override {
    Note("GetMasterAudio(" + Fixed(*volume) + "," + Fixed(*balance) + ")");
    if (!has_engine) return false;
    *volume = 0.8;
    *balance = 0.3;
    return true;
  }
  bool SetMasterAudio(double volume, double balance) override {
    return Note("SetMasterAudio(" + Fixed(volume) + "," + Fixed(balance) + ")");
  }
  bool EnableAccelerators(bool on) override { return Note("EnableAccelerators(" + std::to_string(on) + ")"); }
  // The request is logged before the answer is given, so an opening that is refused through
  // open_answer still appears in the log.
  bool OpenPropertyPanel(int index, bool audio, bool whole) override {
    Note("OpenPropertyPanel(" + std::to_string(index) + "," + std::to_string(audio) + "," + std::to_string(whole) + ")");
    return open_answer;
  }
  void ClosePropertyPanel() override { Note("ClosePropertyPanel"); }
  void SelectNextPanelItem() override { Note("SelectNextPanelItem"); }
  void SelectPreviousPanelItem() override { Note("SelectPreviousPanelItem"); }
  void StopAllSounds() override { Note("StopAllSounds"); }
  bool DeleteSelection() override { return Note("DeleteSelection"); }
  bool ClearSelectedSound() override { return Note("ClearSelectedSound"); }
  bool CloseFloatingPanels() override { return Note("CloseFloatingPanels"); }
  bool NewShow() override { return Note("NewShow"); }
  bool OpenSaveAsPanel(bool notice) override { return Note("OpenSaveAsPanel(" + std::to_string(notice) + ")"); }
  bool SaveShow() override { return Note("SaveShow"); }
  bool SaveAsClose() override { return Note("SaveAsClose"); }
  bool PackageCommand() override { return Note("PackageCommand"); }
  // The comma drops Note's true and returns S_OK; true converted to an HRESULT would be 1, which
  // is S_FALSE.
  HRESULT ShowHelp(std::uint32_t code) override { return Note("ShowHelp(" + std::to_string(code) + ")"), S_OK; }
  bool SetCurrentBoolProperty(int id, bool value) override {
    return Note("SetCurrentBoolProperty(" + std::to_string(id) + "," + std::to_string(value) + ")");
  }
  bool SetCurrentLongProperty(int id, std::int32_t value) override {
    return Note("SetCurrentLongProperty(" + std::to_string(id) + "," + std::to_string(value) + ")");
  }
  bool SetCurrentDoubleProperty(int id, double value) override {
    return Note("SetCurrentDoubleProperty(" + std::to_string(id) + "," + Fixed(value) + ")");
  }
  // The two refreshes are logged as phrases without arguments, unlike the other calls.
  bool UpdateMainPanelButtons() override { return Note("refresh main panel"); }
  bool UpdatePropertyPanel() override { return Note("refresh property panel"); }
  INorvPanel* save_as_panel() const override { return fake_save_as_panel; }

 private:
  // Returns true in every case, so an override that reports success can log and answer in one
  // expression.
  bool Note(const std::string& call) {
    log_->Add(call);
    return true;
  }
  // Borrowed from the test, so the log must outlive the program.
  CallLog* log_;
};

}  // namespace tellarion::app::test
