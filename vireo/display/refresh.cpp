#include "display/refresh.h"

#include "base/diagnostics.h"
#include "display/cpu_clock.h"
#include "display/cycle_counter.h"
#include "display/flip_wait.h"
#include "display/priority.h"
#include "norv/vertical_blank.h"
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

// A stretch of the display's time: the cycles its steps took, and the blanks that the display
// itself counted meanwhile with the times they fell.
struct FieldSpan {
  std::uint64_t cycles = 0;
  std::uint64_t blanks = 0;
  double seconds = 0;

  // The refresh rate by the display's own count: however late a wait came back, the fields that
  // passed are counted, not the waits.
  double BlankHertz() const { return blanks > 0 && seconds > 0 ? double(blanks) / seconds : 0; }
};

class SpanRecorder {
 public:
  SpanRecorder() : blank_(norv::ddraw::latest_vertical_blank()), cycles_(ReadCycleCounter()) {}
  FieldSpan Finish() const {
    FieldSpan span;
    const std::uint64_t cycles = ReadCycleCounter();
    const norv::ddraw::VerticalBlankCount blank = norv::ddraw::latest_vertical_blank();
    span.cycles = cycles > cycles_ ? cycles - cycles_ : 0;
    if (blank.blanks > blank_.blanks && blank.at_ns > blank_.at_ns) {
      span.blanks = blank.blanks - blank_.blanks;
      span.seconds = double(blank.at_ns - blank_.at_ns) / 1e9;
    }
    return span;
  }

 private:
  norv::ddraw::VerticalBlankCount blank_;
  std::uint64_t cycles_;
};

HRESULT MeasureFields(IDirectDrawSurface* primary, bool syncedFlip, FieldSpan& span) {
  for (int i = 0; i < kWarmUpFields; ++i)
    if (HRESULT hr = StepOneField(primary, syncedFlip); FAILED(hr)) return hr;
  const SpanRecorder recorder;
  for (int i = 0; i < kMeasuredFields; ++i)
    if (HRESULT hr = StepOneField(primary, syncedFlip); FAILED(hr)) return hr;
  span = recorder.Finish();
  return S_OK;
}

}  // namespace

HRESULT GetRefreshRate(IDirectDrawSurface* primary, double& cyclesPerField, double& refreshHz, bool& syncedFlip) {
  cyclesPerField = refreshHz = 0;
  double clock = 0;
  if (HRESULT hr = CpuClock(clock); FAILED(hr)) return hr;
  for (;;) {
    FieldSpan span;
    {
      RaisedPriority raised;
      if (FAILED(raised.Result())) return raised.Result();
      if (HRESULT hr = MeasureFields(primary, syncedFlip, span); FAILED(hr)) return hr;
    }
    // Steps that come back faster than any screen refreshes do not wait for the retrace. A late
    // wait only ever makes steps slower, so a busy machine never looks like that.
    const double stepHertz = span.cycles > 0 ? clock / (double(span.cycles) / kMeasuredFields) : 0;
    const double hertz = span.BlankHertz();
    if (stepHertz > 0 && stepHertz <= kHighestBelievableRefresh && hertz > 0) {
      refreshHz = hertz;
      cyclesPerField = clock / hertz;
      return S_OK;
    }
    if (!syncedFlip) {
      Print("Error: = Unable to determine monitors refresh rate\n");
      return Report(VIREO_E_REFRESH_RATE, kModule, __LINE__);
    }
    syncedFlip = false;
    Print("\n; Detected %dHz refresh rate, so switching to non-standard Flipping mode!!\n\n", int(stepHertz));
  }
}

HRESULT CheckRefresh(IDirectDrawSurface* primary, double expectedCyclesPerField) {
  constexpr int kCheckedFields = 2;
  if (HRESULT hr = WaitForVerticalBlank(primary); FAILED(hr)) return hr;
  double clock = 0;
  if (HRESULT hr = CpuClock(clock); FAILED(hr)) return hr;
  FieldSpan span;
  {
    RaisedPriority raised;
    if (FAILED(raised.Result())) return raised.Result();
    if (HRESULT hr = WaitForVerticalBlank(primary); FAILED(hr)) return hr;
    const SpanRecorder recorder;
    for (int i = 0; i < kCheckedFields; ++i)
      if (HRESULT hr = WaitForVerticalBlank(primary); FAILED(hr)) return hr;
    span = recorder.Finish();
  }
  // Each wait lets at least one blank pass; the fields are as long as the display's own blanks
  // say, however late the waits came back.
  const double hertz = span.BlankHertz();
  if (expectedCyclesPerField <= 0 || span.blanks < kCheckedFields || hertz <= 0) return Report(E_FAIL, kModule, __LINE__);
  const double ratio = (clock / hertz) / expectedCyclesPerField;
  if (ratio < 0.8 || ratio > 1.2) return Report(E_FAIL, kModule, __LINE__);
  return S_OK;
}

}  // namespace vireo
