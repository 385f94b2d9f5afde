/*
 * Turns a command-line tail or a list entry into the path of a readable show. LocateShow tries its
 * candidate places in order and hands each to ReadableTarget, which applies the length limit, the
 * shortcut step and the read test. File system access goes through the FileProbe callbacks, so the
 * code here works on strings alone.
 */
#include "program/play_list.h"

#include <algorithm>
#include <cctype>

namespace tellarionplayer {

std::string CommandLineShowPath(std::string_view tail) {
  const auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!tail.empty() && is_blank(tail.front())) tail.remove_prefix(1);
  while (!tail.empty() && is_blank(tail.back())) tail.remove_suffix(1);
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if (tail.size() >= 2 && tail.front() == '"' && tail.back() == '"') tail = tail.substr(1, tail.size() - 2);
  return std::string(tail);
}

bool EndsWithShortcutExtension(std::string_view path) {
  constexpr std::string_view kExtension = ".lnk";
  if (path.size() < kExtension.size()) return false;
  const std::string_view tail = path.substr(path.size() - kExtension.size());
  // Only the path's side is lowered, so the constant must stay in lower case; the cast keeps
  // negative char values out of tolower.
  return std::equal(tail.begin(), tail.end(), kExtension.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

std::string JoinShowsFolder(std::string_view folder, std::string_view entry) {
  std::string joined(folder);
  const bool folder_ends = !joined.empty() && (joined.back() == '\\' || joined.back() == '/');
  const bool entry_begins = !entry.empty() && (entry.front() == '\\' || entry.front() == '/');
  if (!folder_ends && !entry_begins) joined += '\\';
  // Both sides bring a separator, so one goes: "C:\Shows\" and "\a.tlv" give "C:\Shows\a.tlv".
  if (folder_ends && entry_begins) entry.remove_prefix(1);
  joined += entry;
  return joined;
}

namespace {

std::optional<std::string> ReadableTarget(const std::string& path, const FileProbe& probe) {
  if (path.empty() || path.size() > kMaxShowPath) return std::nullopt;
  std::string target = path;
  // Resolves one step only: a target that is itself a shortcut goes to the read test as it is.
  if (EndsWithShortcutExtension(path) && probe.resolve_shortcut) {
    // A shortcut that leads nowhere is no show: the shortcut file itself is never read as one.
    auto resolved = probe.resolve_shortcut(path);
    if (!resolved) return std::nullopt;
    target = *resolved;
  }
  // The limit is checked again because a short shortcut path can lead to a target longer than 259
  // characters.
  if (target.size() > kMaxShowPath || !probe.readable(target)) return std::nullopt;
  return target;
}

std::optional<std::string> ReadableIn(const std::string& folder, const std::string& entry, const FileProbe& probe) {
  if (folder.empty()) return std::nullopt;
  std::string joined = JoinShowsFolder(folder, entry);
  // Done before the length check, so "C:\a\..\b.tlv" is measured as "C:\b.tlv".
  if (probe.full_path) joined = probe.full_path(joined);
  return ReadableTarget(joined, probe);
}

}  // namespace

bool IsRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '\\' || path.front() == '/') return false;
  // A drive without a separator, as in "C:a.tlv", also counts as not relative, so it is not put
  // behind the startup folder.
  return !(path.size() >= 2 && path[1] == ':');
}

std::optional<std::string> LocateShow(const std::string& entry, const std::string& startup_folder,
                                      const std::string& shows_folder, const FileProbe& probe) {
  // This comes first so that a file beside the starting folder wins over one of the same name in
  // the process's current folder, which the next step would find.
  if (IsRelativePath(entry)) {
    if (auto found = ReadableIn(startup_folder, entry, probe)) return found;
  }
  if (auto found = ReadableTarget(entry, probe)) return found;
  // Joining an empty entry would name the Shows folder itself, which a probe could report as
  // readable.
  if (entry.empty()) return std::nullopt;
  return ReadableTarget(JoinShowsFolder(shows_folder, entry), probe);
}

std::string MissingShowMessage(std::string_view format, std::string_view entry) {
  // The entry comes from outside: it is put in as text, never read as a format.
  std::string message(format);
  // Only the first %s is replaced, and a format without one is returned unchanged.
  const std::size_t at = message.find("%s");
  if (at != std::string::npos) message.replace(at, 2, entry);
  return message;
}

}  // namespace tellarionplayer
