// A fixed-capacity first-in first-out queue of pointers between threads, whose producers and
// consumer can wait for room or for an item up to a time limit.
#pragma once

#include <memory>

#include "norv/owned_handle.h"
#include "win/sync.h"
#include "win/types.h"

namespace fotrixp {

class FotrixBoundedQueue {
 public:
  // A capacity of 1 or less makes no array (every Push fails). The events exist only where the
  // system is not Win32s (platform id 0).
  explicit FotrixBoundedQueue(int capacity);
  ~FotrixBoundedQueue();
  FotrixBoundedQueue(const FotrixBoundedQueue&) = delete;
  FotrixBoundedQueue& operator=(const FotrixBoundedQueue&) = delete;

  // Waits up to `timeout_ms` while the queue is full; FALSE on time-out (and with
  // ERROR_NO_SYSTEM_RESOURCES when the queue has no array).
  BOOL Push(void* item, DWORD timeout_ms);
  // Waits up to `timeout_ms` while the queue is empty; null on time-out.
  void* Pop(DWORD timeout_ms);

 private:
  std::unique_ptr<void*[]> slots_;
  int capacity_;
  int write_ = 0;
  int read_ = 0;
  int count_ = 0;
  CRITICAL_SECTION lock_;
  norv::OwnedHandle not_empty_;  // manual reset
  norv::OwnedHandle not_full_;   // manual reset
};

}  // namespace fotrixp
