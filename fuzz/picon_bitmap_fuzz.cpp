// The 24-bit bitmaps that layout and colour files keep in their "Picon" stream and look files in
// "_picon.bmp", over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "cache/picon_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (const auto bitmap = rvx::ParsePiconBitmap(std::span(data, size))) {
    volatile std::uint8_t sink = 0;
    for (std::uint8_t value : bitmap->pixels) sink = sink ^ value;
    (void)sink;
  }
  return 0;
}
