// Pixel buffers made by the raster: packed top-down rows, 32-byte aligned, with one spare
// zeroed row below the picture. Every byte is zeroed, so no buffer hands out stale memory.
#pragma once

#include <cstdint>

namespace zxr {

// Null when out of memory or when the size is negative or too large to address.
std::uint8_t* alloc_buffer(long long width, long long height, int bytesPerPixel);
// Frees a buffer made by alloc_buffer; null is ignored.
void free_buffer(std::uint8_t* bits);

}  // namespace zxr
