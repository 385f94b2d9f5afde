// The colour preview decoder over arbitrary camera blocks: the input fills a 37,076-byte block
// (repeated, or cut, to that size, as the camera always sends that many) and is decoded into a
// preview picture.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "process/colour_tables.h"
#include "transport/preview_buffer.h"
#include "transport/preview_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fotrixp::FotrixColorTables tables = [] {
    fotrixp::FotrixColorTables built;
    built.Build(221, 64, 1.0, false, 1.0, 1.0, 1.0);
    return built;
  }();
  std::vector<BYTE> block(fotrixp::FotrixPreviewBuffer::kScratchBytes, 0);
  for (std::size_t i = 0; size > 0 && i < block.size(); ++i) block[i] = data[i % size];
  std::vector<BYTE> bits(std::size_t(fotrixp::FotrixPreviewDecoder::kHeight) * fotrixp::FotrixPreviewDecoder::kStride);
  fotrixp::FotrixPreviewDecoder decoder;
  decoder.Decode(block, bits.data(), tables);
  return 0;
}
