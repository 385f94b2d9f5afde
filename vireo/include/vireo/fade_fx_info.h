#pragma once
// The estimate of a colour fade or cross-fade that engine clients receive. Size-prefixed: the
// caller puts the room it offers into `size`; at most that much is copied and the copied length
// written back.

#include <cstddef>
#include <cstdint>

namespace vireo {

struct FadeFXInfo {
  std::uint32_t size;  // 40
  std::uint32_t reserved;
  std::uint32_t alphaLevels;
  std::uint32_t cpuPercent;  // 1..100
  double requestedDuration;
  double estimatedDuration;
  double setupDuration;
};
static_assert(sizeof(FadeFXInfo) == 40);
static_assert(offsetof(FadeFXInfo, requestedDuration) == 16);

}  // namespace vireo
