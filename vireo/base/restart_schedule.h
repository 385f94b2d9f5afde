#pragma once
// Files to delete or rename at the next restart of Windows. Windows NT keeps the list itself;
// Windows 95/98 read the "[Rename]" section of "WinInit.ini" in the Windows folder, lines of the
// form "NEW=OLD" where NEW "NUL" deletes OLD.

#include <string>
#include <string_view>

namespace vireo {

// "NUL=<path>" to delete, "<newName>=<path>" to rename.
std::string WinInitEntry(std::string_view shortPath, const char* newName);

// The text of WinInit.ini with `entry` in its "[Rename]" section: added before the section's
// end unless the section holds it already (compared without case); a missing section is added
// at the end after a blank line. Lines end in CR LF.
std::string AddWinInitEntry(std::string_view iniText, std::string_view entry);

// Rewrites "WinInit.ini" in `windowsFolder` (creating it when missing) through "WinInit.tmp";
// true only when every write, the delete and the rename succeeded.
bool ScheduleWinInitEntry(const std::string& windowsFolder, std::string_view entry);

}  // namespace vireo
