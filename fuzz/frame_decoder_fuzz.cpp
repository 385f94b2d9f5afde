// The run-length and plain frame decoders with their scanline sinks over arbitrary bytes. The
// first four bytes choose the frame (depth, compression, key, picture size); the rest is the
// frame's pixel data.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pixvert/core/decoding/frame_decoder.h"
#include "pixvert/pixel_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  static constexpr int kDepths[] = {1, 2, 4, 8, 16, 24};
  const int depth = kDepths[data[0] % 6];
  const bool compressed = (data[0] & 0x10) == 0;
  const bool keyed = (data[0] & 0x20) != 0;
  const long width = 1 + data[1] % 64;
  const long height = 1 + data[2] % 64;
  const std::uint32_t code = keyed ? pixvert::PF_RGBA32 : pixvert::PF_RGB24;

  std::unique_ptr<pixvert::ScanlineSink> sink;
  if (FAILED(pixvert::make_scanline_sink(code, &sink))) return 0;
  if (!keyed && !sink->SetDepth(depth)) return 0;
  std::unique_ptr<pixvert::ImageDecoder> decoder;
  if (FAILED(pixvert::make_frame_decoder(depth, compressed, keyed ? 8 : 0, code, sink.get(), &decoder)))
    return 0;
  sink->SetDestination(nullptr, width, height);
  std::vector<std::uint8_t> bits(sink->row_bytes() * static_cast<std::size_t>(height));
  sink->SetDestination(bits.data(), width, height);
  // A palette shorter than the indices can reach.
  const std::vector<std::uint8_t> palette(3 * (1 + data[3] % 200), 0x7F);
  decoder->SetPalette(palette);
  if (FAILED(decoder->AllocateInput(size - 4))) return 0;
  std::copy(data + 4, data + size, decoder->input().begin());
  decoder->Decode();
  return 0;
}
