/*
 * Reads a show's text and works out which content files it names. ForEachLine feeds single lines
 * to the version test and to ShowContentNames, which turns each file name into an uppercase full
 * path with ResolveShowName and keeps it if IsContentPath agrees. CountShowContent reads a show
 * from disk and adds those paths to a use count list. Scans and removals share these paths as
 * keys, so they must be built the same way on both sides.
 */
#include <cstdlib>
#include <string>

#include "common/ascii.h"
#include "norv/whole_file.h"
#include "setup/install_paths.h"
#include "setup/show_content.h"

namespace setup {
namespace {

// The show's lines without their ends. A line past the limit is left out whole: cutting it would
// make a line of its tail, which the show never had.
template <class Visit>
void ForEachLine(std::string_view text, Visit visit) {
  // A line feed at the very end yields no extra empty line, but empty lines in between are
  // visited.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kShowLineLimit) continue;
    if (!visit(line)) return;
  }
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The value of a "key=value" line whose key is `key` (case ignored), or nullopt.
std::optional<std::string_view> ValueOf(std::string_view line, std::string_view key) {
  // Splits at the first equals sign, so a value may hold further ones. An empty value comes back
  // as an empty view, not as nullopt, and callers test for both.
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos || !EqualsNoCase(Trim(line.substr(0, equals)), key)) return std::nullopt;
  return Trim(line.substr(equals + 1));
}

// The number a version value reads as, or `otherwise` when it is none.
double VersionNumber(std::string_view value, double otherwise) {
  // strtod needs a terminated string, which a view does not promise. It stops at the first
  // character that does not fit, so "1.5b" reads as 1.5.
  const std::string text(value);
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  return end == text.c_str() ? otherwise : number;
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool HasDrive(std::string_view path) { return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':'; }

}  // namespace

// The first Version line with a value decides, if it comes before the third section header;
// without one the show is accepted. "1.9" passes and "2" does not, and a value that is no number
// counts as 9 and is refused.
bool ShowVersionAccepted(std::string_view text) {
  int sections = 0;
  bool accepted = true;
  ForEachLine(text, [&](std::string_view line) {
    if (!line.empty() && line.front() == '[' && ++sections == 3) return false;
    if (!StartsWithNoCase(line, "Version")) return true;
    const auto value = ValueOf(line, "Version");
    if (!value || value->empty()) return true;
    accepted = VersionNumber(*value, 9) < 2;
    return false;
  });
  return accepted;
}

std::optional<std::string> ResolveShowName(std::string_view name, std::string_view show_path) {
  const std::size_t slash = show_path.rfind('\\');
  std::string folder(slash == std::string_view::npos ? std::string_view() : show_path.substr(0, slash + 1));
  std::string resolved;
  // The double backslash of a network path has to be tested before the single one, which would
  // otherwise put a drive in front of it.
  if (HasDrive(name) || name.starts_with("\\\\")) {
    resolved = name;
  } else if (name.starts_with('\\')) {
    // A name such as \A\B.WAV lacks only the drive, so it takes the first two characters of the
    // show's path.
    resolved = std::string(show_path.substr(0, 2)) + std::string(name);
  } else {
    resolved = folder + std::string(name);
  }
  // "." and ".." are worked out wherever they stand, so the content test sees the real place.
  const auto canonical = CanonicalPath(resolved);
  if (!canonical) return std::nullopt;
  // Uppercase makes the result comparable byte by byte, as IsContentPath and the use count list
  // do. Passing a show as both arguments gives the show's own key.
  return Upper(*canonical);
}

// Expects an uppercase path. For C:\NORV\CONTENT\SOUNDS\A.WAV, `inside` is SOUNDS\A.WAV. On the
// suite's drive nothing but unpackaged shows' content qualifies, so the suite's other content is
// not counted there.
bool IsContentPath(std::string_view path, std::optional<char> suite_drive) {
  constexpr std::string_view kContent = ":\\NORV\\CONTENT\\";
  if (!HasDrive(path) || path.substr(1, kContent.size()) != kContent) return false;
  const std::string_view inside = path.substr(1 + kContent.size());
  if (inside.starts_with("SOUNDS\\RECORDED\\")) return false;
  if (suite_drive && UpperAscii(path[0]) == *suite_drive) return inside.starts_with("SHOWS\\UNPACKAGED\\");
  return true;
}

std::optional<std::vector<std::string>> ShowContentNames(std::string_view text, std::string_view show_path,
                                                         std::optional<char> suite_drive) {
  std::vector<std::string> names;
  double version = 0;
  bool too_new = false;
  bool first_filename = true;
  ForEachLine(text, [&](std::string_view line) {
    if (const auto value = ValueOf(line, "Version")) {
      // An unreadable number counts as 1 here. A version of 2 or more discards the names gathered
      // so far, wherever the line stands.
      version = VersionNumber(*value, 1);
      if (version >= 2) {
        too_new = true;
        return false;
      }
      return true;
    }
    auto value = ValueOf(line, "Filename");
    const bool is_filename = value.has_value();
    if (!value) value = ValueOf(line, "SoundFilename");
    if (!value || value->empty()) return true;
    if (is_filename && first_filename) {
      // Used up by the first Filename with a value, whether or not it is skipped; a SoundFilename
      // leaves it alone. A second show name in a version 1 show is therefore counted as content.
      first_filename = false;
      // A version 1 show names itself first.
      if (version == 1 && (EndsWithNoCase(*value, ".TLV") || EndsWithNoCase(*value, ".SHW"))) return true;
    }
    if (const auto resolved = ResolveShowName(*value, show_path); resolved && IsContentPath(*resolved, suite_drive))
      names.push_back(*resolved);
    return true;
  });
  if (too_new) return std::nullopt;
  return names;
}

bool CountShowContent(const std::string& show_path, UseCountList& counts, std::optional<char> suite_drive) {
  const auto text = norv::read_whole_text(show_path, kLargestShowFile);
  if (!text) return false;
  const auto names = ShowContentNames(*text, show_path, suite_drive);
  if (!names) return false;
  // Reached only once the whole show has been read, so a false result leaves `counts` untouched.
  for (const std::string& name : *names) counts.Add(name);
  return true;
}

}  // namespace setup
