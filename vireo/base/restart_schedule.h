#pragma once
// Files to delete or rename at the next restart of Windows. Windows NT keeps the list itself
// (MoveFileExA with MOVEFILE_DELAY_UNTIL_REBOOT); Windows 95/98 read the "[Rename]" section of
// "WinInit.ini" in the Windows folder, which keeps one copy of each line the engine adds. Both
// end in the machine's restart-time work (norv/restart.h).

#include <string>

namespace vireo {

// Schedules `existing` to be renamed to `newName` (replacing what has that name) at the next
// restart, or deleted when `newName` is null. False when it could not be scheduled.
bool ScheduleAtRestart(const std::string& existing, const char* newName);

}  // namespace vireo
