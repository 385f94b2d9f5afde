// Fuzz target for the run-length decoders: the input's first 12 bytes choose a picture size and
// a drawing rectangle, the rest is decoded with both schemes and drawn into a small bitmap; a
// decoded alpha picture must encode and decode back to itself.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "pictures/rle_codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 12) return 0;
  const auto at = [&](std::size_t i) { return long(std::int8_t(data[i])); };
  const long width = 1 + (data[0] & 63), height = 1 + (data[1] & 63);
  const std::span<const BYTE> encoded(data + 12, size - 12);

  std::vector<BYTE> bytes(ctlkit::Stride24(width) * std::size_t(height));
  ctlkit::RleDecodeBytes(bytes, encoded);

  std::vector<DWORD> pixels(std::size_t(width) * std::size_t(height));
  if (ctlkit::RleDecodeAlpha(pixels, encoded) == pixels.size()) {
    std::vector<BYTE> again(pixels.size() * 8 + 16);
    again.resize(ctlkit::RleEncodeAlpha(again, pixels, width, height));
    std::vector<DWORD> decoded(pixels.size());
    if (again.empty() || ctlkit::RleDecodeAlpha(decoded, again) != pixels.size() || decoded != pixels) std::abort();
  }

  const long target_width = 1 + (data[2] & 31), target_height = 1 + (data[3] & 31);
  std::vector<BYTE> target(ctlkit::Stride24(target_width) * std::size_t(target_height));
  ctlkit::RleDrawAlpha({target, target_width, target_height}, at(4), at(5), at(6), at(7), at(8), at(9),
                       {encoded, width, height});
  return 0;
}
