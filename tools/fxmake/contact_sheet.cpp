/*
 * Draws a few frames of a transition side by side and saves them as one PNG. For each frame shown,
 * WriteContactSheet has MakeFrame build a map that gives a layer for each pixel, and PicturePixel
 * paints that layer's picture at the point shifted back by the layer's offset.
 */
#include "contact_sheet.h"

#include <algorithm>

#include "norv/desktop_test.h"

namespace fxmake {
namespace {

constexpr int kScale = 5;  // 128x96 frames
constexpr int kShown = 8;
constexpr int kGap = 4;

std::uint32_t PicturePixel(Picture p, int x, int y, std::uint32_t colour) {
  const bool grid = x % 80 == 0 || y % 80 == 0;
  const std::uint32_t ramp = std::uint32_t(255 * (x + y) / (kWidth + kHeight));
  switch (p) {
    case Picture::kA: return grid ? 0xFFFFFF : 0x2040 << 8 | (0x80 + ramp / 2);
    case Picture::kB: return grid ? 0x000000 : 0xF00000 | (0x60 + ramp / 3) << 8 | 0x20;
    case Picture::kAux0: return (x / 40 + y / 40) & 1 ? 0x20A040 : 0x80E080;
    case Picture::kColour: return colour;
  }
  return 0;
}

}  // namespace

bool WriteContactSheet(const Description& d, const std::filesystem::path& png) {
  const int shown = std::min(kShown, d.frames);
  const int w = kWidth / kScale, h = kHeight / kScale;
  norv::desktop::Image sheet;
  sheet.width = shown * w + (shown - 1) * kGap;
  sheet.height = h;
  sheet.pixels.assign(std::size_t(sheet.width) * std::size_t(sheet.height), 0x404040);
  for (int i = 0; i < shown; ++i) {
    // Spreads the choice evenly and includes the first and last frame: 30 frames shown as 8 give
    // 0, 4, 8, 12, 16, 20, 24, 29. The test for a single frame avoids dividing by zero.
    const int k = shown < 2 ? 0 : i * (d.frames - 1) / (shown - 1);
    const FrameMap map = MakeFrame(d, k);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Samples the middle of each 5x5 block: x = 1 reads column 7.
        const int sx = x * kScale + kScale / 2, sy = y * kScale + kScale / 2;
        const Layer& layer = map.layers[map.pixels[std::size_t(sy) * kWidth + std::size_t(sx)]];
        sheet.pixels[std::size_t(y) * std::size_t(sheet.width) + std::size_t(i * (w + kGap) + x)] =
            PicturePixel(layer.picture, sx - layer.dx, sy - layer.dy, d.colour);
      }
  }
  return norv::desktop::save_png(sheet, png);
}

}  // namespace fxmake
