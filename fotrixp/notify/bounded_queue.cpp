/*
 * Keeps pointers in a ring guarded by one critical section, with two manual-reset events for
 * threads that wait. Push and Pop reset an event under the lock when they find the queue full or
 * empty, wait with the lock released, then take it and test again.
 */
#include "notify/bounded_queue.h"

#include <new>

#include "win/sysinfo.h"
#include "win/wait.h"

namespace fotrixp {
namespace {

bool on_win32s() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32s;
}

}  // namespace

FotrixBoundedQueue::FotrixBoundedQueue(int capacity) : capacity_(capacity) {
  InitializeCriticalSection(&lock_);
  // A failed allocation leaves slots_ null, which Push and Pop both test first.
  if (capacity > 1) slots_.reset(new (std::nothrow) void*[std::size_t(capacity)]);
  if (!on_win32s()) {
    not_empty_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    not_full_.reset(CreateEventA(nullptr, TRUE, TRUE, nullptr));
  }
}

FotrixBoundedQueue::~FotrixBoundedQueue() {
  not_empty_.close();
  not_full_.close();
  DeleteCriticalSection(&lock_);
}

BOOL FotrixBoundedQueue::Push(void* item, DWORD timeout_ms) {
  if (!slots_) {
    SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    return FALSE;
  }
  EnterCriticalSection(&lock_);
  while (count_ == capacity_) {
    if (not_full_.valid()) ResetEvent(not_full_.get());
    LeaveCriticalSection(&lock_);
    // Without events a full queue fails at once, whatever the time limit.
    if (!not_full_.valid() || WaitForSingleObject(not_full_.get(), timeout_ms) != WAIT_OBJECT_0) return FALSE;
    EnterCriticalSection(&lock_);
  }
  slots_[std::size_t(write_)] = item;
  // Wraps at the end: with a capacity of 4, index 3 is followed by 0.
  write_ = (write_ + 1) % capacity_;
  if (count_++ == 0 && not_empty_.valid()) SetEvent(not_empty_.get());
  LeaveCriticalSection(&lock_);
  return TRUE;
}

void* FotrixBoundedQueue::Pop(DWORD timeout_ms) {
  if (!slots_) return nullptr;
  EnterCriticalSection(&lock_);
  while (count_ == 0) {
    if (not_empty_.valid()) ResetEvent(not_empty_.get());
    LeaveCriticalSection(&lock_);
    if (!not_empty_.valid() || WaitForSingleObject(not_empty_.get(), timeout_ms) != WAIT_OBJECT_0) return nullptr;
    EnterCriticalSection(&lock_);
  }
  void* item = slots_[std::size_t(read_)];
  read_ = (read_ + 1) % capacity_;
  // Only the step down from full can have producers waiting, so other pops skip the event.
  if (count_-- == capacity_ && not_full_.valid()) SetEvent(not_full_.get());
  LeaveCriticalSection(&lock_);
  return item;
}

}  // namespace fotrixp
