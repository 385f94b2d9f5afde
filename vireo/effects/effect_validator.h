#pragma once
// The load-time check of a whole effect image. Effect files come from outside (they travel by
// mail), and the painter writes into the back buffer without checks, so every frame is walked
// once before the effect may play: each frame offset and item inside the image, each rectangle
// inside the screen and inside its source, each source a table entry that names a picture the
// effect has, and each span program dry-run against its start position and its source.

#include <cstdint>
#include <span>

#include "effects/effect_frame_walker.h"

namespace vireo::fx {

// 0, or VIREO_E_FILE_FORMAT for an image that must not be played.
HRESULT ValidateFrames(std::span<const std::uint8_t> image, std::uint32_t frameCount, std::uint32_t tableOffset,
                       std::uint32_t tableEntries, const SourceTables& tables, int auxCount);

}  // namespace vireo::fx
