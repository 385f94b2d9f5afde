// CreateThread and the C runtime's thread starts on POSIX threads.
#include <pthread.h>

#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "kernel/sync/scheduler.h"
#include "kernel/sync/thread_end.h"
#include "kernel/sync/thread_object.h"
#include "win/wait.h"

namespace norv::platform {
namespace {

// Stands for whichever thread uses it: thread_of maps it to the caller's own object instead of
// looking it up as a handle.
HANDLE const kCurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// Set by run_thread on threads the layer starts, and on first use by current_thread_object on
// others.
thread_local std::shared_ptr<ThreadObject> t_self;

// Lives on the creator's stack in start_thread, so the new thread must take what it needs out of
// it before it sets `ready`.
struct StartBlock {
  std::shared_ptr<ThreadObject> thread;
  std::function<DWORD()> routine;
  // The creator waits for the new thread's id; a short host wait, as the thread publishes it
  // before anything else.
  std::mutex lock;
  std::condition_variable published;
  bool ready = false;
};

// Ends the thread's record whichever way the thread leaves: return, ExitThread (an unwind).
struct ThreadEnd {
  std::shared_ptr<ThreadObject> thread;
  DWORD exit_code = 0;
  // The hooks run while `finished` is still false, so nobody waiting for the thread is released
  // before their work is done. The exit code is stored before `finished` for the same reason.
  ~ThreadEnd() {
    run_thread_end_hooks();
    sched::leave_thread([&] {
      thread->exit_code = exit_code;
      thread->finished = true;
    });
    // The member `thread` still holds a reference here, so closing the handle cannot destroy the
    // object in use.
    if (thread->self_closing_handle) CloseHandle(thread->self_closing_handle);
  }
};

// Points at the ThreadEnd on run_thread's stack while the routine runs, so that ExitThread can
// reach it. Null on threads the layer did not start.
thread_local ThreadEnd* t_end = nullptr;

void* run_thread(void* argument) {
  auto* start = static_cast<StartBlock*>(argument);
  // Counterpart of expect_thread in start_thread; done before the creator is released.
  sched::adopt_expected_thread();
  auto thread = start->thread;
  auto routine = std::move(start->routine);
  t_self = thread;
  // Must come before `ready`: CreateThread and _beginthreadex read the id as soon as start_thread
  // returns.
  thread->id = current_thread_id();
  {
    std::lock_guard guard(start->lock);
    start->ready = true;
    start->published.notify_one();  // `start` belongs to the creator from here on
  }
  ThreadEnd end{thread};
  t_end = &end;
  Waitable* gate = thread->gate.get();
  // A thread created suspended stops here, after publishing its id, so its creator can return
  // while the routine has not begun.
  wait_for_objects(std::span(&gate, 1), false, INFINITE);
  // ExitThread never comes back to this assignment, which is why it writes the code into `end`
  // itself.
  end.exit_code = routine();
  t_end = nullptr;
  return nullptr;
}

// Starts a thread; returns its object, or null with errno-style `error` set.
std::shared_ptr<ThreadObject> start_thread(std::function<DWORD()> routine, SIZE_T stack_size,
                                           bool suspended, int* error) {
  auto thread = std::make_shared<ThreadObject>();
  // Manual reset: once opened, the gate stays open.
  thread->gate = std::make_shared<Event>(true, !suspended);
  // Matches the closed gate: a single ResumeThread takes the count from 1 to 0 and opens it.
  thread->suspend_count = suspended ? 1 : 0;
  StartBlock start;
  start.thread = thread;
  start.routine = std::move(routine);

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // Small stacks that suited the original platform are too small under the sanitizers; the
  // host default is the floor.
  std::size_t default_size = 0;
  pthread_attr_getstacksize(&attributes, &default_size);
  if (stack_size > default_size) pthread_attr_setstacksize(&attributes, stack_size);

  // Comes before pthread_create because the new thread may reach adopt_expected_thread at once. If
  // creation fails, leave_expected_thread takes the announcement back.
  sched::expect_thread();
  pthread_t handle;
  int rc = pthread_create(&handle, &attributes, run_thread, &start);
  pthread_attr_destroy(&attributes);
  if (rc != 0) {
    sched::leave_expected_thread();
    *error = rc;
    return nullptr;
  }
  std::unique_lock lock(start.lock);
  // The `ready` test covers a thread that published before this wait began. Returning any earlier
  // would destroy `start` while the thread still uses it.
  start.published.wait(lock, [&] { return start.ready; });
  return thread;
}

std::shared_ptr<ThreadObject> thread_of(HANDLE handle) {
  if (handle == kCurrentThreadPseudoHandle) return current_thread_object();
  return handle_get<ThreadObject>(handle);
}

}  // namespace

std::shared_ptr<ThreadObject> start_layer_thread(std::function<DWORD()> routine, int* error) {
  return start_thread(std::move(routine), 0, false, error);
}

// For a thread the layer did not start, the object keeps its id and priority between calls. No
// ThreadEnd belongs to it, so its exit code stays STILL_ACTIVE.
std::shared_ptr<ThreadObject> current_thread_object() {
  if (!t_self) {
    t_self = std::make_shared<ThreadObject>();
    t_self->id = current_thread_id();
  }
  return t_self;
}

}  // namespace norv::platform

