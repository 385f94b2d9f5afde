// Windows path text of a host path in the installers' tests: drive C: is the host's root, and
// the separators are backslashes, as the installer's own paths have them.
#pragma once

#include <filesystem>
#include <string>

namespace setup::test {

inline std::string WindowsPath(const std::filesystem::path& host) {
  std::string text = "C:" + host.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

}  // namespace setup::test
