// CreateEventA, CreateMutexA, CreateSemaphoreA and the wait functions.
#include <algorithm>
#include <vector>

#include "core/handle_table.h"
#include "kernel/sync/sync_object.h"
#include "win/wait.h"

namespace norv::platform {
namespace {

// Creates or opens; sets ERROR_ALREADY_EXISTS when the name was taken, as Windows does.
HANDLE create_sync(SyncKind kind, LPCSTR name, bool create, std::int32_t value, std::int32_t maximum,
                   bool take_ownership) {
  // A null name becomes the empty one, for which SyncObject::open makes a fresh unnamed object
  // each time. Only a newly created object gets its starting state, so a second CreateMutexA on a
  // live name neither resets the mutex nor takes ownership, even with initial_owner set.
  bool created = false;
  DWORD error = ERROR_SUCCESS;
  auto object = SyncObject::open(kind, name ? name : "", create, &created, &error);
  if (!object) {
    SetLastError(error);
    return nullptr;
  }
  if (created) {
    ThreadId self = current_thread_id();
    change_waitables([&] {
      object->initialise_locked(value, maximum);
      if (take_ownership) object->take_ownership_locked(self);
    });
  }
  HANDLE handle = handle_insert(object);
  // Written on success too, because a caller of a Create function tells a new object from an
  // opened one only by the last error. The Open functions pass create as false and report
  // ERROR_SUCCESS.
  SetLastError(created || !create ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return handle;
}

// All three kinds share one class and one value field, so the kind must be checked here: SetEvent
// on a mutex handle would otherwise overwrite its recursion depth.
std::shared_ptr<SyncObject> sync_of(HANDLE handle, SyncKind kind) {
  auto object = handle_get<SyncObject>(handle);
  if (object && object->sync_kind() != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return object;
}

BOOL change_event(HANDLE handle, bool set) {
  auto event = sync_of(handle, SyncKind::event);
  if (!event) return FALSE;
  change_waitables([&] { event->set_locked(set); });
  return TRUE;
}

}  // namespace
}  // namespace norv::platform

using namespace norv::platform;

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCSTR name) {
  // An event keeps its manual-reset flag in the maximum field: manual_reset TRUE and initial_state
  // FALSE store maximum 1 and value 0.
  return create_sync(SyncKind::event, name, true, initial_state ? 1 : 0, manual_reset ? 1 : 0, false);
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) {
  // An empty name must stop here, since SyncObject::open would answer it with a new unnamed object
  // instead of failing.
  if (name == nullptr || *name == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return create_sync(SyncKind::event, name, false, 0, 0, false);
}

BOOL SetEvent(HANDLE event) { return change_event(event, true); }
BOOL ResetEvent(HANDLE event) { return change_event(event, false); }

// The wait lock is held from set to reset, so the rescan can release waiters that are already
// blocked, while a thread of this process that starts to wait later finds the event unset.
BOOL PulseEvent(HANDLE handle) {
  auto event = sync_of(handle, SyncKind::event);
  if (!event) return FALSE;
  sched::touch_thread();
  std::lock_guard guard(sched::wait_lock());
  event->set_locked(true);
  sched::rescan_locked();
  event->set_locked(false);
  return TRUE;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCSTR name) {
  return create_sync(SyncKind::mutex, name, true, 0, 0, initial_owner != FALSE);
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
  if (name == nullptr || *name == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return create_sync(SyncKind::mutex, name, false, 0, 0, false);
}

BOOL ReleaseMutex(HANDLE handle) {
  auto mutex = sync_of(handle, SyncKind::mutex);
  if (!mutex) return FALSE;
  DWORD error = ERROR_SUCCESS;
  bool released = false;
  ThreadId self = current_thread_id();
  // The closure only records the outcome; the last error is set afterwards, outside the locked
  // step.
  change_waitables([&] { released = mutex->release_mutex_locked(self, &error); });
  if (!released) SetLastError(error);
  return released ? TRUE : FALSE;
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initial_count, LONG maximum_count, LPCSTR name) {
  // Keeps 0 <= count <= maximum from the start, which release_semaphore_locked relies on when it
  // subtracts the two. A start of 0 with maximum 1 is accepted, 3 with maximum 2 is not.
  if (maximum_count <= 0 || initial_count < 0 || initial_count > maximum_count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return create_sync(SyncKind::semaphore, name, true, initial_count, maximum_count, false);
}

HANDLE OpenSemaphoreA(DWORD, BOOL, LPCSTR name) {
  if (name == nullptr || *name == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return create_sync(SyncKind::semaphore, name, false, 0, 0, false);
}

BOOL ReleaseSemaphore(HANDLE handle, LONG release_count, LPLONG previous_count) {
  auto semaphore = sync_of(handle, SyncKind::semaphore);
  if (!semaphore) return FALSE;
  // A negative count would pass the check against the maximum and lower the semaphore, so it is
  // refused before the object is touched.
  if (release_count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  bool released = false;
  std::int32_t previous = 0;
  change_waitables([&] { released = semaphore->release_semaphore_locked(release_count, &previous, &error); });
  if (!released) {
    SetLastError(error);
    return FALSE;
  }
  // Written only after a successful release; on failure the caller's variable keeps its content.
  if (previous_count) *previous_count = previous;
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD timeout_ms) {
  return WaitForMultipleObjects(1, &object, FALSE, timeout_ms);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // The shared pointers keep the objects alive for the whole wait, even if another thread closes a
  // handle meanwhile; the raw pointers beside them are valid only as long as this vector lives.
  std::vector<std::shared_ptr<Waitable>> held;
  std::vector<Waitable*> objects;
  for (DWORD i = 0; i < count; ++i) {
    auto object = resolve_waitable(handles[i]);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(object.get());
    held.push_back(std::move(object));
  }
  if (wait_all) {
    // A wait for all may not name an object twice. Addresses are compared rather than handles, so
    // two handles to one object count as a duplicate. A copy is sorted because the wait result
    // refers to positions in the caller's order.
    auto sorted = objects;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
  }
  return wait_for_objects(objects, wait_all != FALSE, timeout_ms);
}
