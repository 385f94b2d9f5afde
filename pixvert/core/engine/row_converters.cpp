/*
 * Implements three row conversions: between pixel depths, from palette indices to colours, and
 * between RGB and YCbCr with separated fields. Each Configure fixes the two side layouts, and
 * convert then steps through rows by those padded strides and reports the rows it handled. The
 * first two work on any number of rows and can pull from an input node; the third needs the whole
 * picture in one call.
 */
#include "pixvert/core/engine/row_converters.h"

#include <algorithm>
#include <cstring>

#include "pixvert/core/reduction/dither_settings.h"
#include "pixvert/core/reduction/random_dither.h"
#include "pixvert/core/translator/pix_translator.h"

namespace pixvert {
namespace {

bool is_depth(int bits) { return bits == 16 || bits == 24 || bits == 32; }

}  // namespace

// ---- DepthConverter ----------------------------------------------------------------------

HRESULT DepthConverter::Configure(std::unique_ptr<PictureConverter> input, std::int32_t width,
                                  bool inputDib, bool outputDib, int kind) {
  if (!is_depth(sourceBits_) || !is_depth(destinationBits_)) return E_INVALIDARG;
  width_ = width;
  kind_ = kind;
  if (input != nullptr) {
    input_ = std::move(input);
    // The input's output layout replaces the caller's inputDib, so the stride read here matches
    // the rows in the buffer. It must be set before make_input_buffer, which takes the step size
    // from in_.
    in_ = input_->output_side();
    if (HRESULT hr = make_input_buffer(); FAILED(hr)) return hr;
  } else {
    in_.set(sourceBits_ / 8.0f, width, inputDib, 1);
  }
  out_.set(destinationBits_ / 8.0f, width, outputDib, 1);
  return S_OK;
}

HRESULT DepthConverter::convert_row(const std::uint8_t* in, std::uint8_t* out) const {
  const std::size_t width = static_cast<std::size_t>(width_);
  const int from = sourceBits_, to = destinationBits_;
  if (from == to) {
    // Copies the pixel bytes only; the padding at the end of the output row is left untouched.
    std::memcpy(out, in, out_.rowBytes);
    return S_OK;
  }
  // Only the 16 and 24 bit pairs are special here: the first two bytes of each pixel are carried
  // over unchanged, and the third is dropped or set to 255. Pairs with 32 bits go on to the
  // general code below.
  if (kind_ == kKindYCbCr) {
    if (from == 24 && to == 16) {
      for (std::size_t x = 0; x < width; ++x) std::memcpy(out + 2 * x, in + 3 * x, 2);
      return S_OK;
    }
    if (from == 16 && to == 24) {
      for (std::size_t x = 0; x < width; ++x) {
        std::memcpy(out + 3 * x, in + 2 * x, 2);
        out[3 * x + 2] = 255;
      }
      return S_OK;
    }
  }
  const std::size_t inBytes = from / 8, outBytes = to / 8;
  if (from >= 24 && to >= 24) {  // 32 to 24 drops the fourth byte; 24 to 32 adds 255
    for (std::size_t x = 0; x < width; ++x) {
      std::memcpy(out + outBytes * x, in + inBytes * x, 3);
      if (outBytes == 4) out[4 * x + 3] = 255;
    }
    return S_OK;
  }
  if (from == 16) {
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint8_t low = in[2 * x], high = in[2 * x + 1];
      // Unpacks three 5-bit fields, each into the top bits of its own byte, with the low three
      // bits zero. The word 0x7FFF gives 248, 248, 248 rather than 255, and 0x7C00 gives 0, 0,
      // 248. Bit 15 is lost in the cast to a byte.
      const unsigned word = low | (high << 8);
      std::uint8_t* p = out + outBytes * x;
      p[0] = static_cast<std::uint8_t>(low << 3);
      p[1] = static_cast<std::uint8_t>((word >> 2) & 0xF8);
      p[2] = static_cast<std::uint8_t>((high & 0xFC) << 1);
      if (outBytes == 4) p[3] = 255;
    }
    return S_OK;
  }
  // 24 or 32 to 16.
  auto* words = reinterpret_cast<std::uint16_t*>(out);
  if (dither_settings::GetPaletteMode() == 1) {
    if (from == 24)
      RandomDither555::Convert(in, words, width);
    else
      RandomDither555::Convert2(in, words, width);
    return S_OK;
  }
  for (std::size_t x = 0; x < width; ++x) {
    const std::uint8_t* p = in + inBytes * x;
    // Keeps the top five bits of each colour byte and leaves bit 15 clear. Bytes 255, 128, 8
    // become 31, 16 and 1, so the word is 31 + 512 + 1024 = 1567 (0x061F), stored as 0x1F then
    // 0x06.
    const unsigned word = (p[0] >> 3) | ((p[1] >> 3) << 5) | ((p[2] >> 3) << 10);
    out[2 * x] = static_cast<std::uint8_t>(word & 0xFF);
    out[2 * x + 1] = static_cast<std::uint8_t>(word >> 8);
  }
  return S_OK;
}

