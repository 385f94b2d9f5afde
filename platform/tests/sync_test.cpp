// Events, mutexes, semaphores, threads and thread-local storage on the real clock.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/wait.h"

// Exercises Windows-style events, mutexes, semaphores, threads, thread-local slots and clocks,
// checking results and the last-error code that failures leave. Most tests probe state with
// zero-timeout waits. A successful wait can itself consume an auto-reset event, a semaphore unit
// or a mutex level, so the order of statements within a test is part of what it proves. Thread
// bodies are captureless lambdas that report through exit codes or statics. The cross-process
// tests start a helper program through spawn_child and meet it only through named objects.
extern char** environ;

namespace {

// Closes its handle at scope exit, including when a failed ASSERT returns early, and skips null.
// Keep one closer per handle, since a copy would close the same handle twice.
struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() {
    if (handle) CloseHandle(handle);
  }
};

TEST(Events, ResetModesAndWaits) {
  struct Case {
    BOOL manual;
    BOOL initial;
    DWORD first_wait;
    DWORD second_wait;
  };
  const Case cases[] = {
      {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},   // manual reset stays set
      {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},   // auto reset is taken by the first wait
      {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
  };
  for (const auto& c : cases) {
    HANDLE event = CreateEventA(nullptr, c.manual, c.initial, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.first_wait) << c.manual << c.initial;
    EXPECT_EQ(WaitForSingleObject(event, 0), c.second_wait) << c.manual << c.initial;
    // Setting and then resetting with no wait between brings all four cases to the same
    // unsignalled state, whatever the earlier waits consumed.
    EXPECT_TRUE(SetEvent(event));
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(PulseEvent(event));  // nobody waits: the pulse is lost
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(event));
  }
}

TEST(Waits, BadArgumentsFail) {
  // Manual reset and initially set, so the event itself is always ready and the failures below can
  // come only from the arguments.
  HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HandleCloser closer{event};
  HANDLE twice[] = {event, event};
  struct Case {
    DWORD count;
    const HANDLE* handles;
    BOOL wait_all;
    DWORD error;
  };
  HANDLE bogus = reinterpret_cast<HANDLE>(0x7770);
  // A count of 65 is one above the Win32 limit of 64 handles. The array holds just two, so the
  // count has to be rejected before the handles are read.
  const Case cases[] = {
      {0, twice, FALSE, ERROR_INVALID_PARAMETER},
      {65, twice, FALSE, ERROR_INVALID_PARAMETER},
      {2, twice, TRUE, ERROR_INVALID_PARAMETER},  // the same object twice in a wait-all
      {1, &bogus, FALSE, ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) {
    // Clears the code left by the previous row. Three rows expect the same error, so a stale value
    // could otherwise pass for a fresh one.
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.wait_all, 0), WAIT_FAILED) << c.count;
    EXPECT_EQ(GetLastError(), c.error) << c.count;
  }
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);  // any: allowed
  EXPECT_FALSE(SetEvent(bogus));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Waits, AnyReportsTheLowestReadyIndexAndAllTakesEverything) {
  HANDLE a = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE b = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  HANDLE c = CreateSemaphoreA(nullptr, 2, 5, nullptr);
  HandleCloser ca{a}, cb{b}, cc{c};
  HANDLE list[] = {a, b, c};
  // Both b (index 1) and c (index 2) are ready, and the lower index wins. This wait resets b, so
  // the next one reports c and lowers its count from 2 to 1.
  EXPECT_EQ(WaitForMultipleObjects(3, list, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, list, FALSE, 0), WAIT_OBJECT_0 + 2);
  // Only c is ready here, so the wait-all times out. It must leave c's last unit alone, because
  // the successful wait-all below needs it.
  EXPECT_EQ(WaitForMultipleObjects(3, list, TRUE, 0), WAIT_TIMEOUT);
  SetEvent(a);
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(3, list, TRUE, 0), WAIT_OBJECT_0);
  // Everything was taken: both auto-reset events and the last semaphore unit.
  for (HANDLE h : list) EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
  // A wait-all that cannot finish takes nothing.
  SetEvent(a);
  EXPECT_EQ(WaitForMultipleObjects(3, list, TRUE, 0), WAIT_TIMEOUT);
  // Succeeds only if the failed wait-all left the auto-reset event a set.
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
}

