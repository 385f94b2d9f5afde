// The clock's public face: tick counts, the performance counter, Sleep, the cycle counter and
// CPUID.
#include "norv/clock.h"

#include <sched.h>

#include <cstdio>
#include <mutex>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

#include "kernel/sync/scheduler.h"
#include "norv/settings.h"
#include "win/timing.h"

namespace {

// Ticks of the performance counter per second: 100 ns units.
constexpr LONGLONG kPerformanceFrequency = 10'000'000;

}  // namespace

namespace norv::clock {

bool is_virtual() { return platform::sched::is_virtual(); }

std::int64_t now_ns() { return platform::sched::now_ns(); }

void sleep_until_ns(std::int64_t deadline_ns) {
  // No objects are given, so only the deadline, an absolute time on the layer's clock, can end the
  // wait.
  platform::wait_for_objects_until({}, false, deadline_ns);
}

std::uint64_t read_cycle_counter() {
  // On the virtual clock a cycle is a nanosecond, and the spinning read moves time on so that
  // loops polling the counter end.
  if (platform::sched::is_virtual()) return std::uint64_t(platform::sched::now_ns_spinning());
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  return std::uint64_t(platform::sched::now_ns());
#endif
}

namespace {

bool processor_cpuid(std::uint32_t leaf, CpuidRegisters& registers) {
#if defined(__x86_64__) || defined(__i386__)
  // The top bit selects the basic or the extended range, each with its own highest leaf. A leaf
  // above it is refused, as some processors answer such a leaf with another one's data.
  unsigned highest = __get_cpuid_max(leaf & 0x80000000u, nullptr);
  if (highest == 0 || leaf > highest) return false;
  __cpuid_count(leaf, 0, registers.eax, registers.ebx, registers.ecx, registers.edx);
  return true;
#else
  (void)leaf;
  (void)registers;
  return false;
#endif
}

constexpr std::uint32_t kMmxFeature = 1u << 23;  // leaf 1, EDX

}  // namespace

bool read_cpuid(std::uint32_t leaf, CpuidRegisters& registers) {
  // Cleared first, so a leaf the processor does not answer reads as zeros.
  registers = {};
  bool answered = processor_cpuid(leaf, registers);
  if (leaf != 1) return answered;
  // NORV_CPU_MMX says whether the processor reports MMX, so that code with two kernel sets can
  // be run with either on any machine.
  const std::string mmx = norv::settings::get("CPU_MMX");
  if (mmx == "1") {
    registers.edx |= kMmxFeature;
    answered = true;
  } else if (mmx == "0") {
    registers.edx &= ~kMmxFeature;
  } else if (!mmx.empty()) {
    static std::once_flag warned;
    std::call_once(warned, [&mmx] {
      std::fprintf(stderr, "NORV_CPU_MMX=\"%s\" is neither 0 nor 1; the processor's answer is used\n", mmx.c_str());
    });
  }
  return answered;
}

}  // namespace norv::clock

// Keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

ULONGLONG GetTickCount64() { return static_cast<ULONGLONG>(norv::clock::now_ns() / 1'000'000); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (count == nullptr) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  // One tick is 100 ns, so 1,234,567 ns gives 12,345 ticks.
  count->QuadPart = norv::platform::sched::now_ns_spinning() / (1'000'000'000 / kPerformanceFrequency);
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (frequency == nullptr) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  frequency->QuadPart = kPerformanceFrequency;
  return TRUE;
}

void Sleep(DWORD milliseconds) {
  // Only the real clock takes this shortcut; on the virtual one even Sleep(0) must go through the
  // scheduler, which alone moves that timeline.
  if (milliseconds == 0 && !norv::clock::is_virtual()) {
    sched_yield();
    return;
  }
  norv::platform::wait_for_objects({}, false, milliseconds);
}
