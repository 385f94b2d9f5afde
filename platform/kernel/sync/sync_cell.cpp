/*
 * Keeps the state record of a synchronisation object, either on this process's heap or in a shared
 * memory segment found by name. Creator and openers of a segment meet in a fixed order: size, lock
 * and fields, then the magic number, and only then does an opener lock the record and add its
 * process to the holders. The destructor takes the process out again, and the last holder marks
 * the record dead and unlinks the name under that same lock. An opener that meets a dead record
 * starts over or reports the name as missing.
 */
#include "kernel/sync/sync_cell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "kernel/sync/shared_object_name.h"
#include "norv/settings.h"
#include "win/errors.h"

namespace norv::platform {
namespace {

constexpr std::uint32_t kMagic = 0x4E535943;  // "NSYC"

// Robust means that when a process dies holding the lock, the next locker gets EOWNERDEAD instead
// of blocking forever.
void init_process_shared_lock(pthread_mutex_t* lock) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(lock, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

// Takes the first slot that is empty, already this process's, or left by a dead process, which
// never got to remove itself.
void add_holder(SyncRecord& record, pid_t pid) {
  for (auto& holder : record.holders) {
    if (holder == 0 || holder == pid || process_is_dead(holder)) {
      holder = pid;
      return;
    }
  }
  // More than 64 live processes share one name: the record stays until all but one let go.
}

// Removes the process; true when no live process holds the record any more.
bool remove_holder(SyncRecord& record, pid_t pid) {
  // Dead holders are cleared along the way, so a crashed process does not keep the name in use:
  // with holders 100 and a dead 200, removing 100 returns true.
  bool anyone_left = false;
  for (auto& holder : record.holders) {
    if (holder == pid || (holder != 0 && process_is_dead(holder))) holder = 0;
    if (holder != 0) anyone_left = true;
  }
  return !anyone_left;
}

DWORD error_from_errno(int code) {
  switch (code) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES: case EPERM: return ERROR_ACCESS_DENIED;
    case ENOMEM: case ENOSPC: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    default: return ERROR_GEN_FAILURE;
  }
}

}  // namespace

bool process_is_dead(pid_t pid) {
  if (pid <= 0) return true;
  // Signal 0 only probes. A failure such as EPERM still means that the process exists, so only
  // ESRCH counts as gone.
  if (kill(pid, 0) != 0 && errno == ESRCH) return true;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) return true;
  char text[512] = {};
  std::size_t length = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  // The command name stands in parentheses and may itself contain one, so the search runs from the
  // end. In "12 (a) b) Z 1" the state is the Z, two characters after the last parenthesis.
  const char* close_paren = std::strrchr(text, ')');
  if (close_paren == nullptr || close_paren + 2 >= text + length) return false;
  char state = close_paren[2];
  return state == 'Z' || state == 'X';
}

// The segment name stays empty, which makes shared() false; Guard then never touches the lock,
// which is left uninitialised here.
SyncCell::SyncCell(SyncKind kind) : local_(std::make_unique<SyncRecord>()) {
  record_ = local_.get();
  std::memset(static_cast<void*>(record_), 0, sizeof(SyncRecord));
  record_->kind = kind;
}

SyncCell::~SyncCell() {
  if (!shared()) return;
  bool last;
  {
    // The guard must end before munmap, because its destructor unlocks a mutex that lies inside
    // the mapping. Marking dead and unlinking in one locked step means that whoever reads the dead
    // mark can count on the name being free.
    Guard guard(*this);
    last = remove_holder(*record_, getpid());
    if (last) {
      record_->dead = 1;
      shm_unlink(segment_name_.c_str());
    }
  }
  munmap(record_, sizeof(SyncRecord));
}

