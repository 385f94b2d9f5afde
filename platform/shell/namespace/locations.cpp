/*
 * Maps between items, Windows paths and the disk for the virtual desktop, its drives level and
 * real folders. A Location says where one stands, and stepping through an item gives the next
 * Location, so a relative list becomes a path by repeated steps. Stepping goes by the attributes
 * stored in the items, while listing, parsing and existence checks ask the disk. Functions with an
 * `error` parameter report a Win32 code through it, and it must not be null.
 */
#include "shell/namespace/locations.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>

#include "kernel/files/file_object.h"
#include "kernel/files/find_files.h"
#include "kernel/files/path_map.h"
#include "kernel/files/special_folders.h"
#include "win/file.h"

namespace norv::shell {
namespace {

using platform::FoundEntry;

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool same_text_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter: tolower is undefined for negative values, which bytes of UTF-8 names can be
  // where char is signed.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// "C:", "C:\..." or "C:/...".
bool starts_with_drive(std::string_view name) {
  // "C:a" does not count as a drive name; parse_name then refuses it for its colon.
  return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
         (name.size() == 2 || is_separator(name[2]));
}

std::string_view without_leading_separators(std::string_view text) {
  while (!text.empty() && is_separator(text.front())) text.remove_prefix(1);
  return text;
}

// The halves are joined by shifting, as FILETIME holds two 32-bit fields: high 1 and low 0 give
// 4294967296.
std::uint64_t ticks_of(const FILETIME& time) { return (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

ShellItem entry_item(const std::string& name, const struct stat& info, DWORD attributes) {
  ShellItem item;
  item.kind = ItemKind::entry;
  item.name = name;
  item.attributes = attributes;
  // A directory's st_size is the host's own bookkeeping, so folders get 0.
  item.size = S_ISDIR(info.st_mode) ? 0 : std::uint64_t(info.st_size);
  item.write_time = ticks_of(platform::filetime_from_timespec(info.st_mtim));
  return item;
}

// The entry at a Windows path, named as the disk names it.
std::optional<ShellItem> entry_at(const std::string& path, DWORD* error) {
  auto host = platform::to_host_path(path, error);
  if (!host) return std::nullopt;
  struct stat info {};
  // stat follows symbolic links, so the item of a link carries the size, time and type of its
  // target.
  if (stat(host->c_str(), &info) != 0) {
    *error = platform::win32_error_from_errno(errno, *host);
    return std::nullopt;
  }
  return entry_item(host->filename().string(), info, platform::attributes_of(info, *host));
}

// The entries of a folder as FindFirstFileA lists them, without "." and "..".
std::optional<std::vector<ShellItem>> folder_entries(const std::string& folder, DWORD flags, DWORD* error) {
  std::vector<ShellItem> items;
  auto found = platform::find_entries(join_path(folder, "*"), error);
  if (!found) {
    // Only "not found" becomes an empty listing; other errors go to the caller.
    if (*error != ERROR_FILE_NOT_FOUND) return std::nullopt;
    *error = ERROR_SUCCESS;  // nothing in a drive's root
    return items;
  }
  for (const FoundEntry& entry : *found) {
    if (entry.name == "." || entry.name == "..") continue;
    if ((entry.attributes & FILE_ATTRIBUTE_HIDDEN) && !(flags & SHCONTF_INCLUDEHIDDEN)) continue;
    bool folder_entry = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Folders and files are asked for by separate flags; with neither set, nothing is listed.
    if (!(flags & (folder_entry ? SHCONTF_FOLDERS : SHCONTF_NONFOLDERS))) continue;
    items.push_back(entry_item(entry.name, entry.info, entry.attributes));
  }
  return items;
}

std::string drive_label(char letter) {
  char root[] = {letter, ':', '\\', '\0'};
  char label[MAX_PATH] = {};
  // A volume that cannot be queried and one without a label get the same fallback name.
  if (!GetVolumeInformationA(root, label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0) || label[0] == '\0')
    return "Local Disk";
  return label;
}

}  // namespace

std::string desktop_path() {
  return platform::to_windows_path(platform::special_folder_location(platform::SpecialFolder::desktop));
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // A drive root already ends in a separator, so "C:\" and "a" give "C:\a", while "C:\a" and "b"
  // give "C:\a\b". An empty folder leaves the name alone.
  if (!out.empty() && !is_separator(out.back())) out += '\\';
  out += name;
  return out;
}

std::optional<Location> child_location(const Location& parent, const ShellItem& item) {
  // This turns away only entries without the directory attribute; drives and the drives level
  // count as folders whatever their attributes.
  if (!item.is_folder()) return std::nullopt;
  switch (parent.kind) {
    case Location::Kind::desktop:
      if (item.kind == ItemKind::drives) return Location{Location::Kind::drives, {}};
      // The desktop Location carries no path of its own, so its entries are placed under the
      // desktop folder on disk.
      if (item.kind == ItemKind::entry) return Location{Location::Kind::folder, join_path(desktop_path(), item.name)};
      return std::nullopt;
    case Location::Kind::drives:
      if (item.kind == ItemKind::drive) return Location{Location::Kind::folder, std::string(1, item.drive) + ":\\"};
      return std::nullopt;
    case Location::Kind::folder:
      if (item.kind == ItemKind::entry) return Location{Location::Kind::folder, join_path(parent.path, item.name)};
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<Location> walk(const Location& start, const std::vector<ShellItem>& items) {
  // An empty list gives back `start`. Since each step trusts the attributes stored in the item, a
  // folder deleted since the list was made can still be walked through.
  Location here = start;
  for (const ShellItem& item : items) {
    auto next = child_location(here, item);
    if (!next) return std::nullopt;
    here = std::move(*next);
  }
  return here;
}

std::optional<std::string> item_path(const Location& parent, const ShellItem& item) {
  // Unlike child_location this accepts files too, as the item need not be opened. A drive outside
  // the drives level, or an entry directly in it, has no path.
  switch (item.kind) {
    case ItemKind::drives: return std::nullopt;
    case ItemKind::drive:
      if (parent.kind != Location::Kind::drives) return std::nullopt;
      return std::string(1, item.drive) + ":\\";
    case ItemKind::entry:
      if (parent.kind == Location::Kind::drives) return std::nullopt;
      return join_path(parent.kind == Location::Kind::desktop ? desktop_path() : parent.path, item.name);
  }
  return std::nullopt;
}

std::optional<std::string> location_path(const Location& location) {
  switch (location.kind) {
    case Location::Kind::desktop: return desktop_path();
    case Location::Kind::drives: return std::nullopt;
    case Location::Kind::folder: return location.path;
  }
  return std::nullopt;
}

std::optional<std::vector<ShellItem>> list_items(const Location& location, DWORD flags, DWORD* error) {
  *error = ERROR_SUCCESS;
  std::vector<ShellItem> items;
  switch (location.kind) {
    case Location::Kind::drives: {
      // Drives count as folders, so a request for files alone gets an empty list, not an error.
      if (!(flags & SHCONTF_FOLDERS)) return items;
      DWORD drives = GetLogicalDrives();
      for (int i = 0; i < 26; ++i) {
        // Bit 0 stands for A: a mask of 0xC sets bits 2 and 3 and lists C and D.
        if (!(drives & (1u << i))) continue;
        ShellItem drive;
        drive.kind = ItemKind::drive;
        drive.drive = char('A' + i);
        items.push_back(drive);
      }
      return items;
    }
    case Location::Kind::desktop: {
      // The drives level exists only here, not on disk, so it is added by hand, ahead of the
      // entries.
      if (flags & SHCONTF_FOLDERS) items.push_back(ShellItem{ItemKind::drives, 0, 0, 0, 0, {}});
      // A desktop folder that does not exist holds nothing.
      auto entries = folder_entries(desktop_path(), flags, error);
      if (entries) items.insert(items.end(), entries->begin(), entries->end());
      *error = ERROR_SUCCESS;
      return items;
    }
    case Location::Kind::folder: return folder_entries(location.path, flags, error);
  }
  return items;
}

std::optional<std::vector<ShellItem>> parse_name(const Location& from, std::string_view name, DWORD* error) {
  *error = ERROR_SUCCESS;
  // `rest` is what is still to be parsed and `here` the folder that it is relative to; they move
  // forward together. From the desktop, "C:\a\b.txt" gives four items: the drives level, drive C,
  // entry a and entry b.txt. From the drives level the same name gives the last three.
  std::vector<ShellItem> items;
  Location here = from;
  std::string_view rest = name;
  if (rest.empty()) {
    *error = ERROR_INVALID_NAME;
    return std::nullopt;
  }
  if (here.kind == Location::Kind::desktop) {
    bool drives_name = rest.size() >= kDrivesParsingName.size() &&
                       same_text_ignoring_case(rest.substr(0, kDrivesParsingName.size()), kDrivesParsingName);
    // A drive path given to the desktop goes through the drives level, although the name does not
    // spell it out; without that item, child_location would find a drive where the desktop holds
    // none.
    if (drives_name || starts_with_drive(rest)) {
      items.push_back(ShellItem{ItemKind::drives, 0, 0, 0, 0, {}});
      here = Location{Location::Kind::drives, {}};
      if (drives_name) {
        rest = without_leading_separators(rest.substr(kDrivesParsingName.size()));
        // The drives level's own name may stand alone and then gives a single item.
        if (rest.empty()) return items;
      }
    }
  }
  if (here.kind == Location::Kind::drives) {
    // Upper case is needed because read_item accepts only 'A' to 'Z'; "c:\a" therefore gives drive
    // C.
    char letter = char(std::toupper(static_cast<unsigned char>(rest.empty() ? 0 : rest[0])));
    if (!starts_with_drive(rest)) {
      *error = ERROR_INVALID_NAME;
      return std::nullopt;
    }
    if (!platform::drive_root(letter)) {
      *error = ERROR_PATH_NOT_FOUND;
      return std::nullopt;
    }
    ShellItem drive;
    drive.kind = ItemKind::drive;
    drive.drive = letter;
    items.push_back(drive);
    here = Location{Location::Kind::folder, std::string(1, letter) + ":\\"};
    // Both "C:" and "C:\" leave nothing here, so the loop below is skipped and the list ends at
    // the drive.
    rest = without_leading_separators(rest.substr(2));
  } else if (starts_with_drive(rest) || (!rest.empty() && is_separator(rest.front()))) {
    *error = ERROR_INVALID_NAME;  // a folder takes names relative to it
    return std::nullopt;
  }
  while (!rest.empty()) {
    auto end = rest.find_first_of("\\/");
    std::string_view component = rest.substr(0, end);
    // Runs of separators count as one and trailing ones vanish: "a\\b\" gives a, then b.
    rest = end == std::string_view::npos ? std::string_view() : without_leading_separators(rest.substr(end));
    // "." and ".." are steps, not children, so no item of the folder can stand for them.
    if (component == "." || component == ".." || component.find(':') != std::string_view::npos) {
      *error = ERROR_INVALID_NAME;
      return std::nullopt;
    }
    // The dereference holds because `here` is the desktop or a folder by now: the drives level was
    // replaced above by a drive's root, and the other two kinds have a path.
    auto entry = entry_at(join_path(*location_path(here), component), error);
    if (!entry) return std::nullopt;
    items.push_back(*entry);
    // Stopping before child_location lets the last component be a file; the ones before it have to
    // be folders.
    if (rest.empty()) break;
    auto next = child_location(here, *entry);
    if (!next) {
      *error = ERROR_PATH_NOT_FOUND;
      return std::nullopt;
    }
    here = std::move(*next);
  }
  return items;
}

std::optional<std::vector<ShellItem>> items_for_path(std::string_view path, DWORD* error) {
  auto full = platform::full_windows_path(path, error);
  if (!full) return std::nullopt;
  // Parsing starts at the desktop so that the list is absolute, with the drives level ahead of the
  // drive.
  return parse_name(Location{Location::Kind::desktop, {}}, *full, error);
}

ULONG item_attributes(const Location&, const ShellItem& item) {
  // Folders are marked as having subfolders without a look at the disk, so an empty one carries
  // the flag as well.
  constexpr ULONG kFolder = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR;
  switch (item.kind) {
    case ItemKind::drives: return kFolder;
    case ItemKind::drive: return kFolder | SFGAO_FILESYSTEM | SFGAO_DROPTARGET | SFGAO_CANLINK;
    case ItemKind::entry: break;
  }
  ULONG attributes = SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_CANLINK;
  if (item.is_folder()) attributes |= kFolder | SFGAO_DROPTARGET;
  if (item.attributes & FILE_ATTRIBUTE_HIDDEN) attributes |= SFGAO_HIDDEN;
  if (item.attributes & FILE_ATTRIBUTE_READONLY) attributes |= SFGAO_READONLY;
  // The length test keeps a file named just ".lnk" from being a link, while "a.lnk" and "A.LNK"
  // are. A folder with such a name is no link either.
  if (!item.is_folder() && item.name.size() > 4 && same_text_ignoring_case(item.name.substr(item.name.size() - 4), ".lnk"))
    attributes |= SFGAO_LINK;
  return attributes;
}

std::string item_name(const Location& parent, const ShellItem& item, DWORD flags) {
  bool parsing = (flags & SHGDN_FORPARSING) != 0;
  switch (item.kind) {
    case ItemKind::drives: return parsing ? std::string(kDrivesParsingName) : "My Computer";
    case ItemKind::drive:
      return parsing ? std::string(1, item.drive) + ":\\" : drive_label(item.drive) + " (" + item.drive + ":)";
    case ItemKind::entry:
      // Only a parsing name that is not asked for relative to its folder becomes a full path; an
      // entry without a path there falls back to its bare name.
      if (parsing && !(flags & SHGDN_INFOLDER)) {
        if (auto path = item_path(parent, item)) return *path;
      }
      return item.name;
  }
  return {};
}

bool item_exists(const Location& parent, const ShellItem& item) {
  if (item.kind == ItemKind::drives) return true;
  if (item.kind == ItemKind::drive) return platform::drive_root(item.drive).has_value();
  auto path = item_path(parent, item);
  DWORD error = ERROR_SUCCESS;
  // Finding something by that name is enough: size, time and type are not compared with the item,
  // so a file replaced by a folder still exists. The error code is dropped.
  return path && entry_at(*path, &error).has_value();
}

}  // namespace norv::shell
