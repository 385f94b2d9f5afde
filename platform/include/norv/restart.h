// Restarts of the machine, emulated: nothing here ever restarts or shuts down the host.
//
// Work for the next restart collects in NORV_ROOT: MoveFileExA(MOVEFILE_DELAY_UNTIL_REBOOT)
// adds to the list "PendingFileRenameOperations", programs on their Windows 95/98 branch write
// the "[Rename]" section of WinInit.ini in the Windows folder, and the RunOnce keys name
// programs to run once. ExitWindowsEx only records its request. The tool norvrestart applies
// all of it, as a restart would.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace norv::restart {

// The WinInit.ini line "<new name>=<path>" ("NUL=<path>" when `new_name` is null).
std::string wininit_line(std::string_view path, const char* new_name);

// How a line that the "[Rename]" section already holds is treated.
enum class RepeatedLine {
  keep_one,  // the section keeps its one copy
  add,       // the line is added again at the section's end
};
// Adds `line` at the end of the "[Rename]" section of WinInit.ini in `windows_folder` (a
// Windows path), creating the section and the file when missing; the file is rewritten through
// a temporary file beside it renamed over it, so a failure leaves it as it was. False with the last
// error set.
bool add_wininit_line(const std::string& windows_folder, std::string_view line, RepeatedLine repeated);

// One ExitWindowsEx call as recorded: the program that asked and the flags it gave.
struct ExitRequest {
  std::string program;
  unsigned flags = 0;
};
std::vector<ExitRequest> recorded_exit_requests();

// What a restart does, in order: the recorded ExitWindowsEx requests are reported and
// forgotten; the pending operations are applied (renames and deletions, in the order they were
// asked for); the renames of WinInit.ini's "[Rename]" section are applied and the file becomes
// "WinInit.bak"; then the programs named by the values of the RunOnce keys (HKEY_LOCAL_MACHINE,
// then HKEY_CURRENT_USER, values in name order) run one after another, each value deleted before
// its program starts (a name beginning with "!" only once the program has run). `lines` tells
// what was done, one line a step; `complete` is false when some step failed (the other steps
// still ran). A line of the pending list that cannot be read stays in the list.
struct RestartReport {
  std::vector<std::string> lines;
  bool complete = true;
};
RestartReport restart_machine();

}  // namespace norv::restart
