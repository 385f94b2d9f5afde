/*
 * Turns clock readings and typed texts into seconds since midnight, and those seconds back into
 * text. One reading of the clock supplies the time, the weekday and the day number, so the three
 * belong to the same moment. Formatting and parsing share the range 0..86399, and a formatted time
 * parses back to the same seconds.
 */
#include "capture/time_of_day.h"

#include <algorithm>
#include <cstdio>

#include "win/timing.h"

namespace fotrix {
namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = unsigned(year - era * 400);
  // Months count from March, so a leap day ends its year: 1 March is day 0 and 29 February day
  // 365.
  const unsigned day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + std::int64_t(day_of_era) - 719468;
}

// Numbers typed into a time stay far below this; longer digit runs stop growing.
constexpr std::int64_t kLargestTypedNumber = 999999999;

}  // namespace

LocalDayTime CurrentDayTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  LocalDayTime result;
  result.seconds = std::int32_t(now.wHour) * 3600 + std::int32_t(now.wMinute) * 60 + now.wSecond;
  result.weekday = now.wDayOfWeek;
  result.day = DaysFromCivil(now.wYear, now.wMonth, now.wDay);
  return result;
}

std::string FormatTime(std::int32_t seconds) {
  // Adding a day before the second remainder also brings negative times into range: -60 becomes
  // 86340, "11:59 pm".
  const std::int32_t s = ((seconds % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;
  const std::int32_t half = s / 43200;
  const std::int32_t rest = s - half * 43200;
  const std::int32_t hour = rest / 3600;
  const std::int32_t minute = (rest % 3600) / 60;
  const std::int32_t second = rest % 60;
  const char* suffix = half == 0 ? "am" : "pm";
  char text[32];
  if (second != 0)
    std::snprintf(text, sizeof text, "%02d:%02d:%02d %s", hour == 0 ? 12 : hour, minute, second, suffix);
  else
    std::snprintf(text, sizeof text, "%02d:%02d %s", hour == 0 ? 12 : hour, minute, suffix);
  return text;
}

std::int32_t ParseTime(std::string_view text) {
  enum class Half { kUnmarked, kMorning, kAfternoon };
  Half half = Half::kUnmarked;
  std::int64_t hours = 0, minutes = 0, seconds = 0, current = 0;
  int colons = 0;
  const auto shift = [&] {
    hours = minutes;
    minutes = current;
    current = 0;
  };
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      current = std::min(current * 10 + (c - '0'), kLargestTypedNumber);
    } else if (c == 'p' || c == 'P') {
      half = Half::kAfternoon;
    } else if (c == 'a' || c == 'A') {
      half = Half::kMorning;
    } else if (c == ':') {
      shift();
      ++colons;
    }
  }
  // The last number typed is still in `current`: "8:30" has shifted once, and the second shift
  // here puts 8 in the hours and 30 in the minutes.
  if (colons < 2) {
    for (int i = colons; i < 2; ++i) shift();
    seconds = 0;
  } else {
    seconds = current;
  }
  // Reducing first keeps "12:00 am" at 0 and out of the afternoon test below, which turns 12 into
  // 43200 seconds and 13 into 46800.
  if (half == Half::kMorning) hours %= 12;
  if (hours > 11) {
    hours %= 12;
    half = Half::kAfternoon;
  }
  const std::int64_t hour_of_day = std::min<std::int64_t>(hours, 11) + (half == Half::kAfternoon ? 12 : 0);
  return std::int32_t((hour_of_day * 60 + std::min<std::int64_t>(minutes, 59)) * 60 + std::min<std::int64_t>(seconds, 59));
}

}  // namespace fotrix
