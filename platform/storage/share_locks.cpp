#include "storage/share_locks.h"

#include <fcntl.h>

#include <cerrno>

#include "storage/file_lock_bytes.h"
#include "win/storage.h"

namespace norv::platform::storage {

namespace {

// One lock byte per fact, at the top of the offset range where no file reaches.
constexpr off_t kLockBase = 0x7FFFFFFFFFFFFF00;
enum : off_t { kReads = 0, kWrites = 1, kDeniesRead = 2, kDeniesWrite = 3 };

int set_lock(int fd, short type, off_t which) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockBase + which;
  lock.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &lock);
}

// True when another file description holds a lock on the byte.
bool held_by_other(int fd, off_t which) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockBase + which;
  lock.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

}  // namespace

HRESULT lock_for_sharing(int fd, DWORD mode) {
  DWORD access = mode & 3;
  DWORD share = mode & 0x70;
  bool reads = access != STGM_WRITE;
  bool writes = access != STGM_READ;
  bool deny_read = share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_READ;
  bool deny_write = share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_WRITE;

  // Take our own marks first, then look for conflicts: two opens racing each other then both
  // see the other and fail, rather than both succeeding.
  struct Mark {
    bool wanted;
    off_t which;
  };
  for (Mark mark : {Mark{reads, kReads}, Mark{writes, kWrites}, Mark{deny_read, kDeniesRead},
                    Mark{deny_write, kDeniesWrite}}) {
    if (mark.wanted && set_lock(fd, F_RDLCK, mark.which) != 0)
      return errno == EAGAIN || errno == EACCES ? STG_E_SHAREVIOLATION : hresult_from_errno(errno, STG_E_LOCKVIOLATION);
  }
  bool conflict = (reads && held_by_other(fd, kDeniesRead)) || (writes && held_by_other(fd, kDeniesWrite)) ||
                  (deny_read && held_by_other(fd, kReads)) || (deny_write && held_by_other(fd, kWrites));
  if (conflict) {
    for (off_t which : {kReads, kWrites, kDeniesRead, kDeniesWrite}) set_lock(fd, F_UNLCK, which);
    return STG_E_SHAREVIOLATION;
  }
  return S_OK;
}

}  // namespace norv::platform::storage
