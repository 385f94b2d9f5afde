// The wait lock, blocked waits and the timeline (real or virtual).
//
// Waits are satisfied by whoever changes an object (`rescan_locked`), not by the waiter after
// it wakes: the waiter is counted as running from the moment its wait ends, so on the virtual
// clock time only moves while every known thread is really blocked, and a run's sequence of
// times does not depend on how the host schedules threads.
#include "kernel/sync/scheduler.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <unordered_map>
#include <vector>

#include "clock/timeline.h"
#include "win/wait.h"

namespace norv::platform {
namespace {

constexpr DWORD kPending = 0xFFFFFFFE;

struct WaitBlock {
  std::span<Waitable* const> objects;
  bool wait_all = false;
  ThreadId thread = 0;
  bool counted = false;
  bool polled = false;
  bool stall_notice = false;  // ends with kWaitStalled when nothing can end it any more
  std::int64_t deadline = kNoDeadline;
  DWORD result = kPending;
  std::condition_variable wake;
};

struct State {
  std::mutex lock;
  std::list<WaitBlock*> waiters;  // arrival order: the first waiter gets an object first
  clock_device::Timeline& timeline = clock_device::timeline();
  int running = 0;  // known threads that are not blocked in a wait
  std::unordered_map<ThreadId, std::vector<std::weak_ptr<sched::OwnedObject>>> owned;
};

State& state() {
  static auto* instance = new State;  // lives until exit: threads may end during exit
  return *instance;
}

thread_local bool t_known = false;

std::int64_t now_locked(const State& s) { return s.timeline.now_locked(); }

bool try_satisfy(WaitBlock& block) {
  const auto& objects = block.objects;
  if (objects.empty()) return false;
  if (!block.wait_all) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (!objects[i]->is_ready(block.thread)) continue;
      bool abandoned = objects[i]->consume(block.thread);
      block.result = DWORD(i) + (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0);
      return true;
    }
    return false;
  }
  for (auto* object : objects)
    if (!object->is_ready(block.thread)) return false;
  block.result = WAIT_OBJECT_0;
  for (std::size_t i = 0; i < objects.size(); ++i)
    if (objects[i]->consume(block.thread) && block.result == WAIT_OBJECT_0)
      block.result = WAIT_ABANDONED_0 + DWORD(i);
  return true;
}

void finish(State& s, WaitBlock& block, DWORD result) {
  if (result != kPending) block.result = result;
  if (block.counted) ++s.running;
  block.wake.notify_one();
}

void expire_locked(State& s) {
  std::int64_t now = now_locked(s);
  for (auto* block : s.waiters)
    if (block->result == kPending && block->deadline <= now) finish(s, *block, WAIT_TIMEOUT);
}

void advance_if_idle(State& s) {
  if (!s.timeline.is_virtual() || s.running > 0) return;
  // An object that changes without telling the layer (a critical section left, say) may be ready
  // before its waiter looks again: that waiter goes on now, and time waits for it.
  for (auto* block : s.waiters)
    if (block->result == kPending && block->polled && try_satisfy(*block)) {
      finish(s, *block, kPending);
      return;
    }
  std::int64_t earliest = kNoDeadline;
  bool outside = false;  // a waiter on something that changes outside the process
  for (auto* block : s.waiters)
    if (block->result == kPending) {
      earliest = std::min(earliest, block->deadline);
      outside = outside || block->polled;
    }
  if (earliest == kNoDeadline) {
    // Time cannot move and nothing inside the process can wake anyone: the waits that asked to
    // hear of it end.
    if (outside) return;
    for (auto* block : s.waiters)
      if (block->result == kPending && block->stall_notice) finish(s, *block, kWaitStalled);
    return;
  }
  s.timeline.idle_until_locked(earliest);
  expire_locked(s);
}

// Every thread that waits or owns gets this hook, so that its end abandons what it holds.
struct ThreadExitHook {
  bool armed = false;
  ~ThreadExitHook() {
    if (armed) sched::leave_thread();
  }
};
thread_local ThreadExitHook t_exit_hook;

}  // namespace

ThreadId current_thread_id() {
  static thread_local const ThreadId id = static_cast<ThreadId>(syscall(SYS_gettid));
  return id;
}

namespace sched {

std::mutex& wait_lock() { return state().lock; }

void rescan_locked() {
  auto& s = state();
  for (auto* block : s.waiters)
    if (block->result == kPending && try_satisfy(*block)) finish(s, *block, kPending);
  advance_if_idle(s);
}

bool is_virtual() { return state().timeline.is_virtual(); }

std::int64_t now_ns() {
  auto& s = state();
  if (!s.timeline.is_virtual()) return s.timeline.now_locked();
  touch_thread();
  std::lock_guard guard(s.lock);
  return s.timeline.now_locked();
}

std::int64_t now_ns_spinning() {
  auto& s = state();
  if (!s.timeline.is_virtual()) return s.timeline.now_locked();
  touch_thread();
  std::lock_guard guard(s.lock);
  std::int64_t now = s.timeline.spin_locked();
  expire_locked(s);
  return now;
}

void expect_thread() {
  touch_thread();
  auto& s = state();
  std::lock_guard guard(s.lock);
  ++s.running;
}

void leave_expected_thread() {
  auto& s = state();
  std::lock_guard guard(s.lock);
  --s.running;
  rescan_locked();
}

void adopt_expected_thread() {
  t_known = true;
  t_exit_hook.armed = true;
}

void leave_thread(const std::function<void()>& last_change) {
  auto& s = state();
  std::lock_guard guard(s.lock);
  abandon_owned_locked(current_thread_id());
  if (last_change) last_change();
  if (t_known) {
    t_known = false;
    --s.running;
  }
  rescan_locked();
}

void touch_thread() {
  if (t_known) return;
  static const pid_t process_id = getpid();
  if (static_cast<pid_t>(current_thread_id()) != process_id) return;
  auto& s = state();
  std::lock_guard guard(s.lock);
  if (t_known) return;
  t_known = true;
  t_exit_hook.armed = true;
  ++s.running;
}

void note_owner_locked(ThreadId thread, std::weak_ptr<OwnedObject> object) {
  state().owned[thread].push_back(std::move(object));
}

void abandon_owned_locked(ThreadId thread) {
  auto& s = state();
  auto found = s.owned.find(thread);
  if (found == s.owned.end()) return;
  auto objects = std::move(found->second);
  s.owned.erase(found);
  for (auto& weak : objects)
    if (auto object = weak.lock()) object->abandon_locked(thread);
}

}  // namespace sched

