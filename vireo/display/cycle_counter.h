#pragma once
// The processor's cycle counter and CPUID, each read through a guarded routine: a processor that
// faults on either instruction (illegal or privileged) disables that routine for the rest of the
// process, and later reads answer 0 without executing it.

#include <cstdint>

#include "win/errors.h"

namespace vireo {

inline constexpr DWORD kExceptionIllegalInstruction = 0xC000001D;
inline constexpr DWORD kExceptionPrivilegedInstruction = 0xC0000096;

// The counter's value, 0 once the routine is disabled. `exception` (when given) receives the
// exception code of a read that faulted now, else 0.
std::uint64_t ReadCycleCounter(DWORD* exception = nullptr);
// Runs CPUID leaves 0 and 1; false (with the exception code) when the routine faults or is
// disabled.
bool RunCpuid(DWORD* exception = nullptr);

// Reads the counter, busy-waits 100 ms, reads again: 0xE8100014 when a read is 0 or faults,
// or when fewer than 2,000,000 cycles passed.
HRESULT TestRDTSC();
// 0xE8100035 when CPUID faults.
HRESULT TestCPUID();

// Spins on the performance counter for `milliseconds`; 0xE810000E without a counter.
HRESULT BusyWait(double milliseconds);

// What the guarded routines execute, so that tests can stand in a processor that faults.
// A source answers false with the exception code when the instruction faulted.
using CycleCounterSource = bool (*)(std::uint64_t& value, DWORD& exception);
using CpuidSource = bool (*)(DWORD& exception);
// Null puts the processor back; either call also re-enables the routine.
void SetCycleCounterSourceForTesting(CycleCounterSource source);
void SetCpuidSourceForTesting(CpuidSource source);

}  // namespace vireo
