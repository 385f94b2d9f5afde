// The virtual clock: exact, repeatable times at no real cost.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "norv/clock.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/wait.h"

namespace {

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// Lives on the stack of run_sleeper_and_timer and reaches the callback as its user value, so the
// timer must be killed before that function returns.
struct TickLog {
  DWORD start = 0;
  std::vector<DWORD> ticks;  // milliseconds after start, one per timer call
};

void CALLBACK record_tick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* log = reinterpret_cast<TickLog*>(user);
  // The unsigned difference stays right even if the millisecond count wraps past zero between the
  // two readings.
  log->ticks.push_back(timeGetTime() - log->start);
}

// A thread sleeps 30 s while a 10 ms periodic timer runs; returns the timer's calls.
std::vector<DWORD> run_sleeper_and_timer(DWORD* sleeper_woke_after) {
  // Static because a lambda that serves as a thread function cannot capture locals; start below is
  // static for the same reason. Two runs must therefore not overlap.
  static DWORD woke;
  TickLog log;
  log.start = timeGetTime();
  UINT timer = timeSetEvent(10, 1, record_tick, reinterpret_cast<DWORD_PTR>(&log), TIME_PERIODIC);
  EXPECT_NE(timer, 0u);
  static DWORD start;
  start = log.start;
  HANDLE sleeper = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        Sleep(30'000);
        woke = timeGetTime() - start;
        return 0;
      },
      nullptr, 0, nullptr);
  // The thread writes woke before it ends, so the value is complete once this wait returns.
  EXPECT_EQ(WaitForSingleObject(sleeper, INFINITE), WAIT_OBJECT_0);
  CloseHandle(sleeper);
  // The timer's 30 000 ms call is due together with the sleeper; let it run, then stop.
  Sleep(5);
  // The clock now stands at 30 005 ms, after the call due at 30 000 and before the one due at 30
  // 010, so the log holds exactly 3000 entries.
  EXPECT_EQ(timeKillEvent(timer), TIMERR_NOERROR);
  *sleeper_woke_after = woke;
  return log.ticks;
}

TEST(VirtualClock, SleeperAndPeriodicTimerRunToTheSameTicksEveryTime) {
  ASSERT_TRUE(g_virtual);
  ASSERT_TRUE(norv::clock::is_virtual());
  auto real_start = std::chrono::steady_clock::now();
  DWORD woke_first = 0, woke_second = 0;
  auto first = run_sleeper_and_timer(&woke_first);
  auto second = run_sleeper_and_timer(&woke_second);
  EXPECT_EQ(woke_first, 30'000u);
  EXPECT_EQ(woke_second, 30'000u);
  ASSERT_EQ(first.size(), 3000u);
  // Entry 0 is 10 and entry 2999 is 30 000: no call came late, was skipped or came twice.
  for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], (i + 1) * 10) << i;
  EXPECT_EQ(first, second);
  // Sixty virtual seconds, not real ones: a guard against real sleeping, not a measurement.
  EXPECT_LT(std::chrono::steady_clock::now() - real_start, std::chrono::seconds(60));
}

TEST(VirtualClock, TimedWaitsEndExactlyAtTheirDeadline) {
  // Auto-reset: a wait that succeeds also clears the event, so it can serve both halves of this
  // test.
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  DWORD t0 = GetTickCount();
  EXPECT_EQ(WaitForSingleObject(event, 5000), WAIT_TIMEOUT);
  EXPECT_EQ(GetTickCount() - t0, 5000u);

  // A thread that signals after 20 ms ends a 1 s wait at exactly 20 ms.
  static HANDLE shared;
  shared = event;
  HANDLE signaller = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        Sleep(20);
        SetEvent(shared);
        return 0;
      },
      nullptr, 0, nullptr);
  t0 = timeGetTime();
  EXPECT_EQ(WaitForSingleObject(event, 1000), WAIT_OBJECT_0);
  // Exactly 20 although t0 was read after the thread was made: virtual time must not move while
  // this thread is still on its way to the wait.
  EXPECT_EQ(timeGetTime() - t0, 20u);
  WaitForSingleObject(signaller, INFINITE);
  CloseHandle(signaller);
  CloseHandle(event);
}

TEST(VirtualClock, BusyWaitsOnFineCountersEnd) {
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  // Nothing here sleeps or waits, so reading the counter must itself move virtual time, or the
  // loop would never end.
  do {
    QueryPerformanceCounter(&now);
  } while (now.QuadPart - start.QuadPart < frequency.QuadPart / 10);  // 100 ms

  std::uint64_t cycles = norv::clock::read_cycle_counter();
  // Ticks are whole milliseconds: a start at 5.9 ms reads 5, and the loop may end at 105.0, only
  // 99.1 ms later. Hence the bound of 99 million cycles, not 100 million.
  DWORD tick = GetTickCount();
  while (GetTickCount() - tick < 100) norv::clock::read_cycle_counter();
  // One cycle per nanosecond; the tick count started part-way through a millisecond.
  EXPECT_GE(norv::clock::read_cycle_counter() - cycles, 99'000'000u);
}

