// The engine client's host in a show program: settings, warning switches and dialogs, reports
// and the main window of the program object.
#pragma once

#include "engineclient/engine_client.h"
#include "tellarion/program_base.h"
#include "tellarion/show_engine.h"

namespace tellarion {

class TellarionShow;

// The part of the engine's record of one depth that the show's reports and depth tables read.
ModeSummary SummarizeMode(const vireo::ModeResult& result, int depth, bool in_use);
// The three records into the show, the one at `index_in_use` (-1: none) marked in use.
void PublishModeSummaries(TellarionShow* show, const std::array<vireo::ModeResult, 3>& results, int index_in_use);

class ProgramEngineHost final : public EngineClientHost {
 public:
  explicit ProgramEngineHost(ProgramBase* program) : program_(program) {}

  void QueueReport(HRESULT code, const char* operation, const std::string& text) override;
  void ReportError(HRESULT code, const char* operation, const std::string& text) override;
  bool SelectStoryboardItem(int index) override;
  bool StoryboardIconSize(int* width, int* height) override;
  bool FullSizeIcon() override { return program_->full_size_icon(); }
  std::string ProgramFolder() override { return program_->program_folder(); }
  bool Setting(const char* key, std::string* value) override;
  bool WarningSwitch(int number) override { return program_->warning_enabled(number); }
  int ShowWarningDialog(const char* dialog) override;
  void SetEngineReady(bool ready) override { program_->set_engine_ready(ready); }
  bool AudioCheck() override { return program_->GetAudioCheck(); }
  void ModeResultsRead(const std::array<vireo::ModeResult, 3>& results, int index_in_use) override;
  void ReportPlayModeWarnings(int depth_choice) override { program_->ReportPlayModeWarnings(depth_choice, false); }
  void HideFullScreenWindow() override;
  HWND MainWindow() override { return program_->main_hwnd(); }
  void SetShowEnded(bool ended) override { program_->SetShowEnded(ended); }
  void PostShowEnded() override;

 private:
  ProgramBase* program_;
};

}  // namespace tellarion
