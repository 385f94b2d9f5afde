// Calendar time on the layer's clock, and conversions between FILETIME and SYSTEMTIME.
#include <time.h>

#include <cstdint>

#include "norv/clock.h"
#include "win/crt.h"
#include "win/timing.h"

namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;  // FILETIME counts 100 ns
// 100 ns ticks from 1601-01-01, where FILETIME starts, to 1970-01-01: 134774 days of 86400
// seconds.
constexpr std::int64_t kUnixEpochTicks = 116444736000000000;
constexpr std::int64_t kVirtualCalendarStart = 978307200;  // 2001-01-01 00:00:00 UTC, Unix seconds

// On the virtual clock the date depends only on now_ns, not on the host: 1 second of virtual time
// gives 2001-01-01 00:00:01 UTC.
std::int64_t now_ticks() {
  if (norv::clock::is_virtual())
    return kUnixEpochTicks + kVirtualCalendarStart * kTicksPerSecond + norv::clock::now_ns() / 100;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return kUnixEpochTicks + std::int64_t(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100;
}

std::int64_t ticks_of(const FILETIME& time) {
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
  return std::int64_t((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

FILETIME filetime_of(std::int64_t ticks) {
  return FILETIME{DWORD(std::uint64_t(ticks) & 0xFFFFFFFF), DWORD(std::uint64_t(ticks) >> 32)};
}

// Days since 1970-01-01 for a civil date, and back (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last in its year.
  y -= m <= 2;
  // Rounds down for negative years too: -1 falls in era -1. An era is 400 years, or 146097 days.
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = unsigned(y - era * 400);
  // Days since 1 March: March starts at 0, April at (153 * 1 + 2) / 5 = 31, May at 61. Adding -3
  // to the unsigned month wraps round to the right value.
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the distance from 0000-03-01 to 1970-01-01. For 2000-03-01 the era is 5 and doe is
  // 0, which gives 730485 - 719468 = 11017.
  return era * 146097 + std::int64_t(doe) - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = unsigned(z - era * 146097);
  // The corrections keep leap days in their own year: day 1460, the 29 February that ends the
  // fourth year, gives 1459 / 365 = 3 and not 4.
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = std::int64_t(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  // Turns the March-based month back: 0 to 9 are March to December, 10 and 11 are January and
  // February, for which the year then goes up by one.
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

// The host time zone's current offset from UTC, in seconds east.
std::int64_t local_offset_seconds() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return local.tm_gmtoff;
}

bool leap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

BOOL FileTimeToSystemTime(const FILETIME* file_time, LPSYSTEMTIME system_time) {
  // A time with the top bit set would turn negative in the signed arithmetic below.
  if (file_time == nullptr || system_time == nullptr || (file_time->dwHighDateTime & 0x80000000u)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::int64_t ticks = ticks_of(*file_time) - kUnixEpochTicks;
  // Rounds down, so that times before 1970 leave a remainder that is not negative. One tick before
  // the epoch gives second -1 and rest 9999999, and further down 1969-12-31 23:59:59.999.
  std::int64_t seconds = ticks >= 0 ? ticks / kTicksPerSecond : (ticks - kTicksPerSecond + 1) / kTicksPerSecond;
  std::int64_t rest = ticks - seconds * kTicksPerSecond;
  std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  std::int64_t in_day = seconds - days * 86400;
  std::int64_t year;
  unsigned month, day;
  civil_from_days(days, year, month, day);
  system_time->wYear = WORD(year);
  system_time->wMonth = WORD(month);
  system_time->wDay = WORD(day);
  // 11 is Thursday's 4 plus 7, which keeps the sum positive when days % 7 is negative: day -1
  // gives 10 % 7 = 3, a Wednesday.
  system_time->wDayOfWeek = WORD(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
  system_time->wHour = WORD(in_day / 3600);
  system_time->wMinute = WORD(in_day / 60 % 60);
  system_time->wSecond = WORD(in_day % 60);
  system_time->wMilliseconds = WORD(rest / 10'000);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* s, FILETIME* file_time) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes kDays. Years from 1601 on keep the tick count from
  // going negative. wDayOfWeek is not looked at.
  if (s == nullptr || file_time == nullptr || s->wYear < 1601 || s->wYear > 30827 || s->wMonth < 1 ||
      s->wMonth > 12 || s->wDay < 1 || s->wDay > kDays[s->wMonth - 1] + (s->wMonth == 2 && leap(s->wYear) ? 1 : 0) ||
      s->wHour > 23 || s->wMinute > 59 || s->wSecond > 59 || s->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::int64_t seconds = days_from_civil(s->wYear, s->wMonth, s->wDay) * 86400 + s->wHour * 3600 + s->wMinute * 60 +
                         s->wSecond;
  *file_time = filetime_of(kUnixEpochTicks + seconds * kTicksPerSecond + std::int64_t(s->wMilliseconds) * 10'000);
  return TRUE;
}

void GetSystemTimeAsFileTime(FILETIME* time) {
  if (time) *time = filetime_of(now_ticks());
}

void GetSystemTime(LPSYSTEMTIME time) {
  FILETIME now = filetime_of(now_ticks());
  // A null `time` is turned away in this call, with ERROR_INVALID_PARAMETER as the last error.
  FileTimeToSystemTime(&now, time);
}

void GetLocalTime(LPSYSTEMTIME time) {
  FILETIME now = filetime_of(now_ticks()), local;
  FileTimeToLocalFileTime(&now, &local);
  FileTimeToSystemTime(&local, time);
}

BOOL FileTimeToLocalFileTime(const FILETIME* file_time, FILETIME* local_time) {
  if (file_time == nullptr || local_time == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *local_time = filetime_of(ticks_of(*file_time) + local_offset_seconds() * kTicksPerSecond);
  return TRUE;
}

// Subtracts the offset that FileTimeToLocalFileTime adds, so a round trip gives the same time as
// long as the host's offset has not changed in between.
BOOL LocalFileTimeToFileTime(const FILETIME* local_time, FILETIME* file_time) {
  if (file_time == nullptr || local_time == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *file_time = filetime_of(ticks_of(*local_time) - local_offset_seconds() * kTicksPerSecond);
  return TRUE;
}

LONG CompareFileTime(const FILETIME* first, const FILETIME* second) {
  // Compared unsigned, so a time with the top bit set counts as late, not as negative. Both
  // pointers must be valid.
  std::uint64_t a = std::uint64_t(ticks_of(*first)), b = std::uint64_t(ticks_of(*second));
  return a < b ? -1 : a > b ? 1 : 0;
}

void _ftime(_timeb* time) {
  if (time == nullptr) return;
  std::int64_t ticks = now_ticks() - kUnixEpochTicks;
  time->time = ticks / kTicksPerSecond;
  time->millitm = static_cast<unsigned short>(ticks % kTicksPerSecond / 10'000);
  time_t now = time_t(time->time);
  tm local{};
  localtime_r(&now, &local);
  // Minutes west of UTC without daylight time, which is taken as one hour: at UTC+2 in summer,
  // -120 + 60 = -60.
  time->timezone = short(-local.tm_gmtoff / 60 + (local.tm_isdst > 0 ? 60 : 0));
  time->dstflag = short(local.tm_isdst > 0 ? 1 : 0);
}
