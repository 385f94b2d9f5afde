// Placeholder mapping until the kernel's path service lands: separators only.
#include "kernel/path_map.h"

#include <string>

#include "win/errors.h"

namespace norv::platform {

std::optional<std::filesystem::path> to_host_path(std::string_view windows_path, DWORD* error) {
  // MAX_PATH counts the terminating null, so the longest path accepted is one character shorter.
  if (windows_path.size() >= MAX_PATH) {
    if (error) *error = ERROR_FILENAME_EXCED_RANGE;
    return std::nullopt;
  }
  std::string text(windows_path);
  // Drive C is the host's root: "C:\Shows\a.shw" becomes "/Shows/a.shw". Other drive letters stay
  // in the text.
  if (text.size() >= 2 && text[1] == ':' && (text[0] == 'C' || text[0] == 'c')) text.erase(0, 2);
  for (char& c : text)
    if (c == '\\') c = '/';
  if (error) *error = ERROR_SUCCESS;
  return std::filesystem::path(text);
}

}  // namespace norv::platform
