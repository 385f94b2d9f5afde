#pragma once
// The display's refresh rate, measured in processor cycles between vertical retraces.

#include "win/ddraw.h"

namespace vireo {

inline constexpr double kHighestBelievableRefresh = 170;

// Times six fields after two warm-up fields at raised priority, by flipping (`syncedFlip` on) or
// by waiting for the vertical blank. A synced measurement above 170 Hz shows that flips do not
// wait for the retrace: `syncedFlip` is turned off and the measurement made again; above 170 Hz
// without synced flips: 0xE810002F.
HRESULT GetRefreshRate(IDirectDrawSurface* primary, double& cyclesPerField, double& refreshHz, bool& syncedFlip);

// Whether the vertical blanks still come every `expectedCyclesPerField` (within 0.8 .. 1.2):
// 0, else E_FAIL.
HRESULT CheckRefresh(IDirectDrawSurface* primary, double expectedCyclesPerField);

}  // namespace vireo
