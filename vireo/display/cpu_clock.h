#pragma once
// The processor clock, measured once against the performance counter, and deadlines counted in
// cycles.

#include <cstdint>

#include "win/errors.h"

namespace vireo {

// Cycles per second, measured over 500 ms at raised priority and cached for the process.
HRESULT CpuClock(double& cyclesPerSecond);
// The clock measured or kept so far, 0 when there is none yet.
double KnownCpuClock();
// Takes a clock measured earlier in this machine start (the saved analysis keeps it), so that it
// is not measured again; values that no measurement gives (0, negative, not finite) are ignored.
void KeepCpuClock(double cyclesPerSecond);
// Forgets the cached clock. For tests only.
void ForgetCpuClockForTesting();

// A moment `seconds` from now in cycles. It also carries the same moment on the layer's clock,
// so a wait still ends when the cycle counter is disabled or the clock could not be measured.
struct Deadline {
  std::uint64_t cycles = 0;
  std::int64_t wallNs = 0;
};
Deadline DeadlineIn(double seconds);
bool DeadlinePassed(const Deadline& deadline);

}  // namespace vireo
