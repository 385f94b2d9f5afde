#pragma once
// What an engine client learns about a loaded effect. Size-prefixed: the caller puts the room it
// offers into `size`; at most that much is copied and the copied length written back.

#include <cstddef>
#include <cstdint>

namespace vireo {

struct EffectInfo {
  std::uint32_t size;  // 56
  std::uint32_t zero;
  std::uint32_t frameCount;
  std::uint32_t usesB;
  std::uint32_t usesA;
  std::int32_t auxCount;
  double idealSeconds;      // frame count / refresh rate
  double estimatedSeconds;  // with the frames the player skips
  std::uint32_t sourceTableFlags;
  std::uint32_t colourTableFlags;
  std::uint32_t noSourceTable;
  std::uint32_t reserved;
};
static_assert(sizeof(EffectInfo) == 56);
static_assert(offsetof(EffectInfo, idealSeconds) == 24);
static_assert(offsetof(EffectInfo, sourceTableFlags) == 40);

}  // namespace vireo
