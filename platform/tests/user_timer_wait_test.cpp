// A thread waiting for input with MsgWaitForMultipleObjects wakes when one of its window timers
// falls due, as it does for a posted message, on the virtual clock as on the real one.
#include <gtest/gtest.h>

#include <cstdlib>

#include "win/timing.h"
#include "win/user.h"
#include "win/wait.h"

namespace {

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

TEST(UserTimerWait, AWaitForInputEndsWhenATimerFallsDue) {
  ASSERT_TRUE(g_virtual);
  HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  struct Case {
    UINT period;
    DWORD wake_mask;
    DWORD waited;  // how long the wait of an hour lasted
    DWORD result;
  };
  for (const Case& c : {Case{100, QS_ALLINPUT, 100, WAIT_OBJECT_0}, Case{3000, QS_TIMER, 3000, WAIT_OBJECT_0},
                        Case{100, QS_POSTMESSAGE, 3600000, WAIT_TIMEOUT}}) {
    ASSERT_NE(SetTimer(window, 7, c.period, nullptr), 0u);
    const DWORD start = GetTickCount();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 3600000, c.wake_mask), c.result) << c.period;
    EXPECT_EQ(GetTickCount() - start, c.waited) << c.period;
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
    KillTimer(window, 7);
  }
  DestroyWindow(window);
}

}  // namespace