TEST(Semaphores, CountsAndLimits) {
  struct Bad {
    LONG initial;
    LONG maximum;
  };
  // The rows cover a negative initial count, a zero maximum, an initial count above the maximum
  // and a negative maximum.
  for (auto bad : {Bad{-1, 1}, Bad{0, 0}, Bad{3, 2}, Bad{0, -5}}) {
    SetLastError(0);
    EXPECT_EQ(CreateSemaphoreA(nullptr, bad.initial, bad.maximum, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << bad.initial << "/" << bad.maximum;
  }
  HANDLE s = CreateSemaphoreA(nullptr, 1, 3, nullptr);
  HandleCloser closer{s};
  LONG previous = -1;
  // The count goes from 1 to 3, the maximum, and previous receives the value before the release.
  EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
  EXPECT_EQ(previous, 1);
  // One more unit would make 4 of 3, so the release fails. The count must stay at 3, which the
  // three waits and the timeout below confirm.
  EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
  EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
}

TEST(Mutexes, RecursiveOwnershipAndNotOwner) {
  // Created already owned, so the wait below makes the depth 2. That is why two releases succeed
  // at the end and the third fails.
  HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
  HandleCloser closer{m};
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // owner enters again
  // A second thread is needed because a wait by the owner would simply succeed. The body folds its
  // three checks into exit code 1, reading the last error straight after the failed release.
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        HANDLE mutex = static_cast<HANDLE>(p);
        DWORD waited = WaitForSingleObject(mutex, 0);
        BOOL released = ReleaseMutex(mutex);
        return waited == WAIT_TIMEOUT && !released && GetLastError() == ERROR_NOT_OWNER ? 1 : 0;
      },
      m, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 1u);
  CloseHandle(thread);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
}

TEST(Mutexes, ThreadEndAbandonsAndNextOwnerSeesIt) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  HandleCloser closer{m};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(p), 0); }, m, 0,
      nullptr);
  // Joining first guarantees that the thread has ended while still owning the mutex, before this
  // thread tries to take it.
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // abandonment is reported once
  // The abandoned wait granted ownership too, so the two waits above need two releases.
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
}

TEST(NamedObjects, OpenCreateAndKindClash) {
  HANDLE first = CreateMutexA(nullptr, FALSE, "norv-test-mutex");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = CreateMutexA(nullptr, TRUE, "norv-test-mutex");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // The second create does not take ownership of the existing mutex.
  EXPECT_FALSE(ReleaseMutex(second));
  HANDLE opened = OpenMutexA(SYNCHRONIZE, FALSE, "norv-test-mutex");
  EXPECT_NE(opened, nullptr);

  // Names are shared between kinds of object, so an event cannot take a name that a mutex holds.
  EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, "norv-test-mutex"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, "norv-test-missing"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(OpenSemaphoreA(SYNCHRONIZE, FALSE, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, "norv-test-event\\with/odd:chars");
  HANDLE same = CreateEventA(nullptr, TRUE, FALSE, "norv-test-event\\with/odd:chars");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Setting through one handle and waiting through the other proves that both refer to one event,
  // even with separators and a colon in the name.
  SetEvent(event);
  EXPECT_EQ(WaitForSingleObject(same, 0), WAIT_OBJECT_0);
  for (HANDLE h : {first, second, opened, event, same}) CloseHandle(h);
  // Once every handle is closed the name is free again.
  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "norv-test-mutex"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Starts the helper with this process's environment and returns its pid, which the caller must
// reap with waitpid. The argv entries point into strings that outlive the posix_spawn call, and
// the list must end with a null pointer.
pid_t spawn_child(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::string program = (norv::test::bin_dir() / "kernel_test_child").string();
  argv.push_back(program.data());
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  return pid;
}

TEST(NamedObjects, MutexHeldByAnotherProcessBlocksThenIsAbandoned) {
  // Both events are created before the child starts, so their names already exist when it runs.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "norv-test-ready");
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, "norv-test-go");
  pid_t child = spawn_child({"hold-mutex", "norv-test-shared-mutex", "norv-test-ready", "norv-test-go"});
  ASSERT_GT(child, 0);
  // The mutex is opened only after this signal, so the child is the one that created it and the
  // create below reports ERROR_ALREADY_EXISTS.
  ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "norv-test-shared-mutex");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(mutex, 50), WAIT_TIMEOUT);
  SetEvent(go);  // the child ends without releasing
  EXPECT_EQ(WaitForSingleObject(mutex, 20000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(mutex));
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (HANDLE h : {ready, go, mutex}) CloseHandle(h);
}

