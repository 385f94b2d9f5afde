/*
 * Appends lines to a log in the temp folder below the Windows folder, opening and closing the file
 * for each line so that no handle stays open between calls. Lines are dropped until StartDebugLog
 * has created the file anew; a shared flag records whether that worked, and one mutex puts the
 * writers in order.
 */
#include "setup/debug_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "win/file.h"

namespace setup {

namespace {

std::atomic<bool> started{false};
// Lines of two threads are written one after the other.
std::mutex& WriteLock() {
  static std::mutex lock;
  return lock;
}

bool Append(const std::string& path, const std::string& bytes, DWORD disposition) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // A new handle starts at offset 0, so without this seek each line would overwrite the beginning
  // of the log.
  SetFilePointer(file, 0, nullptr, FILE_END);
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(file);
  return ok;
}

}  // namespace

std::string DebugLogPath() {
  char windows[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::string(windows, length) + "\\temp\\wexdebug.log";
}

bool StartDebugLog() {
  const std::string path = DebugLogPath();
  if (path.empty()) return false;
  CreateDirectoryA(path.substr(0, path.rfind('\\')).c_str(), nullptr);
  std::lock_guard hold(WriteLock());
  started = Append(path, {}, CREATE_ALWAYS);
  return started;
}

void DebugLog(const std::string& line) {
  if (!started) return;
  std::lock_guard hold(WriteLock());
  Append(DebugLogPath(), line + "\r\n", OPEN_ALWAYS);
}

void DebugLogF(const char* format, ...) {
  // Checked before formatting, so an unstarted log costs next to nothing.
  if (!started) return;
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  DebugLog(text);
}

}  // namespace setup
