// The runtime library's descriptor calls (_open family) and the 16-bit _l calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "kernel/files/path_map.h"
#include "win/crt.h"
#include "win/file.h"

namespace norv::platform {
namespace {

// Runs the C runtime's descriptor calls on POSIX descriptors, and the _l calls on the layer's
// Win32 file calls. Paths given to _open and _access are mapped to host paths first, while the
// folder calls and _unlink go through Win32 functions whose last error is turned into errno. A
// shared table remembers which descriptors are in text mode: _open and _setmode fill it, _read and
// _write consult it to translate line ends, and _close clears the entry. Descriptors and HFILE
// values are different things and cannot be mixed.
constexpr char kCtrlZ = 0x1A;

// Descriptors opened in text mode.
struct TextModes {
  // Guards the set, since different threads may open, read and close descriptors at the same time.
  std::mutex lock;
  std::unordered_set<int> text;
};
TextModes& modes() {
  // Allocated once and never destroyed, so descriptor calls made while static objects are being
  // torn down still find a live table.
  static auto* table = new TextModes;
  return *table;
}
bool is_text(int fd) {
  auto& m = modes();
  std::lock_guard guard(m.lock);
  return m.text.count(fd) != 0;
}
void set_text(int fd, bool text) {
  auto& m = modes();
  std::lock_guard guard(m.lock);
  if (text)
    m.text.insert(fd);
  else
    m.text.erase(fd);
}

// Several Win32 codes share one errno value, and a code not listed becomes EINVAL, so a caller
// that needs a finer answer must test the code itself first, as _rmdir does.
int errno_from_win32(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_NAME: case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_ACCESS_DENIED: case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_FILE_EXISTS: case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    default: return EINVAL;
  }
}

// On failure errno is already set and *host is untouched, so callers just return -1.
bool host_path(const char* path, std::filesystem::path* host) {
  if (path == nullptr) {
    errno = EINVAL;
    return false;
  }
  DWORD error = ERROR_SUCCESS;
  auto mapped = to_host_path(path, &error);
  if (!mapped) {
    errno = errno_from_win32(error);
    return false;
  }
  *host = *mapped;
  return true;
}

// write may take only part of the data, so the loop goes on from where it stopped and retries when
// a signal interrupts it. A result of 0 counts as failure, as it would otherwise loop for ever.
// After a failure, part of the data may already be in the file.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

}  // namespace
}  // namespace norv::platform

using namespace norv::platform;

