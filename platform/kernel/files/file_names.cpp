// Calls on files and folders by name: delete, move, copy, folders, attributes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "kernel/files/file_object.h"
#include "kernel/files/path_map.h"
#include "kernel/files/share_modes.h"
#include "kernel/files/stored_attributes.h"
#include "norv/host_temporary_file.h"
#include "restart/pending_operations.h"
#include "win/file.h"

namespace norv::platform {
namespace {

BOOL fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// `new_name`: the name is expected to be missing, about to be made (see to_host_path_for_new_name).
std::optional<std::filesystem::path> host_of(LPCSTR name, HostStatus* status = nullptr, bool new_name = false) {
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  DWORD error = ERROR_SUCCESS;
  auto host = new_name ? to_host_path_for_new_name(name, &error, status) : to_host_path(name, &error, status);
  if (!host) SetLastError(error);
  return host;
}

// The host path of a file or folder about to change: refused on a CD-ROM drive.
std::optional<std::filesystem::path> writable_host_of(LPCSTR name, HostStatus* status = nullptr,
                                                      bool new_name = false) {
  if (name != nullptr && on_read_only_drive(name)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return std::nullopt;
  }
  return host_of(name, status, new_name);
}

// The device of a file (not a folder), which tells whether the side records can hold its bits.
std::optional<dev_t> file_device(const struct stat& info) {
  return S_ISDIR(info.st_mode) ? std::nullopt : std::optional<dev_t>(info.st_dev);
}

bool is_read_only(const struct stat& info) { return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// Copies the bytes into a temporary file beside the target, then renames it into place, so a
// failed copy never leaves a half-written target. Keeps the source's times and permissions.
DWORD copy_file(const std::filesystem::path& source, const std::filesystem::path& target, bool replace) {
  int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return win32_error_from_errno(errno, source);
  struct stat info {};
  fstat(in, &info);
  HostTemporaryFile temporary(target);
  int out = temporary.take_descriptor();
  if (out < 0) {
    DWORD error = win32_error_from_errno(errno, target);
    close(in);
    return error;
  }
  std::vector<char> buffer(1 << 16);
  DWORD error = ERROR_SUCCESS;
  for (;;) {
    ssize_t n = read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = win32_error_from_errno(errno);
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buffer.data() + done, std::size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        error = w == 0 ? ERROR_DISK_FULL : win32_error_from_errno(errno);
        break;
      }
      done += w;
    }
    if (error != ERROR_SUCCESS) break;
  }
  copy_attribute_value(in, out);
  close(in);
  struct timespec times[2] = {info.st_atim, info.st_mtim};
  futimens(out, times);
  fchmod(out, info.st_mode & 07777);
  if (close(out) != 0 && error == ERROR_SUCCESS) error = win32_error_from_errno(errno);
  if (error == ERROR_SUCCESS && !(replace ? temporary.replace(target) : temporary.place_new(target)))
    error = errno == EEXIST ? ERROR_FILE_EXISTS : win32_error_from_errno(errno, target);
  if (error == ERROR_SUCCESS) attributes_copied(source, target);
  return error;
}

// The file stays as it is; the rename (or, without a target, the deletion) joins the machine's
// list of restart-time work. Paths are kept whole, since the current folder is gone by then.
BOOL schedule_for_restart(LPCSTR existing, LPCSTR target, DWORD flags) {
  if (existing == nullptr || (flags & MOVEFILE_COPY_ALLOWED)) return fail(ERROR_INVALID_PARAMETER);
  auto from = writable_host_of(existing);
  if (!from) return FALSE;
  struct stat info {};
  if (lstat(from->c_str(), &info) != 0) return fail(win32_error_from_errno(errno, *from));
  DWORD error = ERROR_SUCCESS;
  restart::PendingOperation operation;
  operation.source = *full_windows_path(existing, &error);
  if (target != nullptr) {
    auto to = full_windows_path(target, &error);
    if (!to) return fail(error);
    operation.target = *to;
    operation.kind = (flags & MOVEFILE_REPLACE_EXISTING) ? restart::PendingKind::replace : restart::PendingKind::rename;
  } else {
    operation.kind = restart::PendingKind::remove;
  }
  error = restart::schedule_pending_operation(operation);
  return error == ERROR_SUCCESS ? TRUE : fail(error);
}

// What a name's attributes are read from: its target, or a dangling link itself, as a folder
// search lists it. False (errno set) when there is neither.
bool stat_or_dangling_link(const std::filesystem::path& host, const HostStatus& known, struct stat& info) {
  if (host_status(host, known, true, info)) return true;
  const int error = errno;
  if (host_status(host, known, false, info) && S_ISLNK(info.st_mode)) return true;
  errno = error;
  return false;
}

// Whether the name is a link, when mapping its path learnt it.
std::optional<bool> link_known(const HostStatus& known) {
  if (known.kind != HostStatus::Kind::exists) return std::nullopt;
  return S_ISLNK(known.info.st_mode);
}

}  // namespace
}  // namespace norv::platform

