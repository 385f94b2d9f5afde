/*
 * Packs a picon's time and pixels into a cache stream's bytes and unpacks them again, with one
 * layout for both directions.
 */
#include "cache/picon_bytes.h"

#include <algorithm>

namespace rvx {

std::optional<CachedPicon> ParseCacheStream(std::span<const std::uint8_t> bytes, int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  const std::uint64_t pixel_bytes = std::uint64_t(width) * std::uint64_t(height) * 3;
  // Testing the length first keeps the unsigned subtraction from wrapping; 64 x 48 needs 9216
  // pixel bytes, and longer streams pass.
  if (bytes.size() < kCacheTimeBytes || bytes.size() - kCacheTimeBytes < pixel_bytes) return std::nullopt;
  CachedPicon picon;
  for (std::size_t i = 0; i < kCacheTimeBytes; ++i) picon.time |= std::uint64_t(bytes[i]) << (8 * i);
  // A view, not a copy: the caller's bytes must outlive the result.
  picon.pixels = bytes.subspan(kCacheTimeBytes, std::size_t(pixel_bytes));
  return picon;
}

std::vector<std::uint8_t> FormatCacheStream(std::uint64_t time, std::span<const std::uint8_t> pixels) {
  std::vector<std::uint8_t> bytes(kCacheTimeBytes + pixels.size());
  for (std::size_t i = 0; i < kCacheTimeBytes; ++i) bytes[i] = std::uint8_t(time >> (8 * i));
  std::copy(pixels.begin(), pixels.end(), bytes.begin() + kCacheTimeBytes);
  return bytes;
}

}  // namespace rvx
