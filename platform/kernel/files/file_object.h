// An open file (or folder, with FILE_FLAG_BACKUP_SEMANTICS) behind a CreateFileA handle.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/handle_table.h"
#include "win/file.h"

namespace norv::platform {

class FileObject final : public KernelObject {
 public:
  FileObject(int fd, int share_fd) : fd(fd), share_fd(share_fd) {}
  ~FileObject() override;
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;
  const char* kind() const override { return "file"; }

  int fd;
  int share_fd;  // carries the share-mode markers; -1 when none
  bool can_read = false;
  bool can_write = false;
  bool delete_on_close = false;
  bool direct = false;  // O_DIRECT is on (FILE_FLAG_NO_BUFFERING)
  std::filesystem::path host_path;
};

class FolderAttributeLookup;

// Attributes of a host file as Windows reports them. `is_link` is whether the name itself is a
// symbolic link, when the caller knows (a folder listing does); otherwise it is looked up. A
// listing passes the lookup of its folder's stored attributes.
DWORD attributes_of(const struct stat& info, const std::filesystem::path& host_path,
                    std::optional<bool> is_link = std::nullopt, FolderAttributeLookup* lookup = nullptr);

// FILETIME (100 ns since 1601) from and to host time.
FILETIME filetime_from_timespec(const struct timespec& time);
struct timespec timespec_from_filetime(const FILETIME& time);

}  // namespace norv::platform
