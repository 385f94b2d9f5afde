// What a restart does to the machine's state: the pending operations, WinInit.ini's renames and
// the RunOnce programs. norvrestart is a thin shell over restart_machine.
#include <algorithm>
#include <string>
#include <vector>

#include "core/text_case.h"
#include "norv/restart.h"
#include "restart/exit_requests.h"
#include "restart/pending_operations.h"
#include "restart/wininit_rename.h"
#include "win/file.h"
#include "win/process.h"
#include "win/registry.h"
#include "win/wait.h"

namespace norv::platform::restart {
namespace {

constexpr const char* kRunOnceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// Holds a reference to the caller's report, so that report must outlive it. One failure clears
// `complete` for the whole run, yet nothing stops here: the steps that follow still run and add
// their lines.
class Report {
 public:
  explicit Report(norv::restart::RestartReport& report) : report_(report) {}
  void done(std::string line) { report_.lines.push_back(std::move(line)); }
  void failed(std::string line, DWORD error) {
    report_.lines.push_back(std::move(line) + " (error " + std::to_string(error) + ")");
    report_.complete = false;
  }

 private:
  norv::restart::RestartReport& report_;
};

void delete_at_restart(Report& report, const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // A path whose attributes cannot be read is treated as a file, so the error reported is the one
  // DeleteFileA gives. RemoveDirectoryA refuses a folder that still has something in it.
  const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  if (folder ? RemoveDirectoryA(path.c_str()) : DeleteFileA(path.c_str()))
    report.done("deleted " + path);
  else
    report.failed("could not delete " + path, GetLastError());
}

void rename_at_restart(Report& report, const std::string& from, const std::string& to, bool replace) {
  // Copying is allowed so that a file can move to another volume, where a plain rename fails.
  // Without `replace`, an existing target makes the call fail and stays as it was.
  const DWORD flags = MOVEFILE_COPY_ALLOWED | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExA(from.c_str(), to.c_str(), flags))
    report.done("renamed " + from + " to " + to);
  else
    report.failed("could not rename " + from + " to " + to, GetLastError());
}

// Operations run in list order, each seeing the result of those before it: after "rename A to B",
// "delete B" removes what was A. A failed one is reported and the loop goes on.
void apply_pending_operations(Report& report) {
  PendingList list;
  if (list.error() != ERROR_SUCCESS) {
    report.failed("could not read " + pending_operations_file().string(), list.error());
    return;
  }
  for (const PendingOperation& op : list.operations()) {
    switch (op.kind) {
      case PendingKind::rename: rename_at_restart(report, op.source, op.target, false); break;
      case PendingKind::replace: rename_at_restart(report, op.source, op.target, true); break;
      case PendingKind::remove: delete_at_restart(report, op.source); break;
      case PendingKind::unreadable:
        report.failed("kept a line of the pending operations that is not understood: " + op.source,
                      ERROR_INVALID_DATA);
        break;
    }
  }
  // Must come after the loop: until the list is rewritten it still names the operations, so a
  // process that ends midway leaves them for the next restart.
  if (const DWORD error = list.finish(); error != ERROR_SUCCESS)
    report.failed("could not rewrite " + pending_operations_file().string(), error);
}

void apply_wininit(Report& report) {
  char folder[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  const std::string ini = std::string(folder) + "\\WinInit.ini";
  HANDLE file = CreateFileA(ini.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  for (const WinInitRename& rename : read_wininit_renames(text)) {
    if (equal_ignoring_case(rename.target, "NUL"))
      delete_at_restart(report, rename.source);
    else
      rename_at_restart(report, rename.source, rename.target, true);
  }
  // Moving the file aside keeps the next restart from applying the same renames again. Entries
  // that failed go with it and are not tried again; an older WinInit.bak is overwritten.
  const std::string done = std::string(folder) + "\\WinInit.bak";
  if (!MoveFileExA(ini.c_str(), done.c_str(), MOVEFILE_REPLACE_EXISTING))
    report.failed("could not rename " + ini + " to " + done, GetLastError());
}

struct RunOnceValue {
  std::string name;
  std::string command;
};

// Copies the values out before any is acted on. run_once deletes values as it goes, and deleting
// during an enumeration by index would shift the later ones and skip some.
std::vector<RunOnceValue> run_once_values(HKEY key) {
  std::vector<RunOnceValue> values;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD name_size = sizeof name;
    DWORD type = 0;
    std::vector<BYTE> data(4096);
    DWORD data_size = DWORD(data.size());
    LSTATUS status = RegEnumValueA(key, index, name, &name_size, nullptr, &type, data.data(), &data_size);
    if (status == ERROR_MORE_DATA) {
      data.resize(data_size);
      // The size is both input and output, so it has to be the full buffer size again before the
      // second call.
      name_size = sizeof name;
      status = RegEnumValueA(key, index, name, &name_size, nullptr, &type, data.data(), &data_size);
    }
    if (status != ERROR_SUCCESS) break;
    if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
    std::string command(reinterpret_cast<const char*>(data.data()), data_size);
    // A stored string may or may not end in a NUL. Six bytes "a.exe" plus NUL become five
    // characters; with no NUL, find gives npos and min keeps the whole size.
    command.resize(std::min(command.size(), command.find('\0')));
    values.push_back({std::string(name, name_size), command});
  }
  return values;
}

// Starts the program and waits for it to end; false with the last error when it cannot start.
bool run_and_wait(const std::string& command, DWORD& exit_code) {
  std::string line = command;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &process))
    return false;
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

void run_once(Report& report, HKEY root, const char* root_name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, kRunOnceKey, 0, KEY_READ | KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  for (const RunOnceValue& value : run_once_values(key)) {
    const std::string what = std::string(root_name) + " RunOnce \"" + value.name + "\": " + value.command;
    // A plain value is deleted before its program starts, so it is not run again if the machine
    // goes down meanwhile. A name starting with '!' keeps its value until the program has ended,
    // so one that cannot start stays for the next restart. The exit code is reported but decides
    // nothing.
    const bool after = !value.name.empty() && value.name.front() == '!';
    if (!after) RegDeleteValueA(key, value.name.c_str());
    DWORD exit_code = 0;
    if (!run_and_wait(value.command, exit_code)) {
      report.failed("could not run " + what, GetLastError());
      continue;
    }
    if (after) RegDeleteValueA(key, value.name.c_str());
    report.done("ran " + what + " (exit code " + std::to_string(exit_code) + ")");
  }
  RegCloseKey(key);
}

}  // namespace
}  // namespace norv::platform::restart

namespace norv::restart {

RestartReport restart_machine() {
  using namespace norv::platform::restart;
  RestartReport result;
  Report report(result);
  for (const ExitRequest& request : take_exit_requests())
    report.done("restart asked for by " + request.program + " (flags " + exit_flags_text(request.flags) + ")");
  // File operations come before the RunOnce programs, which therefore find the renamed files in
  // place.
  apply_pending_operations(report);
  apply_wininit(report);
  run_once(report, HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE");
  run_once(report, HKEY_CURRENT_USER, "HKEY_CURRENT_USER");
  return result;
}

std::string wininit_line(std::string_view path, const char* new_name) {
  return norv::platform::restart::wininit_line(path, new_name);
}

bool add_wininit_line(const std::string& windows_folder, std::string_view line, RepeatedLine repeated) {
  const DWORD error =
      norv::platform::restart::schedule_wininit_line(windows_folder, line, repeated == RepeatedLine::keep_one);
  // The code is handed on as the last error, zero included, so a caller that gets false can ask
  // GetLastError for the reason.
  SetLastError(error);
  return error == ERROR_SUCCESS;
}

}  // namespace norv::restart
