#pragma once
// The engine's diagnostics: its two text logs and one report line per failure. Every engine
// function hands its result to Report, so a failure is written where it is found and passed up
// unchanged: `return Report(code, "Effect", __LINE__);`.

#include <string>

#include "win/errors.h"

namespace vireo {

// Chooses the log folder once per process and makes "vireoErr.txt" the target.
void OpenLogs();
// Formats and appends to the current target when printing is on; 1 when nothing was done.
int Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SetPrinting(bool on);
bool PrintingEnabled();
void SetTarget(const std::string& path);
// Writes the report line of a failure or warning (nothing for 0 and 1) and returns `code`.
HRESULT Report(HRESULT code, const char* module, int line);
void ReportText(const char* text, const char* module, int line);
// The facility text of a code followed by "\n".
std::string FacilityName(HRESULT code);

// The folder both logs live in (with its closing backslash; empty means the current folder),
// and the two log paths. Empty before OpenLogs.
std::string LogFolder();
std::string AnalysisLogPath();  // "vireoLog.txt"
std::string ErrorLogPath();     // "vireoErr.txt"

// Engine functions name themselves and their arguments here; nothing is written.
inline void Trace(const char* /*format*/, ...) {}

// Forgets everything the logs remember (folder, written paths, error count) as if the process
// had just started. For tests only.
void ResetLogsForTesting();

}  // namespace vireo
