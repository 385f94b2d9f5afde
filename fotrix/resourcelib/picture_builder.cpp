/*
 * Turns packed bitmap bytes into a picture object. ReadPackedBitmap checks the header against the
 * byte count and returns a view that points into the caller's bytes, so those must outlive it.
 * BuildPicture runs that check on the colour bitmap and the mask, creates the picture, then copies
 * row by row from the top, whichever way either side stores its rows. A failure on the way gives
 * null, and a picture already created is released first.
 */
#include "resourcelib/picture_builder.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "pixvert/ids.h"
#include "pixvert/pixel_format.h"
#include "win/com.h"

namespace fotrix {
namespace {

// The header fields read below lie inside these 40 bytes, so one size check covers those reads.
constexpr std::size_t kInfoHeaderSize = 40;
// The library's pictures are buttons and panels; anything larger is a damaged resource.
constexpr std::int64_t kLargestSide = 4096;

std::uint32_t Read32(const std::uint8_t* bytes) {
  // Assembled byte by byte, so the source needs no alignment. Each byte is widened to unsigned
  // first, because a promoted int shifted by 24 could reach its sign bit.
  return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
         std::uint32_t(bytes[3]) << 24;
}
std::uint16_t Read16(const std::uint8_t* bytes) { return std::uint16_t(bytes[0] | bytes[1] << 8); }

// A mask's opacity for each of its 256 pixel values: the brightness of the value's colour-table
// entry (a grey table maps each value to itself); a value past the table stands for itself.
std::array<std::uint8_t, 256> OpacityTable(const PackedBitmap& mask) {
  std::array<std::uint8_t, 256> opacity{};
  for (std::size_t value = 0; value < opacity.size(); ++value) {
    const std::size_t at = value * 4;
    // An entry of 30, 60, 90 gives 180 / 3 = 60. With a table of 16 entries (64 bytes), value 15
    // starts at 60 and is the last one looked up.
    opacity[value] = at + 3 < mask.colour_table.size()
                         ? std::uint8_t((unsigned(mask.colour_table[at]) + mask.colour_table[at + 1] +
                                         mask.colour_table[at + 2]) / 3)
                         : std::uint8_t(value);
  }
  return opacity;
}

}  // namespace

std::optional<PackedBitmap> ReadPackedBitmap(std::span<const std::uint8_t> bytes, std::uint16_t bits) {
  if (bits == 0 || bits > 32 || bytes.size() < kInfoHeaderSize) return std::nullopt;
  const std::uint32_t header_size = Read32(bytes.data());
  const auto width = std::int64_t(std::int32_t(Read32(bytes.data() + 4)));
  // Read as signed 32-bit first, so 0xFFFFFFF6 becomes -10, ten rows stored from the top down.
  const auto height = std::int64_t(std::int32_t(Read32(bytes.data() + 8)));
  const std::uint16_t planes = Read16(bytes.data() + 12), bit_count = Read16(bytes.data() + 14);
  const std::uint32_t compression = Read32(bytes.data() + 16), colours_used = Read32(bytes.data() + 32);
  if (header_size < kInfoHeaderSize || header_size > bytes.size() || planes != 1 || bit_count != bits ||
      compression != 0)
    return std::nullopt;
  const std::int64_t rows = std::llabs(height);
  if (width < 1 || rows < 1 || width > kLargestSide || rows > kLargestSide) return std::nullopt;
  std::size_t table = 0;
  if (bits <= 8) {
    // A count of 0 means a full table: 256 entries, or 1024 bytes, at 8 bits.
    const std::uint32_t entries = colours_used != 0 ? colours_used : 1u << bits;
    if (entries > 1u << bits) return std::nullopt;
    table = std::size_t(entries) * 4;
  }
  PackedBitmap packed;
  packed.width = width;
  packed.height = rows;
  packed.bottom_up = height > 0;
  // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // units, 16 bytes.
  packed.stride = (std::size_t(width) * bits + 31) / 32 * 4;
  const std::size_t offset = header_size + table;
  // The first test keeps the subtraction from wrapping; the division then counts the whole rows
  // that fit.
  if (offset > bytes.size() || (bytes.size() - offset) / packed.stride < std::size_t(rows)) return std::nullopt;
  packed.pixels = bytes.data() + offset;
  packed.colour_table = bytes.subspan(header_size, table);
  return packed;
}

IPixvertImage* BuildPicture(std::span<const std::uint8_t> bitmap, std::span<const std::uint8_t> mask) {
  const auto colour = ReadPackedBitmap(bitmap, 24);
  if (!colour) return nullptr;
  std::optional<PackedBitmap> opacity;
  // An empty mask means an opaque picture, but one that is present and unreadable fails the build.
  if (!mask.empty()) {
    opacity = ReadPackedBitmap(mask, 8);
    if (!opacity || opacity->width != colour->width || opacity->height != colour->height) return nullptr;
  }
  IPixvertImage* picture = nullptr;
  if (FAILED(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage,
                              reinterpret_cast<void**>(&picture))) ||
      picture == nullptr)
    return nullptr;
  const DWORD format = opacity ? pixvert::PF_RGBA32 : pixvert::PF_RGB24;
  const std::size_t pixel_bytes = opacity ? 4 : 3;
  const auto opacity_of = opacity ? OpacityTable(*opacity) : std::array<std::uint8_t, 256>{};
  SNorvBitMap* map = nullptr;
  LONG target_stride = 0;
  // The library's buffer must match the size asked for, and its stride must hold a full row,
  // before anything is written to it.
  if (FAILED(picture->Create(LONG(colour->width), LONG(colour->height), format)) ||
      FAILED(picture->GetSNorvBitMap(&map)) || map == nullptr || map->header == nullptr || map->bits == nullptr ||
      map->header->biWidth != colour->width || std::llabs(map->header->biHeight) != colour->height ||
      FAILED(picture->GetImageBytes(&target_stride)) || target_stride < colour->width * std::int64_t(pixel_bytes)) {
    picture->Release();
    return nullptr;
  }
  for (std::int64_t y = 0; y < colour->height; ++y) {
    // A positive biHeight puts the bottom row first in the buffer, so with 10 rows the top one (y
    // = 0) goes to buffer row 9.
    const std::int64_t target_row = map->header->biHeight > 0 ? colour->height - 1 - y : y;
    auto* target = static_cast<std::uint8_t*>(map->bits) + std::size_t(target_row) * std::size_t(target_stride);
    const std::uint8_t* source = colour->Row(y);
    if (!opacity) {
      // Copies the pixel bytes without the padding, since the two strides may differ.
      std::memcpy(target, source, std::size_t(colour->width) * 3);
      continue;
    }
    const std::uint8_t* alpha = opacity->Row(y);
    for (std::int64_t x = 0; x < colour->width; ++x) {
      target[x * 4 + 0] = source[x * 3 + 0];
      target[x * 4 + 1] = source[x * 3 + 1];
      target[x * 4 + 2] = source[x * 3 + 2];
      target[x * 4 + 3] = opacity_of[alpha[x]];
    }
  }
  return picture;
}

}  // namespace fotrix
