// On the virtual clock a thread blocked on a critical section counts as waiting, so the
// holder's sleep can end; and a section left makes its waiter go on before time moves again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "win/sync.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/wait.h"

namespace {

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

CRITICAL_SECTION g_section;
DWORD g_entered_at = 0;

TEST(CriticalSectionVirtualClock, HolderSleepsWhileAnotherThreadWaits) {
  ASSERT_TRUE(g_virtual);
  auto real_start = std::chrono::steady_clock::now();
  InitializeCriticalSection(&g_section);
  EnterCriticalSection(&g_section);
  DWORD start = timeGetTime();
  HANDLE waiter = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        EnterCriticalSection(&g_section);
        g_entered_at = timeGetTime();
        LeaveCriticalSection(&g_section);
        return 0;
      },
      nullptr, 0, nullptr);
  ASSERT_NE(waiter, nullptr);
  Sleep(10'000);
  LeaveCriticalSection(&g_section);
  ASSERT_EQ(WaitForSingleObject(waiter, INFINITE), WAIT_OBJECT_0);
  CloseHandle(waiter);
  EXPECT_GE(g_entered_at - start, 10'000u);
  EXPECT_LT(g_entered_at - start, 10'100u);
  // The ten seconds passed on the timeline, not for real: a guard, not a measurement.
  EXPECT_LT(std::chrono::steady_clock::now() - real_start, std::chrono::seconds(10));
  DeleteCriticalSection(&g_section);
}

// Leaving a section does not go through the layer: the thread waiting for it goes on before the
// one who left it, now waiting with a time-out for its answer, sees time move.
TEST(CriticalSectionVirtualClock, AWaiterOnALeftSectionAnswersBeforeTimeMoves) {
  ASSERT_TRUE(g_virtual);
  static HANDLE answered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(answered, nullptr);
  InitializeCriticalSection(&g_section);
  EnterCriticalSection(&g_section);
  HANDLE waiter = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        EnterCriticalSection(&g_section);
        SetEvent(answered);
        LeaveCriticalSection(&g_section);
        return 0;
      },
      nullptr, 0, nullptr);
  ASSERT_NE(waiter, nullptr);
  // The timeline moves only once the waiter is blocked on the section.
  Sleep(1'000);
  const DWORD left_at = timeGetTime();
  LeaveCriticalSection(&g_section);
  EXPECT_EQ(WaitForSingleObject(answered, 60'000), WAIT_OBJECT_0);
  EXPECT_LT(timeGetTime() - left_at, 60'000u);
  ASSERT_EQ(WaitForSingleObject(waiter, INFINITE), WAIT_OBJECT_0);
  CloseHandle(waiter);
  CloseHandle(answered);
  DeleteCriticalSection(&g_section);
}

}  // namespace
