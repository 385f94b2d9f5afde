// The records at the start of a Windows bitmap file, as this translator reads and writes them:
// a 14-byte file header ("BM", file size, two reserved words, offset of the bits), the 40-byte
// information header, the colour table, then the rows from the bottom of the picture up. All
// numbers are little-endian and are read and written field by field.
#pragma once

#include <cstdint>

#include "win/bitmap.h"

namespace pixvert {

inline constexpr std::uint16_t kBmpSignature = 0x4D42;  // "BM"
inline constexpr std::uint32_t kBmpFileHeaderSize = 14;
inline constexpr std::uint32_t kBmpInfoHeaderSize = 40;
inline constexpr std::uint32_t kBmpHeadersSize = kBmpFileHeaderSize + kBmpInfoHeaderSize;  // 54
inline constexpr std::uint32_t kBmpPixelOffsetField = 10;

// Compression codes of the information header.
inline constexpr std::uint32_t kBmpUncompressed = 0;
inline constexpr std::uint32_t kBmpRle8 = 1;
inline constexpr std::uint32_t kBmpRle4 = 2;

static_assert(sizeof(BITMAPINFOHEADER) == kBmpInfoHeaderSize);

// Colour-table entries a file of `bits` per pixel holds: 2, 16 or 256, else 0.
constexpr std::uint32_t bmp_palette_entries(std::uint32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 ? 1u << bits : 0;
}

// Bytes of one stored row: the pixels' bytes rounded up to a multiple of 4.
constexpr std::uint64_t bmp_row_bytes(std::uint32_t bits, std::uint64_t width) {
  return (width * bits + 31) / 32 * 4;
}

}  // namespace pixvert