std::unique_ptr<SyncCell> SyncCell::open_named(std::string_view name, SyncKind kind, bool create,
                                               bool* created, DWORD* error) {
  std::string segment = shared_object_name("norv-sync", name);
  *created = false;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // O_EXCL lets exactly one process create the segment; the others get EEXIST and open the
    // existing one.
    int fd = create ? shm_open(segment.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    bool fresh = fd >= 0;
    if (!fresh) {
      if (create && errno != EEXIST) {
        *error = error_from_errno(errno);
        return nullptr;
      }
      fd = shm_open(segment.c_str(), O_RDWR | O_CLOEXEC, 0600);
      if (fd < 0) {
        if (errno == ENOENT && create) continue;  // unlinked meanwhile: create it afresh
        *error = error_from_errno(errno);
        return nullptr;
      }
    }
    // Growing the segment fills it with zeros, so magic reads as not ready and every holder slot
    // as empty until the creator writes them.
    if (fresh && ftruncate(fd, sizeof(SyncRecord)) != 0) {
      *error = error_from_errno(errno);
      close(fd);
      shm_unlink(segment.c_str());
      return nullptr;
    }
    if (!fresh) {
      // The creator may still be sizing the segment.
      struct stat info {};
      // Touching a mapped page beyond the end of the segment would raise SIGBUS, so wait for the
      // full size, at most 1000 sleeps of 100 microseconds (about 0.1 s), before starting another
      // attempt.
      for (int wait = 0; wait < 1000 && fstat(fd, &info) == 0 &&
                         info.st_size < static_cast<off_t>(sizeof(SyncRecord)); ++wait)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      if (info.st_size < static_cast<off_t>(sizeof(SyncRecord))) {
        close(fd);
        continue;
      }
    }
    void* memory = mmap(nullptr, sizeof(SyncRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (memory == MAP_FAILED) {
      *error = error_from_errno(errno);
      return nullptr;
    }
    auto* record = static_cast<SyncRecord*>(memory);
    std::unique_ptr<SyncCell> cell(new SyncCell);
    cell->record_ = record;
    cell->segment_name_ = segment;
    if (fresh) {
      // The release store of magic must stay last: an opener that reads it with acquire also sees
      // the finished lock, kind and first holder.
      init_process_shared_lock(&record->lock);
      record->kind = kind;
      record->holders[0] = getpid();
      record->magic.store(kMagic, std::memory_order_release);
      *created = true;
      return cell;
    }
    for (int wait = 0; wait < 10000 && record->magic.load(std::memory_order_acquire) != kMagic; ++wait)
      std::this_thread::sleep_for(std::chrono::microseconds(10));
    if (record->magic.load(std::memory_order_acquire) != kMagic) {
      munmap(record, sizeof(SyncRecord));
      // Clearing the name makes shared() false, so the cell's destructor neither locks nor unmaps
      // the memory just unmapped.
      cell->record_ = nullptr;
      cell->segment_name_.clear();
      *error = ERROR_GEN_FAILURE;
      return nullptr;
    }
    bool dead;
    {
      // Checking dead and joining the holders under one lock keeps the last holder from retiring
      // the record in between. A process asking for the wrong kind is not added, so it has nothing
      // to remove.
      Guard guard(*cell);
      dead = record->dead != 0;
      if (!dead && record->kind == kind) add_holder(*record, getpid());
    }
    if (dead) {
      munmap(record, sizeof(SyncRecord));
      cell->record_ = nullptr;
      cell->segment_name_.clear();
      if (!create) {
        *error = ERROR_FILE_NOT_FOUND;
        return nullptr;
      }
      continue;
    }
    if (record->kind != kind) {
      munmap(record, sizeof(SyncRecord));
      cell->record_ = nullptr;
      cell->segment_name_.clear();
      *error = ERROR_INVALID_HANDLE;
      return nullptr;
    }
    return cell;
  }
  *error = ERROR_GEN_FAILURE;
  return nullptr;
}

SyncCell::Guard::Guard(const SyncCell& cell) : cell_(cell) {
  if (!cell_.shared()) return;
  // With EOWNERDEAD the lock is held all the same, but unlocking it without marking it consistent
  // would make it unusable for good.
  int rc = pthread_mutex_lock(&cell_.record_->lock);
  // A process died inside the few instructions the lock covers; the fields are whole words.
  if (rc == EOWNERDEAD) pthread_mutex_consistent(&cell_.record_->lock);
}

SyncCell::Guard::~Guard() {
  if (cell_.shared()) pthread_mutex_unlock(&cell_.record_->lock);
}

}  // namespace norv::platform
