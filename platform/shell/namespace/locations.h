// Where the namespace's folders and items are: the two virtual levels (the desktop and its
// drives level) and file-system folders, named by Windows paths. Items are read from disk here:
// listing a folder, parsing a name, and what an item is and is called.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/namespace/item_ids.h"

namespace norv::shell {

struct Location {
  enum class Kind { desktop, drives, folder };
  Kind kind = Kind::desktop;
  std::string path;  // a folder's Windows path: "C:\" for a drive, "C:\a\b" below it

  bool operator==(const Location&) const = default;
};

// The parsing name of the drives level.
inline constexpr std::string_view kDrivesParsingName = "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

// The Windows path of the desktop folder on disk (CSIDL_DESKTOPDIRECTORY).
std::string desktop_path();

// `name` below the Windows folder `folder` ("C:\" + "a" is "C:\a").
std::string join_path(std::string_view folder, std::string_view name);

// The location a folder item of `parent` opens; nullopt when the item is not a folder or is
// of a kind that `parent` does not hold.
std::optional<Location> child_location(const Location& parent, const ShellItem& item);
// The location at the end of a relative list walked from `start` (every item a folder).
std::optional<Location> walk(const Location& start, const std::vector<ShellItem>& items);
// The file-system path of an item of `parent`; nullopt for the drives level.
std::optional<std::string> item_path(const Location& parent, const ShellItem& item);
// The file-system path of a location; nullopt for the drives level.
std::optional<std::string> location_path(const Location& location);

// The children of a location that `flags` (SHCONTF_*) asks for; nullopt with *error (a Win32
// code) when the folder cannot be listed.
std::optional<std::vector<ShellItem>> list_items(const Location& location, DWORD flags, DWORD* error);

// The items that a display name stands for, relative to `from` (see IShellFolder's
// ParseDisplayName); nullopt with *error when a component is missing or the name is refused.
std::optional<std::vector<ShellItem>> parse_name(const Location& from, std::string_view name, DWORD* error);
// The items of an absolute list for a Windows path (under the drives level).
std::optional<std::vector<ShellItem>> items_for_path(std::string_view path, DWORD* error);

// SFGAO_* of an item of `parent`.
ULONG item_attributes(const Location& parent, const ShellItem& item);
// An item's name for SHGDN_* `flags`.
std::string item_name(const Location& parent, const ShellItem& item, DWORD flags);
// Whether the item is still there (SFGAO_VALIDATE).
bool item_exists(const Location& parent, const ShellItem& item);

}  // namespace norv::shell
