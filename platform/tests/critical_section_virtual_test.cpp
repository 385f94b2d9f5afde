// On the virtual clock a thread blocked on a critical section counts as waiting, so the
// holder's sleep can end.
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

}  // namespace
