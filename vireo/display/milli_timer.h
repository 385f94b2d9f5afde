#pragma once
// The show timer: started once, then waits until a given number of seconds after the start
// through a one-shot multimedia timer. An abort from any thread ends the wait.

#include <atomic>
#include <cstdint>

#include "norv/owned_handle.h"
#include "win/kernel.h"

namespace vireo {

class CMilliTimer {
 public:
  CMilliTimer() = default;
  CMilliTimer(const CMilliTimer&) = delete;
  CMilliTimer& operator=(const CMilliTimer&) = delete;
  virtual ~CMilliTimer() = default;

  // Learns the counter frequency and the timer's minimum period, makes the event and records
  // the start.
  HRESULT Start();
  // Waits until `seconds` after the start: 0xE810001C before Start, 0xE8100020 while another
  // thread waits, 0x6810001E when that moment has passed, 0 at once when less than the minimum
  // period is left. The wait never lasts longer than the time left plus a second, even when the
  // timer's callback never comes.
  HRESULT Wait(double seconds);
  // Ends a wait in progress.
  HRESULT Abort();

  std::uint32_t MinimumPeriod() const { return minPeriod_; }

 private:
  static void CALLBACK TimerFired(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

  std::int64_t startCount_ = 0;  // performance counter at the start, 0 = not started
  norv::OwnedHandle event_;
  std::int64_t frequency_ = 0;
  std::atomic<int> waiting_{0};
  std::uint32_t minPeriod_ = 0;
};

}  // namespace vireo
