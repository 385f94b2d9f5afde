/*
 * Answers the Windows system and memory queries from Linux sources: sysconf, sysinfo, getrlimit
 * and /proc. Processor type and level are fixed values, while counts and sizes are measured at
 * each call. Where a source cannot be read, a fallback value takes its place.
 */
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "win/sysinfo.h"

namespace {

// "MemAvailable" of /proc/meminfo in bytes, or the kernel's free memory when it is missing.
std::uint64_t available_physical(const struct sysinfo& info) {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kilobytes = 0;
  std::string unit;
  // Each pass takes a name, a number and a unit, so "MemAvailable: 2048 kB" returns 2097152.
  while (meminfo >> key >> kilobytes >> unit)
    if (key == "MemAvailable:") return kilobytes * 1024;
  return std::uint64_t(info.freeram) * info.mem_unit;
}

}  // namespace

void GetSystemInfo(LPSYSTEM_INFO info) {
  std::memset(info, 0, sizeof *info);
  long processors = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 on failure; the count and the mask below need at least one processor.
  if (processors < 1) processors = 1;
  info->u.s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  info->dwPageSize = static_cast<DWORD>(sysconf(_SC_PAGESIZE));
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFFFFFEFFFFull);
  int bits = static_cast<int>(sizeof(DWORD_PTR) * 8);
  // Sets one bit per processor, so 4 give 0xF. A shift by the full width is undefined, hence all
  // ones from that count on.
  info->dwActiveProcessorMask = processors >= bits ? ~DWORD_PTR(0) : (DWORD_PTR(1) << processors) - 1;
  info->dwNumberOfProcessors = static_cast<DWORD>(processors);
  info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
  info->dwAllocationGranularity = 0x10000;
  info->wProcessorLevel = 5;
  info->wProcessorRevision = 0;
}

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
  struct sysinfo info {};
  ::sysinfo(&info);
  // A unit of 0 would turn the totals below into 0.
  const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
  const std::uint64_t total = std::uint64_t(info.totalram) * unit;
  // The two figures come from different sources; the cap keeps total - available from wrapping
  // below zero.
  const std::uint64_t available = std::min(available_physical(info), total);
  const std::uint64_t swap_total = std::uint64_t(info.totalswap) * unit;
  const std::uint64_t swap_free = std::uint64_t(info.freeswap) * unit;
  status->dwLength = sizeof(MEMORYSTATUS);
  // With 8 GiB in total and 2 GiB available the load is 75. A total of 0, as when sysinfo failed,
  // must not reach the division.
  status->dwMemoryLoad = total ? static_cast<DWORD>((total - available) * 100 / total) : 0;
  status->dwTotalPhys = total;
  status->dwAvailPhys = available;
  status->dwTotalPageFile = total + swap_total;
  status->dwAvailPageFile = available + swap_free;
  // The process's address space: its limit when one is set, else the user half of 47 bits.
  struct rlimit limit {};
  std::uint64_t address_space = 0x7FFFFFFE0000ull;
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) address_space = limit.rlim_cur;
  status->dwTotalVirtual = address_space;
  std::uint64_t used = 0;
  std::ifstream statm("/proc/self/statm");
  // The first number in statm is the process's size in pages. If it cannot be read, used stays 0
  // and the whole space counts as available.
  if (statm >> used) used *= static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  // The limit can be lower than what is already mapped, so the difference is held at 0.
  status->dwAvailVirtual = address_space > used ? address_space - used : 0;
}
