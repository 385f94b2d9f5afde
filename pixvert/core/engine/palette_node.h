// The node that reduces 24-bit rows to a palette in two passes: the first keeps the picture
// (and counts its colours), the second builds the palette and maps the kept rows to it.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "pixvert/core/engine/picture_converter.h"
#include "pixvert/core/reduction/colour_tree.h"
#include "pixvert/core/reduction/palette_info.h"

namespace pixvert {

class PaletteNode final : public PictureConverter {
 public:
  PaletteNode() { passesNeeded_ = 2; }
  // `colours` wanted (2 to 256); `outputBytesPerPixel` 1 or 0.5 (two indices a byte).
  HRESULT Configure(std::unique_ptr<PictureConverter> input, std::int32_t width,
                    std::int32_t height, bool inputDib, bool outputDib, std::uint32_t colours,
                    float outputBytesPerPixel);
  HRESULT End() override;
  // The built palette as header entries (blue, green, red, 0); zero until it is built.
  RGBQUAD* palette_entries() { return entries_.data(); }
  std::uint32_t colours() const { return colours_; }

 private:
  HRESULT convert(const std::uint8_t* input, std::uint32_t& inputRows, std::uint8_t* output,
                  std::uint32_t& outputRows) override;
  HRESULT keep_rows(const std::uint8_t* input, std::uint32_t& inputRows);
  HRESULT build_palette();

  PaletteInfo palette_;
  std::unique_ptr<ColourTree> tree_;
  std::vector<std::uint8_t> picture_;  // the kept input rows
  BufferedRows kept_;
  std::uint32_t colours_ = 256;
  std::int32_t height_ = 0;
  int state_ = 0;
  std::array<RGBQUAD, 256> entries_{};
};

}  // namespace pixvert
