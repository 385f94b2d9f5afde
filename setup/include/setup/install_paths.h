// The rules every path that the install medium steers must pass (a name or folder from
// Logfile.ini, a path from Uninstall.log): file names are plain names, folder texts stay below
// the folder they are joined to, and a finished path is checked, once made canonical, against the
// folder it must lie under.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace setup {

// A name of one file: not empty, not "." or "..", without a separator, drive colon, wildcard or
// control character.
bool IsPlainFileName(std::string_view name);
// A folder text to be joined below another folder: no drive, not rooted, no ".." component.
// Empty and " " (which the disk description uses for "no sub-folder") pass.
bool IsRelativeFolder(std::string_view folder);
// `path` with "." and ".." components worked out, empty components dropped and "/" turned into
// "\" ("C:\A\..\B\" gives "C:\B"); nullopt when ".." climbs above the drive or the root.
std::optional<std::string> CanonicalPath(std::string_view path);
// True when `path`, made canonical, is `folder` or lies inside it (compared without case).
bool LiesUnder(std::string_view path, std::string_view folder);
// `folder` with a backslash at its end (unchanged when it has one).
std::string WithSlash(std::string_view folder);

// The install medium names programs and libraries by the names they have on this system
// ("TellarionPlayer", "binsrv2.so"); the installer's own texts name them as Windows does
// ("TellarionPlayer.exe", "binsrv2.dll"). This is the one mapping between them, the rule program
// start and library loading follow: a trailing ".exe" is dropped and ".dll" becomes ".so" (any
// case); other names are kept.
std::string HostFileName(std::string_view windows_name);

}  // namespace setup
