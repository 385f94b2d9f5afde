// Pictures of the picture library made from packed bitmaps (a BITMAPINFOHEADER, its colour
// table and the pixels, as bitmap resources hold them).
#pragma once

#include <cstdint>
#include <span>

#include "pixvert/image.h"

namespace fotrix {

// A picture from an uncompressed 24-bit bitmap: opaque 24-bit without a mask; with an
// uncompressed 8-bit mask of the same size, 32-bit whose opacity is the brightness of each mask
// pixel (black clear, white opaque). Null when either bitmap is damaged or not of those kinds,
// when the sizes differ, or when the picture library cannot make the picture. The caller owns
// the reference.
IPixvertImage* BuildPicture(std::span<const std::uint8_t> bitmap, std::span<const std::uint8_t> mask);

}  // namespace fotrix
