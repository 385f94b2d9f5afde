/*
 * Reads the text of a player list and returns the file names it gives. PlayerListNames walks the
 * lines, follows the section headers and takes Filename entries from the Tellarion files section,
 * passing each through IsBareName before keeping it.
 */
#include "setup/player_list.h"

#include "common/ascii.h"

namespace setup {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A listed name is later joined to a folder, so separators, colons and dot names are refused to
// keep it inside that folder.
bool IsBareName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() >= 260) return false;
  for (const char c : name)
    if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

}  // namespace

std::vector<std::string> PlayerListNames(std::string_view text) {
  std::vector<std::string> names;
  bool in_files = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line);
    if (line.starts_with('[')) {
      // Any other header ends the section, and a repeated one opens it again.
      in_files = EqualsNoCase(line, "[Tellarion files]");
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!in_files || equals == std::string_view::npos || !EqualsNoCase(Trim(line.substr(0, equals)), "Filename"))
      continue;
    const std::string_view name = Trim(line.substr(equals + 1));
    if (!IsBareName(name)) continue;
    // Names differing only in case count as one; the first spelling stays.
    bool known = false;
    for (const std::string& kept : names) known = known || EqualsNoCase(kept, name);
    if (!known) names.emplace_back(name);
  }
  return names;
}

}  // namespace setup
