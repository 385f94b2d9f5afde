// The multimedia timer: timeSetEvent callbacks on one timer thread of the layer.
#include <map>
#include <mutex>

#include "kernel/sync/thread_object.h"
#include "norv/clock.h"
#include "win/timing.h"
#include "win/wait.h"

namespace norv::platform {
namespace {

constexpr UINT kPeriodMin = 1;
constexpr UINT kPeriodMax = 1'000'000;

struct Timer {
  std::int64_t due_ns;
  std::int64_t period_ns;  // 0: one-shot
  LPTIMECALLBACK callback;
  DWORD_PTR user;
  UINT flags;
};

// One thread, started by the first add, serves all timers. `lock_` guards the timer map and the
// ids, and is released while a callback runs, so a callback may set or kill timers itself.
class TimerService {
 public:
  static TimerService& instance() {
    static auto* service = new TimerService;  // its thread runs until the process ends
    return *service;
  }

  UINT add(UINT delay_ms, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    std::int64_t now = clock::now_ns();
    UINT id;
    {
      std::lock_guard guard(lock_);
      // On failure `thread_` stays null, so the next add tries again; the 0 becomes timeSetEvent's
      // failure result.
      if (!start_locked()) return 0;
      id = next_id_++;
      // Skips 0 after a wrap, as 0 means "no timer" in run and in running_id_.
      if (next_id_ == 0) next_id_ = 1;
      std::int64_t delay = std::int64_t(delay_ms) * 1'000'000;
      timers_[id] = Timer{now + delay, (flags & TIME_PERIODIC) ? delay : 0, callback, user, flags};
    }
    // The thread may be sleeping towards a later deadline and must look for the earliest one
    // again.
    wake_->set();
    return id;
  }

  bool kill(UINT id) {
    bool wait_for_callback;
    {
      std::lock_guard guard(lock_);
      // A one-shot timer leaves the map before its callback runs, so running_id_ is what still
      // identifies it then.
      if (timers_.erase(id) == 0 && running_id_ != id) return false;
      // The caller may free the callback's data after kill returns, hence the wait. A callback
      // that kills its own timer must not wait, as it would wait for itself.
      wait_for_callback = running_id_ == id && current_thread_id() != thread_id_;
    }
    wake_->set();
    if (wait_for_callback) {
      Waitable* idle = idle_.get();
      wait_for_objects(std::span(&idle, 1), false, INFINITE);
    }
    return true;
  }

 private:
  TimerService() = default;

  // Called with `lock_` held. The new thread publishes its id before it enters run, so
  // start_layer_thread returns although run then blocks on `lock_`.
  bool start_locked() {
    if (thread_) return true;
    int error = 0;
    thread_ = start_layer_thread([this] { return run(); }, &error);
    return thread_ != nullptr;
  }

  DWORD run() {
    {
      std::lock_guard guard(lock_);
      thread_id_ = current_thread_id();
    }
    Waitable* wake = wake_.get();
    for (;;) {
      std::int64_t due = kNoDeadline;
      UINT id = 0;
      {
        std::lock_guard guard(lock_);
        for (auto& [timer_id, timer] : timers_) {
          // With equal due times the lowest id wins, as the map is in id order.
          if (timer.due_ns < due) {
            due = timer.due_ns;
            id = timer_id;
          }
        }
      }
      // Without timers `due` is kNoDeadline and the thread sleeps until `wake_` is set. After any
      // wait the map is searched afresh.
      if (id == 0 || due > clock::now_ns()) {
        wait_for_objects_until(std::span(&wake, 1), false, due);
        continue;
      }
      Timer fired;
      {
        std::lock_guard guard(lock_);
        auto found = timers_.find(id);
        // The timer may have been killed since the search released the lock.
        if (found == timers_.end()) continue;
        fired = found->second;
        // The next time counts from the due time, not from now, so lateness does not add up: a 10
        // ms timer due at 20 but served at 23 is next due at 30.
        if (fired.period_ns > 0)
          found->second.due_ns += fired.period_ns;
        else
          timers_.erase(found);
        // Marked under the same lock that removed the timer, so kill finds it either in the map or
        // running.
        running_id_ = id;
        idle_->reset();
      }
      fire(id, fired);
      {
        std::lock_guard guard(lock_);
        running_id_ = 0;
      }
      // Releases a kill that saw this timer running; one that comes after running_id_ was cleared
      // has nothing to wait for.
      idle_->set();
    }
  }

  static void fire(UINT id, const Timer& timer) {
    // With the two event flags, `callback` carries an event handle instead of a function.
    auto event = reinterpret_cast<HANDLE>(timer.callback);
    if (timer.flags & TIME_CALLBACK_EVENT_SET)
      SetEvent(event);
    else if (timer.flags & TIME_CALLBACK_EVENT_PULSE)
      PulseEvent(event);
    else if (timer.callback)
      timer.callback(id, 0, timer.user, 0, 0);
  }

  std::mutex lock_;
  std::map<UINT, Timer> timers_;
  UINT next_id_ = 1;
  UINT running_id_ = 0;
  ThreadId thread_id_ = 0;
  std::shared_ptr<ThreadObject> thread_;
  // Auto reset: a set that comes before the thread waits is kept, and ends its next wait at once.
  std::shared_ptr<Event> wake_ = std::make_shared<Event>(false, false);
  // Manual reset, so that every thread waiting in kill is released.
  std::shared_ptr<Event> idle_ = std::make_shared<Event>(true, true);
};

}  // namespace
}  // namespace norv::platform

using norv::platform::TimerService;

// Wraps to 0 after 2^32 ms, about 49.7 days.
DWORD timeGetTime() { return static_cast<DWORD>(norv::clock::now_ns() / 1'000'000); }

MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size) {
  if (caps == nullptr || size < sizeof(TIMECAPS)) return MMSYSERR_INVALPARAM;
  caps->wPeriodMin = norv::platform::kPeriodMin;
  caps->wPeriodMax = norv::platform::kPeriodMax;
  return TIMERR_NOERROR;
}

// Only checks the range; no timer setting changes.
MMRESULT timeBeginPeriod(UINT period_ms) {
  return period_ms < norv::platform::kPeriodMin || period_ms > norv::platform::kPeriodMax
             ? TIMERR_NOCANDO
             : TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period_ms) { return timeBeginPeriod(period_ms); }

MMRESULT timeSetEvent(UINT delay_ms, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
  if (delay_ms < norv::platform::kPeriodMin || delay_ms > norv::platform::kPeriodMax ||
      callback == nullptr)
    return 0;
  return TimerService::instance().add(delay_ms, callback, user, flags);
}

MMRESULT timeKillEvent(UINT timer_id) {
  return TimerService::instance().kill(timer_id) ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
}
