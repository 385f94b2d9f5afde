// The picon cache's picture streams over arbitrary bytes: the first two bytes give the size level
// (1 to 256 each way), the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <span>

#include "cache/picon_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int width = data[0] + 1, height = data[1] + 1;
  const std::span<const std::uint8_t> stream(data + 2, size - 2);
  if (const auto picon = rvx::ParseCacheStream(stream, width, height)) {
    volatile std::uint8_t sink = 0;
    for (std::uint8_t value : picon->pixels) sink = sink ^ value;
    (void)sink;
  }
  return 0;
}
