#include "kernel/files/share_modes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace norv::platform {
namespace {

constexpr off_t kMarkerBase = 0x7FFFFFFF00000000;
constexpr int kMarkerCount = 6;

// Marker bytes "has R/W/D" and "denies R/W/D", in an order where the bytes an open places are
// next to each other for the usual opens (reading sharing reading, reading and writing sharing
// nothing or reading, writing alone), so that they are placed in one lock call.
constexpr int kHas[3] = {0, 3, 5};
constexpr int kDenies[3] = {4, 2, 1};

int bit_index(unsigned right) { return right == kShareRead ? 0 : right == kShareWrite ? 1 : 2; }

bool conflict(int error) { return error == EAGAIN || error == EACCES; }

// Locks the marker bytes [first, last] in one call: false when another open holds a lock there
// that this one's conflicts with (errno says so; a file system without locks is not a conflict).
bool lock_bytes(int fd, int first, int last, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kMarkerBase + first;
  lock.l_len = last - first + 1;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0 || !conflict(errno);
}

// True when another open description holds a byte of [first, last].
bool bytes_held_by_others(int fd, int first, int last) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kMarkerBase + first;
  lock.l_len = last - first + 1;
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

bool byte_held_by_others(int fd, int offset) { return bytes_held_by_others(fd, offset, offset); }

using MarkerSet = unsigned;  // bit n: marker byte n

MarkerSet marker(int offset) { return MarkerSet{1} << offset; }

}  // namespace

int open_share_descriptor(int fd) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

bool claim_share(int share_fd, unsigned access, unsigned share, bool writable) {
  // An open that shares nothing conflicts with every other open that has a right, and every such
  // open holds a "has" byte: one write lock over all the markers places it and checks the others
  // at once (it fails while anyone holds a marker, and makes every later open's placing fail).
  if ((share & (kShareRead | kShareWrite | kShareDelete)) == 0 && access != 0 && writable)
    return lock_bytes(share_fd, 0, kMarkerCount - 1, F_WRLCK);
  MarkerSet placed = 0, checked = 0;
  for (unsigned right : {kShareRead, kShareWrite, kShareDelete}) {
    const int index = bit_index(right);
    if (access & right) placed |= marker(kHas[index]), checked |= marker(kDenies[index]);
    if (!(share & right)) placed |= marker(kDenies[index]), checked |= marker(kHas[index]);
  }
  // Each run of adjacent bytes is read-locked in one call, and one look over the whole checked
  // span answers the usual case where nobody else holds anything there; only a hit is looked at
  // byte by byte. A placing that fails met an open that shares nothing.
  for (int first = 0; first < kMarkerCount;) {
    if (!(placed & marker(first))) {
      ++first;
      continue;
    }
    int last = first;
    while (last + 1 < kMarkerCount && (placed & marker(last + 1))) ++last;
    if (!lock_bytes(share_fd, first, last, F_RDLCK)) return false;
    first = last + 1;
  }
  if (checked == 0) return true;
  const int lowest = __builtin_ctz(checked);
  const int highest = 31 - __builtin_clz(checked);
  if (!bytes_held_by_others(share_fd, lowest, highest)) return true;
  for (int offset = lowest; offset <= highest; ++offset)
    if ((checked & marker(offset)) && byte_held_by_others(share_fd, offset)) return false;
  return true;
}

bool access_denied_by_others(const std::filesystem::path& host_path, unsigned access) {
  int fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  bool denied = false;
  for (unsigned right : {kShareRead, kShareWrite, kShareDelete})
    if ((access & right) && byte_held_by_others(fd, kDenies[bit_index(right)])) denied = true;
  close(fd);
  return denied;
}

}  // namespace norv::platform
