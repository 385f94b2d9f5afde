/*
 * Measures the processor clock once, by counting cycles across a busy wait bounded by two edges of
 * the performance counter, and keeps the result in one atomic where 0 means unknown. Deadlines
 * build on it: they turn seconds into a cycle count and a wall-clock time, and whichever comes
 * first ends the wait.
 */
#include "display/cpu_clock.h"

#include <atomic>
#include <cmath>

#include "base/diagnostics.h"
#include "display/cycle_counter.h"
#include "display/priority.h"
#include "norv/clock.h"
#include "vireo/vireo_codes.h"
#include "win/timing.h"

namespace vireo {
namespace {

constexpr const char* kModule = "Helpers";
constexpr double kMeasureMilliseconds = 500;

std::atomic<double> g_clock{0};

// Waits for the performance counter to move twice, so a measurement starts on a tick edge.
LONGLONG AlignOnTick() {
  LARGE_INTEGER first{}, now{};
  QueryPerformanceCounter(&first);
  do QueryPerformanceCounter(&now);
  while (now.QuadPart == first.QuadPart);
  const LONGLONG second = now.QuadPart;
  do QueryPerformanceCounter(&now);
  while (now.QuadPart == second);
  return now.QuadPart;
}

}  // namespace

HRESULT CpuClock(double& cyclesPerSecond) {
  if (double known = g_clock.load(); known > 0) {
    cyclesPerSecond = known;
    return S_OK;
  }
  cyclesPerSecond = 0;
  LARGE_INTEGER frequency{};
  if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0) {
    Print("Error: = There is no support for a high resolution timer\n");
    return Report(VIREO_E_NO_HIRES_TIMER, kModule, __LINE__);
  }
  RaisedPriority raised;
  if (FAILED(raised.Result())) {
    Print("Error: = Unable to set priority to REALTIME_PRIORITY_CLASS THREAD_PRIORITY_TIME_CRITICAL\n");
    return raised.Result();
  }
  const LONGLONG counterStart = AlignOnTick();
  // Read right after a tick edge, as at the end, so the cycle and tick spans cover the same
  // stretch.
  const std::uint64_t cyclesStart = ReadCycleCounter();
  if (HRESULT hr = BusyWait(kMeasureMilliseconds); FAILED(hr)) return hr;
  const LONGLONG counterEnd = AlignOnTick();
  const std::uint64_t cyclesEnd = ReadCycleCounter();
  // Also catches a disabled cycle counter, whose two reads are both 0; nothing is cached, so a
  // later call measures again.
  if (cyclesEnd <= cyclesStart || counterEnd <= counterStart) return Report(VIREO_E_NO_RDTSC, kModule, __LINE__);
  // With a 3,000,000 Hz counter, 100,000,000 cycles over 1,500,000 ticks give 200,000,000 cycles
  // per second.
  const double clock =
      double(cyclesEnd - cyclesStart) * double(frequency.QuadPart) / double(counterEnd - counterStart);
  g_clock.store(clock);
  cyclesPerSecond = clock;
  return S_OK;
}

double KnownCpuClock() { return g_clock.load(); }

void KeepCpuClock(double cyclesPerSecond) {
  if (std::isfinite(cyclesPerSecond) && cyclesPerSecond > 0) g_clock.store(cyclesPerSecond);
}

void ForgetCpuClockForTesting() { g_clock.store(0); }

Deadline DeadlineIn(double seconds) {
  double clock = 0;
  CpuClock(clock);
  Deadline deadline;
  deadline.cycles = ReadCycleCounter() + std::uint64_t(clock * seconds);
  deadline.wallNs = norv::clock::now_ns() + std::int64_t(seconds * 1e9);
  return deadline;
}

bool DeadlinePassed(const Deadline& deadline) {
  // If the clock was known but the counter now reads 0, the cycle limit is not reached and the
  // wall clock ends the wait.
  return ReadCycleCounter() >= deadline.cycles || norv::clock::now_ns() >= deadline.wallNs;
}

}  // namespace vireo
