#include "kernel/files/share_modes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace norv::platform {
namespace {

constexpr off_t kMarkerBase = 0x7FFFFFFF00000000;
// Byte offsets: "has read/write/delete" then "denies read/write/delete".
constexpr int kHasOffset = 0;
constexpr int kDeniesOffset = 3;

int bit_index(unsigned right) { return right == kShareRead ? 0 : right == kShareWrite ? 1 : 2; }

bool lock_byte(int fd, int offset) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kMarkerBase + offset;
  lock.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// True when another open description holds the byte.
bool byte_held_by_others(int fd, int offset) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kMarkerBase + offset;
  lock.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

}  // namespace

int open_share_descriptor(int fd) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

bool claim_share(int share_fd, unsigned access, unsigned share) {
  for (unsigned right : {kShareRead, kShareWrite, kShareDelete}) {
    if (access & right) lock_byte(share_fd, kHasOffset + bit_index(right));
    if (!(share & right)) lock_byte(share_fd, kDeniesOffset + bit_index(right));
  }
  for (unsigned right : {kShareRead, kShareWrite, kShareDelete}) {
    if ((access & right) && byte_held_by_others(share_fd, kDeniesOffset + bit_index(right)))
      return false;
    if (!(share & right) && byte_held_by_others(share_fd, kHasOffset + bit_index(right)))
      return false;
  }
  return true;
}

bool access_denied_by_others(const std::filesystem::path& host_path, unsigned access) {
  int fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  bool denied = false;
  for (unsigned right : {kShareRead, kShareWrite, kShareDelete})
    if ((access & right) && byte_held_by_others(fd, kDeniesOffset + bit_index(right))) denied = true;
  close(fd);
  return denied;
}

}  // namespace norv::platform
