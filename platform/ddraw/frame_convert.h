// The display's view of a surface: its pixels as 0x00RRGGBB, for capture and presentation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace norv::ddraw {

// Converts `height` rows of `width` pixels of a surface of `depth` (8 through `palette`, 15,
// 16, 24 or 32 bits), `pitch` bytes apart, into `out` (width pixels a row, rows top-down).
void convert_to_xrgb(const std::uint8_t* pixels, std::size_t pitch, std::uint32_t width, std::uint32_t height,
                     std::uint32_t depth, const std::array<std::uint32_t, 256>& palette, std::uint32_t* out);

}  // namespace norv::ddraw