std::shared_ptr<Waitable> resolve_waitable(HANDLE handle) {
  return std::dynamic_pointer_cast<Waitable>(handle_lookup(handle));
}

void change_waitables(const std::function<void()>& change) {
  sched::touch_thread();
  std::lock_guard guard(sched::wait_lock());
  change();
  sched::rescan_locked();
}

void with_wait_lock(const std::function<void()>& inspect) {
  std::lock_guard guard(sched::wait_lock());
  inspect();
}

DWORD wait_for_objects(std::span<Waitable* const> objects, bool wait_all, DWORD timeout_ms) {
  if (timeout_ms == INFINITE) return wait_for_objects_until(objects, wait_all, kNoDeadline);
  // Reading the clock and adding the timeout happen under one lock only on the virtual clock;
  // on the real clock the few nanoseconds between them do not matter.
  std::int64_t now = timeout_ms == 0 ? 0 : sched::now_ns();
  return wait_for_objects_until(objects, wait_all, now + std::int64_t(timeout_ms) * 1'000'000);
}

namespace {

DWORD wait_until(std::span<Waitable* const> objects, bool wait_all, std::int64_t deadline_ns, bool stall_notice) {
  sched::touch_thread();
  t_exit_hook.armed = true;
  auto& s = state();
  std::unique_lock lock(s.lock);
  WaitBlock block;
  block.objects = objects;
  block.wait_all = wait_all;
  block.thread = current_thread_id();
  block.counted = t_known;
  block.deadline = deadline_ns;
  block.stall_notice = stall_notice;
  for (auto* object : objects) block.polled = block.polled || object->is_polled();

  if (try_satisfy(block)) return block.result;
  if (deadline_ns <= now_locked(s)) {
    // A zero-timeout test is how code polls; on the virtual clock it must let time pass.
    if (s.timeline.is_virtual()) {
      s.timeline.spin_locked();
      expire_locked(s);
    }
    return WAIT_TIMEOUT;
  }

  s.waiters.push_back(&block);
  if (block.counted) --s.running;
  advance_if_idle(s);
  while (block.result == kPending) {
    s.timeline.block_locked(lock, block.wake, block.deadline, block.polled);
    if (block.result != kPending) break;
    if (block.polled && try_satisfy(block)) {
      finish(s, block, kPending);
    } else if (s.timeline.passed(block.deadline)) {
      finish(s, block, WAIT_TIMEOUT);
    }
  }
  s.waiters.remove(&block);
  return block.result;
}

thread_local std::shared_ptr<WaitWatch> t_watch;

// A watched wait is cut in two at the moment the watch names when that comes before its own end;
// objects that become ready meanwhile end it as they would have ended the whole wait. While the
// watch acts, it watches no waits of its own.
DWORD watched_wait(std::span<Waitable* const> objects, bool wait_all, std::int64_t deadline_ns, bool stall_notice) {
  std::shared_ptr<WaitWatch> watch = std::move(t_watch);
  t_watch.reset();
  std::int64_t at = kNoDeadline;
  if (!watch->interrupt_at(at)) return wait_until(objects, wait_all, deadline_ns, stall_notice);
  if (at > deadline_ns) {
    t_watch = std::move(watch);
    return wait_until(objects, wait_all, deadline_ns, stall_notice);
  }
  DWORD result = wait_until(objects, wait_all, at, false);
  if (result == WAIT_TIMEOUT) watch->interrupted(at);
  // The watch may have been replaced by what it did, or the thread may watch nothing now.
  if (!t_watch) t_watch = std::move(watch);
  if (result != WAIT_TIMEOUT || at == deadline_ns) return result;
  return wait_until(objects, wait_all, deadline_ns, stall_notice);
}

}  // namespace

void watch_waits(std::shared_ptr<WaitWatch> watch) { t_watch = std::move(watch); }

DWORD wait_for_objects_until(std::span<Waitable* const> objects, bool wait_all, std::int64_t deadline_ns) {
  if (t_watch) return watched_wait(objects, wait_all, deadline_ns, false);
  return wait_until(objects, wait_all, deadline_ns, false);
}

DWORD wait_for_objects_or_stall(std::span<Waitable* const> objects, bool wait_all, std::int64_t deadline_ns) {
  if (t_watch) return watched_wait(objects, wait_all, deadline_ns, true);
  return wait_until(objects, wait_all, deadline_ns, true);
}

}  // namespace norv::platform
