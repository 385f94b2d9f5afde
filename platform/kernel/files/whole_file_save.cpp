#include "kernel/files/whole_file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kernel/files/path_map.h"
#include "kernel/files/share_modes.h"
#include "kernel/files/stored_attributes.h"
#include "norv/host_temporary_file.h"
#include "win/errors.h"

namespace norv::platform {
namespace {

// Why the file `info` describes at `host` may not be replaced, or ERROR_SUCCESS.
DWORD refusal_to_replace(const std::filesystem::path& host, const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return ERROR_ALREADY_EXISTS;
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access_denied_by_others(host, kShareDelete))
    return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

DWORD write_all(int fd, std::span<const std::uint8_t> bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written == 0 ? ERROR_DISK_FULL : win32_error_from_errno(errno);
    done += std::size_t(written);
  }
  return ERROR_SUCCESS;
}

}  // namespace

DWORD save_whole_file(std::string_view windows_path, std::span<const std::uint8_t> bytes) {
  if (on_read_only_drive(windows_path)) return ERROR_ACCESS_DENIED;
  DWORD error = ERROR_SUCCESS;
  HostStatus known;
  const auto target = to_host_path_for_new_name(windows_path, &error, &known);
  if (!target) return error;
  // A file in the way is looked at before anything is written; a name that mapping found
  // missing is placed without a second look, and is looked at only if it appeared meanwhile.
  struct stat in_way {};
  bool replacing = host_status(*target, known, false, in_way);
  if (replacing && (error = refusal_to_replace(*target, in_way)) != ERROR_SUCCESS) return error;

  HostTemporaryFile temporary(*target);
  const int fd = temporary.take_descriptor();
  if (fd < 0) return win32_error_from_errno(errno, *target, known);
  error = write_all(fd, bytes);
  if (close(fd) != 0 && error == ERROR_SUCCESS) error = win32_error_from_errno(errno);
  if (error != ERROR_SUCCESS) return error;
  if (!replacing) {
    if (temporary.place_new(*target)) {
      // Its folder's device is the new file's.
      const bool folder_known = known.kind == HostStatus::Kind::missing && known.folder_exists;
      if (side_records_may_hold(*target, folder_known ? std::optional<dev_t>(known.info.st_dev) : std::nullopt))
        attributes_moved(temporary.path(), *target);
      return ERROR_SUCCESS;
    }
    if (errno != EEXIST) return win32_error_from_errno(errno, *target);
    if (lstat(target->c_str(), &in_way) != 0) return win32_error_from_errno(errno, *target);
    if ((error = refusal_to_replace(*target, in_way)) != ERROR_SUCCESS) return error;
  }
  if (!temporary.replace(*target)) return win32_error_from_errno(errno, *target);
  if (side_records_may_hold(*target, in_way.st_dev)) attributes_moved(temporary.path(), *target);
  return ERROR_SUCCESS;
}

}  // namespace norv::platform