HRESULT DepthConverter::convert(const std::uint8_t* input, std::uint32_t& inputRows,
                                std::uint8_t* output, std::uint32_t& outputRows) {
  // The smaller count limits both sides. With zero rows neither pointer is touched, which matters
  // because pull may pass a null input in a later pass.
  const std::uint32_t rows = std::min(inputRows, outputRows);
  for (std::uint32_t r = 0; r < rows; ++r)
    if (HRESULT hr = convert_row(input + r * in_.paddedRowBytes, output + r * out_.paddedRowBytes);
        FAILED(hr))
      return hr;
  inputRows = outputRows = rows;
  return S_OK;
}

// ---- PaletteExpander ---------------------------------------------------------------------

HRESULT PaletteExpander::Configure(std::unique_ptr<PaletteInfo> palette,
                                   std::unique_ptr<PictureConverter> input, std::int32_t width,
                                   bool dib, std::uint32_t rows, bool packedNibbles) {
  if (palette == nullptr) return E_INVALIDARG;
  palette_ = std::move(palette);
  width_ = width;
  const float perIndex = palette_->GetBytesPerIndex();
  // Nibble unpacking needs both the caller's request and a palette whose indices take less than a
  // byte; otherwise each index is read as one or two whole bytes.
  packedNibbles_ = packedNibbles && perIndex < 1.0f;
  indexBytes_ = perIndex >= 2.0f ? 2 : 1;
  // Three components of 8 bits give 3 output bytes per pixel.
  const float outBytes = static_cast<float>(palette_->GetEntryBytes() * palette_->GetBits()) / 8.0f;
  if (input != nullptr) {
    input_ = std::move(input);
    in_ = input_->output_side();
    if (HRESULT hr = make_input_buffer(); FAILED(hr)) return hr;
  } else {
    in_.set(packedNibbles_ ? 0.5f : static_cast<float>(indexBytes_), width, dib, 1);
  }
  (void)rows;
  out_.set(outBytes, width, dib, 1);
  return S_OK;
}

HRESULT PaletteExpander::convert(const std::uint8_t* input, std::uint32_t& inputRows,
                                 std::uint8_t* output, std::uint32_t& outputRows) {
  const std::uint32_t rows = std::min(inputRows, outputRows);
  const std::size_t outBytes = static_cast<std::size_t>(out_.bytesPerPixel);
  // Holds one colour of at most 8 bytes, so the palette's entries must fit in it.
  std::uint8_t entry[8] = {};
  for (std::uint32_t r = 0; r < rows; ++r) {
    const std::uint8_t* in = input + r * in_.paddedRowBytes;
    std::uint8_t* out = output + r * out_.paddedRowBytes;
    for (std::int32_t x = 0; x < width_; ++x) {
      std::uint32_t index = 0;
      // The left pixel is in the high nibble: byte 0x2A gives index 2, then 10. Two-byte indices
      // below are read low byte first, so 0x34, 0x12 gives 0x1234.
      if (packedNibbles_)
        index = x % 2 == 0 ? in[x / 2] >> 4 : in[x / 2] & 0x0F;
      else if (indexBytes_ == 2)
        index = in[2 * x] | (in[2 * x + 1] << 8);
      else
        index = in[x];
      // An index past the palette gives black.
      std::memset(entry, 0, sizeof entry);
      palette_->GetEntry(index, entry);
      std::memcpy(out + outBytes * static_cast<std::size_t>(x), entry, std::min(outBytes, sizeof entry));
    }
  }
  inputRows = outputRows = rows;
  return S_OK;
}

