// The same measurements on the real clock and the headless display: the refresh rate within a
// stated tolerance, the processor clock plausible, and the show timer's abort inside its bound.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "display/cpu_clock.h"
#include "display/cycle_counter.h"
#include "display/flip_tolerances.h"
#include "display/milli_timer.h"
#include "display/refresh.h"
#include "log_test_support.h"
#include "norv/clock.h"
#include "support/play_screen.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/wait.h"

namespace vireo {
namespace {

const bool g_real = [] {
  setenv("NORV_REFRESH_RATES", "60", 1);
  return setenv("NORV_CLOCK", "real", 1) == 0;
}();

// Six fields are 100 ms; a loaded machine may wake a few milliseconds late at either end.
constexpr double kRefreshTolerance = 0.05;

class RealClockTest : public test::LogTest {};

TEST_F(RealClockTest, TheHeadlessScreenMeasuresSixtyHertzWithinFivePercent) {
  ASSERT_TRUE(g_real);
  ASSERT_FALSE(norv::clock::is_virtual());
  EXPECT_EQ(TestRDTSC(), S_OK);
  double clock = 0;
  ASSERT_EQ(CpuClock(clock), S_OK);
  EXPECT_GT(clock, 55e6);
  SetTolerances(FlipTolerances{});
  test::PlayScreen screen(16, 60);
  double cyclesPerField = 0, hertz = 0;
  bool syncedFlip = true;
  // A test run beside many others can be descheduled across a field boundary; the measurement
  // is taken again then, as a person would look twice at a stopwatch.
  for (int attempt = 0; attempt < 3; ++attempt) {
    ASSERT_EQ(GetRefreshRate(screen.primary(), cyclesPerField, hertz, syncedFlip), S_OK);
    if (std::abs(hertz - 60.0) <= 60.0 * kRefreshTolerance) break;
  }
  EXPECT_TRUE(syncedFlip);
  EXPECT_NEAR(hertz, 60.0, 60.0 * kRefreshTolerance);
  EXPECT_NEAR(cyclesPerField, clock / 60.0, clock / 60.0 * kRefreshTolerance);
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

TEST_F(RealClockTest, AbortEndsATenSecondWaitWithinAQuarterSecond) {
  CMilliTimer timer;
  ASSERT_EQ(timer.Start(), S_OK);
  WaitJob job{&timer};
  HANDLE thread = CreateThread(nullptr, 0, &RunWait, &job, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  Sleep(100);
  const auto aborted = std::chrono::steady_clock::now();
  ASSERT_EQ(timer.Abort(), S_OK);
  ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  const auto took = std::chrono::steady_clock::now() - aborted;
  CloseHandle(thread);
  EXPECT_EQ(job.result, S_OK);
  EXPECT_LT(took, std::chrono::milliseconds(250));
}

}  // namespace
}  // namespace vireo
