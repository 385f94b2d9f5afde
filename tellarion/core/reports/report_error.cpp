// ProgramBase's reports: the log lines, the box and its answer, and the queue of reports raised
// while a show owns the screen.
#include <cstdio>
#include <string>

#include "reports/report_texts.h"
#include "reports/report_format.h"
#include "tellarion/program_base.h"
#include "tellarion/result_codes.h"
#include "tellarion/tellarion_show.h"
#include "tellarion/window_base.h"
#include "win/resource.h"
#include "win/user_constants.h"

namespace tellarion {

using reports::CodeTexts;
using reports::UserText;

// Holds up to 1024 characters and the closing null; LoadStringA cuts longer strings. A missing
// identifier gives an empty string, so a body joined from several strings simply lacks that part.
std::string ProgramBase::LoadText(UINT id) const {
  char text[1025] = {};
  int length = LoadStringA(instance(), id, text, sizeof text);
  return length > 0 ? std::string(text, std::size_t(length)) : std::string();
}

bool ProgramBase::ShowPlayingFullScreen() { return show_ != nullptr && show_->IsInPlayMode(); }

// Hides the full-screen window and puts it at the bottom so that it cannot cover the box. Nothing
// here shows it again or sets engine_ready_ back.
void ProgramBase::PrepareForBox() {
  engine_ready_ = false;
  if (full_screen_window_ != nullptr) {
    SetWindowPos(full_screen_window_, HWND_BOTTOM, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                 SWP_HIDEWINDOW);
  }
}

int ProgramBase::ShowBox(const std::string& body, const std::string& title, UINT flags) {
  MessageBoxWindow box(main_hwnd(), body.c_str(), title.c_str(), flags);
  return box.result();
}

// Keeps the texts in the report itself, since it is read long after the call. A null function or
// file becomes an empty string, while a null detail stays absent, so that no line is logged for it
// later.
bool ProgramBase::QueueReport(HRESULT result, const char* function, const char* file, int line, const char* detail) {
  std::lock_guard lock(queue_lock_);
  report_queue_.push_back(QueuedReport{result, function == nullptr ? "" : function, file == nullptr ? "" : file, line,
                                       detail == nullptr ? std::nullopt : std::optional<std::string>(detail)});
  return true;
}

std::size_t ProgramBase::queued_report_count() {
  std::lock_guard lock(queue_lock_);
  return report_queue_.size();
}

bool ProgramBase::FlushQueuedReports(bool show_user) {
  std::list<QueuedReport> queued;
  {
    std::lock_guard lock(queue_lock_);
    // Takes the whole list and lets go of the lock before reporting. ReportError may call
    // QueueReport, which takes the same lock, and if the show still plays full screen the reports
    // go back into the emptied queue while this loop ends with its own list.
    queued.swap(report_queue_);
  }
  for (const QueuedReport& report : queued)
    ReportError(report.result, report.function.c_str(), report.file.c_str(), report.line,
                report.detail ? report.detail->c_str() : nullptr, show_user, false, false);
  return true;
}

bool ProgramBase::ReportError(HRESULT result, const char* function, const char* file, int line, const char* detail,
                              bool show_user, bool ask, bool is_mail) {
  // A box cannot be answered during full-screen play, so the report waits and the caller gets true
  // at once, even when it wanted to ask.
  if (ShowPlayingFullScreen()) return QueueReport(result, function, file, line, detail);
  QueuedReport report{result, function == nullptr ? "" : function, file == nullptr ? "" : file, line,
                      detail == nullptr ? std::nullopt : std::optional<std::string>(detail)};
  return ReportErrorNow(report, show_user, ask, is_mail);
}

// Writes the log first and then shows the box, so the log does not depend on the reporting level
// or on `show_user`. False means that the user declined to go on; without a question the answer is
// true.
bool ProgramBase::ReportErrorNow(const QueuedReport& report, bool show_user, bool ask, bool is_mail) {
  const auto code = static_cast<std::uint32_t>(report.result);
  CodeTexts texts = reports::TextsFor(code, is_mail);
  if (logging_level_ > 0) {
    // The lock ends with this block, so other threads can log while a box waits for its answer.
    std::lock_guard lock(log_lock_);
    log_.AppendLine(reports::HeadLine(reports::KindText(code, is_mail), report.function, report.file, report.line).c_str());
    log_.AppendLine(reports::ResultLine(code).c_str());
    if (!texts.log_text.empty()) log_.AppendLine(("    " + texts.log_text).c_str());
    if (report.detail) log_.AppendLine(("    " + *report.detail).c_str());
  }
  if (reporting_level_ <= 0 || !show_user) return true;

  const bool engine_started = show_ != nullptr && show_->GetEngine() != nullptr;
  // The analysis reads the mode summaries, so it needs a started engine; otherwise the code's own
  // strings are shown below.
  if (texts.user == UserText::kDisplayAnalysis && engine_started) return ReportDisplayInitFailure();
  if (texts.user == UserText::kPlayModeAnalysis) {
    // Before the engine starts, the chosen mode is judged and the user may still refuse it.
    // Afterwards the first mode in use is reported without a question, and if none is in use no
    // box appears.
    if (!engine_started) return ReportPlayModeWarnings(show_ != nullptr ? show_->GetPlayMode() : 0, true);
    for (int mode = 0; mode < 3; ++mode)
      if (show_->GetModeSummary(mode).in_use) return ReportPlayModeWarnings(mode, false);
    return true;
  }
  std::string body;
  for (unsigned id : texts.strings) body += LoadText(id);
  // Which file the engine could not open is the one thing the user can act on.
  if (code == codes::kEngineFileNotOpened && report.detail && !report.detail->empty()) body += "\n\n" + *report.detail;

  // Set only for a box composed here; the two analyses above store results of their own.
  last_result_ = report.result;
  HideCursor(false);
  int play_mode = show_ != nullptr ? show_->GetPlayMode() : 0;
  std::string mode_name = LoadText(reports::kPlayModeNames + unsigned(play_mode));
  PrepareForBox();
  const bool error = reports::IsErrorBox(code, is_mail);
  std::string title = LoadText(error ? reports::kErrorTitle : reports::kWarningTitle);
  if (!ask) {
    ShowBox(body, title, error ? 0x4010 : 0x4030);
    return true;
  }
  // The three content codes ask with their own strings alone. Other codes get the general question
  // with the play mode's name added. The declining answer is No here and Cancel for the next pair,
  // and any other result counts as consent.
  if (code == codes::kPackageMissingContent) return ShowBox(body, title, error ? 0x4014 : 0x4034) != IDNO;
  if (code == codes::kMissingContentFile || code == codes::kInvalidContentFile)
    return ShowBox(body, title, error ? 0x4011 : 0x4031) != IDCANCEL;
  body += reports::FillPlaceholders(LoadText(reports::kUseAnyway), mode_name, 0.0);
  return ShowBox(body, title, error ? 0x4014 : 0x4034) != IDNO;
}

}  // namespace tellarion
