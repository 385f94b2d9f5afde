// Times of day as the time-lapse schedule keeps them (seconds since local midnight, 0..86399),
// the texts the panel shows for them and the times a user types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fotrix {

inline constexpr std::int32_t kSecondsPerDay = 86400;

// The local clock as the schedule reads it: the time of day, the weekday (0 Sunday .. 6
// Saturday) and a serial day number that grows by one each local midnight.
struct LocalDayTime {
  std::int32_t seconds = 0;
  int weekday = 0;
  std::int64_t day = 0;
};

// Now, from the layer's local time (on the virtual clock, its fixed calendar).
LocalDayTime CurrentDayTime();

// "hh:mm am" or "hh:mm:ss pm" (the seconds only when not zero); hour 0 shows as 12.
std::string FormatTime(std::int32_t seconds);

// Reads "8", "8:30", "8:30:15", "8:30 pm", "12:00 am", ...: digits build numbers, ":" moves on to
// the next field, "a"/"p" pick the half of the day, anything else is skipped. Hours past 11 count
// as afternoon; minutes and seconds are limited to 59.
std::int32_t ParseTime(std::string_view text);

}  // namespace fotrix
