// The format descriptor in which the library describes a row layout, and the interface of the
// objects that describe the layout a conversion chain converts into.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace pixvert {

// The most rows a layout descriptor, and so a conversion chain, can describe.
inline constexpr std::int32_t kLargestChainRows = 0x7FFF;

struct VideoFormatInfo {
  float bytesPerPixel = 0;
  std::uint32_t rowBytes = 0;        // integer part of width x bytes per pixel + 0.99999
  std::uint32_t paddedRowBytes = 0;  // rounded up to 4 for the DIB kind
  std::int32_t width = 0;
  std::int32_t kind = 0;             // 1 DIB rows, 0 packed rows
  std::int16_t height = 0;           // or rows
  std::int32_t modelClass = 0;       // 1 RGB, 2 Y'CbCr, 8 key
  std::uint32_t colours = 0;
  std::uint8_t bits = 0;             // significant bits per pixel
  std::uint8_t components = 0;
  std::int32_t grey = 0;
  std::int32_t key = 0;

  // Fills everything but width and height from the code's traits, then the row sizes from
  // the width already in the record. An unknown code only recomputes the row sizes.
  void Set(std::uint32_t code);
  void compute_rows();
};

// Row bytes of `width` pixels of `bytesPerPixel`, and the same padded to 4 when `dib`.
std::uint32_t row_bytes_for(float bytesPerPixel, std::int32_t width);
std::uint32_t padded_row_bytes(std::uint32_t rowBytes, bool dib);

class LayoutDescriber {
 public:
  // The layout rows are converted into; `dibRows` asks for rows padded to 4 bytes.
  virtual HRESULT Describe(VideoFormatInfo* info, BOOL dibRows) = 0;

 protected:
  ~LayoutDescriber() = default;
};

}  // namespace pixvert
