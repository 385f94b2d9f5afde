// CreateFileA and the calls on an open file handle.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "kernel/files/file_faults.h"
#include "kernel/files/file_object.h"
#include "kernel/files/path_map.h"
#include "kernel/files/share_modes.h"
#include "kernel/files/stored_attributes.h"
#include "norv/settings.h"
#include "kernel/devices/device_object.h"
#include "parport/port_handle.h"
#include "win/file.h"

namespace norv::platform {
namespace {

// The 100-nanosecond steps from 1601, where FILETIME starts, to 1970, where Unix time starts.
constexpr std::int64_t kUnixEpochAsFiletime = 116444736000000000;

// Turns O_DIRECT on for an open descriptor; false (errno set) when the file system refuses it.
// NORV_DIRECT_IO=refused makes every file system refuse it with EINVAL, as some do, so that the
// cached path of unbuffered files can be run on any machine.
bool enable_direct_io(int fd) {
  if (settings::get("DIRECT_IO") == "refused") {
    errno = EINVAL;
    return false;
  }
  // F_SETFL replaces the status flags as a whole, so the current ones are read first and kept.
  const int current = fcntl(fd, F_GETFL);
  return current >= 0 && fcntl(fd, F_SETFL, current | O_DIRECT) == 0;
}

// Reduces an access mask to the three rights that sharing deals in. GENERIC_READ | DELETE gives
// kShareRead | kShareDelete. A mask with none of the listed bits gives 0; CreateFileA then claims
// no share, and the handle can neither read nor write.
unsigned rights_of(DWORD access) {
  unsigned rights = 0;
  if (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) rights |= kShareRead;
  if (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) rights |= kShareWrite;
  if (access & (DELETE | GENERIC_ALL)) rights |= kShareDelete;
  return rights;
}

HANDLE fail(DWORD code) {
  SetLastError(code);
  return INVALID_HANDLE_VALUE;
}

BOOL fail_bool(DWORD code) {
  SetLastError(code);
  return FALSE;
}

std::shared_ptr<FileObject> file_of(HANDLE handle) { return handle_get<FileObject>(handle); }

// Read-only means that nobody has write permission: 0444 is read-only, 0464 is not.
bool read_only(const struct stat& info) { return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

}  // namespace

// The name is removed before the descriptors close, so the share markers they carry last until the
// file has left its folder. share_fd is negative when `fd` carries the markers itself.
FileObject::~FileObject() {
  if (delete_on_close) unlink(host_path.c_str());
  if (share_fd >= 0) close(share_fd);
  if (fd >= 0) close(fd);
}

// Builds the Win32 attributes from the mode bits, the stored attributes and the name. A caller
// that walks a folder can pass `lookup` for the stored attributes and `is_link` to spare the
// lstat; without them both are looked up here.
DWORD attributes_of(const struct stat& info, const std::filesystem::path& host_path, std::optional<bool> is_link,
                    FolderAttributeLookup* lookup) {
  bool folder = S_ISDIR(info.st_mode);
  DWORD attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : 0;
  // A file's read-only attribute is its write permission; a folder's is stored.
  if (auto stored = lookup ? lookup->stored(host_path, info.st_dev) : stored_attributes(host_path, info.st_dev))
    attributes |= *stored & (folder ? kStoredAttributes : kStoredAttributes & ~FILE_ATTRIBUTE_READONLY);
  else if (!folder)
    attributes |= FILE_ATTRIBUTE_ARCHIVE;
  if (read_only(info) && !folder) attributes |= FILE_ATTRIBUTE_READONLY;
  auto name = host_path.filename().string();
  // Dot files count as hidden, as on the host: ".profile" is, while "." and ".." are not.
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  // Callers that walk folders must know a link from what it points at.
  if (!is_link) {
    struct stat link {};
    is_link = lstat(host_path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  }
  if (*is_link) attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is used just when nothing else was set.
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

// One second and 500 ns after 1970 becomes the epoch constant plus 10,000,005. Times before 1601
// have no FILETIME and become 0; fractions below 100 ns are dropped.
FILETIME filetime_from_timespec(const struct timespec& time) {
  std::int64_t value = std::int64_t(time.tv_sec) * 10'000'000 + time.tv_nsec / 100 + kUnixEpochAsFiletime;
  if (value < 0) value = 0;
  return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFF), static_cast<DWORD>(std::uint64_t(value) >> 32)};
}

struct timespec timespec_from_filetime(const FILETIME& time) {
  std::int64_t value = std::int64_t((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  value -= kUnixEpochAsFiletime;
  struct timespec result {};
  result.tv_sec = value / 10'000'000;
  result.tv_nsec = (value % 10'000'000) * 100;
  // Division rounds toward zero, so times before 1970 can leave a negative remainder, which
  // timespec does not allow. 100 ns before 1970 is value -1: 0 s and -100 ns, turned into -1 s and
  // 999,999,900 ns.
  if (result.tv_nsec < 0) {
    result.tv_nsec += 1'000'000'000;
    --result.tv_sec;
  }
  return result;
}

}  // namespace norv::platform

using namespace norv::platform;

// Port names and device names are tried before the name is taken as a path. For files, the checks
// that need no descriptor come first, then the open, the share claim and last the truncation, so
// that a refused open leaves the contents of an existing file alone.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share_mode, LPSECURITY_ATTRIBUTES,
                   DWORD disposition, DWORD flags, HANDLE) {
  if (name == nullptr) return fail(ERROR_INVALID_PARAMETER);
  if (const int port = norv::parport::port_name_number(name)) return norv::parport::open_port(port, access, flags);
  std::string service;
  int unit = 0;
  if (norv::driver::parse_device_name(name, service, unit)) return norv::driver::open_device(service, unit, flags);
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return fail(ERROR_INVALID_PARAMETER);
  unsigned rights = rights_of(access);
  // Truncating is a write, so this disposition needs write access.
  if (disposition == TRUNCATE_EXISTING && !(rights & kShareWrite)) return fail(ERROR_INVALID_PARAMETER);
  DWORD error = ERROR_SUCCESS;
  HostStatus known;
  auto host = to_host_path(name, &error, &known);
  if (!host) return fail(error);

  struct stat info {};
  bool existed = host_status(*host, known, true, info);
  if (existed && S_ISDIR(info.st_mode)) {
    // Folders open only for their information, and only with backup semantics.
    if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || (rights & kShareWrite) || disposition == CREATE_NEW ||
        disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)
      return fail(disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
    int fd = open(host->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(win32_error_from_errno(errno, *host));
    // Folders make no share claim, hence no marker descriptor.
    auto folder = std::make_shared<FileObject>(fd, -1);
    folder->host_path = *host;
    SetLastError(disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle_insert(folder);
  }
  if (existed && disposition == CREATE_NEW) return fail(ERROR_FILE_EXISTS);
  // Past this check, a file that does not exist is one that the disposition allows to be created.
  if (!existed && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING))
    return fail(win32_error_from_errno(ENOENT, *host, known));
  bool truncating = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  // Nothing on a CD-ROM drive can be written, made or removed.
  if (((rights & kShareWrite) || truncating || !existed || (flags & FILE_FLAG_DELETE_ON_CLOSE)) &&
      on_read_only_drive(name))
    return fail(ERROR_ACCESS_DENIED);
  // The read-only attribute is the file's lack of write permission; it holds even for root.
  if (existed && read_only(info) && ((rights & kShareWrite) || truncating || (flags & FILE_FLAG_DELETE_ON_CLOSE)))
    return fail(ERROR_ACCESS_DENIED);

  // A write-only open of a regular file is made readable too where the file allows it, so that
  // its own descriptor can carry the share-mode markers (a read lock needs a readable
  // descriptor) instead of a second one opened through /proc for every open; the handle still
  // refuses reads.
  const bool write_only = (rights & kShareWrite) && !(rights & kShareRead);
  // A file still to be created will be a regular one. An existing pipe or device is not widened to
  // read-write.
  const bool regular = !existed || S_ISREG(info.st_mode);
  int access_flags = O_RDONLY;
  if ((rights & kShareRead) && (rights & kShareWrite)) access_flags = O_RDWR;
  else if (write_only) access_flags = regular ? O_RDWR : O_WRONLY;
  int open_flags = O_CLOEXEC | O_NOCTTY;
  if (!existed) open_flags |= O_CREAT | (disposition == CREATE_NEW ? O_EXCL : 0);
  // The mode matters only for a file created here, and the umask still applies. A new file with
  // mode 0444 can be written through this handle all the same, because the mode is checked at
  // later opens.
  mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  auto open_file = [&] {
    int opened = open(host->c_str(), open_flags | access_flags, mode);
    if (opened < 0 && errno == EEXIST && disposition != CREATE_NEW) {
      existed = true;  // created by someone else meanwhile
      open_flags &= ~(O_CREAT | O_EXCL);
      opened = open(host->c_str(), open_flags | access_flags);
    }
    return opened;
  };
  int fd = open_file();
  // If the file refuses writing too, the second attempt fails as well, and its error is the one
  // reported.
  if (fd < 0 && (errno == EACCES || errno == EPERM) && write_only && access_flags == O_RDWR) {
    access_flags = O_WRONLY;  // a file its owner may write but not read
    fd = open_file();
  }
  if (fd < 0) return fail(win32_error_from_errno(errno, *host));

  int share_fd = -1;
  if (rights != 0) {
    int marker_fd = fd;
    // A write-only descriptor cannot hold the read lock that marks the share, so a second
    // descriptor does it.
    if (access_flags == O_WRONLY) marker_fd = share_fd = open_share_descriptor(fd);
    if (marker_fd >= 0 && !claim_share(marker_fd, rights, share_mode, access_flags == O_RDWR && marker_fd == fd)) {
      // No FileObject owns the descriptors yet, so they are closed by hand.
      if (share_fd >= 0) close(share_fd);
      close(fd);
      return fail(ERROR_SHARING_VIOLATION);
    }
  }
  // From here the object owns both descriptors, and an early return closes them through its
  // destructor.
  auto file = std::make_shared<FileObject>(fd, share_fd);
  file->host_path = *host;
  // The handle's rights are kept apart from the descriptor's, which may be readable although the
  // caller asked for writing alone. ReadFile and WriteFile check these flags.
  file->can_read = (rights & kShareRead) != 0;
  file->can_write = (rights & kShareWrite) != 0;
  file->delete_on_close = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  // Done here and not with O_TRUNC, which would empty the file before the share claim could be
  // refused.
  if (truncating && existed && ftruncate(fd, 0) != 0) return fail(win32_error_from_errno(errno));
  if (flags & FILE_FLAG_NO_BUFFERING) {
    // Not every file system takes O_DIRECT; reads then go through the cache.
    file->direct = enable_direct_io(fd);
  }
  // The last error is set on success too: it is how a caller learns whether CREATE_ALWAYS or
  // OPEN_ALWAYS found the file already there.
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                        : ERROR_SUCCESS);
  return handle_insert(file);
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD to_read, LPDWORD read_count, OVERLAPPED* overlapped) {
  // Cleared before the checks, so that a refused call reports 0 bytes.
  if (read_count) *read_count = 0;
  if (std::dynamic_pointer_cast<norv::parport::PortObject>(handle_lookup(handle))) return fail_bool(ERROR_INVALID_FUNCTION);
  auto file = file_of(handle);
  if (!file) return FALSE;
  if (overlapped) return fail_bool(ERROR_NOT_SUPPORTED);
  if (!file->can_read) return fail_bool(ERROR_ACCESS_DENIED);
  if (buffer == nullptr && to_read > 0) return fail_bool(ERROR_NOACCESS);
  // Asked after the other checks, so calls refused for their handle or arguments do not use up the
  // countdown.
  if (read_should_fail(file->host_path)) return fail_bool(ERROR_CRC);
  auto* bytes = static_cast<char*>(buffer);
  DWORD total = 0;
  // The host may deliver less than was asked for, so reading goes on until the request is filled,
  // the file ends or an error comes. A signal that interrupts a read just repeats it.
  while (total < to_read) {
    ssize_t n = read(file->fd, bytes + total, to_read - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EINVAL && file->direct) {
      // A read the device cannot do unbuffered (alignment): go on through the cache.
      fcntl(file->fd, F_SETFL, fcntl(file->fd, F_GETFL) & ~O_DIRECT);
      // Clearing the flag limits this to one retry: a second EINVAL is reported as an error. The
      // handle stays on the cached path from then on.
      file->direct = false;
      continue;
    }
    if (n < 0) {
      // Bytes read before the error are still reported, and the file position has moved past them.
      if (read_count) *read_count = total;
      return fail_bool(win32_error_from_errno(errno));
    }
    if (n == 0) break;  // end of file: a short count, and success
    total += static_cast<DWORD>(n);
  }
  if (read_count) *read_count = total;
  return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD to_write, LPDWORD written, OVERLAPPED* overlapped) {
  if (written) *written = 0;
  // Port objects do their own writing, including any overlapped request; files refuse those below.
  if (auto port = std::dynamic_pointer_cast<norv::parport::PortObject>(handle_lookup(handle)))
    return port->write(buffer, to_write, written, overlapped);
  auto file = file_of(handle);
  if (!file) return FALSE;
  if (overlapped) return fail_bool(ERROR_NOT_SUPPORTED);
  if (!file->can_write) return fail_bool(ERROR_ACCESS_DENIED);
  if (buffer == nullptr && to_write > 0) return fail_bool(ERROR_NOACCESS);
  if (write_should_fail(file->host_path)) return fail_bool(ERROR_DISK_FULL);
  const auto* bytes = static_cast<const char*>(buffer);
  DWORD total = 0;
  // Continues after short writes. A request for 0 bytes skips the loop and succeeds without
  // touching the file.
  while (total < to_write) {
    ssize_t n = write(file->fd, bytes + total, to_write - total);
    if (n < 0 && errno == EINTR) continue;
    // The same single fallback to the cache as in ReadFile.
    if (n < 0 && errno == EINVAL && file->direct) {
      fcntl(file->fd, F_SETFL, fcntl(file->fd, F_GETFL) & ~O_DIRECT);
      file->direct = false;
      continue;
    }
    // A write that takes nothing is reported as a full disk; repeating it could loop without end.
    if (n <= 0) {
      if (written) *written = total;
      return fail_bool(n == 0 ? ERROR_DISK_FULL : win32_error_from_errno(errno));
    }
    total += static_cast<DWORD>(n);
  }
  if (written) *written = total;
  return TRUE;
}

// Works out the absolute target before moving, so a refused move leaves the position as it was.
// From position 10, a distance of -20 gives -10 and ERROR_NEGATIVE_SEEK. A target beyond the end
// is allowed and does not change the file's size.
BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, LARGE_INTEGER* new_position, DWORD method) {
  auto file = file_of(handle);
  if (!file) return FALSE;
  off_t base;
  switch (method) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = lseek(file->fd, 0, SEEK_CUR); break;
    case FILE_END: {
      // The size comes from fstat because seeking to the end would already move the position.
      struct stat info {};
      if (fstat(file->fd, &info) != 0) return fail_bool(win32_error_from_errno(errno));
      base = info.st_size;
      break;
    }
    default: return fail_bool(ERROR_INVALID_PARAMETER);
  }
  // Only the lseek of FILE_CURRENT can leave a negative base, for example on a pipe, so errno is
  // still its own.
  if (base < 0) return fail_bool(win32_error_from_errno(errno));
  std::int64_t target = std::int64_t(base) + distance.QuadPart;
  if (target < 0) return fail_bool(ERROR_NEGATIVE_SEEK);
  if (lseek(file->fd, off_t(target), SEEK_SET) < 0) return fail_bool(win32_error_from_errno(errno));
  if (new_position) new_position->QuadPart = target;
  return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distance_high, DWORD method) {
  // The two halves are joined as unsigned values so that the low one is not sign-extended: high 0
  // and low 0xFFFFFFFF mean 4,294,967,295, while the same low half without a high part means -1.
  LARGE_INTEGER move;
  // Without a high part the distance is a signed 32-bit value.
  move.QuadPart = distance_high ? std::int64_t((std::uint64_t(std::uint32_t(*distance_high)) << 32) |
                                               std::uint32_t(distance))
                                : std::int64_t(distance);
  LARGE_INTEGER position;
  if (!SetFilePointerEx(handle, move, &position, method)) return INVALID_SET_FILE_POINTER;
  if (distance_high) {
    *distance_high = LONG(position.QuadPart >> 32);
  } else if (position.QuadPart > 0xFFFFFFFFll) {
    // A position above 32 bits cannot be returned without a place for its high part.
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // Callers tell a position of 0xFFFFFFFF from a failure by the last error.
  SetLastError(ERROR_SUCCESS);
  return DWORD(position.QuadPart & 0xFFFFFFFF);
}

BOOL GetFileSizeEx(HANDLE handle, LARGE_INTEGER* size) {
  auto file = file_of(handle);
  if (!file) return FALSE;
  struct stat info {};
  if (fstat(file->fd, &info) != 0) return fail_bool(win32_error_from_errno(errno));
  if (size) size->QuadPart = info.st_size;
  return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD size_high) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle, &size)) return INVALID_FILE_SIZE;
  if (size_high) *size_high = DWORD(std::uint64_t(size.QuadPart) >> 32);
  // A low half of 0xFFFFFFFF equals INVALID_FILE_SIZE, as with a size of 0x1FFFFFFFF; the cleared
  // last error tells it from a failure.
  SetLastError(ERROR_SUCCESS);
  return DWORD(size.QuadPart & 0xFFFFFFFF);
}

