#pragma once
// The root classes that tell what a content container holds. The writers put them in, the show
// programs classify containers by them.

#include "win/guid.h"

namespace vireo {

inline constexpr GUID kEffectContainerClass{0xE2023900, 0x1AB9, 0x11D2, {0x85, 0x8D, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr GUID kFadeContainerClass{0xE2023901, 0x1AB9, 0x11D2, {0x85, 0x8D, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr GUID kColourContainerClass{0xE2023902, 0x1AB9, 0x11D2, {0x85, 0x8D, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr GUID kShowContainerClass{0xE2023903, 0x1AB9, 0x11D2, {0x85, 0x8D, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
// Effects of the first generation carry this class.
inline constexpr GUID kOldEffectContainerClass{0x07DFC903, 0x12ED, 0x11D0, {0xC4, 0xBE, 0x00, 0x40, 0x33, 0x22, 0x6F, 0x1D}};

// The content kind numbers of the show programs for a container's root class: 1 show, 3 colour,
// 4 fade, 5 effect, 0 anything else.
inline int ContentKindOfClass(const GUID& root) {
  if (root == kShowContainerClass) return 1;
  if (root == kColourContainerClass) return 3;
  if (root == kFadeContainerClass) return 4;
  if (root == kEffectContainerClass || root == kOldEffectContainerClass) return 5;
  return 0;
}

}  // namespace vireo
