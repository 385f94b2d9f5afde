// Windows path text as the catalogs take it apart: folders with their closing "\", file names,
// and names relative to a show's folder.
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
// `name` taken relative to `base_folder` ("C:\Shows\"): a name with a drive stays as it is, a
// name from the root takes the base's drive, "..\" steps climb the base's folders and ".\" is
// dropped. Empty when the result would be longer than 259 characters.
std::string ResolveRelativeTo(const std::string& base_folder, const std::string& name);

}  // namespace tellarion::catalog
