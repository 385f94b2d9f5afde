/*
 * Formats the values written to the log and appends a copy of the log to the engine's own log
 * file. The text functions depend only on their arguments, apart from the two that take the build
 * time and the current local time. Both of these put the time before the date, in the layout of
 * the compiler's __TIME__ and __DATE__.
 */
#include "tellarion/log_layout.h"

#include <cstdio>
#include <string>

#include "tellarion/settings_file.h"
#include "tellarion/settings_keys.h"
#include "tellarion/text_file.h"
#include "win/timing.h"

namespace tellarion {
namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string LogVersionText(int major, int minor) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d", major, minor);
  return text;
}

// The moment this source file was compiled, so it does not change when only other files are
// rebuilt.
std::string LogBuildTimeText() { return std::string(__TIME__) + " " + __DATE__; }

std::string LogRunTimeText(int hour, int minute, int second, int month, int day, int year) {
  const char* month_name = month >= 1 && month <= 12 ? kMonths[month - 1] : "";
  char text[64];
  // Gives "09:05:03 Jan  7 2024", with the day padded by a blank as in __DATE__. A month outside 1
  // to 12 leaves three blanks.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d %3s %2d %4d", hour, minute, second, month_name, day, year);
  return text;
}

std::string LogRunTimeNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return LogRunTimeText(now.wHour, now.wMinute, now.wSecond, now.wMonth, now.wDay, now.wYear);
}

std::string LogErrorSubject(std::uint32_t result) {
  char text[64];
  std::snprintf(text, sizeof text, "Tellarion Error Report (Error #%X)   ", unsigned(result));
  return text;
}

// Each quote is removed on its own, so one at a single end is handled too. "C:\Show" in quotes
// becomes C:\Show\, a closing slash of either kind is kept, and an empty folder becomes a lone
// backslash.
std::string FolderWithBackslash(std::string_view folder) {
  if (!folder.empty() && folder.front() == '"') folder.remove_prefix(1);
  if (!folder.empty() && folder.back() == '"') folder.remove_suffix(1);
  std::string text(folder);
  if (text.empty() || (text.back() != '\\' && text.back() != '/')) text += '\\';
  return text;
}

bool CopyLogToEngineLog(const SettingsFile& log, const char* program_folder) {
  std::string target = FolderWithBackslash(program_folder == nullptr ? "" : program_folder) +
                       keys::kEngineLogFileName;
  TextWriter writer;
  // The text is appended, so a line of dashes and a heading set this copy apart from what the file
  // already holds.
  writer.Write("\n\n;");
  writer.Write(std::string(50, '-'));
  writer.Write("\n[TellarionLog.txt:]\n\n");
  log.WriteToStream(&writer);
  return AppendToFile(target.c_str(), writer.DiskBytes());
}

}  // namespace tellarion