int _open(const char* path, int flags, ...) {
  int permission = _S_IREAD | _S_IWRITE;
  if (flags & _O_CREAT) {
    va_list arguments;
    va_start(arguments, flags);
    // Read only with _O_CREAT: without that flag the caller need not pass the argument, and
    // fetching a missing one is undefined.
    permission = va_arg(arguments, int);
    va_end(arguments);
  }
  std::filesystem::path host;
  if (!host_path(path, &host)) return -1;
  int host_flags = O_CLOEXEC | O_NOCTTY;
  switch (flags & 3) {
    case _O_WRONLY: host_flags |= O_WRONLY; break;
    case _O_RDWR: host_flags |= O_RDWR; break;
    default: host_flags |= O_RDONLY; break;
  }
  if (flags & _O_APPEND) host_flags |= O_APPEND;
  if (flags & _O_CREAT) host_flags |= O_CREAT;
  if (flags & _O_TRUNC) host_flags |= O_TRUNC;
  if (flags & _O_EXCL) host_flags |= O_EXCL;
  // Only the write bit matters: without it a new file gets 0444 and is later refused for writing
  // by the check below. The process's umask still applies.
  mode_t mode = (permission & _S_IWRITE) ? 0666 : 0444;
  struct stat info {};
  // A read-only file refuses writing even to root, as on Windows.
  if ((flags & 3) != _O_RDONLY && stat(host.c_str(), &info) == 0 &&
      (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    errno = EACCES;
    return -1;
  }
  int fd = open(host.c_str(), host_flags, mode);
  if (fd < 0) return -1;
  // Text is the default, so a caller that wants the bytes unchanged must pass _O_BINARY.
  set_text(fd, !(flags & _O_BINARY));
  return fd;
}

int _creat(const char* path, int permission) {
  return _open(path, _O_CREAT | _O_TRUNC | _O_RDWR, permission);
}

int _close(int fd) {
  // Cleared before the close: once closed, the number can be handed to another thread's _open,
  // whose new text mark would then be erased.
  set_text(fd, false);
  return close(fd);
}

// Translates in place, which works because the kept bytes never outnumber those already examined.
// The result counts the bytes after translation, so it can be below `count` before the end of the
// file: "a\r\nb" reads 4 bytes and returns 3.
int _read(int fd, void* buffer, unsigned count) {
  auto* out = static_cast<char*>(buffer);
  ssize_t n;
  do {
    n = read(fd, out, count);
  } while (n < 0 && errno == EINTR);
  if (n <= 0 || !is_text(fd)) return int(n);
  // Text mode: CR LF becomes LF, and Ctrl-Z ends the file.
  std::size_t length = std::size_t(n), kept = 0;
  for (std::size_t i = 0; i < length; ++i) {
    char c = out[i];
    if (c == kCtrlZ) {
      // Steps back onto the Ctrl-Z itself, so the next read meets it again and returns 0. With 10
      // bytes read and Ctrl-Z at index 3, the move is 3 - 10 = -7.
      lseek(fd, off_t(i) - off_t(length), SEEK_CUR);
      break;
    }
    if (c == '\r') {
      if (i + 1 < length) {
        if (out[i + 1] == '\n') continue;
      } else {
        // The CR ends the buffer: look at the next byte in the file.
        char next = 0;
        if (read(fd, &next, 1) == 1) {
          if (next == '\n') {
            // The one-byte read has already consumed the LF, so the pair is stored here as a
            // single LF and the next call starts after it.
            out[kept++] = '\n';
            continue;
          }
          // Any other byte belongs to the next read, so it is put back and the lone CR is kept.
          lseek(fd, -1, SEEK_CUR);
        }
      }
    }
    out[kept++] = c;
  }
  return int(kept);
}

int _write(int fd, const void* buffer, unsigned count) {
  const auto* in = static_cast<const char*>(buffer);
  if (!is_text(fd)) return write_all(fd, in, count) ? int(count) : -1;
  std::vector<char> converted;
  converted.reserve(count + count / 8);
  for (unsigned i = 0; i < count; ++i) {
    // Each LF gains a CR, even one that already has it: "\r\n" is written as "\r\r\n".
    if (in[i] == '\n') converted.push_back('\r');
    converted.push_back(in[i]);
  }
  // Reports the caller's count, not the longer converted one: "a\n" puts 3 bytes in the file and
  // returns 2.
  return write_all(fd, converted.data(), converted.size()) ? int(count) : -1;
}

// Offsets are bytes in the file, so in text mode they also count the CRs that _read drops.
long _lseek(int fd, long offset, int origin) { return long(lseek(fd, offset, origin)); }
long _tell(int fd) { return long(lseek(fd, 0, SEEK_CUR)); }

long _filelength(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 ? long(info.st_size) : -1L;
}

int _eof(int fd) {
  off_t here = lseek(fd, 0, SEEK_CUR);
  struct stat info {};
  if (here < 0 || fstat(fd, &info) != 0) return -1;
  return here >= info.st_size ? 1 : 0;
}

int _commit(int fd) { return fsync(fd); }

int _setmode(int fd, int mode) {
  // Fails for a number that is not open, so no mode is recorded for a descriptor that does not
  // exist.
  if (fcntl(fd, F_GETFD) < 0) return -1;
  bool was_text = is_text(fd);
  if (mode == _O_TEXT || mode == _O_BINARY)
    set_text(fd, mode == _O_TEXT);
  else {
    errno = EINVAL;
    return -1;
  }
  return was_text ? _O_TEXT : _O_BINARY;
}

int _access(const char* path, int mode) {
  std::filesystem::path host;
  if (!host_path(path, &host)) return -1;
  struct stat info {};
  if (stat(host.c_str(), &info) != 0) return -1;
  // Tests the permission bits, as _open does, so root also sees a read-only file as unwritable.
  // Folders are exempt, and a mode without bit 2 asks only whether the path exists.
  if ((mode & 2) && !S_ISDIR(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    errno = EACCES;
    return -1;
  }
  return 0;
}

int _unlink(const char* path) {
  if (DeleteFileA(path)) return 0;
  errno = errno_from_win32(GetLastError());
  return -1;
}

int _mkdir(const char* path) {
  if (CreateDirectoryA(path, nullptr)) return 0;
  errno = errno_from_win32(GetLastError());
  return -1;
}

int _rmdir(const char* path) {
  if (RemoveDirectoryA(path)) return 0;
  DWORD error = GetLastError();
  errno = error == ERROR_DIR_NOT_EMPTY ? ENOTEMPTY : errno_from_win32(error);
  return -1;
}

int _chdir(const char* path) {
  if (SetCurrentDirectoryA(path)) return 0;
  errno = errno_from_win32(GetLastError());
  return -1;
}

int _chdrive(int drive) {
  // The drive's root: no per-drive current folder is kept.
  const char root[] = {char('A' + drive - 1), ':', '\\', '\0'};
  // Drive 1 is A, so 3 gives "C:\\". The range is tested before the string built above is used.
  if (drive >= 1 && drive <= 26 && SetCurrentDirectoryA(root)) return 0;
  errno = EACCES;
  return -1;
}

char* _getcwd(char* buffer, int size) {
  DWORD needed = GetCurrentDirectoryA(0, nullptr);
  if (needed == 0) return nullptr;
  // With no buffer given, one is allocated that is at least as large as `size` and the path need;
  // the caller releases it with free.
  if (buffer == nullptr) {
    std::size_t length = std::max<std::size_t>(needed, size > 0 ? std::size_t(size) : 0);
    buffer = static_cast<char*>(std::malloc(length));
    if (buffer == nullptr) {
      errno = ENOMEM;
      return nullptr;
    }
    size = int(length);
  }
  // `needed` includes the terminating NUL, so a buffer of exactly the path's length is refused.
  if (size <= 0 || DWORD(size) < needed) {
    errno = ERANGE;
    return nullptr;
  }
  GetCurrentDirectoryA(DWORD(size), buffer);
  return buffer;
}

// ---- 16-bit calls --------------------------------------------------------------------------

HFILE _lopen(LPCSTR path, int mode) {
  DWORD access = (mode & 3) == OF_WRITE ? GENERIC_WRITE
                 : (mode & 3) == OF_READWRITE ? GENERIC_READ | GENERIC_WRITE
                                              : GENERIC_READ;
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  // Bits 4 to 6 hold the sharing mode; a value not listed shares both reading and writing.
  switch (mode & 0x70) {
    case OF_SHARE_EXCLUSIVE: share = 0; break;
    case OF_SHARE_DENY_WRITE: share = FILE_SHARE_READ; break;
    case OF_SHARE_DENY_READ: share = FILE_SHARE_WRITE; break;
    default: break;
  }
  HANDLE file = CreateFileA(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? HFILE_ERROR : HFILE(reinterpret_cast<std::intptr_t>(file));
}

HFILE _lcreat(LPCSTR path, int attributes) {
  // An existing file is emptied. Of the attributes only read-only is passed on.
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            CREATE_ALWAYS, DWORD(attributes) & FILE_ATTRIBUTE_READONLY, nullptr);
  return file == INVALID_HANDLE_VALUE ? HFILE_ERROR : HFILE(reinterpret_cast<std::intptr_t>(file));
}

namespace {
// Undoes the narrowing done by _lopen and _lcreat, so a handle's value must fit in an HFILE.
HANDLE handle_of(HFILE file) { return reinterpret_cast<HANDLE>(std::intptr_t(file)); }
}  // namespace

UINT _lread(HFILE file, LPVOID buffer, UINT count) {
  DWORD read_count = 0;
  return ReadFile(handle_of(file), buffer, count, &read_count, nullptr) ? read_count : UINT(HFILE_ERROR);
}

UINT _lwrite(HFILE file, LPCSTR buffer, UINT count) {
  DWORD written = 0;
  if (count == 0) {
    // Writing nothing cuts the file at the pointer, as the 16-bit call did.
    return SetEndOfFile(handle_of(file)) ? 0 : UINT(HFILE_ERROR);
  }
  return WriteFile(handle_of(file), buffer, count, &written, nullptr) ? written : UINT(HFILE_ERROR);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  DWORD position = SetFilePointer(handle_of(file), offset, nullptr, DWORD(origin));
  // The failure value can also be a real position, so the last error decides between them.
  return position == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS ? HFILE_ERROR : LONG(position);
}

HFILE _lclose(HFILE file) { return CloseHandle(handle_of(file)) ? 0 : HFILE_ERROR; }
