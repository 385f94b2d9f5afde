#pragma once
// Files to delete or rename at the next restart of Windows. Windows NT keeps the list itself
// (MoveFileExA with MOVEFILE_DELAY_UNTIL_REBOOT); Windows 95/98 read the "[Rename]" section of
// "WinInit.ini" in the Windows folder, to which the line is added at the section's end. Both end
// in the machine's restart-time work (norv/restart.h). The playback engine and the installers
// both schedule through this routine.

#include <string>

#include "norv/restart.h"

namespace norv::foundation {

// Schedules `existing` to be renamed to `newName` (replacing what has that name) at the next
// restart, or deleted when `newName` is null. `repeated` says what happens to a WinInit.ini line
// the section already holds: the engine keeps one copy, the installers add theirs again. False
// when it could not be scheduled.
bool ScheduleAtRestart(const std::string& existing, const char* newName,
                       norv::restart::RepeatedLine repeated = norv::restart::RepeatedLine::keep_one);

}  // namespace norv::foundation
