// The converter nodes that change pixels row by row: between 16-, 24- and 32-bit depths,
// palette indices to colours, and RGB to and from the Y'CbCr field layouts.
#pragma once

#include <memory>

#include "pixvert/core/com_support.h"
#include "pixvert/core/engine/picture_converter.h"
#include "pixvert/core/reduction/palette_info.h"
#include "pixvert/translator.h"

namespace pixvert {

class DepthConverter final : public PictureConverter {
 public:
  static constexpr int kKindRgb = 1;
  static constexpr int kKindYCbCr = 2;

  DepthConverter(int sourceBits, int destinationBits)
      : sourceBits_(static_cast<std::uint16_t>(sourceBits)),
        destinationBits_(static_cast<std::uint16_t>(destinationBits)) {}
  // E_INVALIDARG unless both depths are 16, 24 or 32.
  HRESULT Configure(std::unique_ptr<PictureConverter> input, std::int32_t width, bool inputDib,
                    bool outputDib, int kind);

 private:
  HRESULT convert(const std::uint8_t* input, std::uint32_t& inputRows, std::uint8_t* output,
                  std::uint32_t& outputRows) override;
  HRESULT convert_row(const std::uint8_t* in, std::uint8_t* out) const;

  std::uint16_t sourceBits_;
  std::uint16_t destinationBits_;
  int kind_ = kKindRgb;
};

class PaletteExpander final : public PictureConverter {
 public:
  // `packedNibbles`: a 16-entry palette whose indices come two to a byte (a 4-bit picture's
  // own rows) rather than one to a byte (rows a reader has unpacked).
  HRESULT Configure(std::unique_ptr<PaletteInfo> palette, std::unique_ptr<PictureConverter> input,
                    std::int32_t width, bool dib, std::uint32_t rows, bool packedNibbles = false);

 private:
  HRESULT convert(const std::uint8_t* input, std::uint32_t& inputRows, std::uint8_t* output,
                  std::uint32_t& outputRows) override;

  std::unique_ptr<PaletteInfo> palette_;
  bool packedNibbles_ = false;
  std::size_t indexBytes_ = 1;
};

class YuvConverter final : public PictureConverter {
 public:
  static constexpr int kToYCbCr = 1;
  static constexpr int kToRgb = 0;

  YuvConverter();
  // E_INVALIDARG for an odd height; the translator's failure when it could not be made.
  HRESULT Configure(std::int32_t width, std::int32_t height, int direction, bool sourceKey,
                    bool destinationKey, int fieldOrder);

 private:
  HRESULT convert(const std::uint8_t* input, std::uint32_t& inputRows, std::uint8_t* output,
                  std::uint32_t& outputRows) override;

  ComPtr<IPixvertTranslator5> translator_;
  HRESULT made_ = S_OK;
  int direction_ = kToYCbCr;
  bool sourceKey_ = false;
  bool destinationKey_ = false;
  int fieldOrder_ = 0;
  std::int32_t height_ = 0;
};

}  // namespace pixvert
