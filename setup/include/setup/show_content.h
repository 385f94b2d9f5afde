// What the player's uninstall program knows of shows: whether a show is one it handles, which
// content files a show names, and how many shows use each content file. Shows live in
// <drive>:\NORV\CONTENT\SHOWS\ and its UNPACKAGED\<folder>\ sub-folders; content lies under
// <drive>:\NORV\CONTENT\.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "setup/list.h"

namespace setup {

// A content file and the number of shows that use it.
struct UseCountEntry {
  std::int32_t count = 0;
  std::string path;  // upper case
};

// Use counts kept sorted by path (byte order), one entry a path.
class UseCountList {
 public:
  // Raises the path's count by `by`, inserting it (with `by`) when missing.
  void Add(const std::string& path, std::int32_t by = 1);
  // The path's count; 0 when it is not in the list.
  std::int32_t Count(std::string_view path) const;
  bool Contains(std::string_view path) const;
  // Lowers every count of this list by the other list's count of the same path.
  void Subtract(const UseCountList& other);
  void Remove(std::string_view path);
  const List<UseCountEntry>& entries() const { return entries_; }

 private:
  List<UseCountEntry> entries_;
};

// Show files larger than this are not read.
inline constexpr std::size_t kLargestShowFile = 64u << 20;
// Lines of a show file longer than this (without the line end) are no lines of a show.
inline constexpr std::size_t kShowLineLimit = 1019;

// Whether the show's text is a show this program handles: its "Version", within its first two
// sections, is below 2 (a value that is no number counts as 9; no version at all passes).
bool ShowVersionAccepted(std::string_view text);

// A name of a show item resolved against the show file's path, upper case and canonical (no "."
// or ".." left); nullopt for a name that climbs above its drive's root.
std::optional<std::string> ResolveShowName(std::string_view name, std::string_view show_path);

// The content test. With `suite_drive` (an upper-case letter) the dialog's rule holds: on the
// suite's drive only SHOWS\UNPACKAGED\ counts. Recorded sounds are never content, and nothing
// but a path inside <drive>:\NORV\CONTENT\ is.
bool IsContentPath(std::string_view path, std::optional<char> suite_drive);

// The content files the show's text names, resolved against `show_path` and kept when they pass
// the content test (with repeats, one per naming line); nullopt when the show's version is 2 or
// more, which makes it count nothing.
std::optional<std::vector<std::string>> ShowContentNames(std::string_view text, std::string_view show_path,
                                                         std::optional<char> suite_drive);

// Reads the show at `show_path` and adds its content to `counts`; false when it cannot be read or
// is of a version this program does not handle.
bool CountShowContent(const std::string& show_path, UseCountList& counts, std::optional<char> suite_drive);

// The show files on the fixed drives, C to Z: X:\NORV\CONTENT\SHOWS\*.TLV, then every
// X:\NORV\CONTENT\SHOWS\UNPACKAGED\<folder>\*.TLV. `keep_going`, asked between files, stops the
// scan when it answers false.
std::vector<std::string> FindShows(const std::function<bool()>& keep_going = {});

// Counts the content of every show found but those in `excluded` (upper-case paths) into
// `counts`; false when `keep_going` stopped it.
bool ScanShows(UseCountList& counts, const std::set<std::string>& excluded, std::optional<char> suite_drive,
               const std::function<bool()>& keep_going = {});

// The /C command: in the named shared memory's list (NUL-terminated paths, an empty one last),
// every path is upper-cased in place, and the paths that a show outside the list still uses get
// "*" over their second character. Nothing is marked when the memory cannot be opened.
void MarkContentInUse(const std::string& shared_memory_name);

}  // namespace setup
