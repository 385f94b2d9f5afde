// The authoring program's command line: "/AUTOLOAD:" or "/AUTOPLAY:" (also with "-", any case)
// followed by a show file. Each switch is looked for as a word of its own, so a colon or a switch
// name inside a path changes nothing; its file name keeps its case and is cut at the other switch
// when that follows.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tellarion::app {

struct CommandLineShows {
  std::optional<std::string> autoload;
  std::optional<std::string> autoplay;
};

// The file names the switches give, trimmed and without surrounding quotation marks. A switch
// without a name gives an empty name (which no file matches).
CommandLineShows ParseCommandLine(std::string_view command_line);

// The report text: `format` with its one "%s" replaced by `name`, whatever the name's length.
std::string FormatMissingFile(std::string_view format, std::string_view name);

// The Shows folder followed by "\Show_<n>.tlv" with the smallest n from 1 for which `exists`
// answers false.
std::string NextFreeShowName(const std::string& shows_folder, const std::function<bool(const std::string&)>& exists);

// Splits a show path into its folder (with the trailing separator) and its file name; ".tlv" is
// added when the name ends neither in ".tlv" nor in ".shw" (any case).
struct ShowPathParts {
  std::string folder;
  std::string name;
  std::string path;
};
ShowPathParts SplitShowPath(std::string_view path);

}  // namespace tellarion::app
