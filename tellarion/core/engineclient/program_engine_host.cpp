#include "engineclient/program_engine_host.h"

#include <cstring>

#include "tellarion/settings_file.h"
#include "tellarion/warning_dialogs.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion {

namespace {

constexpr WPARAM kShowEndedCommand = 1040;

const char* Detail(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

void ProgramEngineHost::QueueReport(HRESULT code, const char* operation, const std::string& text) {
  program_->QueueReport(code, operation, "tlrnshow", __LINE__, Detail(text));
}

void ProgramEngineHost::ReportError(HRESULT code, const char* operation, const std::string& text) {
  program_->ReportError(code, operation, "tlrnshow", __LINE__, Detail(text), true, false, false);
}

bool ProgramEngineHost::Setting(const char* key, std::string* value) {
  return program_->settings().GetString(key, value);
}

int ProgramEngineHost::ShowWarningDialog(const char* dialog) {
  int number = std::strcmp(dialog, "Dialog_Warning_EngineStart") == 0 ? 1 : 3;
  return static_cast<int>(tellarion::ShowWarningDialog(*program_, number));
}

void ProgramEngineHost::HideFullScreenWindow() {
  if (HWND window = program_->full_screen_window(); window != nullptr) ShowWindow(window, SW_HIDE);
}

void ProgramEngineHost::PostShowEnded() {
  PostMessageA(program_->main_hwnd(), WM_COMMAND, kShowEndedCommand, 0);
}

}  // namespace tellarion
