// The picon cache's picture streams over arbitrary bytes: the first two bytes give the size level
// (1 to 256 each way), the rest is the stream. A stream read whole is what writing its time and
// pixels gives; its pixels are taken as the cache hands them out (fresh only for the very time
// stored) and placed into a grey picon of the level, as a picon of another size would be.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "cache/picon_bytes.h"
#include "picon/picon_pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int width = data[0] + 1, height = data[1] + 1;
  const std::span<const std::uint8_t> stream(data + 2, size - 2);
  const auto picon = rvx::ParseCacheStream(stream, width, height);
  if (!picon) {
    if (stream.size() >= rvx::kCacheTimeBytes + std::size_t(width) * std::size_t(height) * 3) std::abort();
    return 0;
  }
  if (picon->pixels.size() != std::size_t(width) * std::size_t(height) * 3) std::abort();
  const std::vector<std::uint8_t> again = rvx::FormatCacheStream(picon->time, picon->pixels);
  if (!std::equal(again.begin(), again.end(), stream.begin())) std::abort();
  if (!rvx::IsFresh(picon->time, picon->time) || rvx::IsFresh(picon->time, picon->time + 1)) std::abort();

  const rvx::Picture24 picture{width, height, std::vector<std::uint8_t>(picon->pixels.begin(), picon->pixels.end())};
  // A level of another shape, the picture's corner anywhere from outside its left top to its middle.
  rvx::Picture24 level = rvx::GreyPicture(1 + height / 2, 1 + width);
  const int x = int(picon->time & 0xFF) - 128, y = int(picon->time >> 8 & 0xFF) - 128;
  rvx::Place(picture, &level, x, y);
  if (level.pixels.size() != std::size_t(level.width) * std::size_t(level.height) * 3) std::abort();
  return 0;
}
