/*
 * Reads the cycle counter and runs CPUID through replaceable source functions held in atomics,
 * with one flag for each that remembers an instruction fault. Once a flag is set, its source is
 * not called again until a test installs a source. The two checks at the end build on these reads
 * and turn a missing or too slow counter, or a failed CPUID, into an error code.
 */
#include "display/cycle_counter.h"

#include <atomic>

#include "base/diagnostics.h"
#include "norv/clock.h"
#include "vireo/vireo_codes.h"
#include "win/timing.h"

namespace vireo {
namespace {

constexpr const char* kModule = "Helpers";
// Equal to a 20 MHz clock: 2,000,000 cycles in a tenth of a second.
constexpr std::uint64_t kMinimumCyclesIn100ms = 2'000'000;

bool ProcessorCycleCounter(std::uint64_t& value, DWORD& exception) {
  exception = 0;
  value = norv::clock::read_cycle_counter();
  return true;
}

bool ProcessorCpuid(DWORD& exception) {
  exception = 0;
  norv::clock::CpuidRegisters registers;
  // Leaf 0 returns the highest basic leaf in eax, so leaf 1 is run only where the processor has
  // it.
  if (norv::clock::read_cpuid(0, registers) && registers.eax >= 1) norv::clock::read_cpuid(1, registers);
  return true;
}

std::atomic<CycleCounterSource> g_cycleSource{&ProcessorCycleCounter};
std::atomic<CpuidSource> g_cpuidSource{&ProcessorCpuid};
std::atomic<bool> g_cycleDisabled{false};
std::atomic<bool> g_cpuidDisabled{false};

bool IsInstructionFault(DWORD exception) {
  return exception == kExceptionIllegalInstruction || exception == kExceptionPrivilegedInstruction;
}

}  // namespace

std::uint64_t ReadCycleCounter(DWORD* exception) {
  if (exception) *exception = 0;
  if (g_cycleDisabled.load(std::memory_order_relaxed)) return 0;
  std::uint64_t value = 0;
  DWORD fault = 0;
  if (g_cycleSource.load()(value, fault)) return value;
  // Another exception is passed on but leaves the routine enabled, so the next call tries again.
  if (IsInstructionFault(fault)) g_cycleDisabled.store(true);
  if (exception) *exception = fault;
  return 0;
}

bool RunCpuid(DWORD* exception) {
  if (exception) *exception = 0;
  if (g_cpuidDisabled.load(std::memory_order_relaxed)) return false;
  DWORD fault = 0;
  if (g_cpuidSource.load()(fault)) return true;
  if (IsInstructionFault(fault)) g_cpuidDisabled.store(true);
  if (exception) *exception = fault;
  return false;
}

HRESULT BusyWait(double milliseconds) {
  LARGE_INTEGER frequency{}, start{}, now{};
  if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0) {
    Print("Error: = There is no support for a high resolution timer\n");
    return Report(VIREO_E_NO_HIRES_TIMER, kModule, __LINE__);
  }
  QueryPerformanceCounter(&start);
  const double ticks = milliseconds * double(frequency.QuadPart) / 1000.0;
  // Reads the counter at least once, so a wait of 0 ms returns after a single read.
  do {
    QueryPerformanceCounter(&now);
  } while (double(now.QuadPart - start.QuadPart) < ticks);
  return S_OK;
}

HRESULT TestRDTSC() {
  DWORD fault = 0;
  const std::uint64_t first = ReadCycleCounter(&fault);
  std::uint64_t second = 0;
  if (fault == 0) {
    if (HRESULT hr = BusyWait(100); FAILED(hr)) return hr;
    second = ReadCycleCounter(&fault);
  }
  if (fault == kExceptionIllegalInstruction)
    Print("****** ERROR!!!!! RDTSC generated illegal instruction exception!\n");
  else if (fault == kExceptionPrivilegedInstruction)
    Print("****** ERROR!!!!! RDTSC generated privileged instruction exception!\n");
  // A counter disabled earlier reads 0 with no fault code, so the checks for 0 are needed beside
  // the one for the fault.
  if (fault != 0 || first == 0 || second == 0 || second < first || second - first < kMinimumCyclesIn100ms)
    return Report(VIREO_E_NO_RDTSC, kModule, __LINE__);
  return S_OK;
}

HRESULT TestCPUID() {
  if (!RunCpuid()) return Report(VIREO_E_CPUID_FAILED, kModule, __LINE__);
  return S_OK;
}

void SetCycleCounterSourceForTesting(CycleCounterSource source) {
  g_cycleSource.store(source ? source : &ProcessorCycleCounter);
  // Without this a fault of the previous source would keep the new one from being called.
  g_cycleDisabled.store(false);
}

void SetCpuidSourceForTesting(CpuidSource source) {
  g_cpuidSource.store(source ? source : &ProcessorCpuid);
  g_cpuidDisabled.store(false);
}

}  // namespace vireo
