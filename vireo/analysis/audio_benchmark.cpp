#include "analysis/audio_benchmark.h"

#include <algorithm>

#include "display/cpu_clock.h"
#include "display/cycle_counter.h"
#include "display/priority.h"

namespace vireo {
namespace {

constexpr double kCountSeconds = 0.2;

// Reads of the cycle counter that fit into kCountSeconds.
double CountReads(double cyclesPerSecond) {
  const std::uint64_t start = ReadCycleCounter();
  const auto span = static_cast<std::uint64_t>(cyclesPerSecond * kCountSeconds);
  double reads = 0;
  while (ReadCycleCounter() - start < span) reads += 1;
  return reads;
}

}  // namespace

HRESULT AudioBenchmark(audio::AudioDriver& driver, HWND window, double& usagePercent, bool measureUsage) {
  usagePercent = 0;
  if (HRESULT hr = driver.StartAudio(window, true); FAILED(hr)) return hr;
  driver.StopAudio(0);
  driver.NewSession();
  if (!measureUsage) return S_OK;
  driver.Lower();
  double clock = 0;
  if (HRESULT hr = CpuClock(clock); FAILED(hr)) return hr;
  std::uint32_t highest = 0;
  HighestPriorityClass(highest);
  CPriority priority;
  priority.Set(highest, -1);
  const double idle = CountReads(clock);
  HRESULT hr = driver.StartAudio(window, true);
  double busy = idle;
  if (SUCCEEDED(hr)) {
    busy = CountReads(clock);
    driver.StopAudio(0);
  }
  driver.NewSession();
  priority.Restore();
  if (FAILED(hr)) return hr;
  usagePercent = idle > 0 ? std::max(0.0, (idle - busy) * 100.0 / idle) : 0.0;
  return S_OK;
}

}  // namespace vireo
