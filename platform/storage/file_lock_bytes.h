// The byte array of a compound file on the host: ILockBytes over a POSIX file descriptor.
#pragma once

#include <atomic>

#include "storage/com_ref.h"
#include "win/storage.h"

namespace norv::platform::storage {

class FileLockBytes final : public ILockBytes {
 public:
  // Owns fd from now on and closes it when the last reference goes.
  static ComRef<FileLockBytes> adopt_fd(int fd);
  int fd() const { return fd_; }

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT ReadAt(ULARGE_INTEGER ulOffset, void* pv, ULONG cb, ULONG* pcbRead) override;
  HRESULT WriteAt(ULARGE_INTEGER ulOffset, const void* pv, ULONG cb, ULONG* pcbWritten) override;
  HRESULT Flush() override;
  HRESULT SetSize(ULARGE_INTEGER cb) override;
  HRESULT LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override;
  HRESULT UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override;
  HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;

 private:
  explicit FileLockBytes(int fd) : fd_(fd) {}
  ~FileLockBytes();

  std::atomic<ULONG> refs_{1};
  int fd_;
};

// The STG_E_ code for a failed host call (errno).
HRESULT hresult_from_errno(int error, HRESULT fallback);

}  // namespace norv::platform::storage
