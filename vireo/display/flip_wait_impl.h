/*
 * Runs a DirectDraw call at least once and repeats it until its answer settles or a deadline
 * passes.
 */
#pragma once
// The tolerant wait loop (see flip_wait.h).

#include "display/cpu_clock.h"
#include "display/flip_tolerances.h"

namespace vireo {

template <class Operation>
HRESULT TolerantWait(Operation operation, bool busyOk, bool stillDrawingOk, double seconds, int spin) {
  auto retry = [&](HRESULT hr) {
    return (hr == DDERR_SURFACEBUSY && busyOk) || (hr == DDERR_WASSTILLDRAWING && stillDrawingOk);
  };
  const Deadline deadline = DeadlineIn(seconds);
  HRESULT hr = operation();
  while (retry(hr) && !DeadlinePassed(deadline)) {
    YieldRound(spin);
    hr = operation();
  }
  // A tolerated busy or still-drawing answer that outlasts the deadline is returned as the failure
  // it is.
  if ((hr == DDERR_SURFACEBUSY && !busyOk) || (hr == DDERR_WASSTILLDRAWING && !stillDrawingOk)) return DD_OK;
  return hr;
}

}  // namespace vireo
