#pragma once
// What the display may be asked again when it answers "busy" or "still drawing", per operation,
// and how the engine waits for the vertical retrace. The analysis learns these for each mode; the
// play mode's record brings them back. Also the wait mode (FORCEWAITMODE) and the time of the
// last flip.

#include <cstdint>

#include "vireo/mode_result.h"

namespace vireo {

struct FlipTolerances {
  bool flipBusyOk = true;
  bool flipStillDrawingOk = true;
  bool flipStatusBusyOk = true;
  bool flipStatusStillDrawingOk = true;
  bool vblankWaitOk = true;
  bool bltDoneBusyOk = true;
  bool bltDoneStillDrawingOk = true;
  bool canBltBusyOk = true;
  bool canBltStillDrawingOk = true;
  bool syncedFlip = true;  // flips keep step with the vertical retrace
};

FlipTolerances CurrentTolerances();
void SetTolerances(const FlipTolerances& tolerances);
FlipTolerances TolerancesOfMode(const ModeResult& mode);
// Writes the tolerance bits of `tolerances` into the mode's flags, leaving the other bits.
void StoreTolerances(const FlipTolerances& tolerances, ModeResult& mode);

// FORCEWAITMODE: 1 always yields in wait loops, 0 yields unless the caller spins, others never.
void SetWaitMode(int mode);
int WaitMode();
// One waiting round's yield; `spin` is 1 for the analysis tests, 0 at play time.
void YieldRound(int spin);

// Cycle count of the last play flip, 0 before the first.
std::uint64_t LastFlipTime();
void SetLastFlipTime(std::uint64_t cycles);

}  // namespace vireo
