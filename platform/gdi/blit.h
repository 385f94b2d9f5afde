// The one blit engine behind BitBlt, StretchBlt, PatBlt, SetDIBitsToDevice and StretchDIBits:
// a source rectangle mapped onto a destination rectangle (mirrored when a width or height is
// negative), converted to the destination's pixel values and combined by a ternary ROP.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "gdi/raster.h"

namespace norv::gdi {

struct BlitSource {
  PixelBuffer pixels;
  POINT origin{0, 0};  // buffer position of source point (0, 0)
  RECT readable{0, 0, 0, 0};  // source coordinates that hold pixels
  // A monochrome device bitmap copied to colour takes the destination DC's text colour for 0
  // and background colour for 1.
  bool mono_takes_dc_colours = false;
  // Copying colour to a monochrome device bitmap: this colour becomes 1, all others 0.
  COLORREF background = RGB(255, 255, 255);
  // Keeps the pixels valid while the source is read (a surface made for one read).
  std::shared_ptr<void> hold;
};

// Converts source pixel values to destination pixel values.
class PixelConverter {
 public:
  PixelConverter(const BlitSource& source, const PixelFormat& dst, bool dst_mono_device,
                 const DeviceContext& dst_dc);
  std::uint32_t operator()(std::uint32_t v);
  // The colour a source pixel stands for (for averaging).
  COLORREF colour_of(std::uint32_t v) const;
  bool identity() const { return identity_; }

 private:
  const PixelFormat& src_;
  const PixelFormat& dst_;
  bool identity_ = false;
  std::vector<std::uint32_t> lut_;     // indexed sources
  std::vector<COLORREF> colours_;      // indexed sources: the colour of each index
  std::optional<std::uint32_t> mono_background_;  // colour -> monochrome device rule
  ColourMatcher match_;
};

bool rop_uses_source(DWORD rop);
bool rop_uses_pattern(DWORD rop);

// Device coordinates on both sides. Returns false when nothing could be drawn because of bad
// arguments; a blit clipped away entirely still succeeds.
bool blit(DeviceContext& dst, int x, int y, int width, int height, const BlitSource* source,
          int sx, int sy, int sw, int sh, DWORD rop);

// The source side of a DC.
BlitSource source_of(DeviceContext& dc);

}  // namespace norv::gdi
