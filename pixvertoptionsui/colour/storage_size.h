// The bytes a picture of a pixel-format code needs, rows padded where the code pads them and
// the total rounded up to 16 bytes.
#pragma once

#include <cstdint>

namespace pixoptions {

// 0 for an unknown code or a zero width or height.
std::uint32_t PictureStorageSize(std::uint32_t code, long width, long height);

}  // namespace pixoptions
