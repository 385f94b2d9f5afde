// Windows 95/98 keep restart-time renames in the "[Rename]" section of "WinInit.ini" in the
// Windows folder: lines "NEW=OLD", where NEW "NUL" deletes OLD. Programs whose Windows 95/98
// branch writes there, and the restart that reads it, share this code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace norv::platform::restart {

// "NUL=<path>" to delete, "<new name>=<path>" to rename.
std::string wininit_line(std::string_view short_path, const char* new_name);

// The text of WinInit.ini with `line` at the end of its first "[Rename]" section (before the
// next line that starts a section); a missing section is added at the end after a blank line.
// With `keep_one`, a section that already holds the line (compared without case) is left as it
// is. Lines of any length are kept whole; lines end in CR LF.
std::string add_wininit_line(std::string_view ini_text, std::string_view line, bool keep_one);

// WinInit.ini in `windows_folder` (Windows path) with the line added, created when missing,
// rewritten through a temporary file beside it renamed over it. A Win32 error code.
DWORD schedule_wininit_line(const std::string& windows_folder, std::string_view line, bool keep_one);

// The renames of every "[Rename]" section, in file order; lines without "=" are left out.
struct WinInitRename {
  std::string target;  // "NUL": delete
  std::string source;
};
std::vector<WinInitRename> read_wininit_renames(std::string_view ini_text);

}  // namespace norv::platform::restart