BOOL SetEndOfFile(HANDLE handle) {
  auto file = file_of(handle);
  if (!file) return FALSE;
  if (!file->can_write) return fail_bool(ERROR_ACCESS_DENIED);
  // The current position becomes the size. In a file of 100 bytes, position 40 cuts it to 40, and
  // position 150 extends it with zero bytes.
  off_t here = lseek(file->fd, 0, SEEK_CUR);
  if (here < 0 || ftruncate(file->fd, here) != 0) return fail_bool(win32_error_from_errno(errno));
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
  auto file = file_of(handle);
  if (!file) return FALSE;
  if (!file->can_write) return fail_bool(ERROR_ACCESS_DENIED);
  if (fsync(file->fd) != 0) return fail_bool(win32_error_from_errno(errno));
  return TRUE;
}

DWORD GetFileType(HANDLE handle) {
  auto file = file_of(handle);
  // Folders opened by CreateFileA are FileObjects too and count as disk files.
  return file ? FILE_TYPE_DISK : FILE_TYPE_UNKNOWN;
}

BOOL GetFileTime(HANDLE handle, FILETIME* creation, FILETIME* last_access, FILETIME* last_write) {
  auto file = file_of(handle);
  if (!file) return FALSE;
  struct stat info {};
  if (fstat(file->fd, &info) != 0) return fail_bool(win32_error_from_errno(errno));
  // The host keeps no creation time; the last change of the file's status stands for it.
  if (creation) *creation = filetime_from_timespec(info.st_ctim);
  if (last_access) *last_access = filetime_from_timespec(info.st_atim);
  if (last_write) *last_write = filetime_from_timespec(info.st_mtim);
  return TRUE;
}

