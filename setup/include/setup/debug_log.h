// The installer's debug log, "%WINDIR%\temp\wexdebug.log": started anew by the copy thread (or
// the installer at start-up); each line is appended by opening the file, writing and closing it,
// so the log survives whatever ends the process. Before it is started nothing is logged, so that
// tools reading a container leave no log behind.
#pragma once

#include <string>

namespace setup {

// Makes "%WINDIR%\temp" and empties the log; false when the log cannot be made.
bool StartDebugLog();
// Appends `line` and a line end when the log was started.
void DebugLog(const std::string& line);
// printf-style form of DebugLog.
void DebugLogF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The log's path: "<Windows folder>\temp\wexdebug.log".
std::string DebugLogPath();

}  // namespace setup
