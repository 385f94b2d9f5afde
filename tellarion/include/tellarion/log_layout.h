// The texts of the log "TellarionLog.txt": its three keyed head entries and its copy into the
// engine's log file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tellarion {

class SettingsFile;

// "1.1" for version 1.1.
std::string LogVersionText(int major, int minor);
// The program's build time and date: "hh:mm:ss Mmm dd yyyy".
std::string LogBuildTimeText();
// "hh:mm:ss Mmm dd yyyy" with the day padded to two places by a blank.
std::string LogRunTimeText(int hour, int minute, int second, int month, int day, int year);
// The same for the current local time.
std::string LogRunTimeNow();
// "Tellarion Error Report (Error #E8110003)   ".
std::string LogErrorSubject(std::uint32_t result);

// Appends a separator, a title line and every log entry to "Vireolog.txt" in the program folder
// (one leading and one trailing double quote removed, a backslash added when missing). False
// when the file cannot be opened for appending or written.
bool CopyLogToEngineLog(const SettingsFile& log, const char* program_folder);

// A folder text with one leading and one trailing double quote removed and a backslash at its
// end.
std::string FolderWithBackslash(std::string_view folder);

}  // namespace tellarion
