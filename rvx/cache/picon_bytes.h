// The byte layouts a picon is read from: the cache file's picture streams (the picture's
// last-write time, then the picon's pixels) and the 24-bit bitmaps that layout, colour and look
// files carry as their picon. Every reader takes only what the bytes present can hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rvx {

// A cache stream: bytes 0-7 the picture's last-write time (a file time, low word first), then
// width x height x 3 bytes of pixels, rows top first, no row padding.
inline constexpr std::size_t kCacheTimeBytes = 8;

struct CachedPicon {
  std::uint64_t time = 0;
  std::span<const std::uint8_t> pixels;  // width x height x 3 bytes inside the stream's bytes
};

// The stream's time and pixels when it holds a whole picon of the size, else nothing.
std::optional<CachedPicon> ParseCacheStream(std::span<const std::uint8_t> bytes, int width, int height);
std::vector<std::uint8_t> FormatCacheStream(std::uint64_t time, std::span<const std::uint8_t> pixels);
// A cached picon stands only for the very file it was made from: any other time, earlier (a file
// put back from an older copy) or later, makes it stale.
constexpr bool IsFresh(std::uint64_t stored, std::uint64_t given) { return stored == given; }

// A 24-bit bitmap file: 14-byte file header, 40-byte info header, rows bottom first, each padded
// to four bytes. The pixels come back unpadded, rows in the stored order.
struct PiconBitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width x height x 3
};
inline constexpr std::size_t kBitmapHeaderBytes = 14 + 40;

// The bitmap when its headers describe a 24-bit picture that the bytes hold whole, else nothing.
std::optional<PiconBitmap> ParsePiconBitmap(std::span<const std::uint8_t> bytes);

}  // namespace rvx
