// ExitWindowsEx: the session-end messages to the process's windows and the recorded request.
#include "restart/exit_requests.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "kernel/files/path_map.h"
#include "kernel/security/token.h"
#include "norv/settings.h"
#include "win/security.h"
#include "win/shutdown.h"
#include "win/user.h"
#include "win/user_send.h"

namespace norv::platform::restart {
namespace {

// A window that does not answer within this time is taken to agree, as Windows ends hung
// programs.
constexpr UINT kAnswerTimeoutMs = 5000;

std::filesystem::path requests_file() { return settings::root() / "ExitWindowsRequests"; }

// Reads the link to the running executable. If that fails the path is empty and "?" stands in, so
// the request line still has a program field.
std::string this_program() {
  std::error_code ignored;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ignored);
  return self.empty() ? std::string("?") : to_windows_path(self);
}

// Lines without a tab are skipped. "2", a tab and "C:\a.exe" give flags 2 and that program; the
// flags are read as hexadecimal, so "10" means 16.
std::vector<norv::restart::ExitRequest> parse_requests(std::istream& in) {
  std::vector<norv::restart::ExitRequest> requests;
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    norv::restart::ExitRequest request;
    request.flags = unsigned(std::strtoul(line.substr(0, tab).c_str(), nullptr, 16));
    request.program = line.substr(tab + 1);
    requests.push_back(std::move(request));
  }
  return requests;
}

// The LPARAM carries the address of the caller's vector. Returning TRUE keeps the enumeration
// going.
BOOL CALLBACK collect_window(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

// Sends the message; a window that is gone or does not answer in time agrees.
bool agrees(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  DWORD_PTR answer = TRUE;
  if (!SendMessageTimeoutA(window, message, wparam, lparam, SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &answer)) return true;
  return answer != FALSE;
}

}  // namespace

DWORD record_exit_request(UINT flags) {
  char head[16];
  // At most 8 hexadecimal digits, the tab and the NUL, 10 bytes in all, so the text fits in head.
  std::snprintf(head, sizeof head, "%x\t", flags);
  const std::string line = head + this_program() + "\n";
  const int fd = ::open(requests_file().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return win32_error_from_errno(errno);
  // One write of one short line: appends from several processes never interleave.
  const bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
  const DWORD error = written ? ERROR_SUCCESS : win32_error_from_errno(errno);
  ::close(fd);
  return error;
}

std::vector<norv::restart::ExitRequest> take_exit_requests() {
  // Taken away first, so a request recorded meanwhile waits for the next restart.
  const std::filesystem::path taken = requests_file().string() + ".taken";
  // The rename fails when nothing has been recorded, and any failure gives an empty list.
  if (::rename(requests_file().c_str(), taken.c_str()) != 0) return {};
  std::ifstream in(taken);
  auto requests = parse_requests(in);
  ::unlink(taken.c_str());
  return requests;
}

// The flags are tested from power off down, so the first match names a combination. Log off has no
// bit of its own and is what remains when none of the three is set.
std::string exit_flags_text(unsigned flags) {
  std::string text = (flags & EWX_POWEROFF) ? "power off"
                     : (flags & EWX_REBOOT) ? "reboot"
                     : (flags & EWX_SHUTDOWN) ? "shutdown"
                                              : "log off";
  if (flags & EWX_FORCE) text += ", forced";
  return text;
}

}  // namespace norv::platform::restart

namespace norv::restart {

// Only reads the file, so the requests stay for take_exit_requests(). A missing file gives an
// empty list.
std::vector<ExitRequest> recorded_exit_requests() {
  std::ifstream in(norv::platform::restart::requests_file());
  return norv::platform::restart::parse_requests(in);
}

}  // namespace norv::restart

// Asks the windows, tells them the outcome and then records the request. Only requests that end
// the machine need the shutdown privilege; a log off does not.
BOOL ExitWindowsEx(UINT flags, DWORD) {
  using namespace norv::platform;
  const bool ends_machine = (flags & (EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF)) != 0;
  if (ends_machine && !security::privilege_enabled(SE_SHUTDOWN_NAME)) {
    SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return FALSE;
  }
  std::vector<HWND> windows;
  // The handles are gathered before any message is sent, so windows that close while handling one
  // do not disturb the enumeration.
  EnumWindows(restart::collect_window, reinterpret_cast<LPARAM>(&windows));
  const LPARAM kind = ends_machine ? 0 : ENDSESSION_LOGOFF;
  if (!(flags & EWX_FORCE)) {
    for (std::size_t asked = 0; asked < windows.size(); ++asked) {
      if (restart::agrees(windows[asked], WM_QUERYENDSESSION, 0, kind)) continue;
      // Only windows that were already asked learn that the session goes on. If the second of
      // three refuses, asked is 1, so windows 0 and 1 get WM_ENDSESSION with FALSE and the third
      // gets nothing. Nothing is recorded, yet the call returns TRUE.
      for (std::size_t i = 0; i <= asked; ++i) restart::agrees(windows[i], WM_ENDSESSION, FALSE, kind);
      SetLastError(ERROR_SUCCESS);
      return TRUE;
    }
  }
  // A forced request skips the question but still announces the end. The answers are ignored here.
  for (HWND window : windows) restart::agrees(window, WM_ENDSESSION, TRUE, kind);
  const DWORD error = restart::record_exit_request(flags);
  SetLastError(error);
  return error == ERROR_SUCCESS ? TRUE : FALSE;
}