// ---- YuvConverter ------------------------------------------------------------------------

YuvConverter::YuvConverter() { made_ = NewPixTranslator(translator_.put()); }

HRESULT YuvConverter::Configure(std::int32_t width, std::int32_t height, int direction,
                                bool sourceKey, bool destinationKey, int fieldOrder) {
  if (FAILED(made_)) return made_;
  // The picture is split into two fields of equal size, so an odd height is refused; zero is
  // accepted and converts nothing.
  if (height % 2 != 0 || height < 0) return E_INVALIDARG;
  width_ = width;
  height_ = height;
  direction_ = direction;
  sourceKey_ = sourceKey;
  destinationKey_ = destinationKey;
  fieldOrder_ = fieldOrder;
  const auto rows = static_cast<std::uint32_t>(height);
  // A key adds one byte per pixel on its side: RGB grows from 3 to 4 and YCbCr from 2 to 3. Both
  // sides give the full height as their step, which makes a buffer in front of this node large
  // enough for the whole picture.
  if (direction == kToYCbCr) {
    in_.set(sourceKey ? 4.0f : 3.0f, width, true, rows);
    out_.set(destinationKey ? 3.0f : 2.0f, width, false, rows);
  } else {
    in_.set(sourceKey ? 3.0f : 2.0f, width, false, rows);
    out_.set(destinationKey ? 4.0f : 3.0f, width, true, rows);
  }
  return S_OK;
}

HRESULT YuvConverter::convert(const std::uint8_t* input, std::uint32_t& inputRows,
                              std::uint8_t* output, std::uint32_t& outputRows) {
  const auto n = static_cast<std::uint32_t>(height_);
  // The fields interleave over the whole picture: wait until all of it is in hand.
  if (inputRows < n || outputRows < n) {
    inputRows = outputRows = 0;
    return S_OK;
  }
  const std::uint32_t h = n / 2;
  // fieldOrder_ must be 0 or 1; any other value would wrap this unsigned result and send the row
  // numbers below out of range.
  const std::uint32_t g = 1 - static_cast<std::uint32_t>(fieldOrder_);
  auto in_row = [&](std::uint32_t r) { return input + static_cast<std::size_t>(r) * in_.paddedRowBytes; };
  auto out_row = [&](std::uint32_t r) { return output + static_cast<std::size_t>(r) * out_.paddedRowBytes; };
  for (std::uint32_t i = 0; i < h; ++i) {
    // The RGB rows are visited from the highest number down, two at a time. With n = 4 and
    // fieldOrder_ 0, g is 1: YCbCr rows 0 and 1 pair with RGB rows 2 and 0, and rows 2 and 3 with
    // RGB rows 3 and 1. With fieldOrder_ 1 the two fields swap. The last step reaches rows 1 - g
    // and g, so neither index drops below zero.
    const std::uint32_t first = n - g - 1 - 2 * i;   // RGB row of the field stored first
    const std::uint32_t second = n + g - 2 - 2 * i;  // RGB row of the field stored second
    if (direction_ == kToYCbCr) {
      translator_->RgbToYuv422(out_row(i), destinationKey_, in_row(first), sourceKey_, width_);
      translator_->RgbToYuv422(out_row(h + i), destinationKey_, in_row(second), sourceKey_, width_);
    } else {
      translator_->ConvertVideo(out_row(first), destinationKey_, in_row(i), sourceKey_, width_);
      translator_->ConvertVideo(out_row(second), destinationKey_, in_row(h + i), sourceKey_, width_);
    }
  }
  inputRows = outputRows = n;
  return S_OK;
}

}  // namespace pixvert
