/*
 * Creates private folders and reads or widens the execute permission of files named by Windows
 * paths. Each function first maps its name to a host path and then works on the host's mode bits.
 * The functions that change something leave the reason for a failure in the last error.
 */
#include "norv/file_access.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "kernel/files/path_map.h"
#include "win/errors.h"

namespace norv {

std::string create_private_folder(const std::string& parent, const std::string& prefix) {
  // A separator or colon in the prefix could put the folder somewhere other than directly in
  // `parent`.
  if (prefix.find_first_of("\\/:") != std::string::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return {};
  }
  DWORD error = ERROR_SUCCESS;
  const auto host = platform::to_host_path(parent, &error);
  if (!host) {
    SetLastError(error);
    return {};
  }
  // mkdtemp picks the name and creates the folder with mode 0700 in one step.
  std::string pattern = (*host / (prefix + "XXXXXX")).string();
  // mkdtemp writes the chosen name over the X's, so `pattern` then names the new folder.
  if (mkdtemp(pattern.data()) == nullptr) {
    SetLastError(platform::win32_error_from_errno(errno, pattern));
    return {};
  }
  return platform::to_windows_path(pattern);
}

namespace {

// Adds `bits` to the mode of the regular file `name`.
bool add_mode_bits(const std::string& name, mode_t bits) {
  DWORD error = ERROR_SUCCESS;
  const auto host = platform::to_host_path(name, &error);
  if (!host) {
    SetLastError(error);
    return false;
  }
  struct stat info {};
  if (stat(host->c_str(), &info) != 0) {
    SetLastError(platform::win32_error_from_errno(errno, *host));
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // Files that already have the bits skip chmod, which could fail for a file of another owner.
  // Otherwise the bits are added to the rest: 0644 with S_IXUSR becomes 0744.
  if ((info.st_mode & bits) != bits && chmod(host->c_str(), (info.st_mode & 07777) | bits) != 0) {
    SetLastError(platform::win32_error_from_errno(errno, *host));
    return false;
  }
  return true;
}

}  // namespace

bool allow_owner_to_run(const std::string& name) { return add_mode_bits(name, S_IXUSR); }

bool allow_everyone_to_run(const std::string& name) {
  return add_mode_bits(name, S_IRUSR | S_IXUSR | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH);
}

// Looks at the owner's execute bit, not at the calling user's rights; a name that cannot be mapped
// or examined counts as no.
bool owner_may_run(const std::string& name) {
  const auto host = platform::to_host_path(name, nullptr);
  struct stat info {};
  return host && stat(host->c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR) != 0;
}

}  // namespace norv
