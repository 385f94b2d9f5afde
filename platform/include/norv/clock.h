// The layer's one clock. Every time the layer reports or waits for (tick counts, performance
// counters, the cycle counter, timers, the vertical blank) comes from here.
//
// NORV_CLOCK=real (the default) follows the host's monotonic clock. NORV_CLOCK=virtual runs a
// simulated timeline that moves only when every thread the layer knows is waiting, straight to
// the earliest deadline; reading the cycle counter or the performance counter moves it on by
// one microsecond, so busy-waits end. The same program then sees the same times on every run.
#pragma once

#include <cstdint>

namespace norv::clock {

// True when the virtual timeline is in use.
bool is_virtual();

// Nanoseconds on the layer's timeline (monotonic; the origin is arbitrary).
std::int64_t now_ns();

// Waits until `deadline_ns` on the timeline, as a layer wait.
void sleep_until_ns(std::int64_t deadline_ns);

// The processor's cycle counter (virtual: 1 GHz, one cycle per nanosecond of the timeline).
std::uint64_t read_cycle_counter();

// CPUID: false when the processor has no such leaf. Leaf 1 reports MMX (EDX bit 23) as
// NORV_CPU_MMX says: 1 set, 0 clear, unset the processor's own answer.
struct CpuidRegisters {
  std::uint32_t eax = 0;
  std::uint32_t ebx = 0;
  std::uint32_t ecx = 0;
  std::uint32_t edx = 0;
};
bool read_cpuid(std::uint32_t leaf, CpuidRegisters& registers);

}  // namespace norv::clock