TEST(VirtualClock, OneShotTimerSetsAnEvent) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  DWORD t0 = timeGetTime();
  // With TIME_CALLBACK_EVENT_SET the callback argument is an event handle, not a function, which
  // is why it is cast.
  UINT timer = timeSetEvent(250, 0, reinterpret_cast<LPTIMECALLBACK>(event), 0,
                            TIME_ONESHOT | TIME_CALLBACK_EVENT_SET);
  ASSERT_NE(timer, 0u);
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(timeGetTime() - t0, 250u);
  EXPECT_EQ(WaitForSingleObject(event, 1000), WAIT_TIMEOUT);  // it fired once
  EXPECT_EQ(timeKillEvent(timer), MMSYSERR_INVALPARAM);       // and is gone
  // A zero delay is refused with timer id 0, so record_tick never runs with the null log passed
  // here.
  EXPECT_EQ(timeSetEvent(0, 0, record_tick, 0, TIME_ONESHOT), 0u);
  CloseHandle(event);
}

TEST(VirtualClock, ZeroTimeoutPollingLetsTimePass) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  UINT timer = timeSetEvent(3, 0, reinterpret_cast<LPTIMECALLBACK>(event), 0,
                            TIME_ONESHOT | TIME_CALLBACK_EVENT_SET);
  ASSERT_NE(timer, 0u);
  // A zero timeout never blocks, so each poll has to let some virtual time pass for the 3 ms timer
  // to come due.
  while (WaitForSingleObject(event, 0) == WAIT_TIMEOUT) {
  }
  CloseHandle(event);
}

TEST(VirtualClock, CalendarTimeFollowsTheTimeline) {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  // Minutes and seconds are left out, because earlier tests in the same process may already have
  // moved the clock.
  EXPECT_EQ(now.wYear, 2001);
  EXPECT_EQ(now.wMonth, 1);
  EXPECT_EQ(now.wDay, 1);
  EXPECT_EQ(now.wHour, 0);
  FILETIME before, after;
  GetSystemTimeAsFileTime(&before);
  Sleep(1500);
  GetSystemTimeAsFileTime(&after);
  auto ticks = [](const FILETIME& t) { return (std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  // File times count units of 100 ns, so 1500 ms is 1500 x 10 000 = 15 000 000.
  EXPECT_EQ(ticks(after) - ticks(before), 15'000'000u);
  EXPECT_EQ(CompareFileTime(&before, &after), -1);
  EXPECT_EQ(CompareFileTime(&after, &before), 1);
  EXPECT_EQ(CompareFileTime(&after, &after), 0);
}

TEST(Calendar, FileTimesAndSystemTimes) {
  struct Case {
    std::uint64_t ticks;
    SYSTEMTIME time;  // year, month, day of week, day, hour, minute, second, ms
  };
  // Ticks count from the start of 1601. The third row adds 123 456 789 ticks, or 12.3456789 s, to
  // midnight of a leap day, giving 12 s and 345 ms; the last is one tick before 2000.
  const Case cases[] = {
      {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
      {116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {116444736000000000ull + 951782400ull * 10'000'000 + 123'456'789, {2000, 2, 2, 29, 0, 0, 12, 345}},
      {125911584000000000ull - 1, {1999, 12, 5, 31, 23, 59, 59, 999}},
  };
  for (const auto& c : cases) {
    FILETIME file{DWORD(c.ticks & 0xFFFFFFFF), DWORD(c.ticks >> 32)};
    SYSTEMTIME got{};
    ASSERT_TRUE(FileTimeToSystemTime(&file, &got)) << c.ticks;
    // SYSTEMTIME is eight 16-bit fields without padding, so comparing bytes compares the fields.
    EXPECT_EQ(std::memcmp(&got, &c.time, sizeof got), 0)
        << c.ticks << ": " << got.wYear << "-" << got.wMonth << "-" << got.wDay << " (" << got.wDayOfWeek << ") "
        << got.wHour << ":" << got.wMinute << ":" << got.wSecond << "." << got.wMilliseconds;
    FILETIME back{};
    ASSERT_TRUE(SystemTimeToFileTime(&got, &back));
    // SYSTEMTIME stops at milliseconds, so the way back loses the remainder below 10 000 ticks:
    // 123 456 789 returns as 123 450 000.
    EXPECT_EQ((std::uint64_t(back.dwHighDateTime) << 32) | back.dwLowDateTime, c.ticks / 10'000 * 10'000);
  }
  // In turn: 29 February in a common year, the same in 1900 (a century not divisible by 400),
  // month 13, hour 24, and a date before 1601.
  for (auto bad : {SYSTEMTIME{2001, 2, 0, 29, 0, 0, 0, 0}, SYSTEMTIME{1900, 2, 0, 29, 0, 0, 0, 0},
                   SYSTEMTIME{2000, 13, 0, 1, 0, 0, 0, 0}, SYSTEMTIME{2000, 1, 0, 1, 24, 0, 0, 0},
                   SYSTEMTIME{1600, 12, 0, 31, 0, 0, 0, 0}}) {
    FILETIME out{};
    // Cleared each time, so that the error left by the previous case cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &out)) << bad.wYear << "-" << bad.wMonth << "-" << bad.wDay;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // Sets the top bit of the 64-bit count, which would be negative as a signed number; such times
  // are refused.
  FILETIME too_big{0, 0x80000000u};
  SYSTEMTIME ignored{};
  EXPECT_FALSE(FileTimeToSystemTime(&too_big, &ignored));
}

}  // namespace
