// A Windows path cut into drive, folder, name and extension (the extension with its dot), and
// put back together, as the control builds numbered and screen-size variants of file names.
#pragma once

#include <string>
#include <string_view>

namespace fotrix {

struct PathParts {
  std::string drive, folder, name, extension;

  static PathParts Split(std::string_view path);
  std::string Join() const { return drive + folder + name + extension; }
  // The same path with `suffix` after the name.
  std::string WithSuffix(std::string_view suffix) const;
};

// Whether a file or folder of that path exists.
bool PathExists(const std::string& path);

}  // namespace fotrix
