// The 24-bit bitmap that compound content files ("NorvUI\Picon"), look files and show
// containers ("_picon.bmp") carry as their picon: a 14-byte file header, a 40-byte information
// header, rows bottom first (top first for a negative height), each padded to four bytes. The
// reader takes only what the bytes hold and refuses sizes no picon has. Both bin browsers' picon
// makers read their picons with it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace norv::foundation {

inline constexpr std::size_t kPiconBitmapHeaderBytes = 14 + 40;
// No picon is wider or higher than this.
inline constexpr std::int64_t kPiconBitmapMostSide = 1024;

struct PiconBitmapSize {
  int width = 0;
  int height = 0;
  bool bottom_up = true;
  // The bytes of the pixels after the headers (the last row need not carry its padding).
  std::size_t pixel_bytes = 0;
};

// The size the headers describe, when they describe a 24-bit picture of a picon's size.
inline std::optional<PiconBitmapSize> ReadPiconBitmapSize(std::span<const std::uint8_t> headers) {
  if (headers.size() < kPiconBitmapHeaderBytes) return std::nullopt;
  auto u32 = [&](std::size_t at) {
    return std::uint32_t(headers[at]) | std::uint32_t(headers[at + 1]) << 8 | std::uint32_t(headers[at + 2]) << 16 |
           std::uint32_t(headers[at + 3]) << 24;
  };
  const std::int64_t width = std::int32_t(u32(18)), height = std::int32_t(u32(22));
  const unsigned bits = headers[28] | headers[29] << 8;
  const std::int64_t rows = height < 0 ? -height : height;
  if (bits != 24 || width <= 0 || rows <= 0 || width > kPiconBitmapMostSide || rows > kPiconBitmapMostSide)
    return std::nullopt;
  const std::int64_t stride = (width * 3 + 3) & ~std::int64_t{3};
  return PiconBitmapSize{int(width), int(rows), height > 0, std::size_t(stride * (rows - 1) + width * 3)};
}

// The picture's pixels, rows top first and unpadded (width x height x 3 bytes), when the bytes
// hold the headers and every row.
struct PiconBitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

inline std::optional<PiconBitmap> ParsePiconBitmap(std::span<const std::uint8_t> bytes) {
  const std::optional<PiconBitmapSize> size = ReadPiconBitmapSize(bytes);
  if (!size || bytes.size() - kPiconBitmapHeaderBytes < size->pixel_bytes) return std::nullopt;
  const std::size_t row_bytes = std::size_t(size->width) * 3, stride = (row_bytes + 3) & ~std::size_t{3};
  PiconBitmap bitmap{size->width, size->height, std::vector<std::uint8_t>(row_bytes * std::size_t(size->height))};
  for (int row = 0; row < size->height; ++row) {
    const int stored = size->bottom_up ? size->height - 1 - row : row;
    const auto from = bytes.begin() + std::ptrdiff_t(kPiconBitmapHeaderBytes + std::size_t(stored) * stride);
    std::copy(from, from + std::ptrdiff_t(row_bytes), bitmap.pixels.begin() + std::ptrdiff_t(std::size_t(row) * row_bytes));
  }
  return bitmap;
}

// The bitmap from a stream read in two steps: the headers, then only the bytes they describe
// for a picon (the rest of a longer stream is left unread). `read(into, count)` gives how many
// bytes it read; a stream that stops short is refused.
template <class Read>
std::optional<PiconBitmap> ReadPiconBitmap(Read read) {
  std::vector<std::uint8_t> bytes(kPiconBitmapHeaderBytes);
  if (read(bytes.data(), bytes.size()) != bytes.size()) return std::nullopt;
  const std::optional<PiconBitmapSize> size = ReadPiconBitmapSize(bytes);
  if (!size) return std::nullopt;
  bytes.resize(kPiconBitmapHeaderBytes + size->pixel_bytes);
  if (read(bytes.data() + kPiconBitmapHeaderBytes, size->pixel_bytes) != size->pixel_bytes) return std::nullopt;
  return ParsePiconBitmap(bytes);
}

}  // namespace norv::foundation
