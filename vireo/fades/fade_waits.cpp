#include "fades/fade_waits.h"

#include "display/cycle_counter.h"
#include "fades/fade_context.h"
#include "win/kernel.h"
#include "win/wait.h"
#include "win/timing.h"

namespace vireo {
namespace {

// Only the fading thread counts; the statistics belong to one fade at a time.
struct StatsState {
  FadeStats* record = nullptr;
  std::uint64_t start = 0;
  std::uint64_t setupDone = 0;
  std::uint64_t sleepTicks = 0;
};
thread_local StatsState stats;

void CALLBACK SetEventCallback(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  SetEvent(reinterpret_cast<HANDLE>(user));
}

// Waits `milliseconds` on a one-shot multimedia timer; false when it could not start.
bool TimerWait(UINT milliseconds) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!event) return false;
  const MMRESULT timer =
      timeSetEvent(milliseconds, 1, SetEventCallback, reinterpret_cast<DWORD_PTR>(event), TIME_ONESHOT);
  if (timer == 0) {
    CloseHandle(event);
    return false;
  }
  // The callback may be lost; a field and a half is the most a short wait may take.
  WaitForSingleObject(event, milliseconds + 25);
  timeKillEvent(timer);
  CloseHandle(event);
  return true;
}

}  // namespace

void FadeStatsBegin(FadeStats* record, std::uint32_t levels) {
  stats = StatsState{record, ReadCycleCounter(), 0, 0};
  if (record) {
    *record = FadeStats{};
    record->alphaLevels = levels;
  }
}

void FadeStatsSetupDone() {
  stats.setupDone = ReadCycleCounter();
  if (stats.record)
    stats.record->setupSeconds = double(stats.setupDone - stats.start) / GetFadeContext().ticksPerSecond;
}

void FadeStatsEnd() {
  if (!stats.record) return;
  const double perSecond = GetFadeContext().ticksPerSecond;
  const std::uint64_t now = ReadCycleCounter();
  stats.record->workSeconds = (double(now - stats.setupDone) - double(stats.sleepTicks)) / perSecond;
  stats.record->sleepSeconds = double(stats.sleepTicks) / perSecond;
  stats.record = nullptr;
}

void FadeShortSleep() {
  if (!TimerWait(3)) Sleep(1);
}

void FadeYield() {
  const std::uint64_t before = ReadCycleCounter();
  FadeShortSleep();
  if (stats.record) {
    stats.record->sleeps += 1;
    stats.sleepTicks += ReadCycleCounter() - before;
  }
}

void FadeStepWait() {
  FadeShortSleep();
  const FadeContext& context = GetFadeContext();
  if (context.directDraw && context.directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr) >= 0) return;
  if (!TimerWait(14)) Sleep(15);
}

}  // namespace vireo