BOOL SetFileTime(HANDLE handle, const FILETIME*, const FILETIME* last_access, const FILETIME* last_write) {
  auto file = file_of(handle);
  if (!file) return FALSE;
  struct timespec times[2];
  // UTIME_OMIT tells futimens to leave a time alone, so a null pointer means unchanged.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  if (last_access) times[0] = timespec_from_filetime(*last_access);
  if (last_write) times[1] = timespec_from_filetime(*last_write);
  if (futimens(file->fd, times) != 0) return fail_bool(win32_error_from_errno(errno));
  return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION information) {
  auto file = file_of(handle);
  if (!file) return FALSE;
  if (information == nullptr) return fail_bool(ERROR_INVALID_PARAMETER);
  struct stat info {};
  if (fstat(file->fd, &info) != 0) return fail_bool(win32_error_from_errno(errno));
  *information = {};
  // Size, times and mode come from the open descriptor, while stored attributes, the hidden flag
  // and the link check go by the path kept at the open.
  information->dwFileAttributes = attributes_of(info, file->host_path);
  information->ftCreationTime = filetime_from_timespec(info.st_ctim);
  information->ftLastAccessTime = filetime_from_timespec(info.st_atim);
  information->ftLastWriteTime = filetime_from_timespec(info.st_mtim);
  information->dwVolumeSerialNumber = DWORD(info.st_dev);
  // A size of 5,368,709,120 bytes is split into high 1 and low 1,073,741,824.
  information->nFileSizeHigh = DWORD(std::uint64_t(info.st_size) >> 32);
  information->nFileSizeLow = DWORD(std::uint64_t(info.st_size) & 0xFFFFFFFF);
  information->nNumberOfLinks = DWORD(info.st_nlink);
  // The inode number serves as the file index, so two handles on one file report the same index
  // and volume number.
  information->nFileIndexHigh = DWORD(std::uint64_t(info.st_ino) >> 32);
  information->nFileIndexLow = DWORD(std::uint64_t(info.st_ino) & 0xFFFFFFFF);
  return TRUE;
}
