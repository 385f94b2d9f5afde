// The list of shows the player walks and how one entry becomes a readable file: a shortcut
// plays its target, and a bare name is looked for in the Shows folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellarionplayer {

// A show path holds 259 characters and its terminator.
inline constexpr std::size_t kMaxShowPath = 259;

using ShowPathList = std::vector<std::string>;

// What locating an entry needs of the file system; the program binds it to the layer.
struct FileProbe {
  std::function<bool(const std::string&)> readable;
  // The target of a shortcut file, or nothing when it cannot be resolved.
  std::function<std::optional<std::string>(const std::string&)> resolve_shortcut;
  // The full path of a joined one ("." and ".." steps gone); unset: taken as it is.
  std::function<std::string(const std::string&)> full_path;
};

// The show path of command-line mode: the whole tail is one path. Blanks around it and one
// pair of enclosing double quotes (as shortcuts and shells pass paths with blanks) go.
std::string CommandLineShowPath(std::string_view tail);

bool EndsWithShortcutExtension(std::string_view path);

// `folder` + "\" + `entry`, with one backslash between them.
std::string JoinShowsFolder(std::string_view folder, std::string_view entry);

// Whether a path names its file from the current folder (no drive, no leading separator).
bool IsRelativePath(std::string_view path);

// The readable file an entry names: a relative entry first in the folder the program was
// started in, then the entry itself (a shortcut resolved to its target), else the entry in the
// Shows folder. Nothing when none can be read, when a shortcut leads nowhere readable, or when a
// path would not fit a show path.
std::optional<std::string> LocateShow(const std::string& entry, const std::string& startup_folder,
                                      const std::string& shows_folder, const FileProbe& probe);

// String 1025 with the entry as given put in place of its one %s.
std::string MissingShowMessage(std::string_view format, std::string_view entry);

}  // namespace tellarionplayer
