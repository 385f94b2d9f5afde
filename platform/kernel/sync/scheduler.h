// The kernel's view of threads, waits and time (internal to the kernel area).
//
// The scheduler keeps the one wait lock, the list of blocked waits and, on the virtual clock,
// the count of known threads that are running. A thread is known when the layer created it
// (CreateThread, _beginthreadex, the timer thread) or when it is the process's first thread and
// has called into the layer. Threads the layer does not know may still wait; they simply never
// hold virtual time back.
#pragma once

#include <cstdint>
#include <mutex>

#include "kernel/sync/waitable.h"

namespace norv::platform::sched {

std::mutex& wait_lock();

// With the wait lock held: hands objects to every waiter that can proceed and, on the virtual
// clock, lets time jump when no known thread runs.
void rescan_locked();

// The clock: nanoseconds on the layer's timeline (virtual, or the monotonic host clock).
bool is_virtual();
std::int64_t now_ns();
// A read of a fine-grained counter (cycle counter, performance counter): on the virtual clock
// it moves time on by a small quantum so that busy-waits end.
std::int64_t now_ns_spinning();

// Known threads. `expect_thread` is called by the creator before the new thread starts (so
// time cannot jump before it runs); the new thread calls `adopt_expected_thread` first thing.
void expect_thread();
void adopt_expected_thread();
// The expected thread could not be started after all.
void leave_expected_thread();
// The calling thread ends: mutexes it owns are abandoned and, if known, it stops counting.
// `last_change` runs in the same locked step (a thread object turns signalled), so time cannot
// jump between the thread stopping and its waiters seeing it stop.
void leave_thread(const std::function<void()>& last_change = {});
// Makes the calling thread known if it is the process's first thread.
void touch_thread();

// Mutex ownership, so that a thread's end abandons what it holds.
class OwnedObject {
 public:
  // With the wait lock held: the owner `thread` ended without releasing.
  virtual void abandon_locked(ThreadId thread) = 0;
};
void note_owner_locked(ThreadId thread, std::weak_ptr<OwnedObject> object);
void abandon_owned_locked(ThreadId thread);

}  // namespace norv::platform::sched
