// Frame decoders: they walk a frame's pixel bytes, run-length coded or plain, and hand them to
// a scanline sink. The reader chooses decoder and sink by the frame (make_frame_decoder,
// make_scanline_sink), fills the input block and sets the sink's destination and palette.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pixvert/core/decoding/scanline_sink.h"
#include "win/errors.h"

namespace pixvert {

class ImageDecoder {
 public:
  ImageDecoder(ScanlineSink* sink, int pixelSize, int unitsPerByte)
      : sink_(sink), pixelSize_(pixelSize), unitsPerByte_(unitsPerByte) {}
  ImageDecoder(const ImageDecoder&) = delete;
  ImageDecoder& operator=(const ImageDecoder&) = delete;
  virtual ~ImageDecoder() = default;

  // Replaces the input block by a new one of `size` bytes; E_FAIL when that cannot be had
  // (the old block is gone either way).
  HRESULT AllocateInput(std::size_t size);
  std::span<std::uint8_t> input() { return input_; }

  void SetSink(ScanlineSink* sink) { sink_ = sink; }
  // Handed on to the sink when decoding starts.
  void SetPalette(std::span<const std::uint8_t> rgbEntries) { palette_ = rgbEntries; }
  int pixel_size() const { return pixelSize_; }
  int units_per_byte() const { return unitsPerByte_; }

  virtual HRESULT Decode() = 0;

 protected:
  // Hands the palette to the sink and starts it at its top row; false without a sink.
  bool begin();

  ScanlineSink* sink_;
  std::span<const std::uint8_t> palette_;
  int pixelSize_;
  int unitsPerByte_;  // 8, 4 or 2 for 1-, 2- and 4-bit pixels; 0 for whole-byte pixels
  std::vector<std::uint8_t> input_;
};

// Run-length coded frames: a control byte b >= 128 is followed by b - 127 literal units, one
// below 128 by one unit repeated b + 1 times.
class RleDecoder final : public ImageDecoder {
 public:
  using ImageDecoder::ImageDecoder;
  // S_OK when the input is used up exactly; E_FAIL when a run or literal reaches past its
  // end (the rows written so far stay).
  HRESULT Decode() override;
};

// Uncompressed frames: the whole block goes to the sink at once.
class RawDecoder final : public ImageDecoder {
 public:
  using ImageDecoder::ImageDecoder;
  HRESULT Decode() override;
};

// The sink for a picture's code: 0x400 writes 24-bit rows (source depth 24), 0x800 32-bit
// rows (source depth 32). E_FAIL for any other code.
HRESULT make_scanline_sink(std::uint32_t pictureCode, std::unique_ptr<ScanlineSink>* sink);

// The decoder for a frame of `depth` bits, compressed or not, with a key of `keyDepth` bits,
// read into a picture of `pictureCode`. E_NOTIMPL for frames no decoder reads.
HRESULT make_frame_decoder(int depth, bool compressed, int keyDepth, std::uint32_t pictureCode,
                           ScanlineSink* sink, std::unique_ptr<ImageDecoder>* decoder);

}  // namespace pixvert
