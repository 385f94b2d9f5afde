// The cycle counter and its fault, the processor clock, priorities and the show timer, on the
// virtual clock: every measurement has one exact answer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "display/cpu_clock.h"
#include "base/option_string.h"
#include "base/vireo_state.h"
#include "display/cycle_counter.h"
#include "display/flip_tolerances.h"
#include "display/milli_timer.h"
#include "display/priority.h"
#include "log_test_support.h"
#include "norv/clock.h"
#include "vireo/vireo_codes.h"
#include "win/process.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/wait.h"

namespace vireo {
namespace {

// Checks the cycle counter, the processor clock, the priorities and the show timer, with virtual
// time making exact or very narrow bounds possible. Replacement read functions simulate faulting
// or stuck instructions; the code under test meets them through a source setter, and passing
// nullptr takes them out again. Sources, priorities, option hooks and the remembered clock outlive
// a single test, so tests that change them set a known start or put them back. The initializer
// here requests the virtual clock while static objects are built, before a test reads the time.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// Processors whose time-stamp or CPUID instruction faults.
bool IllegalCycleRead(std::uint64_t&, DWORD& exception) {
  // A source reports a fault by returning false and naming the exception. The value stays
  // unwritten, as a faulting instruction delivers none.
  exception = kExceptionIllegalInstruction;
  return false;
}
bool PrivilegedCycleRead(std::uint64_t&, DWORD& exception) {
  exception = kExceptionPrivilegedInstruction;
  return false;
}
// Succeeds without a fault but returns the same number each time, so only a comparison of two
// readings can expose it.
bool StuckCycleRead(std::uint64_t& value, DWORD& exception) {
  exception = 0;
  value = 12345;
  return true;
}
bool IllegalCpuid(DWORD& exception) {
  exception = kExceptionIllegalInstruction;
  return false;
}

class CycleCounterTest : public test::LogTest {
 protected:
  void TearDown() override {
    // Runs even when an assertion has ended the body early, so a simulated fault does not reach
    // the next test.
    SetCycleCounterSourceForTesting(nullptr);
    SetCpuidSourceForTesting(nullptr);
    test::LogTest::TearDown();
  }
};

TEST_F(CycleCounterTest, AWorkingCounterPassesAndCountsOneCyclePerVirtualNanosecond) {
  // g_virtual only says that the variable was set; is_virtual() confirms that the clock follows
  // it.
  ASSERT_TRUE(g_virtual && norv::clock::is_virtual());
  EXPECT_EQ(TestRDTSC(), S_OK);
  EXPECT_EQ(TestCPUID(), S_OK);
  const std::uint64_t before = ReadCycleCounter();
  EXPECT_EQ(BusyWait(10), S_OK);
  const std::uint64_t after = ReadCycleCounter();
  // Ten milliseconds are 10,000,000 cycles at one per nanosecond, and the upper bound leaves 10
  // microseconds for the wait to overshoot.
  EXPECT_GE(after - before, 10'000'000u);
  EXPECT_LT(after - before, 10'010'000u);
}

TEST_F(CycleCounterTest, AFaultingCounterFailsOnceAndThenReadsZeroWithoutExecuting) {
  struct Case {
    CycleCounterSource source;
    const char* line;
  };
  for (Case c : {Case{&IllegalCycleRead, "****** ERROR!!!!! RDTSC generated illegal instruction exception!\n"},
                 Case{&PrivilegedCycleRead, "****** ERROR!!!!! RDTSC generated privileged instruction exception!\n"}}) {
    SetCycleCounterSourceForTesting(c.source);
    EXPECT_EQ(TestRDTSC(), VIREO_E_NO_RDTSC);
    EXPECT_NE(Excerpt().find(test::Crlf(c.line)), std::string::npos) << c.line;
    // Disabled now: the faulting source is never called again.
    SetCycleCounterSourceForTesting(c.source);
    DWORD fault = 0;
    // Setting the source again has made the counter live once more. The first read runs into the
    // fault, returns 0 and names the exception; the second also returns 0 but reports no fault,
    // because the source is no longer run.
    EXPECT_EQ(ReadCycleCounter(&fault), 0u);
    EXPECT_EQ(fault, c.source == &IllegalCycleRead ? kExceptionIllegalInstruction : kExceptionPrivilegedInstruction);
    EXPECT_EQ(ReadCycleCounter(&fault), 0u);
    EXPECT_EQ(fault, 0u);
  }
}

TEST_F(CycleCounterTest, ACounterThatDoesNotMoveFailsTheTest) {
  SetCycleCounterSourceForTesting(&StuckCycleRead);
  EXPECT_EQ(TestRDTSC(), VIREO_E_NO_RDTSC);
}

TEST_F(CycleCounterTest, AFaultingCpuidIsReportedAndDisabled) {
  SetCpuidSourceForTesting(&IllegalCpuid);
  EXPECT_EQ(TestCPUID(), VIREO_E_CPUID_FAILED);
  DWORD fault = 0;
  EXPECT_FALSE(RunCpuid(&fault));
  EXPECT_EQ(fault, 0u);  // disabled: not executed again
}

TEST(CpuClock, IsTheVirtualOneGigahertzExactlyAndLeavesThePriorityAsItWas) {
  // CpuClock remembers its result. Without this an earlier test's value could be returned, and the
  // priority checks would pass with nothing measured.
  ForgetCpuClockForTesting();
  ASSERT_TRUE(SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS));
  // Differs from the default, so a measurement that simply went back to normal priority would be
  // noticed.
  ASSERT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL));
  double clock = 0;
  ASSERT_EQ(CpuClock(clock), S_OK);
  EXPECT_EQ(clock, 1e9);
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), NORMAL_PRIORITY_CLASS);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_BELOW_NORMAL);
  // Cached: a second call spends no time.
  const std::int64_t before = norv::clock::now_ns();
  ASSERT_EQ(CpuClock(clock), S_OK);
  EXPECT_EQ(norv::clock::now_ns(), before);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
}