TEST(NamedObjects, SemaphoreIsSharedAcrossProcesses) {
  // Starts at zero, so each of the three waits below can succeed only on a unit released by the
  // child.
  HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 10, "norv-test-semaphore");
  pid_t child = spawn_child({"release-semaphore", "norv-test-semaphore", "3"});
  ASSERT_GT(child, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(semaphore, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  CloseHandle(semaphore);
}

TEST(Threads, ExitCodesSuspensionAndPriority) {
  // Static because a lambda that converts to a plain function pointer cannot capture locals.
  static std::atomic<int> runs{0};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        ++runs;
        ExitThread(42);
      },
      nullptr, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(thread, nullptr);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // The 20 ms wait gives a thread that wrongly ignored CREATE_SUSPENDED time to run and raise the
  // counter.
  EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
  EXPECT_EQ(runs.load(), 0);
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_TIME_CRITICAL);
  EXPECT_FALSE(SetThreadPriority(thread, 7));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // ResumeThread returns the previous suspend count, so 1 means that this call let the thread run.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(runs.load(), 1);
  EXPECT_TRUE(CloseHandle(thread));

  EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST));
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_HIGHEST);
}

TEST(Threads, IdsAndRuntimeStarts) {
  static std::atomic<DWORD> seen_id{0};
  unsigned id = 0;
  // Returns an integer, with 0 for failure, hence the cast before waiting. The caller owns this
  // handle and closes it.
  auto handle = _beginthreadex(
      nullptr, 0,
      [](void*) -> unsigned {
        seen_id = GetCurrentThreadId();
        return 7;
      },
      nullptr, 0, &id);
  ASSERT_NE(handle, 0u);
  HANDLE thread = reinterpret_cast<HANDLE>(handle);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(seen_id.load(), id);
  EXPECT_NE(id, GetCurrentThreadId());
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 7u);
  CloseHandle(thread);

  static HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Unlike _beginthreadex, this reports failure as -1, and its handle closes itself when the
  // thread ends. Completion is therefore observed through the event rather than the thread handle.
  EXPECT_NE(_beginthread([](void*) { SetEvent(done); }, 0, nullptr), std::uintptr_t(-1));
  EXPECT_EQ(WaitForSingleObject(done, 20000), WAIT_OBJECT_0);
}

TEST(ThreadLocalStorage, ValuesArePerThreadAndFreedIndexesReadNull) {
  DWORD index = TlsAlloc();
  ASSERT_NE(index, TLS_OUT_OF_INDEXES);
  int here = 1;
  EXPECT_TRUE(TlsSetValue(index, &here));
  static DWORD shared_index;
  shared_index = index;
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        int there = 2;
        // Null is also a legal stored value, so the last error must be ERROR_SUCCESS to tell an
        // empty slot from a failed read.
        bool empty = TlsGetValue(shared_index) == nullptr && GetLastError() == ERROR_SUCCESS;
        TlsSetValue(shared_index, &there);
        return empty && TlsGetValue(shared_index) == &there ? 1 : 0;
      },
      nullptr, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  EXPECT_EQ(code, 1u);
  // The thread stored its own pointer under the same index, yet this thread still reads its own.
  EXPECT_EQ(TlsGetValue(index), &here);
  EXPECT_TRUE(TlsFree(index));
  EXPECT_EQ(TlsGetValue(index), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(TlsFree(index));
  DWORD again = TlsAlloc();
  // Expects the freed index to be handed out again, so the null read below shows that the old
  // pointer to here did not survive the reuse.
  EXPECT_EQ(again, index);
  EXPECT_EQ(TlsGetValue(again), nullptr);
  TlsFree(again);
}

TEST(RealClock, SleepLastsItsTime) {
  LARGE_INTEGER frequency, before, after;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  QueryPerformanceCounter(&before);
  DWORD tick = GetTickCount();
  Sleep(100);
  QueryPerformanceCounter(&after);
  // Ticks divided by ticks per second, in milliseconds: 1,000,000 ticks at 10,000,000 per second
  // give 100.0.
  double elapsed_ms = double(after.QuadPart - before.QuadPart) * 1000.0 / double(frequency.QuadPart);
  EXPECT_GE(elapsed_ms, 100.0);
  // Not a measurement (a busy machine wakes it late): a guard against a slip of unit, which would
  // make it a hundred seconds.
  EXPECT_LT(elapsed_ms, 10'000.0);
  // Unsigned subtraction stays correct if the 32-bit tick count wraps: from 0xFFFFFFF0 to 0x60
  // gives 112. The bound of 99 allows one millisecond for rounding to whole ticks.
  EXPECT_GE(GetTickCount() - tick, 99u);
}

}  // namespace
