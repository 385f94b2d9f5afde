// A recursive lock on a futex word (the three-state mutex: free, held, held with waiters).
// The futex is not process-private, so the lock also works in memory shared between mappings.
// On the virtual clock a thread that must wait for a section waits as a layer wait instead,
// so that the clock counts it as waiting and time can move for the thread holding it.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "kernel/sync/waitable.h"
#include "norv/clock.h"
#include "win/sync.h"

namespace {

constexpr std::int32_t kFree = 0;
constexpr std::int32_t kHeld = 1;
constexpr std::int32_t kContended = 2;

std::uint32_t current_thread() {
  thread_local const auto id = static_cast<std::uint32_t>(::gettid());
  return id;
}

void futex_wait(std::int32_t* word, std::int32_t expected) {
  ::syscall(SYS_futex, word, FUTEX_WAIT, expected, nullptr, nullptr, 0);
}
void futex_wake_one(std::int32_t* word) { ::syscall(SYS_futex, word, FUTEX_WAKE, 1, nullptr, nullptr, 0); }

bool try_lock(CRITICAL_SECTION& cs) {
  std::int32_t expected = kFree;
  return std::atomic_ref(cs.state).compare_exchange_strong(expected, kHeld, std::memory_order_acquire);
}

// Ready when the section is free; polled, since leaving a section does not go through the
// layer's wait machinery.
class SectionFree final : public norv::platform::Waitable {
 public:
  explicit SectionFree(CRITICAL_SECTION& cs) : cs_(cs) {}
  const char* kind() const override { return "critical section"; }
  bool is_ready(norv::platform::ThreadId) const override {
    return std::atomic_ref(cs_.state).load(std::memory_order_acquire) == kFree;
  }
  bool is_polled() const override { return true; }

 private:
  CRITICAL_SECTION& cs_;
};

void lock_as_layer_wait(CRITICAL_SECTION& cs) {
  SectionFree free_signal(cs);
  norv::platform::Waitable* objects[] = {&free_signal};
  while (!try_lock(cs)) norv::platform::wait_for_objects(objects, false, INFINITE);
}

void lock(CRITICAL_SECTION& cs) {
  std::atomic_ref state(cs.state);
  for (std::uint32_t spin = 0; spin < cs.spin_count; ++spin)
    if (try_lock(cs)) return;
  if (norv::clock::is_virtual()) return lock_as_layer_wait(cs);
  std::int32_t seen = kFree;
  if (state.compare_exchange_strong(seen, kHeld, std::memory_order_acquire)) return;
  if (seen != kContended) seen = state.exchange(kContended, std::memory_order_acquire);
  while (seen != kFree) {
    futex_wait(&cs.state, kContended);
    seen = state.exchange(kContended, std::memory_order_acquire);
  }
}

void unlock(CRITICAL_SECTION& cs) {
  if (std::atomic_ref(cs.state).exchange(kFree, std::memory_order_release) == kContended)
    futex_wake_one(&cs.state);
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  std::memset(section, 0, sizeof *section);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spin_count) {
  InitializeCriticalSection(section);
  section->spin_count = spin_count;
  return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  auto me = current_thread();
  std::atomic_ref owner(section->owner);
  if (owner.load(std::memory_order_relaxed) == me) {
    ++section->recursion;
    return;
  }
  lock(*section);
  owner.store(me, std::memory_order_relaxed);
  section->recursion = 1;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  auto me = current_thread();
  std::atomic_ref owner(section->owner);
  if (owner.load(std::memory_order_relaxed) == me) {
    ++section->recursion;
    return TRUE;
  }
  if (!try_lock(*section)) return FALSE;
  owner.store(me, std::memory_order_relaxed);
  section->recursion = 1;
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  // Leaving a section the thread does not own is a caller's bug; ignoring it keeps the lock
  // consistent for the real owner.
  std::atomic_ref owner(section->owner);
  if (owner.load(std::memory_order_relaxed) != current_thread() || section->recursion <= 0) return;
  if (--section->recursion > 0) return;
  owner.store(0, std::memory_order_relaxed);
  unlock(*section);
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) { std::memset(section, 0, sizeof *section); }
