#include "storage/share_locks.h"

#include "kernel/files/share_modes.h"
#include "win/storage.h"

namespace norv::platform::storage {

HRESULT lock_for_sharing(int fd, DWORD mode) {
  DWORD access = mode & 3;
  unsigned rights = 0;
  if (access != STGM_WRITE) rights |= kShareRead;
  if (access != STGM_READ) rights |= kShareWrite;
  unsigned shared = 0;
  switch (mode & 0x70) {
    case STGM_SHARE_EXCLUSIVE: shared = 0; break;
    case STGM_SHARE_DENY_WRITE: shared = kShareRead; break;
    case STGM_SHARE_DENY_READ: shared = kShareWrite; break;
    default: shared = kShareRead | kShareWrite; break;  // STGM_SHARE_DENY_NONE, or none given
  }
  // Delete is never shared: an open compound file is not deleted or renamed under its user.
  return claim_share(fd, rights, shared) ? S_OK : STG_E_SHAREVIOLATION;
}

}  // namespace norv::platform::storage
