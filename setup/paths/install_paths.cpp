/*
 * Works on Windows paths purely as text, without asking the file system. Components cuts a path at
 * either slash; CanonicalPath builds on it to settle dots, separators and the drive letter's case,
 * and LiesUnder compares two paths in that form. Separate checks refuse text that is no plain file
 * name or no relative folder, and HostFileName maps Windows program and library names to the
 * host's.
 */
#include "setup/install_paths.h"

#include <vector>

#include "common/ascii.h"

namespace setup {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Empty parts are kept: a//b gives a, an empty part and b, and an empty path gives one empty part.
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) return false;
  }
  return true;
}

bool IsRelativeFolder(std::string_view folder) {
  if (!folder.empty() && IsSeparator(folder.front())) return false;
  for (char c : folder)
    if (c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  for (std::string_view part : Components(folder))
    if (part == "..") return false;
  return true;
}

// For example c:/a/./b/../d becomes C:\a\d. A .. with nothing left to drop gives nullopt instead
// of climbing above the start.
std::optional<std::string> CanonicalPath(std::string_view path) {
  std::string head;
  std::string_view rest = path;
  if (rest.size() >= 2 && rest[1] == ':') {
    head = std::string(1, UpperAscii(rest[0])) + ":";
    rest.remove_prefix(2);
  } else if (rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1])) {
    head = "\\";  // a UNC path: its server stays the first component
    rest.remove_prefix(1);
  }
  std::vector<std::string_view> kept;
  for (std::string_view part : Components(rest)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (kept.empty()) return std::nullopt;
      kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::string out = head;
  const bool rooted = !rest.empty() && IsSeparator(rest.front());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0 || rooted || !head.empty()) out += '\\';
    out.append(kept[i]);
  }
  if (kept.empty() && (rooted || !head.empty())) out += '\\';
  return out;
}

bool LiesUnder(std::string_view path, std::string_view folder) {
  const auto inner = CanonicalPath(path);
  const auto outer = CanonicalPath(folder);
  if (!inner || !outer) return false;
  if (EqualsNoCase(*inner, *outer)) return true;
  // The closing slash keeps C:\Apple from passing as part of C:\App.
  const std::string prefix = WithSlash(*outer);
  return StartsWithNoCase(*inner, prefix);
}

std::string WithSlash(std::string_view folder) {
  std::string out(folder);
  if (out.empty() || !IsSeparator(out.back())) out += '\\';
  return out;
}

// TellarionPlayer.exe becomes TellarionPlayer, vireo.dll becomes vireo.so, and other names stay as
// they are.
std::string HostFileName(std::string_view windows_name) {
  if (EndsWithNoCase(windows_name, ".exe")) return std::string(windows_name.substr(0, windows_name.size() - 4));
  if (EndsWithNoCase(windows_name, ".dll")) return std::string(windows_name.substr(0, windows_name.size() - 4)) + ".so";
  return std::string(windows_name);
}

}  // namespace setup
