// The records of a Pictor paint file: a 17-byte header, an optional palette, a block count and
// the pixel bytes, either plain or in run-length blocks of at most 65,535 unpacked bytes. Rows
// run from the bottom of the picture up. Numbers are little-endian and are read and written
// byte by byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "win/bitmap.h"

namespace pixvert {

inline constexpr std::uint16_t kPictorMagic = 0x1234;
inline constexpr std::size_t kPictorHeaderSize = 17;
inline constexpr std::size_t kPictorBlockHeadSize = 5;
inline constexpr std::size_t kPictorLargestBlock = 0xFFFF;

struct PictorHeader {
  std::uint16_t magic;
  std::uint16_t width, height;
  std::uint16_t xOffset, yOffset;
  std::uint8_t planeByte;
  std::uint8_t marker;
  std::uint8_t videoMode;
  std::uint16_t paletteType;
  std::uint16_t paletteLength;
};
static_assert(2 + 2 + 2 + 2 + 2 + 1 + 1 + 1 + 2 + 2 == kPictorHeaderSize);

PictorHeader pictor_header_from_bytes(std::span<const std::uint8_t, kPictorHeaderSize> bytes);
std::array<std::uint8_t, kPictorHeaderSize> pictor_header_bytes(const PictorHeader& header);

// Planes and bits per plane that the plane byte stands for.
struct PictorPlanes {
  int planes;
  int bits;
  int bits_per_pixel() const { return planes * bits; }
};
PictorPlanes pictor_planes(std::uint8_t planeByte);

// The probe's rule: the magic, a known marker, one plane of 1, 2, 4, 8, 16 or 24 bits, and a
// palette type with a length it allows.
bool pictor_header_recognised(const PictorHeader& header);

// Bytes of one stored row: whole bytes for the packed depths.
std::size_t pictor_row_bytes(std::size_t width, int bitsPerPixel);

// The 256 colours a picture without its own palette uses.
const std::array<RGBQUAD, 256>& pictor_builtin_palette();
// One byte of a 16-colour palette as a colour.
RGBQUAD pictor_ega_colour(std::uint8_t value);

// The palette of a 1- to 8-bit picture: every entry white first, then the file's palette (or
// the built-in one for palette type 0). False for a palette type that has no colours.
bool pictor_fill_palette(std::uint16_t paletteType, std::span<const std::uint8_t> paletteBytes,
                         std::span<RGBQUAD, 256> palette);

// Unpacks one block's packed bytes; nothing when the bytes run out, or a run would go past,
// before `unpackedSize` bytes are made.
std::optional<std::vector<std::uint8_t>> pictor_unpack_block(std::span<const std::uint8_t> packed,
                                                             std::uint8_t marker, std::size_t unpackedSize);

// Appends `bytes` packed as blocks of at most `largestPiece` unpacked bytes each (head,
// marker, packed data); returns how many blocks were added.
std::size_t pictor_pack_blocks(std::span<const std::uint8_t> bytes, std::size_t largestPiece,
                               std::vector<std::uint8_t>& out);

// The marker a block of `bytes` is packed with: the rarest value of 0 to 254, the lowest on a tie.
std::uint8_t pictor_choose_marker(std::span<const std::uint8_t> bytes);

}  // namespace pixvert
