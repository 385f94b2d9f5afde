// The file dialogs' name work, apart from any window: filters, typed names, default extensions
// and the result written into the caller's OPENFILENAMEA.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/commdlg.h"

namespace norv::platform::user::commdlg {

struct FileFilter {
  std::string description;
  std::vector<std::string> patterns;  // "*.txt"; the list split at ';'
};

// The pairs of a filter list (description, patterns), ending at the empty description.
std::vector<FileFilter> parse_filters(LPCSTR filters);
// Split at ';', blanks trimmed, empties dropped.
std::vector<std::string> split_patterns(std::string_view patterns);
bool matches_any(const std::vector<std::string>& patterns, std::string_view name);

// What was typed in the name box: one name, or with `multiple` several in double quotes.
std::vector<std::string> typed_names(std::string_view text, bool multiple);
bool has_wildcards(std::string_view name);

// `name` against `folder` ("C:\shows"): an absolute name stands alone; "." and ".." resolved.
// Empty when the name cannot be a path.
std::string resolve_path(const std::string& folder, std::string_view name);
// Folder and name parts of a full path ("C:\" keeps its separator).
std::string folder_of(std::string_view path);
std::string name_of(std::string_view path);
// True when the name part carries an extension (a dot not at its start).
bool has_extension(std::string_view path);
// The extension a name without one gets: the filter's first simple "*.ext", else `default_ext`.
std::string default_extension_for(const FileFilter* filter, std::string_view default_ext);

// Writes the chosen paths (all in one folder) into ofn: one path as "C:\f\a.txt", several as
// folder, NUL, names each ended by NUL, and a final NUL. Sets nFileOffset, nFileExtension and
// lpstrFileTitle. When lpstrFile is too small, writes the size needed (characters, a WORD) in
// its first two bytes and returns FNERR_BUFFERTOOSMALL; 0 on success.
DWORD write_result(OPENFILENAMEA& ofn, const std::vector<std::string>& paths);

}  // namespace norv::platform::user::commdlg
