// Reading a BITMAPINFO: the pixel format it describes (bit fields, colour table from RGB
// quads or from palette indices) and the checks that keep a bad header from reaching memory.
#pragma once

#include <optional>

#include "gdi/dc.h"

namespace norv::gdi {

struct DibLayout {
  int width = 0;
  int height = 0;       // rows, always positive
  bool bottom_up = true;
  int stride = 0;
  PixelFormat format;
};

// The layout of a DIB header; none for an unsupported or absurd one. `dc` supplies the
// palette for DIB_PAL_COLORS.
std::optional<DibLayout> read_dib_info(const BITMAPINFO* info, UINT usage, const DeviceContext* dc);
// Colour table a DIB of `bits` bits gets when the caller asks for one we do not have.
std::vector<RGBQUAD> default_colour_table(int bits);

}  // namespace norv::gdi
