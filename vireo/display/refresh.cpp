#include "display/refresh.h"

#include "base/diagnostics.h"
#include "display/cpu_clock.h"
#include "display/cycle_counter.h"
#include "display/flip_wait.h"
#include "display/priority.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

constexpr const char* kModule = "Helpers";
constexpr int kWarmUpFields = 2;
constexpr int kMeasuredFields = 6;

HRESULT StepOneField(IDirectDrawSurface* primary, bool syncedFlip) {
  if (syncedFlip) return FlipAndWait(primary);
  if (HRESULT hr = WaitForVerticalBlank(primary); FAILED(hr)) return hr;
  return FlipWithWaits(primary);
}

HRESULT CyclesOverFields(IDirectDrawSurface* primary, bool syncedFlip, std::uint64_t& cycles) {
  for (int i = 0; i < kWarmUpFields; ++i)
    if (HRESULT hr = StepOneField(primary, syncedFlip); FAILED(hr)) return hr;
  const std::uint64_t start = ReadCycleCounter();
  for (int i = 0; i < kMeasuredFields; ++i)
    if (HRESULT hr = StepOneField(primary, syncedFlip); FAILED(hr)) return hr;
  const std::uint64_t end = ReadCycleCounter();
  cycles = end > start ? end - start : 0;
  return S_OK;
}

}  // namespace

HRESULT GetRefreshRate(IDirectDrawSurface* primary, double& cyclesPerField, double& refreshHz, bool& syncedFlip) {
  cyclesPerField = refreshHz = 0;
  double clock = 0;
  if (HRESULT hr = CpuClock(clock); FAILED(hr)) return hr;
  for (;;) {
    std::uint64_t cycles = 0;
    {
      RaisedPriority raised;
      if (FAILED(raised.Result())) return raised.Result();
      if (HRESULT hr = CyclesOverFields(primary, syncedFlip, cycles); FAILED(hr)) return hr;
    }
    const double perField = double(cycles) / kMeasuredFields;
    const double hertz = perField > 0 ? clock / perField : 0;
    if (perField > 0 && hertz <= kHighestBelievableRefresh) {
      cyclesPerField = perField;
      refreshHz = hertz;
      return S_OK;
    }
    if (!syncedFlip) {
      Print("Error: = Unable to determine monitors refresh rate\n");
      return Report(VIREO_E_REFRESH_RATE, kModule, __LINE__);
    }
    syncedFlip = false;
    Print("\n; Detected %dHz refresh rate, so switching to non-standard Flipping mode!!\n\n", int(hertz));
  }
}

HRESULT CheckRefresh(IDirectDrawSurface* primary, double expectedCyclesPerField) {
  if (HRESULT hr = WaitForVerticalBlank(primary); FAILED(hr)) return hr;
  double clock = 0;
  if (HRESULT hr = CpuClock(clock); FAILED(hr)) return hr;
  std::uint64_t start = 0, end = 0;
  {
    RaisedPriority raised;
    if (FAILED(raised.Result())) return raised.Result();
    if (HRESULT hr = WaitForVerticalBlank(primary); FAILED(hr)) return hr;
    start = ReadCycleCounter();
    for (int i = 0; i < 2; ++i)
      if (HRESULT hr = WaitForVerticalBlank(primary); FAILED(hr)) return hr;
    end = ReadCycleCounter();
  }
  if (expectedCyclesPerField <= 0 || end <= start) return Report(E_FAIL, kModule, __LINE__);
  const double ratio = (double(end - start) / 2) / expectedCyclesPerField;
  if (ratio < 0.8 || ratio > 1.2) return Report(E_FAIL, kModule, __LINE__);
  return S_OK;
}

}  // namespace vireo
