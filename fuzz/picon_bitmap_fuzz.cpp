// The 24-bit bitmaps that layout and colour files keep in their "Picon" stream and look files in
// "_picon.bmp", over arbitrary bytes: parsed whole, and read from a stream in two steps as the
// picon makers read them, which must take exactly the same bitmaps.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "foundation/picon_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bitmap = norv::foundation::ParsePiconBitmap(std::span(data, size));
  std::size_t at = 0;
  const auto streamed = norv::foundation::ReadPiconBitmap([&](std::uint8_t* into, std::size_t count) {
    const std::size_t taken = std::min(count, size - at);
    if (taken != 0) std::memcpy(into, data + at, taken);
    at += taken;
    return taken;
  });
  if (bitmap.has_value() != streamed.has_value() || (bitmap && bitmap->pixels != streamed->pixels)) std::abort();
  return 0;
}
