// The state of an event, mutex or semaphore. Unnamed objects keep it in this process; named
// ones keep it in a shared memory segment that every process of the machine (the same
// NORV_ROOT) maps, so a named mutex excludes across processes.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "win/types.h"

namespace norv::platform {

enum class SyncKind : std::uint32_t { event = 1, mutex = 2, semaphore = 3 };

struct SyncRecord {
  static constexpr int kMaxProcesses = 64;
  std::atomic<std::uint32_t> magic;  // set last by the creator
  SyncKind kind;
  pthread_mutex_t lock;  // robust and process-shared; unused for unnamed objects
  std::int32_t dead;     // the last process let go; the name is free again
  std::int32_t value;    // event: set; semaphore: count; mutex: recursion depth
  std::int32_t maximum;  // semaphore: maximum count; event: manual reset
  std::int32_t owner_pid;
  std::int32_t owner_tid;
  std::int32_t abandoned;
  std::int32_t holders[kMaxProcesses];  // processes that have the object open
};

// Holds one process's view of a record. Locks it for the duration of `Guard`.
class SyncCell {
 public:
  // An unnamed object's state.
  explicit SyncCell(SyncKind kind);
  ~SyncCell();
  SyncCell(const SyncCell&) = delete;
  SyncCell& operator=(const SyncCell&) = delete;

  // Opens or creates the named record. `created` tells which; nullptr with *error set when the
  // name belongs to another kind of object (ERROR_INVALID_HANDLE), is missing and `create` is
  // false (ERROR_FILE_NOT_FOUND), or the system refuses (ERROR_*).
  static std::unique_ptr<SyncCell> open_named(std::string_view name, SyncKind kind, bool create,
                                              bool* created, DWORD* error);

  bool shared() const { return !segment_name_.empty(); }
  SyncRecord& record() { return *record_; }
  const SyncRecord& record() const { return *record_; }

  class Guard {
   public:
    explicit Guard(const SyncCell& cell);
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    const SyncCell& cell_;
  };

 private:
  SyncCell() = default;
  SyncRecord* record_ = nullptr;
  std::unique_ptr<SyncRecord> local_;
  std::string segment_name_;
};

// True when the process no longer runs (gone, or a zombie nobody has reaped yet).
bool process_is_dead(pid_t pid);

}  // namespace norv::platform