TEST(CpuClock, DeadlinesEndAlsoWhenTheCounterIsDisabled) {
  Deadline deadline = DeadlineIn(0.01);
  EXPECT_FALSE(DeadlinePassed(deadline));
  Sleep(10);
  EXPECT_TRUE(DeadlinePassed(deadline));

  SetCycleCounterSourceForTesting(&IllegalCycleRead);
  // This read meets the fault and disables the counter, so the next deadline has to be kept
  // without it.
  ReadCycleCounter();
  deadline = DeadlineIn(0.01);
  const std::int64_t start = norv::clock::now_ns();
  while (!DeadlinePassed(deadline)) Sleep(1);
  // Ten sleeps of one millisecond and no eleventh: a deadline counts as passed at the moment it is
  // reached.
  EXPECT_EQ(norv::clock::now_ns() - start, 10'000'000);
  // These tests have no fixture to take the source out for them.
  SetCycleCounterSourceForTesting(nullptr);
}

TEST(Priority, TheHighestClassIsHighBecauseRealTimeIsNeverGranted) {
  ForgetHighestPriorityClassForTesting();
  ASSERT_EQ(SetPriority(NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_NORMAL), S_OK);
  std::uint32_t highest = 0;
  ASSERT_EQ(HighestPriorityClass(highest), S_OK);
  EXPECT_EQ(highest, HIGH_PRIORITY_CLASS);
  std::uint32_t priorityClass = 0;
  // 99 is not a thread priority, so a call that leaves it unwritten is caught. The pair read here
  // must be the one set before the search for the highest class.
  int threadPriority = 99;
  ASSERT_EQ(GetPriority(priorityClass, threadPriority), S_OK);
  EXPECT_EQ(priorityClass, NORMAL_PRIORITY_CLASS);
  EXPECT_EQ(threadPriority, THREAD_PRIORITY_NORMAL);
}

TEST(Priority, ClassZeroChangesOnlyTheThreadAndBadValuesGiveTheSystemError) {
  // A class other than normal, so that the zero in the next call can be seen to leave it alone.
  ASSERT_EQ(SetPriority(ABOVE_NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_NORMAL), S_OK);
  ASSERT_EQ(SetPriority(0, THREAD_PRIORITY_HIGHEST), S_OK);
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), ABOVE_NORMAL_PRIORITY_CLASS);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_HIGHEST);
  EXPECT_EQ(SetPriority(0x1234, 0), HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
  // With class zero only the thread's value is applied, so the error can come from the 7 alone.
  EXPECT_EQ(SetPriority(0, 7), HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
  ASSERT_EQ(SetPriority(NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_NORMAL), S_OK);
}

TEST(Priority, CPrioritySavesOnlyOnTheFirstRaiseAndRestoresThatPair) {
  ASSERT_EQ(SetPriority(NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_LOWEST), S_OK);
  CPriority priority;
  EXPECT_EQ(priority.Restore(), S_OK);  // not raised: nothing happens
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_LOWEST);
  ASSERT_EQ(priority.Set(HIGH_PRIORITY_CLASS, THREAD_PRIORITY_TIME_CRITICAL), S_OK);
  // The second raise changes the priorities but not the saved pair. Restore must return to normal
  // and lowest, not to the high and time-critical pair set in between.
  ASSERT_EQ(priority.Set(ABOVE_NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_HIGHEST), S_OK);
  EXPECT_TRUE(priority.Raised());
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), ABOVE_NORMAL_PRIORITY_CLASS);
  ASSERT_EQ(priority.Restore(), S_OK);
  EXPECT_FALSE(priority.Raised());
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), NORMAL_PRIORITY_CLASS);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_LOWEST);
  ASSERT_EQ(SetPriority(NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_NORMAL), S_OK);
}

