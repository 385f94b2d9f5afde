// Folder helpers the installers share. Paths are Windows paths with backslashes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace setup {

// Creates `folder`, and its missing parents first; a folder that exists already counts as made.
bool CreatePath(const std::string& folder);
// The folders of `folder`'s path that do not exist yet, outermost first: those CreatePath makes.
std::vector<std::string> MissingFolders(const std::string& folder);
// The path up to and including its last backslash ("" when it has none).
std::string ParentWithSlash(std::string_view path);
// The text behind the last backslash; `found` is false (and the text empty) when there is none.
std::string LastComponent(std::string_view path, bool* found = nullptr);
// `path` without one trailing backslash.
std::string StripTrailingSlash(std::string_view path);
// For every folder that `pattern` ("C:\Root\*") matches, other than "." and "..": empties it the
// same way, then removes it when it is empty.
void RemoveEmptyTree(const std::string& pattern);
// The same, deleting every file on the way except files marked only read-only or only system
// (beside the archive mark, which every file carries), which stay with their folders.
void DeleteTree(const std::string& pattern);

}  // namespace setup
