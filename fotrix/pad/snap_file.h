// Snap files: a 128 x 96 24-bit BMP thumbnail of the snap, followed by the settings it was
// processed with (36998 bytes in all).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pad/snap_record.h"
#include "pad/thumbnail_size.h"

namespace fotrix {

inline constexpr std::size_t kSnapFileBytes = 14 + 40 + kThumbnailBytes + sizeof(SnapSettingsRecord);
inline constexpr std::uint8_t kThumbnailGrey = 0xCD;

// Where a picture's scaled copy sits in the thumbnail: the largest size of the picture's shape
// within 128 x 96, centred along the side it does not fill.
struct ThumbnailLayout {
  int width = 0, height = 0;
  int x = 0, y = 0;
};
ThumbnailLayout ThumbnailFor(int picture_width, int picture_height);

// The thumbnail's 128 x 96 pixels (rows of 384 bytes, bottom row first): grey, with `scaled` (the
// picture at the layout's size, rows of 3 x width bytes without padding, in the picture's row
// order) placed as the layout says. Without scaled pixels (or too few) the thumbnail stays grey.
std::vector<std::uint8_t> ComposeThumbnail(std::span<const std::uint8_t> scaled, const ThumbnailLayout& layout);

// The whole file: BMP file header, info header, the thumbnail's pixels and the record.
std::string SnapFileBytes(std::span<const std::uint8_t> thumbnail, const SnapSettingsRecord& record);
// Writes it through a temporary file that then takes the snap file's place.
bool WriteSnapFile(const std::string& path, std::span<const std::uint8_t> thumbnail, const SnapSettingsRecord& record);

}  // namespace fotrix
