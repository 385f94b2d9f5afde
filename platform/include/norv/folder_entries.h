// A folder's entries by name and kind alone, for walks that pick their files by name: the folder
// itself says which entries are folders and which are links, so no entry is asked for its status
// (its size, times and attributes, which FindFirstFileA reads for every entry it lists).
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace norv {

struct FolderEntry {
  std::string name;
  bool folder = false;  // a folder, or a link that leads to one
  bool link = false;    // a symbolic link (Windows lists it as a reparse point)
};

// Which folder a listing read, as GetFileInformationByHandle names a file: its volume's serial
// number and its index there, so that a walk knows a folder it meets again without opening it
// once more.
struct FolderIdentity {
  std::uint32_t volume = 0;
  std::uint64_t index = 0;
  friend auto operator<=>(const FolderIdentity&, const FolderIdentity&) = default;
};

// Every entry of the folder at the Windows path `folder` but "." and "..", in the order
// FindFirstFileA lists them (by name, ignoring case). An entry's own status is read only where
// the file system does not say what it is, and a link's target only to tell whether it is a
// folder. Nothing, with the last error set as FindFirstFileA on "folder\*" sets it, when the
// folder cannot be listed. `identity`, when given, gets the identity of the folder read.
std::optional<std::vector<FolderEntry>> list_folder_entries(const std::string& folder,
                                                            FolderIdentity* identity = nullptr);

}  // namespace norv
