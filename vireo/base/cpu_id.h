#pragma once
// The processor identification the diagnostics print.

#include <cstdint>

#include "win/errors.h"

namespace vireo {

struct CpuIdRecord {
  std::uint8_t highestFunction = 0;
  std::uint8_t family = 0;
  std::uint8_t model = 0;
  std::uint8_t stepping = 0;
  std::uint8_t processorType = 0;
  std::uint32_t featureFlags = 0;  // EDX of function 1
  char vendor[13] = {};
};

inline constexpr std::uint32_t kCpuFeatureTimeStampCounter = 0x10;

// Function 0 (highest function and vendor) and, when it exists, function 1. 0 on success,
// 0xE8100035 when the processor answers no CPUID at all.
HRESULT ReadCpuId(CpuIdRecord& record);

}  // namespace vireo
