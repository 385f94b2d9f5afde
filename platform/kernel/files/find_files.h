// Folder listings by Windows pattern ("C:\Shows\*.shw"), shared by FindFirstFileA and the C
// runtime's _findfirst.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace norv::platform {

struct FoundEntry {
  std::string name;
  struct stat info;
  DWORD attributes;
};

// Windows wildcard matching, ignoring case: '*' any run, '?' one character, "*.*" everything,
// "name.*" also "name", "name." only names without an extension.
bool wildcard_match(std::string_view pattern, std::string_view name);

// The matching entries in name order (ignoring case); "." and ".." lead as Windows lists them
// outside a drive's root. Null with *error: ERROR_PATH_NOT_FOUND for a missing folder,
// ERROR_FILE_NOT_FOUND when nothing matches.
std::optional<std::vector<FoundEntry>> find_entries(std::string_view pattern_path, DWORD* error);

}  // namespace norv::platform
