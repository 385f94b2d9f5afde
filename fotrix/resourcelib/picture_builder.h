// Pictures of the picture library made from packed bitmaps (a BITMAPINFOHEADER, its colour
// table and the pixels, as bitmap resources hold them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "pixvert/image.h"

namespace fotrix {

// An uncompressed packed bitmap, checked against the bytes it came in: every row lies inside
// them.
struct PackedBitmap {
  std::int64_t width = 0, height = 0;
  bool bottom_up = true;
  std::size_t stride = 0;
  const std::uint8_t* pixels = nullptr;
  std::span<const std::uint8_t> colour_table;  // 4 bytes an entry (blue, green, red, 0)

  // Row `y` counted from the top.
  const std::uint8_t* Row(std::int64_t y) const {
    return pixels + std::size_t(bottom_up ? height - 1 - y : y) * stride;
  }
};

// The bitmap in `bytes` when it is uncompressed with `bits` per pixel, at most 4096 pixels a
// side, and its header, colour table and rows fit the bytes; nullopt otherwise.
std::optional<PackedBitmap> ReadPackedBitmap(std::span<const std::uint8_t> bytes, std::uint16_t bits);

// A picture from an uncompressed 24-bit bitmap: opaque 24-bit without a mask; with an
// uncompressed 8-bit mask of the same size, 32-bit whose opacity is the brightness of each mask
// pixel (black clear, white opaque). Null when either bitmap is damaged or not of those kinds,
// when the sizes differ, or when the picture library cannot make the picture. The caller owns
// the reference.
IPixvertImage* BuildPicture(std::span<const std::uint8_t> bitmap, std::span<const std::uint8_t> mask);

}  // namespace fotrix
