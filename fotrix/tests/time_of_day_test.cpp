// Times of day typed and shown by the time-lapse panel, and the local clock they are read from.
#include <cstdlib>

#include <gtest/gtest.h>

#include "capture/time_of_day.h"
#include "win/timing.h"

namespace {

// Runs during static initialisation, before any test can read the clock; setenv answers 0 on
// success, which CurrentDayTime's test asserts before it relies on the calendar.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

TEST(FormatTime, ShowsTwelveHourTextsWithSecondsOnlyWhenSet) {
  const struct {
    int seconds;
    const char* text;
  } cases[] = {
      {0, "12:00 am"},     {45296, "12:34:56 pm"}, {43200, "12:00 pm"},    {3661, "01:01:01 am"},
      {28800, "08:00 am"}, {73800, "08:30 pm"},    {86399, "11:59:59 pm"}, {43259, "12:00:59 pm"},
  };
  for (const auto& c : cases) EXPECT_EQ(fotrix::FormatTime(c.seconds), c.text) << c.seconds;
}

// Minutes and seconds past 59 are held at 59, so "8:75" is 8 * 3600 + 59 * 60 = 32340. With more
// than three numbers the last three count: "1:2:3:4" reads as 2:03:04, or 7384. Without am or pm,
// "12:00" is noon, and empty text is 0.
TEST(ParseTime, ReadsTypedTimes) {
  const struct {
    const char* text;
    int seconds;
  } cases[] = {
      {"8:30 pm", 73800},   {"8", 28800},          {"12:00 am", 0},        {"12:00", 43200},
      {"25:00", 46800},     {"8:75", 32340},       {"8:30:15", 30615},     {"11:59:59 PM", 86399},
      {"7 A", 25200},       {"12:30 am", 1800},    {"3:05 p", 54300},      {"", 0},
      {"9h 15", 54000},     {"1:2:3:4", 7384},    {"0:0:99", 59},         {"12:00 pm", 43200},
  };
  for (const auto& c : cases) EXPECT_EQ(fotrix::ParseTime(c.text), c.seconds) << c.text;
}

TEST(ParseTime, ReadsBackEveryShownTime) {
  // 37 shares no factor with 60, so the steps pass through every seconds value and meet both the
  // texts with seconds and those without.
  for (int seconds = 0; seconds < fotrix::kSecondsPerDay; seconds += 37)
    ASSERT_EQ(fotrix::ParseTime(fotrix::FormatTime(seconds)), seconds) << fotrix::FormatTime(seconds);
}

TEST(ParseTime, EndlessDigitsStayWithinTheDay) {
  // 400 nines overflow every built-in integer type, so only the range of the result is checked.
  const int seconds = fotrix::ParseTime(std::string(400, '9') + ":" + std::string(400, '9'));
  EXPECT_GE(seconds, 0);
  EXPECT_LT(seconds, fotrix::kSecondsPerDay);
}

TEST(CurrentDayTime, FollowsTheVirtualCalendarAcrossMidnight) {
  ASSERT_TRUE(g_virtual);
  // The virtual calendar starts on Monday 2001-01-01 at midnight, 11323 days after 1970-01-01.
  const fotrix::LocalDayTime start = fotrix::CurrentDayTime();
  ASSERT_EQ(start.day, 11323);
  EXPECT_EQ(start.weekday, 1);
  // Sleeps exactly the rest of the day; the check on next.seconds leaves a little room for time
  // passing between the calls.
  Sleep(DWORD(fotrix::kSecondsPerDay - start.seconds) * 1000);
  const fotrix::LocalDayTime next = fotrix::CurrentDayTime();
  EXPECT_EQ(next.day, 11324);
  EXPECT_EQ(next.weekday, 2);
  EXPECT_LT(next.seconds, 2);
}

}  // namespace
