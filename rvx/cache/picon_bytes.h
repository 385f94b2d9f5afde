// The byte layouts a picon is read from: the cache file's picture streams (the picture's
// last-write time, then the picon's pixels) and the 24-bit bitmaps that layout, colour and look
// files carry as their picon (the reader both bin browsers share). Every reader takes only what
// the bytes present can hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "foundation/picon_bitmap.h"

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

using norv::foundation::PiconBitmap;

}  // namespace rvx
