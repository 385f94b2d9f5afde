/*
 * Waits for moments counted from one recorded start, so the lateness of one wait does not add to
 * the next. Start must succeed before Wait. The timer callback and Abort set the same event, and
 * Wait returns S_OK for both, so its result does not tell an expired wait from an aborted one.
 */
#include "display/milli_timer.h"

#include "base/diagnostics.h"
#include "vireo/vireo_codes.h"
#include "win/timing.h"
#include "win/wait.h"

namespace vireo {
namespace {

constexpr const char* kModule = "CMilliTimer";
// How long a wait may outlast its time when the timer's callback never comes.
constexpr DWORD kMissedTimerGraceMs = 1000;

}  // namespace

HRESULT CMilliTimer::Start() {
  LARGE_INTEGER frequency{};
  if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0) {
    Print("Error: = There is no support for a high resolution timer\n");
    return Report(VIREO_E_NO_HIRES_TIMER, kModule, __LINE__);
  }
  frequency_ = frequency.QuadPart;
  TIMECAPS caps{};
  if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR) return Report(VIREO_E_TIME_GET_DEV_CAPS, kModule, __LINE__);
  minPeriod_ = caps.wPeriodMin;
  if (!event_.valid()) {
    // Manual reset: once set, the event stays set until the next Wait resets it, even if no thread
    // is blocked on it yet.
    event_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!event_.valid()) return Report(HRESULT_FROM_WIN32(GetLastError()), kModule, __LINE__);
  }
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  // Zero is the mark for "not started", so a counter that reads 0 is stored as 1.
  startCount_ = now.QuadPart != 0 ? now.QuadPart : 1;
  return S_OK;
}

void CALLBACK CMilliTimer::TimerFired(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  SetEvent(reinterpret_cast<HANDLE>(user));
}

HRESULT CMilliTimer::Wait(double seconds) {
  if (startCount_ == 0) return Report(VIREO_E_TIMER_UNINITIALIZED, kModule, __LINE__);
  if (waiting_.exchange(1) != 0) return Report(VIREO_E_TIMER_BUSY, kModule, __LINE__);
  struct ClearMark {
    std::atomic<int>& mark;
    // Frees the mark on each return below. It is built after the busy test, so a refused caller
    // does not clear the mark of the thread that is waiting.
    ~ClearMark() { mark.store(0); }
  } clear{waiting_};
  // Reset at once, so an abort that comes from now on is never lost.
  ResetEvent(event_.get());

  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const double elapsed = double(now.QuadPart - startCount_) / double(frequency_);
  const double remainingMs = (seconds - elapsed) * 1000.0;
  if (remainingMs < 0) return Report(VIREO_W_WAIT_TIME_PASSED, kModule, __LINE__);
  if (remainingMs < double(minPeriod_)) return S_OK;
  // The fraction is dropped: 16.7 ms left gives a delay of 16.
  const UINT delay = UINT(remainingMs);

  if (MMRESULT result = timeBeginPeriod(minPeriod_); result != TIMERR_NOERROR) {
    if (result != TIMERR_NOCANDO)
      Print("ERROR: = timeBeginPeriod(%d ms) returns $%8x\n", int(minPeriod_), unsigned(result));
    return Report(VIREO_E_TIME_BEGIN_PERIOD, kModule, __LINE__);
  }
  const MMRESULT timer = timeSetEvent(delay, 0, &TimerFired, reinterpret_cast<DWORD_PTR>(event_.get()), TIME_ONESHOT);
  if (timer == 0) {
    timeEndPeriod(minPeriod_);
    return Report(VIREO_E_TIME_SET_EVENT, kModule, __LINE__);
  }
  WaitForSingleObject(event_.get(), delay + kMissedTimerGraceMs);
  // After an abort the timer is still pending; it is killed so that its callback does not end a
  // later Wait.
  timeKillEvent(timer);
  timeEndPeriod(minPeriod_);
  return S_OK;
}

HRESULT CMilliTimer::Abort() {
  if (waiting_.load() != 0 && event_.valid() && !SetEvent(event_.get()))
    return Report(HRESULT_FROM_WIN32(GetLastError()), kModule, __LINE__);
  return S_OK;
}

}  // namespace vireo