TEST_F(CycleCounterTest, TheWaitModeOptionReachesTheWaitLoops) {
  // SetWaitMode is given to the option parser as a hook, so the test follows the value from the
  // text through the hook to WaitMode(). Two different values show that the second option also
  // arrives.
  SetOptionHooks({nullptr, &SetWaitMode});
  ASSERT_EQ(CommandLine("FORCEWAITMODE=2"), S_OK);
  EXPECT_EQ(WaitMode(), 2);
  ASSERT_EQ(CommandLine("/FWM=0"), S_OK);
  EXPECT_EQ(WaitMode(), 0);
  // The hooks and the shared state would otherwise last into later tests.
  SetOptionHooks({});
  DestroyVireoState();
}

// ---- The show timer ------------------------------------------------------------------------

double Seconds(std::int64_t ns) { return double(ns) / 1e9; }

TEST(MilliTimer, WaitsUntilTheGivenTimeAfterTheStart) {
  CMilliTimer timer;
  // Without a start there is no moment to count from, so the wait is refused.
  EXPECT_EQ(timer.Wait(1), VIREO_E_TIMER_UNINITIALIZED);
  ASSERT_EQ(timer.Start(), S_OK);
  const std::int64_t start = norv::clock::now_ns();
  ASSERT_EQ(timer.Wait(0.25), S_OK);
  const double waited = Seconds(norv::clock::now_ns() - start);
  // One millisecond either way is allowed around the quarter second, which counts from Start and
  // not from the call to Wait.
  EXPECT_GE(waited, 0.249);
  EXPECT_LE(waited, 0.251);
  // That moment has passed now.
  EXPECT_EQ(timer.Wait(0.1), VIREO_W_WAIT_TIME_PASSED);
}

TEST(MilliTimer, LessThanTheMinimumPeriodLeftReturnsAtOnce) {
  CMilliTimer timer;
  ASSERT_EQ(timer.Start(), S_OK);
  // The wait below asks for one millisecond, which is no more than this minimum, so it must
  // succeed without sleeping.
  ASSERT_GE(timer.MinimumPeriod(), 1u);
  const std::int64_t start = norv::clock::now_ns();
  EXPECT_EQ(timer.Wait(0.001), S_OK);
  EXPECT_LT(norv::clock::now_ns() - start, 1'000'000);
}

// Shared with the waiting thread without a lock: that thread fills in the result and the end time,
// and the test reads them only after the thread has ended.
struct WaitJob {
  CMilliTimer* timer;
  double seconds;
  HRESULT result = E_FAIL;
  std::int64_t endedNs = 0;
};

DWORD RunWait(LPVOID parameter) {
  auto* job = static_cast<WaitJob*>(parameter);
  job->result = job->timer->Wait(job->seconds);
  // Taken on the waiting thread as soon as Wait returns, so the time the test needs to notice the
  // thread's end does not count.
  job->endedNs = norv::clock::now_ns();
  return 0;
}

TEST(MilliTimer, ASecondWaiterIsRefusedAndAbortEndsTheWaitAtOnce) {
  CMilliTimer timer;
  ASSERT_EQ(timer.Start(), S_OK);
  WaitJob job{&timer, 10.0};
  HANDLE thread = CreateThread(nullptr, 0, &RunWait, &job, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // Gives the thread time to enter its wait. Otherwise the call below could become the first
  // waiter instead of being refused.
  Sleep(50);
  EXPECT_EQ(timer.Wait(5.0), VIREO_E_TIMER_BUSY);
  const std::int64_t abortedAt = norv::clock::now_ns();
  EXPECT_EQ(timer.Abort(), S_OK);
  // Two seconds are far short of the ten the thread asked for, so reaching this end in time
  // already shows that the abort worked.
  ASSERT_EQ(WaitForSingleObject(thread, 2000), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_EQ(job.result, S_OK);
  EXPECT_LT(job.endedNs - abortedAt, 5'000'000);  // well inside its bound, not the ten seconds
  // Abort with nobody waiting does nothing.
  EXPECT_EQ(timer.Abort(), S_OK);
}

}  // namespace
}  // namespace vireo
