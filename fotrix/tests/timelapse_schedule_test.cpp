// When time-lapse pictures are due: the next time from now, the daily period and the weekdays,
// polls across midnight on a scripted clock and on the layer's virtual calendar.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "capture/timelapse_schedule.h"
#include "win/timing.h"

namespace {

using fotrix::LocalDayTime;
using fotrix::TimelapseSchedule;

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

constexpr int kMonday = 1;
constexpr int kHour = 3600;

// A clock the test moves: day 0 is a Monday.
struct ScriptedClock {
  std::int64_t time = 0;  // seconds since day 0's midnight
  LocalDayTime operator()() const {
    LocalDayTime now;
    now.day = time / fotrix::kSecondsPerDay;
    now.seconds = std::int32_t(time % fotrix::kSecondsPerDay);
    now.weekday = int((kMonday + now.day) % 7);
    return now;
  }
};

struct Schedule {
  ScriptedClock clock;
  TimelapseSchedule schedule{[this] { return clock(); }};

  // Polls every `poll` seconds up to `until` and answers the times (since day 0) of due pictures.
  std::vector<std::int64_t> Run(std::int64_t until, int poll = 1) {
    std::vector<std::int64_t> due;
    for (; clock.time <= until; clock.time += poll)
      if (schedule.Tick()) due.push_back(clock.time);
    return due;
  }
};

constexpr std::int64_t At(int day, int hour, int minute = 0, int second = 0) {
  return std::int64_t(day) * fotrix::kSecondsPerDay + hour * kHour + minute * 60 + second;
}

TEST(TimelapseSchedule, ComputesTheNextTimeFromNow) {
  const struct {
    const char* name;
    std::int64_t now;
    std::uint32_t interval, unit, days;
    bool daily;
    int expected;
    const char* text;
  } cases[] = {
      {"before midnight wraps", At(0, 23, 58), 5, 60, 127, false, 180, "12:03 am"},
      {"inside the day", At(0, 10), 90, 1, 127, false, 36090, "10:01:30 am"},
      {"past the daily stop gives the start", At(0, 17, 58), 5, 60, 127, true, 28800, "08:00 am"},
      {"before the daily start gives the start", At(0, 6), 5, 60, 127, true, 28800, "08:00 am"},
      {"inside the daily period", At(0, 12), 2, 3600, 127, true, 50400, "02:00 pm"},
      {"a day left out gives 0", At(0, 12), 5, 60, 127 & ~(1u << kMonday), false, 0, "12:00 am"},
      {"a day left out with the period", At(0, 12), 5, 60, 0, true, 43500, "12:05 pm"},
  };
  for (const auto& c : cases) {
    Schedule s;
    s.clock.time = c.now;
    s.schedule.SetInterval(c.interval);
    s.schedule.SetUnit(c.unit);
    s.schedule.SetDays(c.days);
    s.schedule.SetDailyPeriod(c.daily);
    std::string text;
    EXPECT_EQ(s.schedule.ComputeNext(&text), c.expected) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_FALSE(s.schedule.changed()) << c.name;
    EXPECT_EQ(s.schedule.now(), c.now % fotrix::kSecondsPerDay) << c.name;
  }
}

TEST(TimelapseSchedule, StartsWithTheDefaults) {
  Schedule s;
  EXPECT_EQ(s.schedule.interval(), 5u);
  EXPECT_EQ(s.schedule.unit(), 60u);
  EXPECT_EQ(s.schedule.days(), 127u);
  EXPECT_EQ(s.schedule.start(), 28800);
  EXPECT_EQ(s.schedule.stop(), 64800);
  EXPECT_FALSE(s.schedule.daily_period());
  EXPECT_FALSE(s.schedule.active());
  EXPECT_FALSE(s.schedule.changed());
  // Setting a value it already has changes nothing.
  s.schedule.SetInterval(5);
  s.schedule.SetUnit(60);
  s.schedule.SetDays(127);
  EXPECT_FALSE(s.schedule.changed());
  // Nothing is due while the schedule is not active.
  EXPECT_TRUE(s.Run(At(0, 1)).empty());
}

TEST(TimelapseSchedule, AsksForANewNextTimeWhenItCannotHold) {
  Schedule s;
  s.clock.time = At(0, 12);
  s.schedule.ComputeNext();
  EXPECT_FALSE(s.schedule.NeedsReschedule());
  s.schedule.SetUnit(1);
  EXPECT_TRUE(s.schedule.NeedsReschedule()) << "changed";
  s.schedule.ComputeNext();
  s.clock.time = At(0, 13);
  EXPECT_TRUE(s.schedule.NeedsReschedule()) << "next time passed";

  // A weekday left out: the next time is 0 and stays in need of a new one that day.
  s.clock.time = At(0, 12);
  s.schedule.SetDays(127 & ~(1u << kMonday));
  EXPECT_EQ(s.schedule.ComputeNext(), 0);
  EXPECT_TRUE(s.schedule.NeedsReschedule());
  EXPECT_TRUE(s.schedule.NeedsReschedule());

  // With the daily period, before the start the next time must be the start.
  s.schedule.SetDays(127);
  s.schedule.SetDailyPeriod(true);
  s.clock.time = At(1, 6);
  s.schedule.ComputeNext();
  EXPECT_EQ(s.schedule.next(), s.schedule.start());
  EXPECT_FALSE(s.schedule.NeedsReschedule());
}

TEST(TimelapseSchedule, TakesOnePicturePerIntervalAcrossMidnight) {
  Schedule s;
  s.schedule.SetActive(true, 99);
  s.clock.time = At(0, 23, 50);
  EXPECT_EQ(s.schedule.ComputeNext(), At(0, 23, 55));
  std::string now_text, next_text;
  s.clock.time = At(0, 23, 55);
  EXPECT_TRUE(s.schedule.Tick(&now_text, &next_text));
  EXPECT_EQ(now_text, "11:55 pm");
  EXPECT_EQ(next_text, "12:00 am");
  s.clock.time += 1;
  EXPECT_EQ(s.Run(At(1, 0, 16)), (std::vector<std::int64_t>{At(1, 0), At(1, 0, 5), At(1, 0, 10), At(1, 0, 15)}));
}

TEST(TimelapseSchedule, AWrappedNextTimeWaitsForTheNextDay) {
  Schedule s;
  s.schedule.SetActive(true);
  s.clock.time = At(0, 23, 58);
  ASSERT_EQ(s.schedule.ComputeNext(), 180);
  EXPECT_EQ(s.Run(At(1, 0, 9)), (std::vector<std::int64_t>{At(1, 0, 3), At(1, 0, 8)}));
}

TEST(TimelapseSchedule, KeepsToTheDailyPeriod) {
  Schedule s;
  s.schedule.SetActive(true);
  s.schedule.SetDailyPeriod(true);
  s.schedule.SetInterval(2);
  s.schedule.SetUnit(kHour);
  s.clock.time = At(0, 17);
  ASSERT_EQ(s.schedule.ComputeNext(), s.schedule.start());
  // Nothing before tomorrow's 08:00, then every two hours up to the stop at 18:00.
  EXPECT_EQ(s.Run(At(2, 9), 60), (std::vector<std::int64_t>{At(1, 8), At(1, 10), At(1, 12), At(1, 14), At(1, 16),
                                                            At(1, 18), At(2, 8)}));
  std::string next_text;
  s.clock.time = At(2, 19);
  EXPECT_FALSE(s.schedule.Tick(nullptr, &next_text));
  EXPECT_EQ(next_text, "08:00 am");
}

TEST(TimelapseSchedule, SnapsOnlyOnTheChosenWeekdays) {
  Schedule s;
  s.schedule.SetActive(true);
  s.schedule.SetInterval(6);
  s.schedule.SetUnit(kHour);
  s.schedule.SetDays((1u << 3) | (1u << 4));  // Wednesday and Thursday (day 2 and day 3)
  s.clock.time = At(0, 20);
  EXPECT_EQ(s.schedule.ComputeNext(), 0);
  // The first allowed day is due at its start, and then every six hours.
  EXPECT_EQ(s.Run(At(5, 0), 60), (std::vector<std::int64_t>{At(2, 0), At(2, 6), At(2, 12), At(2, 18), At(3, 0),
                                                            At(3, 6), At(3, 12), At(3, 18)}));
}

TEST(TimelapseSchedule, DueWithNextZeroAfterMidnightMovesOnFromZero) {
  Schedule s;
  s.schedule.SetActive(true);
  s.clock.time = At(0, 12);
  s.schedule.SetDays(1u << 2);  // Tuesday only
  ASSERT_EQ(s.schedule.ComputeNext(), 0);
  s.clock.time = At(1, 0, 0, 30);
  std::string next_text;
  EXPECT_TRUE(s.schedule.Tick(nullptr, &next_text));
  EXPECT_EQ(s.schedule.next(), 300);
  EXPECT_EQ(next_text, "12:05 am");
}

TEST(TimelapseSchedule, FallingBehindTakesOnePictureAndMovesOnFromNow) {
  Schedule s;
  s.schedule.SetActive(true);
  s.clock.time = At(0, 12);
  s.schedule.SetDays(1u << 2);  // Tuesday only: next 0 on Monday
  ASSERT_EQ(s.schedule.ComputeNext(), 0);
  EXPECT_EQ(s.Run(At(1, 10, 12), 60).front(), At(1, 0));
  // The poll stopped for hours: one picture, then one interval from then.
  s.clock.time = At(1, 14);
  EXPECT_TRUE(s.schedule.Tick());
  EXPECT_EQ(s.schedule.next(), 14 * kHour + 300);
  EXPECT_FALSE(s.schedule.Tick());
}

TEST(TimelapseSchedule, RunsOnTheLayersCalendarAcrossMidnight) {
  ASSERT_TRUE(g_virtual);
  TimelapseSchedule schedule;
  schedule.SetActive(true);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const std::int64_t ms = ((now.wHour * 60 + now.wMinute) * 60 + now.wSecond) * 1000 + now.wMilliseconds;
  Sleep(DWORD(At(0, 23, 50) * 1000 - ms));
  ASSERT_EQ(schedule.ComputeNext(), At(0, 23, 55));
  std::vector<std::pair<int, std::string>> due;
  for (int poll = 0; poll < 30 * 60; ++poll) {
    std::string now_text;
    if (schedule.Tick(&now_text)) {
      GetLocalTime(&now);
      due.emplace_back(now.wDayOfWeek, now_text);
    }
    Sleep(1000);
  }
  const std::vector<std::pair<int, std::string>> expected = {
      {1, "11:55 pm"}, {2, "12:00 am"}, {2, "12:05 am"}, {2, "12:10 am"}, {2, "12:15 am"}};
  EXPECT_EQ(due, expected);
}

}  // namespace
