// Objects a thread can wait on through the layer, and the one wait primitive every area uses.
//
// Every wait in the process (WaitForSingleObject, Sleep, a message loop waiting for input, a
// flip waiting for the vertical blank) goes through `wait_for_objects`, so that the clock knows
// which threads are waiting: on the virtual clock, time jumps to the earliest deadline only when
// every thread the layer knows is waiting.
//
// All waitable state lives under one process-wide wait lock. An object's state may only change
// inside `change_waitables`, which hands the changed objects to the threads waiting for them
// before it returns: a waiter that can proceed is counted as running again at once, so virtual
// time cannot jump while it has yet to wake up.
//
// Deriving your own waitable: implement `is_ready` and, if a satisfied wait takes something from
// the object, `consume`. Both run with the wait lock held and must not block nor take a lock that
// anyone holds while calling `change_waitables` or `wait_for_objects`. The simplest waitable is
// `Event` below: keep one inside your object and set or reset it as your state changes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "core/handle_table.h"
#include "win/types.h"

namespace norv::platform {

// A thread's identity for ownership (GetCurrentThreadId).
using ThreadId = DWORD;
ThreadId current_thread_id();

class Waitable : public KernelObject {
 public:
  // True when a wait by `thread` on this object would be satisfied now.
  virtual bool is_ready(ThreadId thread) const = 0;
  // The wait by `thread` is satisfied: take what it consumes (an auto-reset event's signal, a
  // semaphore's unit, a mutex's ownership). Returns true when the object was an abandoned mutex.
  virtual bool consume(ThreadId thread) {
    (void)thread;
    return false;
  }
  // True when the object's state can change outside this process (named objects, child
  // processes): waits that include it look at it again every millisecond.
  virtual bool is_polled() const { return false; }
};

// The waitable object behind a handle (event, mutex, semaphore, thread, process, message queue
// ...), or null when the handle is closed or not waitable.
std::shared_ptr<Waitable> resolve_waitable(HANDLE handle);

// Runs `change` under the wait lock, then wakes every waiter that can now proceed.
void change_waitables(const std::function<void()>& change);

// Runs `inspect` under the wait lock (to read a waitable's state consistently).
void with_wait_lock(const std::function<void()>& inspect);

// Waits until one (or, with `wait_all`, every) object is ready, or `timeout_ms` passes on the
// layer's clock (INFINITE: no timeout; 0: just test). Returns WAIT_OBJECT_0 + index,
// WAIT_ABANDONED_0 + index, or WAIT_TIMEOUT. An empty list is a plain sleep. The objects must
// stay alive for the whole call.
DWORD wait_for_objects(std::span<Waitable* const> objects, bool wait_all, DWORD timeout_ms);
// The same with a deadline on the layer's clock (norv::clock::now_ns()); kNoDeadline waits for
// ever. For waits finer than a millisecond (the vertical blank).
inline constexpr std::int64_t kNoDeadline = INT64_MAX;
DWORD wait_for_objects_until(std::span<Waitable* const> objects, bool wait_all,
                             std::int64_t deadline_ns);
// What a wait that asked to hear of a stall returns when nothing can end it any more: on the
// virtual clock, every thread the layer knows waits, none with a deadline, and none on an object
// that changes outside the process. (Threads the layer does not know are not counted.)
inline constexpr DWORD kWaitStalled = 0xFFFFFFFD;
DWORD wait_for_objects_or_stall(std::span<Waitable* const> objects, bool wait_all, std::int64_t deadline_ns);

// Something a thread holds that others see change as time passes while the thread waits: a
// visible surface it holds locked and writes into is scanned out at every vertical blank. The
// thread's waits end early at the moment the holder names, let it act outside the wait lock,
// then go on waiting until their own end.
class WaitWatch {
 public:
  virtual ~WaitWatch() = default;
  // When the next wait of the thread should be interrupted (kNoDeadline: not at all); false
  // when the watch is over and can be dropped.
  virtual bool interrupt_at(std::int64_t& at_ns) = 0;
  // The moment named by interrupt_at has come, and the thread's wait has not ended before it.
  virtual void interrupted(std::int64_t at_ns) = 0;
};
// Watches the calling thread's waits from now on (null: no longer), in place of any earlier watch.
void watch_waits(std::shared_ptr<WaitWatch> watch);

// A manual- or auto-reset signal: the layer's event object, and the building block for other
// areas' waitables (a message queue keeps one that is set while input is pending).
class Event : public Waitable {
 public:
  Event(bool manual_reset, bool initially_set) : manual_reset_(manual_reset), set_(initially_set) {}
  const char* kind() const override { return "event"; }
  bool is_ready(ThreadId) const override { return set_; }
  bool consume(ThreadId) override {
    if (!manual_reset_) set_ = false;
    return false;
  }

  // These take the wait lock themselves; call them outside `change_waitables`.
  void set();
  void reset();
  // Wakes whoever waits now (every waiter if manual reset, one otherwise), then resets.
  void pulse();
  // Reads the state under the wait lock.
  bool is_set() const;

  // For use inside `change_waitables` only.
  void set_locked() { set_ = true; }
  void reset_locked() { set_ = false; }
  bool manual_reset() const { return manual_reset_; }

 private:
  bool manual_reset_;
  bool set_;
};

}  // namespace norv::platform