using namespace norv::platform;

BOOL DeleteFileA(LPCSTR name) {
  HostStatus known;
  auto host = writable_host_of(name, &known);
  if (!host) return FALSE;
  struct stat info {};
  if (!host_status(*host, known, false, info)) return fail(win32_error_from_errno(errno, *host, known));
  if (S_ISDIR(info.st_mode)) return fail(ERROR_ACCESS_DENIED);
  if (is_read_only(info) && !S_ISLNK(info.st_mode)) return fail(ERROR_ACCESS_DENIED);
  if (access_denied_by_others(*host, kShareDelete)) return fail(ERROR_SHARING_VIOLATION);
  const bool recorded = side_records_may_hold(*host, file_device(info));
  if (unlink(host->c_str()) != 0) return fail(win32_error_from_errno(errno, *host));
  if (recorded) attributes_removed(*host);
  return TRUE;
}

BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags) {
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return schedule_for_restart(existing, target, flags);
  HostStatus from_known, to_known;
  auto from = writable_host_of(existing, &from_known);
  if (!from) return FALSE;
  const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  // A move that may not replace anything is made to a name that is missing, when it succeeds.
  auto to = writable_host_of(target, &to_known, !replace);
  if (!to) return FALSE;
  struct stat info {};
  if (!host_status(*from, from_known, false, info)) return fail(win32_error_from_errno(errno, *from));
  struct stat target_info {};
  bool target_exists = host_status(*to, to_known, false, target_info);
  // Renaming to the same file with another case is allowed.
  bool same_file = target_exists && target_info.st_ino == info.st_ino && target_info.st_dev == info.st_dev;
  if (target_exists && !same_file) {
    if (!replace || S_ISDIR(target_info.st_mode) || S_ISDIR(info.st_mode)) return fail(ERROR_ALREADY_EXISTS);
    if (is_read_only(target_info) || access_denied_by_others(*to, kShareDelete)) return fail(ERROR_ACCESS_DENIED);
  }
  if (!S_ISDIR(info.st_mode) && access_denied_by_others(*from, kShareDelete)) return fail(ERROR_SHARING_VIOLATION);
  int rc = replace || same_file ? rename(from->c_str(), to->c_str())
                                : renameat2(AT_FDCWD, from->c_str(), AT_FDCWD, to->c_str(), RENAME_NOREPLACE);
  if (rc == 0) {
    if (side_records_may_hold(*to, file_device(info))) attributes_moved(*from, *to);
    return TRUE;
  }
  if (errno == EEXIST) return fail(ERROR_ALREADY_EXISTS);
  if (errno != EXDEV) return fail(win32_error_from_errno(errno, *to));
  // Across volumes: files move as a copy and a delete; folders do not move.
  if (S_ISDIR(info.st_mode) || !(flags & MOVEFILE_COPY_ALLOWED)) return fail(ERROR_NOT_SAME_DEVICE);
  DWORD error = copy_file(*from, *to, replace);
  if (error != ERROR_SUCCESS) return fail(error);
  unlink(from->c_str());
  attributes_removed(*from);
  return TRUE;
}

BOOL MoveFileA(LPCSTR existing, LPCSTR target) { return MoveFileExA(existing, target, MOVEFILE_COPY_ALLOWED); }

BOOL CopyFileA(LPCSTR existing, LPCSTR target, BOOL fail_if_exists) {
  auto from = host_of(existing);
  if (!from) return FALSE;
  auto to = writable_host_of(target);
  if (!to) return FALSE;
  struct stat info {};
  if (stat(from->c_str(), &info) != 0) return fail(win32_error_from_errno(errno, *from));
  if (S_ISDIR(info.st_mode)) return fail(ERROR_ACCESS_DENIED);
  if (access_denied_by_others(*from, kShareRead)) return fail(ERROR_SHARING_VIOLATION);
  struct stat target_info {};
  if (stat(to->c_str(), &target_info) == 0) {
    if (fail_if_exists) return fail(ERROR_FILE_EXISTS);
    if (S_ISDIR(target_info.st_mode) || is_read_only(target_info)) return fail(ERROR_ACCESS_DENIED);
    if (target_info.st_ino == info.st_ino && target_info.st_dev == info.st_dev) return fail(ERROR_SHARING_VIOLATION);
    if (access_denied_by_others(*to, kShareWrite)) return fail(ERROR_SHARING_VIOLATION);
  }
  DWORD error = copy_file(*from, *to, !fail_if_exists);
  if (error != ERROR_SUCCESS) return fail(error);
  return TRUE;
}

