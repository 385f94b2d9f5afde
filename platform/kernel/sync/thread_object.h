// A thread started through the layer: waitable (signalled when it ends), with its exit code,
// recorded priority and suspension count.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "kernel/sync/waitable.h"
#include "win/thread.h"

namespace norv::platform {

class ThreadObject final : public Waitable {
 public:
  const char* kind() const override { return "thread"; }
  bool is_ready(ThreadId) const override { return finished; }

  // Guarded by the wait lock.
  bool finished = false;
  DWORD exit_code = STILL_ACTIVE;
  DWORD suspend_count = 0;
  // Written once before the thread runs its routine.
  ThreadId id = 0;
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
  HANDLE self_closing_handle = nullptr;  // _beginthread's handle, closed when the thread ends
  // Ready while the thread may run (CREATE_SUSPENDED keeps it reset).
  std::shared_ptr<Event> gate;
};

// The calling thread's object: the layer's record for threads it started, a private one
// (not waitable by anyone) for other threads.
std::shared_ptr<ThreadObject> current_thread_object();

// Starts a thread of the layer's own (the timer thread, a device's pump) that the clock counts
// like any thread the program starts. Returns its object, or null (errno-style code in *error).
std::shared_ptr<ThreadObject> start_layer_thread(std::function<DWORD()> routine, int* error);

}  // namespace norv::platform
