/*
 * Keeps one process-wide log state and appends messages to its current target file. OpenLogs picks
 * a folder and sets the target; Print, Report and ReportText then build their text and pass it to
 * WriteMessage, which opens, extends and closes the file for each message. With no target set, or
 * with printing off, messages are dropped. The public functions take the lock, and the helpers
 * that are handed the state rely on it being held.
 */
#include "base/diagnostics.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "base/message_texts.h"
#include "win/file.h"
#include "win/process.h"

namespace vireo {
namespace {

// Counts the closing zero, so formatted messages and reports alike hold at most 5519 characters
// before line breaks are expanded.
constexpr std::size_t kFormatBufferSize = 5520;
constexpr std::size_t kWrittenPathLimit = 16;
// Applies to Report and ReportText together; Print is not counted.
constexpr int kErrorLimit = 1000;

// Everything the logs remember for the life of the process. Commands reach the engine from one
// thread at a time, but the audio thread and the fade threads report too, so it is locked.
struct LogState {
  std::recursive_mutex lock;
  bool opened = false;
  std::string folder;
  std::string analysisLog;
  std::string errorLog;
  std::string target;
  bool printing = true;
  // Paths are compared as plain text, and each new one takes a slot for the life of the process.
  std::vector<std::string> writtenPaths;
  int errorCount = 0;
};

LogState& Logs() {
  // Built on first use, so a report made during static initialisation finds it ready.
  static LogState state;
  return state;
}

// `folder` must end with a backslash, as the name is joined straight on. Process 0x1234 tries
// vireo0000123400.tmp first, then the same with 01, up to 07.
bool CanCreateFilesIn(const std::string& folder) {
  // A name of our own, made exclusively: a file the user keeps there is never touched.
  for (int attempt = 0; attempt < 8; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, "vireo%08lx%02x.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned>(attempt));
    const std::string probe = folder + name;
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      // The file was opened without sharing, so it has to be closed before it can be deleted.
      CloseHandle(file);
      DeleteFileA(probe.c_str());
      return true;
    }
    // Only a name already taken is worth another try; other errors mean that the folder refuses
    // new files.
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

// The current folder is preferred, then the temporary one. The empty result leaves bare file
// names, which resolve against the current folder.
std::string ChooseLogFolder() {
  char buffer[MAX_PATH] = {};
  DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
  // Zero is a failure, and a length of MAX_PATH or more is the size that would have been needed,
  // with no usable path in the buffer.
  if (length > 0 && length < MAX_PATH) {
    std::string folder(buffer, length);
    if (folder.back() != '\\') folder += '\\';
    if (CanCreateFilesIn(folder)) return folder;
  }
  length = GetTempPathA(MAX_PATH, buffer);
  if (length > 0 && length < MAX_PATH) {
    std::string folder(buffer, length);
    if (folder.back() != '\\') folder += '\\';
    if (CanCreateFilesIn(folder)) return folder;
  }
  return {};
}

// Text mode: every line break is written as CR LF.
std::string ToTextMode(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    // A CR already in the text is kept, so CR LF comes out as CR CR LF; callers pass bare line
    // feeds.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Appends one whole message to `path`: the first write of the process creates the file afresh.
// Returns false when nothing was written (table full, file not opened).
bool WriteMessage(LogState& logs, const std::string& path, std::string_view message) {
  auto known = std::find(logs.writtenPaths.begin(), logs.writtenPaths.end(), path);
  const bool first = known == logs.writtenPaths.end();
  if (first) {
    // A full table refuses new paths only; those already listed go on being written.
    if (logs.writtenPaths.size() >= kWrittenPathLimit) return false;
    logs.writtenPaths.push_back(path);
  }
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            first ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // OPEN_ALWAYS leaves the position at the start, where the write would overlay older messages.
  SetFilePointer(file, 0, nullptr, FILE_END);
  const std::string text = ToTextMode(message);
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == text.size();
}

std::string FormatV(const char* format, va_list arguments) {
  // Messages longer than the buffer are cut at its end.
  std::array<char, kFormatBufferSize> buffer{};
  // The result is the length the whole text needs, not what was stored: for 6000 the min keeps
  // 5519.
  const int length = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
  if (length < 0) return {};
  return std::string(buffer.data(), std::min<std::size_t>(static_cast<std::size_t>(length), buffer.size() - 1));
}

// Writes one counted error message to the target; after the last one allowed, the warning that
// further errors are dropped.
void WriteCountedError(LogState& logs, std::string_view message) {
  if (logs.errorCount >= kErrorLimit || !logs.printing || logs.target.empty()) return;
  // A message that could not be written does not use up the allowance.
  if (!WriteMessage(logs, logs.target, message)) return;
  // The thousandth error is written and followed by the notice. The count then stays at the limit,
  // which makes the check above drop all later ones.
  if (++logs.errorCount == kErrorLimit) WriteMessage(logs, logs.target, "\n;***** TOO MANY ERRORS *****\n\n");
}

}  // namespace

void OpenLogs() {
  LogState& logs = Logs();
  std::lock_guard guard(logs.lock);
  // Later calls change nothing, so a target chosen through SetTarget in the meantime survives
  // them.
  if (logs.opened) return;
  logs.opened = true;
  logs.folder = ChooseLogFolder();
  logs.analysisLog = logs.folder + "vireoLog.txt";
  logs.errorLog = logs.folder + "vireoErr.txt";
  logs.target = logs.errorLog;
  if (logs.printing) WriteMessage(logs, logs.target, "\n[vireoErr.txt:]\n");
}

int Print(const char* format, ...) {
  LogState& logs = Logs();
  std::lock_guard guard(logs.lock);
  // 1 means that nothing was attempted; a failed write below still returns 0.
  if (!logs.printing || logs.target.empty() || format == nullptr) return 1;
  va_list arguments;
  va_start(arguments, format);
  const std::string message = FormatV(format, arguments);
  va_end(arguments);
  WriteMessage(logs, logs.target, message);
  return 0;
}

// Silences reports as well as Print, and errors dropped meanwhile are not counted.
void SetPrinting(bool on) {
  std::lock_guard guard(Logs().lock);
  Logs().printing = on;
}

bool PrintingEnabled() {
  std::lock_guard guard(Logs().lock);
  return Logs().printing;
}

// An empty path stops all output; the stored folder and log paths stay as they are.
void SetTarget(const std::string& path) {
  std::lock_guard guard(Logs().lock);
  Logs().target = path;
}

// Success codes other than S_OK and S_FALSE are written as warnings. For 0xE8100035 the head says
// "Error: 0xe8100035 = 53", 53 being the low 16 bits, and the facility is 0x810.
HRESULT Report(HRESULT code, const char* module, int line) {
  if (code == S_OK || code == S_FALSE) return code;
  std::string message = FacilityName(code);
  const std::string text = MessageTextOf(code);
  if (!text.empty()) message += "ErrorMessage=\"" + text + "\"\n";
  // Only numbers and fixed words go into this buffer; the module name, whose length is unknown, is
  // appended to the string instead.
  char head[160];
  std::snprintf(head, sizeof head, "\n%s: 0x%08x = %d at line %d in \"", FAILED(code) ? "Error" : "Warning",
                static_cast<unsigned>(code), static_cast<int>(static_cast<std::uint32_t>(code) & 0xFFFF), line);
  std::string report = head;
  report += module != nullptr ? module : "";
  report += "\"\n" + message + "\n";
  if (report.size() >= kFormatBufferSize) report.resize(kFormatBufferSize - 1);
  LogState& logs = Logs();
  // Locked only now, so the text lookups above do not hold up other threads' logging.
  std::lock_guard guard(logs.lock);
  WriteCountedError(logs, report);
  return code;
}

// For failures without a result code. Null text or module prints as empty.
void ReportText(const char* text, const char* module, int line) {
  char number[16];
  std::snprintf(number, sizeof number, "%d", line);
  std::string report = "Error: = \"";
  report += text != nullptr ? text : "";
  report += "\" @ line ";
  report += number;
  report += " in \"";
  report += module != nullptr ? module : "";
  report += "\"\n";
  if (report.size() >= kFormatBufferSize) report.resize(kFormatBufferSize - 1);
  LogState& logs = Logs();
  std::lock_guard guard(logs.lock);
  WriteCountedError(logs, report);
}

std::string FacilityName(HRESULT code) {
  // The top four bits are dropped, so an error 0xE810.... and a warning 0x6810.... both give
  // facility 0x810.
  const unsigned facility = (static_cast<std::uint32_t>(code) >> 16) & 0xFFF;
  struct Named {
    unsigned facility;
    const char* name;
  };
  static constexpr Named kNames[] = {
      {0, "FACILITY_NULL"},
      {1, "FACILITY_RPC"},
      {2, "FACILITY_DISPATCH"},
      {3, "FACILITY_STORAGE"},
      {4, "FACILITY_ITF"},
      {7, "FACILITY_WIN32"},
      {8, "FACILITY_WINDOWS"},
      {9, "FACILITY_SSPI"},
      {10, "FACILITY_CONTROL"},
      {11, "FACILITY_CERT"},
      {12, "FACILITY_INTERNET"},
      {0x800, "FACILITY ravelink driver"},
      {0x801, "FACILITY marvane coordinator kernel"},
      {0x802, "FACILITY simple video"},
      {0x803, "FACILITY mfx file"},
      {0x804, "FACILITY pixvert"},
      {0x805, "FACILITY simple video kernel"},
      {0x806, "FACILITY Ravelink board kernel"},
      {0x807, "FACILITY crypto"},
      {0x808, "FACILITY render engine"},
      {0x809, "FACILITY Fotrix Device Driver"},
      {0x80A, "FACILITY Fotrix Interface DLL"},
      {0x80B, "FACILITY Help Interface DLL"},
      {0x80C, "FACILITY Help Application"},
      {0x80D, "FACILITY IEEE-1284 Peripheral Driver"},
      {0x80E, "FACILITY PropertySets"},
      {0x810, "FACILITY Norv Vireo Engine"},
      {0x811, "FACILITY Tellarion"},
      {0x820, "FACILITY Norv Simple Audio"},
      {0x821, "FACILITY Norv Graphics Library"},
      {0x822, "FACILITY Norv Brelvox"},
      {0x824, "FACILITY Norv Structured Storage"},
      {0x876, "FACILITY DIRECTDRAW"},
      {0x878, "FACILITY DIRECTSOUND"},
      {0x8ED, "FACILITY Editor/Switcher Application"},
  };
  for (const Named& named : kNames)
    if (named.facility == facility) return std::string(named.name) + "\n";
  // Reached only by codes the table lacks; 0x810 and 0x811 have entries of their own.
  if (facility >= 0x812 && facility <= 0x81F) return "FACILITY Vireo Engine\n";
  return "FACILITY Unknown!\n";
}

std::string LogFolder() {
  std::lock_guard guard(Logs().lock);
  return Logs().folder;
}

std::string AnalysisLogPath() {
  std::lock_guard guard(Logs().lock);
  return Logs().analysisLog;
}

std::string ErrorLogPath() {
  std::lock_guard guard(Logs().lock);
  return Logs().errorLog;
}

// Files on disk stay, but with the path list cleared the next write to one creates it afresh, and
// OpenLogs chooses a folder again.
void ResetLogsForTesting() {
  LogState& logs = Logs();
  std::lock_guard guard(logs.lock);
  logs.opened = false;
  logs.folder.clear();
  logs.analysisLog.clear();
  logs.errorLog.clear();
  logs.target.clear();
  logs.printing = true;
  logs.writtenPaths.clear();
  logs.errorCount = 0;
}

}  // namespace vireo
