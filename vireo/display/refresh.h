#pragma once
// The display's refresh rate: the fields its own blank counter saw pass, and the processor cycles
// of one field.

#include "win/ddraw.h"

namespace vireo {

inline constexpr double kHighestBelievableRefresh = 170;

// Steps six fields after two warm-up fields at raised priority, by flipping (`syncedFlip` on) or
// by waiting for the vertical blank, and counts the blanks that passed meanwhile by the display's
// own counter and their times, so that a step that came back late does not lengthen the field.
// Steps faster than 170 Hz show that flips do not wait for the retrace: `syncedFlip` is turned
// off and the measurement made again; still that fast without synced flips: 0xE810002F.
HRESULT GetRefreshRate(IDirectDrawSurface* primary, double& cyclesPerField, double& refreshHz, bool& syncedFlip);

// Whether waiting for the vertical blank lets a field pass each time and the blanks still come
// every `expectedCyclesPerField` (within 0.8 .. 1.2): 0, else E_FAIL.
HRESULT CheckRefresh(IDirectDrawSurface* primary, double expectedCyclesPerField);

}  // namespace vireo
