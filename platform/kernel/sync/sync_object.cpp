/*
 * Implements named and unnamed events, mutexes and semaphores on top of a SyncCell record, and the
 * in-process Event. A wait asks is_ready and then calls consume to take the object, while the
 * _locked methods change its state. Two locks are involved: the wait lock, which callers already
 * hold, orders the threads of this process, and the cell's Guard, taken inside each method,
 * protects a shared record against other processes.
 */
#include "kernel/sync/sync_object.h"

#include <unistd.h>

#include <mutex>
#include <string>
#include <unordered_map>

#include "win/errors.h"

namespace norv::platform {
namespace {

// One object per name in this process, so that its waiters are woken without polling.
struct NameTable {
  std::mutex lock;
  // Weak pointers, so the table does not keep an object open; once the last handle or wait lets
  // go, the slot expires and the next open fills it again.
  std::unordered_map<std::string, std::weak_ptr<SyncObject>> objects;
};

NameTable& names() {
  // Never destroyed, so it can still be used while the process's static objects are being torn
  // down.
  static auto* table = new NameTable;
  return *table;
}

const pid_t& this_process() {
  static const pid_t pid = getpid();
  return pid;
}

}  // namespace

std::shared_ptr<SyncObject> SyncObject::open(SyncKind kind, std::string_view name, bool create,
                                             bool* created, DWORD* error) {
  *created = false;
  if (name.empty()) {
    *created = true;
    return std::make_shared<SyncObject>(std::make_unique<SyncCell>(kind));
  }
  auto& table = names();
  // Held across open_named as well, so two threads opening the same new name cannot end up with
  // two objects.
  std::lock_guard guard(table.lock);
  auto& slot = table.objects[std::string(name)];
  if (auto existing = slot.lock()) {
    if (existing->sync_kind() != kind) {
      *error = ERROR_INVALID_HANDLE;
      return nullptr;
    }
    return existing;
  }
  auto cell = SyncCell::open_named(name, kind, create, created, error);
  if (!cell) {
    // Indexing the table has already inserted a slot for the name; without the erase each failed
    // open of a new name would leave one behind.
    table.objects.erase(std::string(name));
    return nullptr;
  }
  auto object = std::make_shared<SyncObject>(std::move(cell));
  slot = object;
  return object;
}

const char* SyncObject::kind() const {
  switch (sync_kind()) {
    case SyncKind::event: return "event";
    case SyncKind::mutex: return "mutex";
    case SyncKind::semaphore: return "semaphore";
  }
  return "sync";
}

// A mutex is ready when it is free, when the caller already owns it (recursion), or when its
// owner's process has died. The last case matters only for shared records, where no thread of this
// process can abandon it on the owner's behalf.
bool SyncObject::is_ready(ThreadId thread) const {
  SyncCell::Guard guard(*cell_);
  const auto& r = cell_->record();
  switch (r.kind) {
    case SyncKind::event:
    case SyncKind::semaphore:
      return r.value > 0;
    case SyncKind::mutex:
      if (r.owner_tid == 0) return true;
      if (r.owner_pid == this_process()) return r.owner_tid == std::int32_t(thread);
      return cell_->shared() && process_is_dead(r.owner_pid);
  }
  return false;
}

// Takes the object after is_ready has said yes; without that check a semaphore could drop below
// zero. The result is true only when a mutex is taken over from an owner that ended without
// releasing it.
bool SyncObject::consume(ThreadId thread) {
  SyncCell::Guard guard(*cell_);
  auto& r = cell_->record();
  switch (r.kind) {
    case SyncKind::event:
      // A maximum of 0 marks auto reset, so one waiter uses up the signal; with 1 the event stays
      // set for the others.
      if (r.maximum == 0) r.value = 0;  // auto reset
      return false;
    case SyncKind::semaphore:
      --r.value;
      return false;
    case SyncKind::mutex: {
      if (r.owner_tid != 0 && r.owner_pid == this_process() && r.owner_tid == std::int32_t(thread)) {
        ++r.value;
        return false;
      }
      // Ownership left by a dead process counts as abandoned, like a dead thread's.
      bool abandoned = r.abandoned != 0 || r.owner_tid != 0;
      r.abandoned = 0;
      r.owner_pid = this_process();
      r.owner_tid = std::int32_t(thread);
      r.value = 1;
      // Noted on first ownership only, not on recursion, so that the thread's end reaches
      // abandon_locked.
      sched::note_owner_locked(thread, weak_from_this());
      return abandoned;
    }
  }
  return false;
}

void SyncObject::abandon_locked(ThreadId thread) {
  SyncCell::Guard guard(*cell_);
  auto& r = cell_->record();
  // Releasing a mutex does not withdraw the note, so by now it may be free or belong to another
  // thread and must then be left alone.
  if (r.kind != SyncKind::mutex || r.owner_pid != this_process() || r.owner_tid != std::int32_t(thread))
    return;
  r.owner_pid = 0;
  r.owner_tid = 0;
  r.value = 0;
  // The mutex is free from here on, and the next consume returns this mark once and clears it.
  r.abandoned = 1;
}

void SyncObject::initialise_locked(std::int32_t value, std::int32_t maximum) {
  SyncCell::Guard guard(*cell_);
  cell_->record().value = value;
  cell_->record().maximum = maximum;
}

void SyncObject::set_locked(bool set) {
  SyncCell::Guard guard(*cell_);
  cell_->record().value = set ? 1 : 0;
}

void SyncObject::take_ownership_locked(ThreadId thread) {
  // Takes no guard of its own: both calls lock the cell themselves, and its lock must not be taken
  // twice by one thread.
  if (is_ready(thread)) consume(thread);
}

bool SyncObject::release_mutex_locked(ThreadId thread, DWORD* error) {
  SyncCell::Guard guard(*cell_);
  auto& r = cell_->record();
  if (r.owner_tid == 0 || r.owner_pid != this_process() || r.owner_tid != std::int32_t(thread)) {
    *error = ERROR_NOT_OWNER;
    return false;
  }
  // Only the outermost release frees the mutex: a depth of 2 drops to 1 and the owner stays. A
  // cleared owner_tid is what is_ready takes as free.
  if (--r.value == 0) {
    r.owner_pid = 0;
    r.owner_tid = 0;
  }
  return true;
}

bool SyncObject::release_semaphore_locked(std::int32_t count, std::int32_t* previous, DWORD* error) {
  SyncCell::Guard guard(*cell_);
  auto& r = cell_->record();
  // Subtracting avoids the overflow that value + count could cause. With value 3 and maximum 5, a
  // count of 2 gives 5, while a count of 3 is refused and changes nothing.
  if (count > r.maximum - r.value) {
    *error = ERROR_TOO_MANY_POSTS;
    return false;
  }
  if (previous) *previous = r.value;
  r.value += count;
  return true;
}

// ---- Event (waitable.h) -------------------------------------------------------------------

void Event::set() {
  change_waitables([this] { set_ = true; });
}

void Event::reset() {
  // Clearing the flag cannot let a waiter proceed, so the plain wait lock is enough here, unlike
  // in set.
  with_wait_lock([this] { set_ = false; });
}

// The flag is down again before the wait lock is released, so only the rescan in between can let
// waiters through.
void Event::pulse() {
  sched::touch_thread();
  std::lock_guard guard(sched::wait_lock());
  set_ = true;
  sched::rescan_locked();
  set_ = false;
}

// A snapshot: another thread may change the flag as soon as the lock is released.
bool Event::is_set() const {
  bool value = false;
  with_wait_lock([&] { value = set_; });
  return value;
}

}  // namespace norv::platform
