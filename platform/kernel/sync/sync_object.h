// The kernel's event, mutex and semaphore objects behind CreateEventA, CreateMutexA and
// CreateSemaphoreA. Each call on them runs under the wait lock.
#pragma once

#include <memory>
#include <string_view>

#include "kernel/sync/scheduler.h"
#include "kernel/sync/sync_cell.h"
#include "kernel/sync/waitable.h"

namespace norv::platform {

class SyncObject final : public Waitable,
                         public sched::OwnedObject,
                         public std::enable_shared_from_this<SyncObject> {
 public:
  explicit SyncObject(std::unique_ptr<SyncCell> cell) : cell_(std::move(cell)) {}

  // An unnamed object, or the process's one view of a named one. `created` tells whether the
  // name was new; nullptr with *error set on failure. `create` false only opens.
  static std::shared_ptr<SyncObject> open(SyncKind kind, std::string_view name, bool create,
                                          bool* created, DWORD* error);

  SyncKind sync_kind() const { return cell_->record().kind; }
  const char* kind() const override;
  bool is_ready(ThreadId thread) const override;
  bool consume(ThreadId thread) override;
  bool is_polled() const override { return cell_->shared(); }
  void abandon_locked(ThreadId thread) override;

  // Called inside change_waitables.
  void initialise_locked(std::int32_t value, std::int32_t maximum);
  void set_locked(bool set);
  void take_ownership_locked(ThreadId thread);
  // False with ERROR_NOT_OWNER when the thread does not own the mutex.
  bool release_mutex_locked(ThreadId thread, DWORD* error);
  // False with ERROR_TOO_MANY_POSTS when the count would pass the maximum.
  bool release_semaphore_locked(std::int32_t count, std::int32_t* previous, DWORD* error);

 private:
  std::unique_ptr<SyncCell> cell_;
};

}  // namespace norv::platform
