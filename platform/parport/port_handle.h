// The handle behind CreateFileA("LPTn") and "\\.\LPTn": one port, the handle's alone (between
// every process of the machine, through a lock file under NORV_ROOT, and through the back-end's
// own claim), taking bytes as a printer does. A handle opened with FILE_FLAG_OVERLAPPED writes
// asynchronously: WriteFile answers ERROR_IO_PENDING and the request runs on a thread of its
// own until its bytes went, it fails, or the handle closes (ERROR_OPERATION_ABORTED).
#pragma once

#include <atomic>
#include <memory>

#include "core/handle_table.h"
#include "parport/parport_backend.h"
#include "win/file.h"

namespace norv::parport {

// The LPT number that a CreateFileA name stands for ("LPT1", "lpt1:", "\\.\LPT1"), else 0.
int port_name_number(const char* name);

// CreateFileA of a port name: the handle, or INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND
// (no such port) or ERROR_ACCESS_DENIED (busy or forbidden).
HANDLE open_port(int number, DWORD access, DWORD flags);

// CancelIo on a port handle: a write in flight ends with ERROR_OPERATION_ABORTED.
BOOL cancel_port_io(HANDLE file);

class PortObject final : public platform::KernelObject {
 public:
  PortObject(std::unique_ptr<PortClaim> claim, int lock_fd, bool can_write, bool overlapped);
  ~PortObject() override;
  PortObject(const PortObject&) = delete;
  PortObject& operator=(const PortObject&) = delete;
  const char* kind() const override { return "printer port"; }

  BOOL write(const void* bytes, DWORD count, DWORD* written, OVERLAPPED* overlapped);
  BOOL overlapped_result(OVERLAPPED* overlapped, DWORD* transferred, BOOL wait);
  void cancel_io();

 private:
  static DWORD run_request(LPVOID self);
  void finish_request();

  std::unique_ptr<PortClaim> claim_;
  int lock_fd_;
  bool can_write_;
  bool overlapped_;

  // The request in flight (one at a time; a further write waits for it).
  HANDLE thread_ = nullptr;
  HANDLE done_ = nullptr;  // manual reset, set when no request runs
  OVERLAPPED* request_ = nullptr;
  const BYTE* request_bytes_ = nullptr;
  DWORD request_count_ = 0;
  std::atomic<bool> pending_{false};
  std::atomic<bool> cancel_{false};
};

}  // namespace norv::parport
