/*
 * Translates the engine client's host calls into calls on the program object. Reports go out under
 * the module name "tlrnshow", dialog names become warning numbers, and the engine's mode records
 * are reduced to summaries stored in the show. Storyboard, show and full-screen window are looked
 * up at each call and may be absent.
 */
#include "engineclient/program_engine_host.h"

#include <cstring>

#include "tellarion/settings_file.h"
#include "tellarion/tellarion_show.h"
#include "tellarion/warning_dialogs.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion {

namespace {

constexpr WPARAM kShowEndedCommand = 1040;

// The pointer refers to the caller's string, so it is good only for the length of the report call.
const char* Detail(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

void ProgramEngineHost::QueueReport(HRESULT code, const char* operation, const std::string& text) {
  // __LINE__ is the line of this call, not of the failing step; the operation name is what tells
  // reports apart.
  program_->QueueReport(code, operation, "tlrnshow", __LINE__, Detail(text));
}

void ProgramEngineHost::ReportError(HRESULT code, const char* operation, const std::string& text) {
  program_->ReportError(code, operation, "tlrnshow", __LINE__, Detail(text), true, false, false);
}

bool ProgramEngineHost::SelectStoryboardItem(int index) {
  StoryboardView* storyboard = program_->GetStoryboard();
  if (storyboard == nullptr) return false;
  storyboard->SelectItem(index);
  return true;
}

bool ProgramEngineHost::StoryboardIconSize(int* width, int* height) {
  StoryboardView* storyboard = program_->GetStoryboard();
  if (storyboard == nullptr) return false;
  *width = storyboard->PiconWidth();
  *height = storyboard->PiconHeight();
  return true;
}

bool ProgramEngineHost::Setting(const char* key, std::string* value) {
  return program_->settings().GetString(key, value);
}

int ProgramEngineHost::ShowWarningDialog(const char* dialog) {
  // The numbers match the client's warning switches: 1 for the display test, 3 for audio. A name
  // other than the first falls to 3.
  int number = std::strcmp(dialog, "Dialog_Warning_EngineStart") == 0 ? 1 : 3;
  return static_cast<int>(tellarion::ShowWarningDialog(*program_, number));
}

ModeSummary SummarizeMode(const vireo::ModeResult& result, int depth, bool in_use) {
  ModeSummary summary;
  summary.failure_flags = result.failures;
  summary.flags = result.flags;
  // A record without a depth takes the one that was asked for, so an empty third record still
  // shows as 16 bits.
  summary.bits_per_pixel = result.depth != 0 ? result.depth : depth;
  summary.refresh_rate = result.measuredRefresh;
  summary.refresh_type = int(result.refreshRating);
  summary.ranking = int(result.rank);
  summary.in_use = in_use;
  return summary;
}

void PublishModeSummaries(TellarionShow* show, const std::array<vireo::ModeResult, 3>& results, int index_in_use) {
  // Without a show there is nowhere to keep the summaries, and the records stay with the client.
  if (show == nullptr) return;
  for (std::size_t i = 0; i < results.size(); ++i)
    show->SetModeSummary(int(i), SummarizeMode(results[i], EngineClient::kDepths[i], int(i) == index_in_use));
}

void ProgramEngineHost::ModeResultsRead(const std::array<vireo::ModeResult, 3>& results, int index_in_use) {
  PublishModeSummaries(program_->show(), results, index_in_use);
}

void ProgramEngineHost::HideFullScreenWindow() {
  if (HWND window = program_->full_screen_window(); window != nullptr) ShowWindow(window, SW_HIDE);
}

void ProgramEngineHost::PostShowEnded() {
  // Posting returns at once and the command is handled later by the window's own message loop, so
  // the caller does not wait for it.
  PostMessageA(program_->main_hwnd(), WM_COMMAND, kShowEndedCommand, 0);
}

}  // namespace tellarion
