/*
 * Opens a printer port by number and sends bytes to it, either in the caller's thread or on one
 * worker thread per overlapped request. open_port takes the lock file, then the back-end's claim,
 * and hands both to a PortObject. An overlapped write stores the request in members that
 * run_request reads, and finish_request must join that thread before those members or the claim
 * change. Results travel through the caller's OVERLAPPED, with done_ telling overlapped_result
 * when they are complete.
 */
#include "parport/port_handle.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>

#include "kernel/devices/device_object.h"
#include "norv/settings.h"
#include "win/thread.h"
#include "win/wait.h"

namespace norv::parport {
namespace {

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The machine-wide lock of one port: a lock file under NORV_ROOT, held while a handle is open.
int lock_port(int number) {
  std::error_code ignored;
  const auto folder = settings::root() / "Ports";
  std::filesystem::create_directories(folder, ignored);
  const auto path = folder / ("LPT" + std::to_string(number) + ".lock");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // A folder that could not be created shows up here, as the open then fails too.
  if (fd < 0) return -1;
  // flock belongs to the open file description, so a second open of the same port fails even
  // within this process. The lock lasts until the descriptor is closed; the file itself stays.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int port_name_number(const char* name) {
  if (name == nullptr) return 0;
  std::string text = name;
  // Drops the four characters of the device prefix, so "\\.\LPT1" continues as "LPT1".
  if (text.rfind("\\\\.\\", 0) == 0) text = text.substr(4);
  if (!text.empty() && text.back() == ':') text.pop_back();
  if (text.size() < 4 || text.size() > 5) return 0;
  if (std::toupper(static_cast<unsigned char>(text[0])) != 'L' ||
      std::toupper(static_cast<unsigned char>(text[1])) != 'P' ||
      std::toupper(static_cast<unsigned char>(text[2])) != 'T')
    return 0;
  int number = 0;
  for (std::size_t i = 3; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
    number = number * 10 + (text[i] - '0');
  }
  // "LPT10" gives 10, while "LPT0" and "LPT01" give 0 because the first digit may not be zero.
  return number >= 1 && number <= 99 && text[3] != '0' ? number : 0;
}

HANDLE open_port(int number, DWORD access, DWORD flags) {
  const PortInfo* port = port_numbered(number);
  if (!port) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // The lock comes before the claim, so a port held by another handle is refused without touching
  // the back-end. Each later failure must close the descriptor again.
  const int lock_fd = lock_port(number);
  if (lock_fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  std::unique_ptr<PortClaim> claim;
  if (DWORD error = backend().claim(*port, claim); error != ERROR_SUCCESS) {
    ::close(lock_fd);
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  const bool can_write = (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
  SetLastError(ERROR_SUCCESS);
  return platform::handle_insert(
      std::make_shared<PortObject>(std::move(claim), lock_fd, can_write, (flags & FILE_FLAG_OVERLAPPED) != 0));
}

PortObject::PortObject(std::unique_ptr<PortClaim> claim, int lock_fd, bool can_write, bool overlapped)
    : claim_(std::move(claim)), lock_fd_(lock_fd), can_write_(can_write), overlapped_(overlapped) {}

PortObject::~PortObject() {
  // Raising the flag first lets a stalled write end instead of blocking the join. The claim goes
  // after the join because the worker uses it, and the lock goes last so that the next owner finds
  // the port already released.
  cancel_.store(true);
  finish_request();
  claim_.reset();
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

void PortObject::finish_request() {
  if (!thread_) return;
  // Waits for the thread and not for done_, since the worker still signals the caller's event
  // after setting done_.
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  CloseHandle(done_);
  thread_ = done_ = nullptr;
  request_ = nullptr;
}

DWORD PortObject::run_request(LPVOID parameter) {
  auto* self = static_cast<PortObject*>(parameter);
  DWORD written = 0;
  const DWORD error =
      self->claim_->write_data(std::span(self->request_bytes_, self->request_count_), written, self->cancel_);
  OVERLAPPED* request = self->request_;
  request->InternalHigh = written;
  request->Internal = error;
  self->pending_.store(false, std::memory_order_release);
  // The event is read before done_ is set: from then on a waiting caller may free or reuse its
  // OVERLAPPED.
  HANDLE event = request->hEvent;
  SetEvent(self->done_);
  if (event) SetEvent(event);
  return 0;
}

BOOL PortObject::write(const void* bytes, DWORD count, DWORD* written, OVERLAPPED* overlapped) {
  if (written) *written = 0;
  if (!can_write_) return fail(ERROR_ACCESS_DENIED);
  if (bytes == nullptr && count > 0) return fail(ERROR_NOACCESS);
  if (!overlapped_) {
    if (overlapped) return fail(ERROR_INVALID_PARAMETER);
    DWORD sent = 0;
    // A synchronous write has a flag of its own that stays false, so cancel_io does not interrupt
    // it.
    const std::atomic<bool> never{false};
    const DWORD error = claim_->write_data(std::span(static_cast<const BYTE*>(bytes), count), sent, never);
    if (written) *written = sent;
    return error == ERROR_SUCCESS ? TRUE : fail(error);
  }
  if (!overlapped) return fail(ERROR_INVALID_PARAMETER);
  // Blocks until the previous request has ended, as both would share the same members.
  finish_request();
  overlapped->Internal = STATUS_PENDING;
  overlapped->InternalHigh = 0;
  if (overlapped->hEvent) ResetEvent(overlapped->hEvent);
  request_ = overlapped;
  // Only the pointer is kept, so the caller's buffer and OVERLAPPED must stay valid until the
  // request completes.
  request_bytes_ = static_cast<const BYTE*>(bytes);
  request_count_ = count;
  pending_.store(true);
  // The event must exist before the thread starts, because run_request signals it.
  done_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  thread_ = CreateThread(nullptr, 0, run_request, this, 0, nullptr);
  if (!thread_ || !done_) {
    pending_.store(false);
    if (done_) CloseHandle(done_);
    if (thread_) CloseHandle(thread_);
    thread_ = done_ = nullptr;
    overlapped->Internal = ERROR_NO_SYSTEM_RESOURCES;
    return fail(ERROR_NO_SYSTEM_RESOURCES);
  }
  return fail(ERROR_IO_PENDING);
}

BOOL PortObject::overlapped_result(OVERLAPPED* overlapped, DWORD* transferred, BOOL wait) {
  if (transferred) *transferred = 0;
  if (!overlapped) return fail(ERROR_INVALID_PARAMETER);
  // A request that has already been joined no longer matches request_, so its result comes
  // straight from the OVERLAPPED.
  if (overlapped == request_ && done_) {
    if (pending_.load(std::memory_order_acquire) && !wait) return fail(ERROR_IO_INCOMPLETE);
    WaitForSingleObject(done_, INFINITE);
  }
  if (transferred) *transferred = DWORD(overlapped->InternalHigh);
  // Internal holds a Win32 error here. A write cancelled after 300 of 1000 bytes reports 300
  // transferred and fails with ERROR_OPERATION_ABORTED.
  const DWORD error = DWORD(overlapped->Internal);
  return error == ERROR_SUCCESS ? TRUE : fail(error);
}

void PortObject::cancel_io() {
  cancel_.store(true);
  finish_request();
  // Lowered only after the join; otherwise the worker could miss the cancel, or the next write
  // would start cancelled.
  cancel_.store(false);
}

BOOL cancel_port_io(HANDLE file) {
  auto port = platform::handle_get<PortObject>(file);
  if (!port) return FALSE;
  port->cancel_io();
  return TRUE;
}

}  // namespace norv::parport

BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait) {
  // Device handles get the first chance; a port is looked up only when that call declines the
  // handle.
  if (BOOL result = FALSE; norv::driver::device_overlapped_result(file, overlapped, transferred, wait, result))
    return result;
  auto port = norv::platform::handle_get<norv::parport::PortObject>(file);
  if (!port) return FALSE;
  return port->overlapped_result(overlapped, transferred, wait);
}
