// The capture control's bitmap resources (pictures and their 8-bit masks) over arbitrary bytes:
// the first byte picks the kind, the rest is the resource.
#include <cstddef>
#include <cstdint>
#include <span>

#include "resourcelib/picture_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint16_t bits = (data[0] & 1) != 0 ? 24 : 8;
  if (const auto bitmap = fotrix::ReadPackedBitmap(std::span(data + 1, size - 1), bits)) {
    volatile std::uint8_t sink = 0;
    const std::size_t row_bytes = std::size_t(bitmap->width) * bits / 8;
    for (std::int64_t y = 0; y < bitmap->height; ++y)
      for (std::size_t x = 0; x < row_bytes; ++x) sink = sink ^ bitmap->Row(y)[x];
    for (std::uint8_t value : bitmap->colour_table) sink = sink ^ value;
    (void)sink;
  }
  return 0;
}
