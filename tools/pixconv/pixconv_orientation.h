// A photo's EXIF orientation: cameras store the picture as the sensor saw it and say in the
// file how it is to be turned. The output pixconv writes carries no such note, so it turns the
// picture upright itself, as viewers show the photo.
#pragma once

#include <cstdint>
#include <span>

#include "pixvert/image.h"

namespace pixconv {

// The orientation (1 to 8) the EXIF block of a JPEG file gives; 1 when there is none or the
// value is out of range.
int jpeg_orientation(std::span<const std::uint8_t> bytes);

// Where the pixel (x, y) of an upright picture of `width` x `height` (after turning) is found
// in the stored picture; rows counted from the top.
struct Point {
  std::int64_t x, y;
};
Point stored_point(int orientation, Point upright, std::int64_t storedWidth, std::int64_t storedHeight);
// Whether the orientation swaps width and height.
inline bool swaps_sides(int orientation) { return orientation >= 5 && orientation <= 8; }

// `picture` turned upright as `orientation` says, in a new picture; S_FALSE (and no new
// picture) when there is nothing to turn or its pixel layout is not 8, 24 or 32 bits.
HRESULT turn_upright(IPixvertImage2* picture, int orientation, IPixvertImage2** upright);

}  // namespace pixconv
