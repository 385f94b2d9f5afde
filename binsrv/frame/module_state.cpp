/*
 * Holds one process-wide atomic flag that the processor test can only switch on, so repeating the
 * test never loses an earlier result.
 */
#include "frame/module_state.h"

#include <atomic>

#include "norv/clock.h"

namespace binsrv {

namespace {
std::atomic<bool> g_mmx{false};
constexpr std::uint32_t kMmxFeature = 1u << 23;
}  // namespace

void run_processor_test() {
  norv::clock::CpuidRegisters registers;
  if (norv::clock::read_cpuid(1, registers) && (registers.edx & kMmxFeature) != 0) g_mmx.store(true);
}

bool mmx_flag() { return g_mmx.load(); }

}  // namespace binsrv