DWORD GetShortPathNameA(LPCSTR long_path, LPSTR short_path, DWORD size) {
  auto host = host_of(long_path);
  if (!host) return 0;
  struct stat info {};
  if (stat(host->c_str(), &info) != 0) {
    SetLastError(win32_error_from_errno(errno, *host));
    return 0;
  }
  // No volume here keeps short names: the path answers as it was given.
  const std::string text = long_path;
  if (short_path == nullptr || size <= text.size()) return DWORD(text.size() + 1);
  std::memmove(short_path, text.c_str(), text.size() + 1);
  return DWORD(text.size());
}

BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES) {
  auto host = writable_host_of(name);
  if (!host) return FALSE;
  if (mkdir(host->c_str(), 0777) != 0)
    return fail(errno == EEXIST ? ERROR_ALREADY_EXISTS
                                : errno == ENOENT ? ERROR_PATH_NOT_FOUND : win32_error_from_errno(errno, *host));
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR name) {
  auto host = writable_host_of(name);
  if (!host) return FALSE;
  struct stat info {};
  if (lstat(host->c_str(), &info) != 0) return fail(win32_error_from_errno(errno, *host));
  if (!S_ISDIR(info.st_mode)) return fail(ERROR_DIRECTORY);
  if (rmdir(host->c_str()) != 0) return fail(win32_error_from_errno(errno, *host));
  attributes_removed(*host);
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR name) {
  HostStatus known;
  auto host = host_of(name, &known);
  if (!host) return INVALID_FILE_ATTRIBUTES;
  struct stat info {};
  if (!stat_or_dangling_link(*host, known, info)) {
    SetLastError(win32_error_from_errno(errno, *host, known));
    return INVALID_FILE_ATTRIBUTES;
  }
  return attributes_of(info, *host, link_known(known));
}

BOOL GetFileAttributesExA(LPCSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
  if (level != GetFileExInfoStandard || information == nullptr) return fail(ERROR_INVALID_PARAMETER);
  HostStatus known;
  auto host = host_of(name, &known);
  if (!host) return FALSE;
  struct stat info {};
  if (!stat_or_dangling_link(*host, known, info)) return fail(win32_error_from_errno(errno, *host, known));
  auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information);
  data->dwFileAttributes = attributes_of(info, *host, link_known(known));
  data->ftCreationTime = filetime_from_timespec(info.st_ctim);
  data->ftLastAccessTime = filetime_from_timespec(info.st_atim);
  data->ftLastWriteTime = filetime_from_timespec(info.st_mtim);
  data->nFileSizeHigh = S_ISDIR(info.st_mode) ? 0 : DWORD(std::uint64_t(info.st_size) >> 32);
  data->nFileSizeLow = S_ISDIR(info.st_mode) ? 0 : DWORD(std::uint64_t(info.st_size) & 0xFFFFFFFF);
  return TRUE;
}

BOOL SetFileAttributesA(LPCSTR name, DWORD attributes) {
  auto host = writable_host_of(name);
  if (!host) return FALSE;
  struct stat info {};
  if (stat(host->c_str(), &info) != 0) return fail(win32_error_from_errno(errno, *host));
  bool folder = S_ISDIR(info.st_mode);
  // What is stored: a file's default (archive alone) is left unstored.
  DWORD bits = attributes & (folder ? kStoredAttributes : kStoredAttributes & ~FILE_ATTRIBUTE_READONLY);
  std::optional<DWORD> stored;
  if (folder ? bits != 0 : bits != FILE_ATTRIBUTE_ARCHIVE) stored = bits;
  mode_t original = info.st_mode & 07777, wanted = original;
  if (!folder) {
    if (attributes & FILE_ATTRIBUTE_READONLY)
      wanted &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else if (is_read_only(info))
      wanted |= S_IWUSR;
  }
  // Extended attributes need write permission: a read-only file is writable while its bits are
  // stored.
  bool widened = !folder && is_read_only(info);
  if (widened && chmod(host->c_str(), original | S_IWUSR) != 0) return fail(win32_error_from_errno(errno, *host));
  DWORD error = ERROR_SUCCESS;
  bool saved = stored_attributes(*host) == stored || store_attributes(*host, stored, &error);
  mode_t final_mode = saved ? wanted : original;
  if ((widened || final_mode != original) && chmod(host->c_str(), final_mode) != 0)
    return fail(win32_error_from_errno(errno, *host));
  return saved ? TRUE : fail(error);
}
