/*
 * Serves positioned reads and writes of a byte array straight from an owned file descriptor and
 * turns failed host calls into STG_E_ codes. Reads and writes carry their own offset, so the
 * object keeps no file position; its state is the descriptor and a reference count. Transfers loop
 * until the request is met, the file ends or an error occurs, and they report the bytes moved
 * before an error. The descriptor is closed when the last reference is released.
 */
#include "storage/file_lock_bytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace norv::platform::storage {

// Callers pass a fallback for errors without a case here: EIO becomes STG_E_READFAULT from ReadAt
// but STG_E_WRITEFAULT from WriteAt.
HRESULT hresult_from_errno(int error, HRESULT fallback) {
  switch (error) {
    case ENOENT: return STG_E_FILENOTFOUND;
    case ENOTDIR: return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM: return STG_E_ACCESSDENIED;
    case EROFS: return STG_E_DISKISWRITEPROTECTED;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return STG_E_MEDIUMFULL;
    case EMFILE:
    case ENFILE: return STG_E_TOOMANYOPENFILES;
    case ENOMEM: return STG_E_INSUFFICIENTMEMORY;
    case ENAMETOOLONG: return STG_E_INVALIDNAME;
    default: return fallback;
  }
}

ComRef<FileLockBytes> FileLockBytes::adopt_fd(int fd) { return ComRef<FileLockBytes>::adopt(new FileLockBytes(fd)); }

FileLockBytes::~FileLockBytes() {
  if (fd_ >= 0) ::close(fd_);
}

HRESULT FileLockBytes::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_ILockBytes) {
    *ppv = static_cast<ILockBytes*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG FileLockBytes::AddRef() { return ++refs_; }

ULONG FileLockBytes::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT FileLockBytes::ReadAt(ULARGE_INTEGER ulOffset, void* pv, ULONG cb, ULONG* pcbRead) {
  if (pv == nullptr && cb != 0) return STG_E_INVALIDPOINTER;
  // Beyond the largest off_t, the cast below could not hold the offset.
  if (ulOffset.QuadPart > static_cast<ULONGLONG>(std::numeric_limits<off_t>::max())) return STG_E_SEEKERROR;
  auto* out = static_cast<char*>(pv);
  ULONG done = 0;
  while (done < cb) {
    ssize_t n = ::pread(fd_, out + done, cb - done, static_cast<off_t>(ulOffset.QuadPart + done));
    // A signal that arrives before a byte was moved is no failure; the same range is asked for
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (pcbRead) *pcbRead = done;
      return hresult_from_errno(errno, STG_E_READFAULT);
    }
    // End of file is a success with a short count, which PendingImage::read relies on to fill the
    // rest with zeros.
    if (n == 0) break;
    done += static_cast<ULONG>(n);
  }
  if (pcbRead) *pcbRead = done;
  return S_OK;
}

HRESULT FileLockBytes::WriteAt(ULARGE_INTEGER ulOffset, const void* pv, ULONG cb, ULONG* pcbWritten) {
  if (pv == nullptr && cb != 0) return STG_E_INVALIDPOINTER;
  if (ulOffset.QuadPart > static_cast<ULONGLONG>(std::numeric_limits<off_t>::max())) return STG_E_SEEKERROR;
  const auto* in = static_cast<const char*>(pv);
  ULONG done = 0;
  while (done < cb) {
    ssize_t n = ::pwrite(fd_, in + done, cb - done, static_cast<off_t>(ulOffset.QuadPart + done));
    if (n < 0 && errno == EINTR) continue;
    // A write that moves nothing counts as a failure, since retrying it could loop forever. errno
    // is consulted for negative results only.
    if (n <= 0) {
      if (pcbWritten) *pcbWritten = done;
      return n < 0 ? hresult_from_errno(errno, STG_E_WRITEFAULT) : STG_E_WRITEFAULT;
    }
    done += static_cast<ULONG>(n);
  }
  if (pcbWritten) *pcbWritten = done;
  return S_OK;
}

HRESULT FileLockBytes::Flush() {
  if (::fsync(fd_) != 0) return hresult_from_errno(errno, STG_E_WRITEFAULT);
  return S_OK;
}

HRESULT FileLockBytes::SetSize(ULARGE_INTEGER cb) {
  if (cb.QuadPart > static_cast<ULONGLONG>(std::numeric_limits<off_t>::max())) return STG_E_MEDIUMFULL;
  // ftruncate also lengthens a file, and the added range reads as zeros.
  if (::ftruncate(fd_, static_cast<off_t>(cb.QuadPart)) != 0) return hresult_from_errno(errno, STG_E_WRITEFAULT);
  return S_OK;
}

HRESULT FileLockBytes::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }
HRESULT FileLockBytes::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT FileLockBytes::Stat(STATSTG* pstatstg, DWORD) {
  if (pstatstg == nullptr) return STG_E_INVALIDPOINTER;
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return hresult_from_errno(errno, STG_E_READFAULT);
  // Cleared only after fstat succeeded. The name stays null whatever the flags ask, so the caller
  // has none to free.
  std::memset(pstatstg, 0, sizeof(*pstatstg));
  pstatstg->type = STGTY_LOCKBYTES;
  pstatstg->cbSize.QuadPart = static_cast<ULONGLONG>(info.st_size);
  return S_OK;
}

}  // namespace norv::platform::storage
