// The same measurements on the real clock and the headless display: the refresh rate exact
// however late the flips come back, the processor clock plausible, and the show timer's abort
// ending a real wait.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "display/cpu_clock.h"
#include "display/cycle_counter.h"
#include "display/flip_tolerances.h"
#include "display/milli_timer.h"
#include "display/refresh.h"
#include "log_test_support.h"
#include "norv/clock.h"
#include "support/play_screen.h"
#include "support/wrapped_direct_draw.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/wait.h"

namespace vireo {
namespace {

const bool g_real = [] {
  setenv("NORV_REFRESH_RATES", "60", 1);
  return setenv("NORV_CLOCK", "real", 1) == 0;
}();

constexpr std::int64_t kMs = 1'000'000;

class RealClockTest : public test::LogTest {};

TEST_F(RealClockTest, TheHeadlessScreenMeasuresSixtyHertzHoweverLateTheFlipsComeBack) {
  ASSERT_TRUE(g_real);
  ASSERT_FALSE(norv::clock::is_virtual());
  EXPECT_EQ(TestRDTSC(), S_OK);
  double clock = 0;
  ASSERT_EQ(CpuClock(clock), S_OK);
  EXPECT_GT(clock, 55e6);
  SetTolerances(FlipTolerances{});
  test::PlayScreen screen(16, 60);
  // Every other flip comes back two fields late, as on a machine whose every core is busy: the
  // display's own blanks, not the flips that returned, count the fields.
  test::WrappedSurface* primary = test::LateFlipPrimary(screen.primary(), 2, 35 * kMs);
  double cyclesPerField = 0, hertz = 0;
  bool syncedFlip = true;
  ASSERT_EQ(GetRefreshRate(primary, cyclesPerField, hertz, syncedFlip), S_OK);
  EXPECT_TRUE(syncedFlip);
  EXPECT_NEAR(hertz, 60.0, 1e-6);
  EXPECT_NEAR(cyclesPerField, clock / 60.0, clock / 60.0 * 1e-6);
  EXPECT_EQ(CheckRefresh(primary, cyclesPerField), S_OK);
  EXPECT_EQ(CheckRefresh(primary, cyclesPerField * 1.5), E_FAIL);
  primary->Release();
}

struct WaitJob {
  CMilliTimer* timer;
  HRESULT result = E_FAIL;
};

DWORD RunWait(LPVOID parameter) {
  auto* job = static_cast<WaitJob*>(parameter);
  job->result = job->timer->Wait(10.0);
  return 0;
}

TEST_F(RealClockTest, AbortEndsATenSecondWaitLongBeforeItsTime) {
  CMilliTimer timer;
  ASSERT_EQ(timer.Start(), S_OK);
  WaitJob job{&timer};
  const auto started = std::chrono::steady_clock::now();
  HANDLE thread = CreateThread(nullptr, 0, &RunWait, &job, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // An abort before the waiter has begun its wait finds nobody to end: abort until it ends,
  // however long the waiter takes to start on a busy machine.
  DWORD ended = WAIT_TIMEOUT;
  while (ended == WAIT_TIMEOUT && std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
    ASSERT_EQ(timer.Abort(), S_OK);
    ended = WaitForSingleObject(thread, 20);
  }
  const auto took = std::chrono::steady_clock::now() - started;
  if (ended != WAIT_OBJECT_0) WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(job.result, S_OK);
  // The wait's own end is ten seconds away; the abort ended it (the virtual clock's test says
  // how promptly).
  EXPECT_LT(took, std::chrono::seconds(10));
}

}  // namespace
}  // namespace vireo
