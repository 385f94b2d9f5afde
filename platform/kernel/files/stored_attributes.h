// The attributes Windows keeps with a file that the host's modes cannot say: hidden, system and
// archive, and read-only for folders (a file's read-only attribute is its write permission).
//
// They live with the file in the extended attribute "user.norv.attributes" (the bits as decimal
// text), so that a rename keeps them and host tools see them. On a file system without extended
// attributes (or with NORV_FILE_ATTRIBUTES=side) they live in a side record,
// NORV_ROOT/attributes.db, keyed by the host path; the layer's own renames, copies and deletions
// keep those records with their files.
#pragma once

#include <filesystem>
#include <sys/types.h>

#include <optional>

#include "win/file.h"

namespace norv::platform {

inline constexpr DWORD kStoredAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// The bits stored for a file, or nullopt when it has none stored. `device` (the file's st_dev),
// when known, lets a file system that keeps no extended attributes go unasked: the first refusal
// of a file system is remembered for the process.
std::optional<DWORD> stored_attributes(const std::filesystem::path& host_path,
                                       std::optional<dev_t> device = std::nullopt);

// The stored bits of the entries of one folder, for one listing of it: the side records are
// asked once whether they hold anything below the folder, and only then about each entry. With
// the folder open (`folder_fd`, kept open by the caller), each entry's extended attribute is
// read relative to it rather than by its whole path. A lookup answers for the moment it was
// made, as a listing does.
class FolderAttributeLookup {
 public:
  explicit FolderAttributeLookup(std::filesystem::path host_folder, int folder_fd = -1);
  std::optional<DWORD> stored(const std::filesystem::path& host_path, dev_t device);

 private:
  std::filesystem::path folder_;
  int folder_fd_;
  bool side_records_only_;
  std::optional<bool> side_records_below_;  // asked when first needed
};
// Stores the bits (nullopt: forgets them); false with *error (a Win32 code) when it cannot.
bool store_attributes(const std::filesystem::path& host_path, std::optional<DWORD> bits, DWORD* error);

// Copies the stored bits of one open file to another (the copy's temporary file); false when the
// source has a side record instead, which `attributes_copied` then carries over.
bool copy_attribute_value(int from_fd, int to_fd);
// After the layer copied `from` to `to`: `to` has what `from` has stored.
void attributes_copied(const std::filesystem::path& from, const std::filesystem::path& to);
// Whether the side records can hold bits that are read for the file (not folder) on `file_device`
// at `host_path`: not where that file system keeps extended attributes, since a file's bits are
// then only ever read from the file itself, so that moving or deleting such a file need not ask
// the records. True for a folder (no device), whose records cover what lies below it on other
// file systems too. A file system not heard from yet is asked once, with the file's attribute.
bool side_records_may_hold(const std::filesystem::path& host_path, std::optional<dev_t> file_device);
// After the layer renamed `from` to `to` (a folder's contents with it).
void attributes_moved(const std::filesystem::path& from, const std::filesystem::path& to);
// After the layer deleted a file, or a folder with its contents.
void attributes_removed(const std::filesystem::path& host_path);

}  // namespace norv::platform
