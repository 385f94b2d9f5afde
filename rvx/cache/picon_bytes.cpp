#include "cache/picon_bytes.h"

#include <algorithm>

namespace rvx {

namespace {

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
         std::uint32_t(bytes[at + 3]) << 24;
}

std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint16_t(bytes[at] | bytes[at + 1] << 8);
}

// Offsets inside the info header, which follows the 14-byte file header.
constexpr std::size_t kInfo = 14;
constexpr std::size_t kInfoWidth = kInfo + 4, kInfoHeight = kInfo + 8, kInfoBitCount = kInfo + 14;

}  // namespace

std::optional<CachedPicon> ParseCacheStream(std::span<const std::uint8_t> bytes, int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  const std::uint64_t pixel_bytes = std::uint64_t(width) * std::uint64_t(height) * 3;
  if (bytes.size() < kCacheTimeBytes || bytes.size() - kCacheTimeBytes < pixel_bytes) return std::nullopt;
  CachedPicon picon;
  for (std::size_t i = 0; i < kCacheTimeBytes; ++i) picon.time |= std::uint64_t(bytes[i]) << (8 * i);
  picon.pixels = bytes.subspan(kCacheTimeBytes, std::size_t(pixel_bytes));
  return picon;
}

std::vector<std::uint8_t> FormatCacheStream(std::uint64_t time, std::span<const std::uint8_t> pixels) {
  std::vector<std::uint8_t> bytes(kCacheTimeBytes + pixels.size());
  for (std::size_t i = 0; i < kCacheTimeBytes; ++i) bytes[i] = std::uint8_t(time >> (8 * i));
  std::copy(pixels.begin(), pixels.end(), bytes.begin() + kCacheTimeBytes);
  return bytes;
}

std::optional<PiconBitmap> ParsePiconBitmap(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kBitmapHeaderBytes) return std::nullopt;
  const auto width = std::int32_t(read_u32(bytes, kInfoWidth));
  const auto height = std::int32_t(read_u32(bytes, kInfoHeight));
  if (width <= 0 || height <= 0 || read_u16(bytes, kInfoBitCount) != 24) return std::nullopt;
  const std::uint64_t row_bytes = std::uint64_t(width) * 3;
  const std::uint64_t stride = (row_bytes + 3) & ~std::uint64_t{3};
  // The last row need not carry its padding.
  const std::uint64_t needed = stride * std::uint64_t(height - 1) + row_bytes;
  if (bytes.size() - kBitmapHeaderBytes < needed) return std::nullopt;
  PiconBitmap bitmap{width, height, std::vector<std::uint8_t>(std::size_t(row_bytes * std::uint64_t(height)))};
  for (std::uint64_t row = 0; row < std::uint64_t(height); ++row) {
    const auto from = bytes.begin() + std::ptrdiff_t(kBitmapHeaderBytes + row * stride);
    std::copy(from, from + std::ptrdiff_t(row_bytes), bitmap.pixels.begin() + std::ptrdiff_t(row * row_bytes));
  }
  return bitmap;
}

}  // namespace rvx
