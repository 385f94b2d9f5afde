/*
 * Walks a frame's input block and passes its pixels to a scanline sink, either as runs and literal
 * stretches or as one whole image. The two factory functions pick the sink from the picture code,
 * and the decoder from the frame's depth, compression and key. The sink is borrowed, not owned,
 * and its destination and depth must be set before Decode, which starts it.
 */
#include "pixvert/core/decoding/frame_decoder.h"

#include <new>

#include "pixvert/pixel_format.h"

namespace pixvert {

HRESULT ImageDecoder::AllocateInput(std::size_t size) {
  // The swap frees the old block before the new one is requested, so the two are not held in
  // memory together.
  std::vector<std::uint8_t>().swap(input_);
  try {
    input_.resize(size);
  } catch (const std::bad_alloc&) {
    return E_FAIL;
  } catch (const std::length_error&) {
    return E_FAIL;
  }
  return S_OK;
}

bool ImageDecoder::begin() {
  if (sink_ == nullptr) return false;
  sink_->SetPalette(palette_);
  sink_->Begin();
  return true;
}

HRESULT RleDecoder::Decode() {
  if (!begin()) return E_FAIL;
  // Packed pixels are counted in bytes: at 4 bits a unit is one byte holding two pixels.
  const std::size_t unit = unitsPerByte_ != 0 ? 1 : static_cast<std::size_t>(pixelSize_);
  const std::uint8_t* at = input_.data();
  std::size_t left = input_.size();
  while (left > 0) {
    const std::uint8_t control = *at++;
    --left;
    if (control >= 128) {
      // Control 130 announces 3 literal units, 9 bytes at 3 bytes a pixel; control 2 announces one
      // unit written 3 times. The length is checked before the span is made, so the sink gets no
      // bytes beyond the input.
      const std::uint32_t count = control - 127u;
      const std::size_t bytes = count * unit;
      if (bytes > left) return E_FAIL;
      sink_->WriteLiteral(count, std::span<const std::uint8_t>(at, bytes));
      at += bytes;
      left -= bytes;
    } else {
      if (unit > left) return E_FAIL;
      sink_->WriteRun(control + 1u, std::span<const std::uint8_t>(at, unit));
      at += unit;
      left -= unit;
    }
  }
  return S_OK;
}

HRESULT RawDecoder::Decode() {
  if (!begin()) return E_FAIL;
  sink_->WriteImage(input_);
  return S_OK;
}

HRESULT make_scanline_sink(std::uint32_t pictureCode, std::unique_ptr<ScanlineSink>* sink) {
  if (sink == nullptr) return E_INVALIDARG;
  sink->reset();
  if (pictureCode == PF_RGB24)
    sink->reset(new (std::nothrow) RgbScanlineSink);
  else if (pictureCode == PF_RGBA32)
    sink->reset(new (std::nothrow) ArgbScanlineSink);
  else
    return E_FAIL;
  return *sink != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT make_frame_decoder(int depth, bool compressed, int keyDepth, std::uint32_t pictureCode,
                           ScanlineSink* sink, std::unique_ptr<ImageDecoder>* decoder) {
  if (decoder == nullptr) return E_INVALIDARG;
  decoder->reset();
  // An 8-bit key read into a 32-bit picture adds a fourth byte to each 24-bit pixel.
  const bool keyed = keyDepth == 8 && pictureCode == PF_RGBA32;
  int pixelSize = 0, unitsPerByte = 0;
  if (compressed) {
    switch (depth) {
      case 1: pixelSize = 1; unitsPerByte = 8; break;
      case 2: pixelSize = 1; unitsPerByte = 4; break;
      case 4: pixelSize = 1; unitsPerByte = 2; break;
      case 8: pixelSize = 1; break;
      case 16: pixelSize = 2; break;
      case 24: pixelSize = keyed ? 4 : 3; break;
      default: return E_NOTIMPL;
    }
    decoder->reset(new (std::nothrow) RleDecoder(sink, pixelSize, unitsPerByte));
  } else {
    if (depth != 24) return E_NOTIMPL;
    decoder->reset(new (std::nothrow) RawDecoder(sink, keyed ? 4 : 3, 0));
  }
  return *decoder != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace pixvert
