// The item ids of the layer's namespace and the lists made of them.
//
// Every item id the layer makes is one of three kinds, little-endian after its 16-bit count:
//   drives level  kind 1
//   drive         kind 2, the drive letter
//   entry         kind 3, attributes (32 bits), size (64), last-write time (64, FILETIME
//                 ticks), then the name (UTF-8) and a zero byte
// The desktop's children are the drives level and entries of the desktop folder on disk; the
// drives level's children are drives; a drive's or a folder entry's children are entries.
// Lists come from callers as well: every reader checks each count against what it walks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win/shlobj.h"

namespace norv::shell {

enum class ItemKind : std::uint8_t { drives = 1, drive = 2, entry = 3 };

struct ShellItem {
  ItemKind kind = ItemKind::entry;
  char drive = 0;                // drive: the upper-case letter
  DWORD attributes = 0;          // entry: FILE_ATTRIBUTE_*
  std::uint64_t size = 0;        // entry
  std::uint64_t write_time = 0;  // entry
  std::string name;              // entry

  bool is_folder() const { return kind != ItemKind::entry || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};

// The items of a list in order; nullopt when a count runs past `limit` bytes, an id is of no
// kind the layer makes, or a field is cut short. A list from a caller is read up to 64 KiB.
std::optional<std::vector<ShellItem>> read_item_list(LPCITEMIDLIST list, std::size_t limit = 1 << 16);

// The byte size of a list with its ending zero count, or 0 when it is unreadable.
std::size_t item_list_size(LPCITEMIDLIST list, std::size_t limit = 1 << 16);

// A new list in task memory holding `items` (none: the empty list); null when out of memory or
// when an item's name is too long for one id.
LPITEMIDLIST make_item_list(const std::vector<ShellItem>& items);

}  // namespace norv::shell
