// FindFirstFileA / FindNextFileA and the listing they share with _findfirst.
#include "kernel/files/find_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <span>
#include <thread>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "kernel/files/file_object.h"
#include "kernel/files/path_map.h"
#include "kernel/files/stored_attributes.h"
#include "norv/folder_entries.h"
#include "win/file.h"

namespace norv::platform {
namespace {

// Lists host folders for Windows searches. find_entries splits a pattern path into folder and
// pattern, keeps the names wildcard_match accepts, sorts them, reads their statuses, on several
// threads when there are many, and returns a finished list. FindFirstFileA stores that list behind
// a handle and FindNextFileA steps through it, so changes made in the folder after the search
// began do not show. list_folder_entries takes a separate path without a pattern and asks for a
// status only where the directory entry does not tell enough.
bool same_letter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool plain_match(std::string_view pattern, std::string_view name) {
  // Iterative '*' matching with one backtrack point.
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || same_letter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      // Gives the latest star one more character and tries the rest again. Earlier stars need no
      // second try, since the latest one can take whatever they would have. "a*c" against "abcc"
      // first fails at "b", then matches the first "c" too early, and succeeds once the star holds
      // "bc".
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The pattern must be used up as well: "ab*" matches "ab" because trailing stars may stand for
  // nothing, while "ab?" does not.
  return p == pattern.size();
}

// Must stay in step with order_ignoring_case, which sorts the same way from prepared keys. Names
// that differ only in case count as equal here, so neither is promised to come first.
bool names_in_order(const std::string& a, const std::string& b) {
  auto rank = [](const std::string& name) { return name == "." ? 0 : name == ".." ? 1 : 2; };
  if (rank(a) != rank(b)) return rank(a) < rank(b);
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}


class FindObject final : public KernelObject {
 public:
  const char* kind() const override { return "find"; }
  std::vector<FoundEntry> entries;
  // Index of the entry the next FindNextFileA call hands out; once it equals entries.size() the
  // search is over.
  std::size_t next = 0;
};

// Clears the whole structure first, so fields not set below read as zero. struct stat has no
// creation time, so the status change time goes into that field.
void fill(const FoundEntry& entry, WIN32_FIND_DATAA* data) {
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = entry.attributes;
  data->ftCreationTime = filetime_from_timespec(entry.info.st_ctim);
  data->ftLastAccessTime = filetime_from_timespec(entry.info.st_atim);
  data->ftLastWriteTime = filetime_from_timespec(entry.info.st_mtim);
  // Folders keep the size 0 left by memset. A file of 5 GiB (0x140000000 bytes) gives 1 in the
  // high half and 0x40000000 in the low one.
  if (!S_ISDIR(entry.info.st_mode)) {
    data->nFileSizeHigh = DWORD(std::uint64_t(entry.info.st_size) >> 32);
    data->nFileSizeLow = DWORD(std::uint64_t(entry.info.st_size) & 0xFFFFFFFF);
  }
  // Copies at most MAX_PATH - 1 bytes, so the zero from memset always ends the name.
  std::size_t length = std::min(entry.name.size(), std::size_t(MAX_PATH - 1));
  std::memcpy(data->cFileName, entry.name.data(), length);
}

// Status and attributes of entries [first, last): each asked relative to the open folder, which
// spares the kernel walking the whole path again; `known` marks those that have one.
void read_status_range(int at, const std::filesystem::path& folder, std::span<FoundEntry> found,
                       std::span<const std::optional<bool>> links, std::span<char> known) {
  FolderAttributeLookup stored(folder, at);
  for (std::size_t i = 0; i < found.size(); ++i) {
    FoundEntry& item = found[i];
    // The first call follows a link, the second describes the link itself, so a link whose target
    // is gone is still listed. An entry that fails both keeps its known mark at 0 and is dropped
    // by find_entries.
    if (fstatat(at, item.name.c_str(), &item.info, 0) != 0 &&
        fstatat(at, item.name.c_str(), &item.info, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    item.attributes = attributes_of(item.info, folder / item.name, links[i], &stored);
    known[i] = 1;
  }
}

// A large listing reads its statuses on several threads, each taking a share of at least this
// many entries: every status is a walk into the file system that other threads can make at the
// same time.
constexpr std::size_t kEntriesAThread = 2048;
constexpr std::size_t kMostThreads = 4;

void read_statuses(int at, const std::filesystem::path& folder, std::span<FoundEntry> found,
                   std::span<const std::optional<bool>> links, std::span<char> known) {
  // The count includes the calling thread. With 8 hardware threads, 5000 entries give 5000 / 2048
  // = 2 threads; a small listing, or a hardware count of 0 (unknown), is raised to 1.
  const std::size_t threads = std::clamp<std::size_t>(
      std::min<std::size_t>(std::thread::hardware_concurrency(), found.size() / kEntriesAThread), 1, kMostThreads);
  // Rounded up so that the shares cover everything: 8193 entries on 4 threads give shares of 2049,
  // 2049, 2049 and 2046.
  const std::size_t share = (found.size() + threads - 1) / std::max<std::size_t>(threads, 1);
  std::vector<std::thread> helpers;
  // Starts at the second share, as the first is read on the calling thread. For an empty listing
  // share is 0 and the loop does not run, so the zero step does no harm.
  for (std::size_t first = share; first < found.size(); first += share) {
    const std::size_t count = std::min(share, found.size() - first);
    // The ranges do not overlap, so the helpers write without a lock. The folder goes by
    // reference, which holds because every helper is joined before this function returns.
    helpers.emplace_back(read_status_range, at, std::cref(folder), found.subspan(first, count),
                         links.subspan(first, count), known.subspan(first, count));
  }
  const std::size_t own = std::min(share, found.size());
  read_status_range(at, folder, found.first(own), links.first(own), known.first(own));
  for (std::thread& helper : helpers) helper.join();
}

// The order names_in_order gives `names` (positions into it), each name lowered once rather than at
// every comparison.
std::vector<std::uint32_t> order_ignoring_case(const std::vector<std::string>& names) {
  std::vector<std::string> keys(names.size());
  std::vector<std::uint32_t> order(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    order[i] = std::uint32_t(i);
    // "." and ".." lead, in that order; every other name follows them, lowered.
    if (name == "." || name == "..") {
      // One zero byte for "." and two for "..": the shorter key sorts first, and both sort before
      // the '\1' that starts all other keys. "Intro" becomes '\1' followed by "intro".
      keys[i] = std::string(name.size(), '\0');
      continue;
    }
    keys[i] = std::string(1, '\1');
    for (char c : name) keys[i] += char(std::tolower(static_cast<unsigned char>(c)));
  }
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return std::lexicographical_compare(keys[a].begin(), keys[a].end(), keys[b].begin(), keys[b].end(),
                                        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
  });
  return order;
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*" || pattern == "*") return true;
  // Tries the pattern without its ".*", so "readme.*" also finds "readme"; names with an extension
  // are left to the last line.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      plain_match(pattern.substr(0, pattern.size() - 2), name))
    return true;
  // "readme." finds "readme" but not "readme.txt". Patterns made only of dots skip this rule, so
  // "." and ".." are compared as they stand.
  if (!pattern.empty() && pattern.back() == '.' && pattern.find_first_not_of('.') != std::string_view::npos)
    return name.find('.') == std::string_view::npos && plain_match(pattern.substr(0, pattern.size() - 1), name);
  return plain_match(pattern, name);
}

std::optional<std::vector<FoundEntry>> find_entries(std::string_view pattern_path, DWORD* error) {
  auto last = pattern_path.find_last_of("\\/");
  // The separator stays with the folder: "C:\*.txt" gives "C:\", the root, and not "C:", which on
  // Windows means the current folder of that drive.
  std::string_view folder_text = last == std::string_view::npos ? std::string_view() : pattern_path.substr(0, last + 1);
  std::string_view pattern = last == std::string_view::npos ? pattern_path : pattern_path.substr(last + 1);
  if (folder_text.empty() && pattern.size() >= 2 && pattern[1] == ':') {  // "C:*.txt"
    folder_text = pattern.substr(0, 2);
    pattern.remove_prefix(2);
  }
  if (pattern_path.size() >= MAX_PATH) {
    *error = ERROR_FILENAME_EXCED_RANGE;
    return std::nullopt;
  }
  auto folder = to_host_path(folder_text.empty() ? "." : folder_text, error);
  if (!folder) return std::nullopt;
  // A path ending in a separator, such as "C:\Shows\", leaves no pattern and finds nothing, even
  // if the folder exists.
  if (pattern.empty()) {
    *error = ERROR_FILE_NOT_FOUND;
    return std::nullopt;
  }
  DIR* directory = opendir(folder->c_str());
  if (directory == nullptr) {
    *error = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  bool at_root = folder->lexically_normal() == folder->root_path();
  // A folder mapped as the root of some drive counts as a root too, whichever letter the caller
  // used; Windows lists no "." or ".." in a root.
  for (char letter = 'A'; letter <= 'Z' && !at_root; ++letter) {
    auto root = drive_root(letter);
    if (root && std::filesystem::path(*folder).lexically_normal() == *root) at_root = true;
  }
  // Names first, filtered by the pattern: only what matches is asked for its status. They are
  // put in order before the entries are made, so that the entries (each with its status) are
  // made once, in one block of their number, and never moved.
  std::vector<std::string> names;
  std::vector<std::optional<bool>> name_links;
  while (dirent* entry = readdir(directory)) {
    const std::string_view name = entry->d_name;
    if ((name == "." || name == "..") && at_root) continue;
    if (!wildcard_match(pattern, name)) continue;
    names.emplace_back(name);
    // readdir often tells already whether an entry is a link; nullopt marks file systems that
    // leave the type unknown.
    name_links.push_back(entry->d_type == DT_UNKNOWN ? std::nullopt : std::optional<bool>(entry->d_type == DT_LNK));
  }
  const std::vector<std::uint32_t> order = order_ignoring_case(names);
  std::vector<FoundEntry> found;
  std::vector<std::optional<bool>> links;
  found.reserve(names.size());
  links.reserve(names.size());
  for (const std::uint32_t index : order) {
    found.push_back(FoundEntry{std::move(names[index]), {}, 0});
    // Kept in the order of found, since read_statuses pairs the two by index.
    links.push_back(name_links[index]);
  }
  names = {};
  // One char for each entry, not bool: vector<bool> packs its flags into shared words, and threads
  // setting neighbouring flags would race.
  std::vector<char> known(found.size(), 0);
  // The descriptor belongs to the directory stream, so closedir has to wait until this call has
  // joined its threads.
  read_statuses(dirfd(directory), *folder, found, links, known);
  closedir(directory);
  // Entries whose status could not be read (removed meanwhile) are left out.
  std::size_t kept = 0;
  // Closes the gaps in place without changing the order: with marks 1, 0, 1 the third entry moves
  // to the second slot and the list shrinks to two.
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!known[i]) continue;
    if (kept != i) found[kept] = std::move(found[i]);
    ++kept;
  }
  found.resize(kept);
  if (found.empty()) {
    *error = ERROR_FILE_NOT_FOUND;
    return std::nullopt;
  }
  *error = ERROR_SUCCESS;
  return found;
}

}  // namespace norv::platform

namespace norv {

std::optional<std::vector<FolderEntry>> list_folder_entries(const std::string& folder, FolderIdentity* identity) {
  DWORD error = ERROR_SUCCESS;
  // As FindFirstFileA refuses the pattern "folder\*" that would not fit.
  if (folder.size() + 2 >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return std::nullopt;
  }
  auto host = platform::to_host_path(folder.empty() ? "." : folder, &error);
  if (!host) {
    SetLastError(error);
    return std::nullopt;
  }
  DIR* directory = opendir(host->c_str());
  if (directory == nullptr) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return std::nullopt;
  }
  const int at = dirfd(directory);
  if (identity) {
    struct stat own {};
    // Asked of the open descriptor rather than the path, so the identity is that of the folder
    // being listed even if the path is renamed meanwhile.
    if (fstat(at, &own) != 0) {
      closedir(directory);
      SetLastError(ERROR_PATH_NOT_FOUND);
      return std::nullopt;
    }
    // As GetFileInformationByHandle gives them.
    *identity = FolderIdentity{std::uint32_t(own.st_dev), std::uint64_t(own.st_ino)};
  }
  std::vector<FolderEntry> entries;
  while (dirent* entry = readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry found{std::string(name), entry->d_type == DT_DIR, entry->d_type == DT_LNK};
    // Without a type from readdir the entry's own status decides, links not followed; an entry
    // that vanished in between is skipped.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat own {};
      if (fstatat(at, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) continue;
      found.folder = S_ISDIR(own.st_mode);
      found.link = S_ISLNK(own.st_mode);
    }
    // For a link, folder tells whether the target is one. A link with a missing target stays in
    // the list as a link that is no folder.
    if (found.link) {
      struct stat target {};
      found.folder = fstatat(at, entry->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
    }
    entries.push_back(std::move(found));
  }
  closedir(directory);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return platform::names_in_order(a.name, b.name); });
  SetLastError(ERROR_SUCCESS);
  return entries;
}

}  // namespace norv

using namespace norv::platform;

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  if (pattern == nullptr || data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  DWORD error = ERROR_SUCCESS;
  auto entries = find_entries(pattern, &error);
  if (!entries) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  auto find = std::make_shared<FindObject>();
  find->entries = std::move(*entries);
  // There is a first entry here, because find_entries returns nullopt rather than an empty list.
  fill(find->entries[0], data);
  find->next = 1;
  return handle_insert(find);
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
  auto find = handle_get<FindObject>(handle);
  if (!find) return FALSE;
  // Checked before next moves, so a call with a null pointer does not lose an entry.
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  fill(find->entries[find->next++], data);
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  // CloseHandle is reached only when the handle yields a FindObject.
  if (!handle_get<FindObject>(handle)) return FALSE;
  return CloseHandle(handle);
}
