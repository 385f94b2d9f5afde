// Windows path text as the catalogs take it apart: folders with their closing "\" and file
// names.
#pragma once

#include <string>

namespace tellarion::catalog {

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The drive and folders of a path, ending in "\" (empty for a bare name).
std::string FolderOf(const std::string& path);
// The name and extension after the last separator.
std::string FileNameOf(const std::string& path);
// The extension after the file name's last dot, without the dot (empty when there is none).
std::string ExtensionOf(const std::string& path);
}  // namespace tellarion::catalog
