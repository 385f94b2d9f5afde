/*
 * Fills a CPUID record from functions 0 and 1; when function 1 is absent or fails, the call still
 * succeeds with its fields left at zero.
 */
#include "base/cpu_id.h"

#include <cstring>

#include "norv/clock.h"
#include "vireo/vireo_codes.h"

namespace vireo {

HRESULT ReadCpuId(CpuIdRecord& record) {
  record = CpuIdRecord{};
  norv::clock::CpuidRegisters leaf0;
  if (!norv::clock::read_cpuid(0, leaf0)) return VIREO_E_CPUID_FAILED;
  record.highestFunction = static_cast<std::uint8_t>(leaf0.eax);
  // The vendor text is EBX, EDX, ECX in that order.
  std::memcpy(record.vendor, &leaf0.ebx, 4);
  std::memcpy(record.vendor + 4, &leaf0.edx, 4);
  std::memcpy(record.vendor + 8, &leaf0.ecx, 4);
  record.vendor[12] = '\0';
  if (leaf0.eax < 1) return S_OK;
  norv::clock::CpuidRegisters leaf1;
  if (!norv::clock::read_cpuid(1, leaf1)) return S_OK;
  // Only the four-bit base fields are kept, without the extended family and model: 0x306A9 gives
  // stepping 9, model 10, family 6.
  record.stepping = static_cast<std::uint8_t>(leaf1.eax & 0xF);
  record.model = static_cast<std::uint8_t>((leaf1.eax >> 4) & 0xF);
  record.family = static_cast<std::uint8_t>((leaf1.eax >> 8) & 0xF);
  record.processorType = static_cast<std::uint8_t>((leaf1.eax >> 12) & 0x3);
  record.featureFlags = leaf1.edx;
  return S_OK;
}

}  // namespace vireo
