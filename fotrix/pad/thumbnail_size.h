// The size of the pad's thumbnails, as its snap files store them and its folder hands them to
// the browser: 128 x 96 pixels of blue, green and red, rows of 384 bytes without padding.
#pragma once

#include <cstddef>

namespace fotrix {

inline constexpr int kThumbnailWidth = 128;
inline constexpr int kThumbnailHeight = 96;
inline constexpr std::size_t kThumbnailStride = std::size_t(kThumbnailWidth) * 3;
inline constexpr std::size_t kThumbnailBytes = kThumbnailStride * kThumbnailHeight;

}  // namespace fotrix