using namespace norv::platform;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stack_size, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD thread_id) {
  if (start == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int error = 0;
  auto thread = start_thread([start, parameter] { return start(parameter); }, stack_size,
                             (flags & CREATE_SUSPENDED) != 0, &error);
  if (!thread) {
    SetLastError(error == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ERROR_GEN_FAILURE);
    return nullptr;
  }
  if (thread_id) *thread_id = thread->id;
  return handle_insert(thread);
}

// The code has to be stored before pthread_exit, whose unwinding runs ~ThreadEnd, which copies it
// into the thread object. On a thread without a ThreadEnd the code is dropped.
void ExitThread(DWORD exit_code) {
  if (t_end) t_end->exit_code = exit_code;
  pthread_exit(nullptr);
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exit_code) {
  auto thread = thread_of(handle);
  if (!thread) return FALSE;
  if (exit_code == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Gives STILL_ACTIVE until ~ThreadEnd has stored the real code.
  with_wait_lock([&] { *exit_code = thread->exit_code; });
  return TRUE;
}

DWORD ResumeThread(HANDLE handle) {
  auto thread = thread_of(handle);
  if (!thread) return DWORD(-1);
  DWORD previous = 0;
  // Returns the count from before the call: with 1 it returns 1 and opens the gate, with 0 it
  // returns 0 and changes nothing. The gate is opened with set_locked, as set would take the wait
  // lock a second time.
  change_waitables([&] {
    previous = thread->suspend_count;
    if (thread->suspend_count > 0 && --thread->suspend_count == 0 && thread->gate)
      thread->gate->set_locked();
  });
  return previous;
}

DWORD GetCurrentThreadId() { return current_thread_id(); }

HANDLE GetCurrentThread() { return kCurrentThreadPseudoHandle; }

BOOL SetThreadPriority(HANDLE handle, int priority) {
  bool valid = priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL ||
               (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST);
  if (!valid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto thread = thread_of(handle);
  if (!thread) return FALSE;
  // Only recorded for GetThreadPriority; the host's scheduling is not touched here.
  thread->priority = priority;
  return TRUE;
}

int GetThreadPriority(HANDLE handle) {
  auto thread = thread_of(handle);
  if (!thread) return THREAD_PRIORITY_ERROR_RETURN;
  return thread->priority;
}

// Reports failure as 0 with errno set, whereas _beginthread returns -1.
std::uintptr_t _beginthreadex(void*, unsigned stack_size, unsigned (*start)(void*), void* parameter,
                              unsigned flags, unsigned* thread_id) {
  if (start == nullptr) {
    errno = EINVAL;
    return 0;
  }
  int error = 0;
  auto thread = start_thread([start, parameter] { return DWORD(start(parameter)); }, stack_size,
                             (flags & CREATE_SUSPENDED) != 0, &error);
  if (!thread) {
    errno = error;
    return 0;
  }
  if (thread_id) *thread_id = thread->id;
  return reinterpret_cast<std::uintptr_t>(handle_insert(thread));
}

std::uintptr_t _beginthread(void (*start)(void*), unsigned stack_size, void* parameter) {
  if (start == nullptr) {
    errno = EINVAL;
    return std::uintptr_t(-1);
  }
  int error = 0;
  // The thread is held at its gate until its self-closing handle is recorded.
  auto thread = start_thread(
      [start, parameter] {
        start(parameter);
        return DWORD(0);
      },
      stack_size, true, &error);
  if (!thread) {
    errno = error;
    return std::uintptr_t(-1);
  }
  HANDLE handle = handle_insert(thread);
  // Has to be stored before the gate opens: a short routine could otherwise end before ~ThreadEnd
  // had a handle to close. Once resumed, the thread may close the handle at any moment, even
  // before the caller receives it.
  thread->self_closing_handle = handle;
  ResumeThread(handle);
  return reinterpret_cast<std::uintptr_t>(handle);
}

void _endthread() { ExitThread(0); }
void _endthreadex(unsigned exit_code) { ExitThread(exit_code); }
