/*
 * Splits device names into service and unit, and carries control requests between a caller and a
 * driver's Device. DeviceObject::control wraps each request in a PendingRequest and hands it to
 * the device, which either answers at once or returns ERROR_IO_PENDING and later calls complete.
 * That call copies buffered output and goes on to DeviceObject::finish, which records the result
 * and wakes the waiters. On an overlapped handle the request sits in a table keyed by its
 * OVERLAPPED address, guarded by `lock_`, until it ends; on other handles it is returned for the
 * caller to wait on.
 */
#include "kernel/devices/device_object.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "win/sync.h"
#include "win/wait.h"

namespace norv::driver {
namespace {

constexpr DWORD kMethodBuffered = 0;

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

// The trailing digits are the unit: "\\.\ABC12" gives "ABC" and 12, and "\\.\ABC" gives unit 0. A
// name of digits alone is refused. `service` and `unit` are written only on success.
bool parse_device_name(const char* name, std::string& service, int& unit) {
  if (name == nullptr || std::strncmp(name, "\\\\.\\", 4) != 0) return false;
  std::string text = name + 4;
  if (text.empty()) return false;
  std::size_t digits = text.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1]))) --digits;
  // At most four digits, which also keeps std::stoi below from overflowing.
  if (digits == 0 || text.size() - digits > 4) return false;
  for (std::size_t i = 0; i < digits; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '_' && c != '-') return false;
  }
  service = text.substr(0, digits);
  unit = digits == text.size() ? 0 : std::stoi(text.substr(digits));
  return true;
}

// The event is manual reset and starts unset, so a wait that begins after completion returns at
// once.
PendingRequest::PendingRequest(DeviceObject& owner, OVERLAPPED* overlapped)
    : owner_(&owner), overlapped_(overlapped), done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

PendingRequest::~PendingRequest() {
  if (done_) CloseHandle(done_);
}

// The output is copied before finish, because finish wakes the caller, who may then read or free
// its buffer.
void PendingRequest::complete(DWORD error, DWORD transferred) {
  transferred = std::min(transferred, request.output_size);
  if (caller_output && transferred > 0) std::memcpy(caller_output, system_buffer.data(), transferred);
  owner_->finish(*this, error, transferred);
}

void PendingRequest::wait() const { WaitForSingleObject(done_, INFINITE); }

DeviceObject::DeviceObject(std::unique_ptr<Device> device, bool overlapped)
    : device_(std::move(device)), overlapped_(overlapped) {}

DeviceObject::~DeviceObject() {
  // Whatever is still pending ends now, before the device goes.
  device_->cancel_all();
  // Released by hand because members go in reverse order: left to itself, the device would outlive
  // `lock_` and `pending_`, which finish uses.
  device_.reset();
}

std::shared_ptr<PendingRequest> DeviceObject::control(DWORD code, const void* input, DWORD input_size, void* output,
                                                      DWORD output_size, DWORD* returned, OVERLAPPED* overlapped,
                                                      BOOL& result) {
  result = FALSE;
  if (returned) *returned = 0;
  if ((input == nullptr && input_size > 0) || (output == nullptr && output_size > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (overlapped_ && overlapped == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // An OVERLAPPED passed on a handle opened without overlapped mode is ignored, and the call is
  // treated as a waiting one.
  OVERLAPPED* tracked = overlapped_ ? overlapped : nullptr;
  auto pending = std::make_shared<PendingRequest>(*this, tracked);
  Request& request = pending->request;
  request.code = code;
  // The low two bits of the code select the transfer method. A buffered request has one buffer for
  // both directions, as large as the larger: 8 bytes in and 32 out make 32, zero after the input.
  // Output the driver writes there replaces the input. With other methods the driver gets the
  // caller's own pointers, which must stay valid until the request ends.
  if ((code & 3) == kMethodBuffered) {
    pending->system_buffer.assign(std::max(input_size, output_size), 0);
    if (input_size > 0) std::memcpy(pending->system_buffer.data(), input, input_size);
    request.input = pending->system_buffer.data();
    request.output = pending->system_buffer.data();
    pending->caller_output = static_cast<BYTE*>(output);
  } else {
    request.input = static_cast<const BYTE*>(input);
    request.output = static_cast<BYTE*>(output);
  }
  request.input_size = input_size;
  request.output_size = output_size;
  // Entered before the driver is called, since it may complete the request from another thread
  // before its control returns.
  if (tracked) {
    std::lock_guard guard(lock_);
    tracked->Internal = STATUS_PENDING;
    tracked->InternalHigh = 0;
    if (tracked->hEvent) ResetEvent(tracked->hEvent);
    pending_[tracked] = pending;
  }

  DWORD transferred = 0;
  const DWORD error = device_->control(request, transferred, *pending);
  if (error == ERROR_IO_PENDING) {
    if (!tracked) return pending;
    SetLastError(ERROR_IO_PENDING);
    return nullptr;
  }
  // An immediate answer does not pass through complete, so the capping, copying and recording are
  // done here.
  transferred = std::min(transferred, output_size);
  if (pending->caller_output && transferred > 0) std::memcpy(output, pending->system_buffer.data(), transferred);
  if (tracked) {
    {
      std::lock_guard guard(lock_);
      pending_.erase(tracked);
      tracked->Internal = error;
      tracked->InternalHigh = transferred;
    }
    if (tracked->hEvent) SetEvent(tracked->hEvent);
  }
  if (returned) *returned = transferred;
  result = error == ERROR_SUCCESS ? TRUE : fail(error);
  return nullptr;
}

void DeviceObject::finish(PendingRequest& request, DWORD error, DWORD transferred) {
  HANDLE event = nullptr;
  std::shared_ptr<PendingRequest> keep;  // the table's reference may be the last
  {
    std::lock_guard guard(lock_);
    request.error_ = error;
    request.transferred_ = transferred;
    if (request.overlapped_) {
      request.overlapped_->Internal = error;
      request.overlapped_->InternalHigh = transferred;
      event = request.overlapped_->hEvent;
      auto found = pending_.find(request.overlapped_);
      // The same OVERLAPPED may already belong to another request; only this request's own entry
      // is removed.
      if (found != pending_.end() && found->second.get() == &request) {
        keep = found->second;
        pending_.erase(found);
      }
    }
    // Set after the result is stored, so a thread that wait releases finds error and count in
    // place.
    SetEvent(request.done_);
  }
  // Uses the copied handle: once `done_` is set the waiter may have released the OVERLAPPED.
  if (event) SetEvent(event);
}

// The shared pointer keeps the request alive for a waiter after finish has dropped it from the
// table.
std::shared_ptr<PendingRequest> DeviceObject::pending(OVERLAPPED* overlapped) {
  std::lock_guard guard(lock_);
  auto found = pending_.find(overlapped);
  return found == pending_.end() ? nullptr : found->second;
}

BOOL DeviceObject::cancel_io() {
  device_->cancel_all();
  return TRUE;
}

}  // namespace norv::driver
