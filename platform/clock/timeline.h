// The clock device behind every time the layer reports or waits for. Backends: "real" (the
// host's monotonic clock) and "virtual" (a simulated timeline that moves only when every thread
// the layer knows waits; demand-only). Each is one record of the ordered backend table, and
// NORV_CLOCK names one; a name that is not in the table is an error that names it.
//
// The scheduler (kernel/sync/scheduler.cpp) calls the `_locked` methods with its wait lock held; the
// virtual timeline's time is guarded by that lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

namespace norv::platform::clock_device {

// How often a wait on an object that changes outside the process looks at it again.
inline constexpr std::int64_t kPollIntervalNs = 1'000'000;

class Timeline {
 public:
  virtual ~Timeline() = default;
  virtual const char* name() const = 0;
  // Virtual timelines move only through the scheduler; reading them needs the wait lock.
  virtual bool is_virtual() const = 0;
  // Nanoseconds now (the real timeline needs no lock).
  virtual std::int64_t now_locked() const = 0;
  // A read of a fine-grained counter or a zero-timeout poll: a virtual timeline moves on by a
  // small quantum, so that busy-waits end.
  virtual std::int64_t spin_locked() { return now_locked(); }
  // No known thread runs and the earliest deadline of a waiter is `earliest`: a virtual
  // timeline jumps there.
  virtual void idle_until_locked(std::int64_t) {}
  // Blocks a waiter until it is woken, until its deadline (INT64_MAX: none) passes on this timeline, or (when it
  // waits on objects that change outside the process) until the next look at them.
  virtual void block_locked(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                            std::int64_t deadline, bool polled) = 0;
  // True when a deadline has passed by itself; on a virtual timeline deadlines pass only when
  // the timeline jumps, and the scheduler then ends those waits.
  virtual bool passed(std::int64_t deadline) const = 0;
};

struct ClockBackend {
  const char* name;
  const char* description;
  std::unique_ptr<Timeline> (*create)();  // null when it cannot run here
  bool demand_only;
};

std::span<const ClockBackend> clock_backends();
// The process's timeline, chosen once from NORV_CLOCK. Aborts with a message naming the
// backend when the name is unknown or the backend cannot start.
Timeline& timeline();

std::unique_ptr<Timeline> create_real_timeline();
std::unique_ptr<Timeline> create_virtual_timeline();

}  // namespace norv::platform::clock_device
