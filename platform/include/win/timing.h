// Time: tick counts, the performance counter, sleeping and the multimedia timer. All of it runs
// on the layer's one clock (norv/clock.h), real or virtual.
#pragma once

#include "win/kernel.h"

DWORD GetTickCount();
ULONGLONG GetTickCount64();
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
void Sleep(DWORD milliseconds);

using MMRESULT = UINT;
inline constexpr MMRESULT TIMERR_NOERROR = 0;
inline constexpr MMRESULT TIMERR_NOCANDO = 97;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;

inline constexpr UINT TIME_ONESHOT = 0x0000;
inline constexpr UINT TIME_PERIODIC = 0x0001;
inline constexpr UINT TIME_CALLBACK_FUNCTION = 0x0000;
inline constexpr UINT TIME_CALLBACK_EVENT_SET = 0x0010;
inline constexpr UINT TIME_CALLBACK_EVENT_PULSE = 0x0020;
inline constexpr UINT TIME_KILL_SYNCHRONOUS = 0x0100;

using LPTIMECALLBACK = void (*)(UINT timer_id, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                DWORD_PTR reserved2);

struct TIMECAPS {
  UINT wPeriodMin;
  UINT wPeriodMax;
};
using LPTIMECAPS = TIMECAPS*;

// Milliseconds on the layer's clock.
DWORD timeGetTime();
MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size);
// The clock is always precise to the millisecond; these only check the period.
MMRESULT timeBeginPeriod(UINT period_ms);
MMRESULT timeEndPeriod(UINT period_ms);
// One-shot or periodic timers whose callbacks run on the layer's timer thread. A periodic
// timer keeps its phase: the n-th call is due n periods after the start, however late the
// previous one ran. `callback` is an event handle with TIME_CALLBACK_EVENT_SET or _PULSE.
// Returns the timer's id, or 0.
MMRESULT timeSetEvent(UINT delay_ms, UINT resolution_ms, LPTIMECALLBACK callback, DWORD_PTR user,
                      UINT flags);
// After it returns, the timer's callback does not run again (and is not running, unless the
// caller is the callback itself).
MMRESULT timeKillEvent(UINT timer_id);

// ---- Calendar time ------------------------------------------------------------------------
// Wall-clock time comes from the same clock: the host's on the real clock, and on the virtual
// clock a fixed calendar start (2001-01-01 00:00:00 UTC at the timeline's origin) plus the
// virtual time, so runs see the same dates.
struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);
using LPSYSTEMTIME = SYSTEMTIME*;

void GetSystemTime(LPSYSTEMTIME time);
void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTimeAsFileTime(FILETIME* time);
BOOL FileTimeToSystemTime(const FILETIME* file_time, LPSYSTEMTIME system_time);
BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, FILETIME* file_time);
// Local time uses the current offset from UTC of the host's time zone, as Windows does.
BOOL FileTimeToLocalFileTime(const FILETIME* file_time, FILETIME* local_time);
BOOL LocalFileTimeToFileTime(const FILETIME* local_time, FILETIME* file_time);
LONG CompareFileTime(const FILETIME* first, const FILETIME* second);
