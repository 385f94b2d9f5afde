/*
 * Builds a highlight picture in a chain of buffers: the tile is enlarged, copied into a zeroed
 * work picture, tinted from its alpha, blurred, cut out under the picture, brightened and covered
 * with the picture. The enlarged copy stays untouched to the end, because the tint overwrites the
 * colours in the work buffer. A raster step that fails ends the chain with -1.
 */
#include "view/tile_glow.h"

#include <algorithm>
#include <cstring>

namespace rvx {

namespace {

BYTE* PixelAt(const ZxrSurface& surface, LONG x, LONG y) {
  return surface.bits + std::ptrdiff_t(y) * surface.stride + std::ptrdiff_t(x) * 4;
}

}  // namespace

HRESULT BuildGlow(IZXR& raster, const ZxrSurface& tile, std::vector<BYTE>& bits, ZxrSurface& glow) {
  if ((tile.format != ZXR_FORMAT_RGB24 && tile.format != ZXR_FORMAT_ARGB32) || tile.bits == nullptr ||
      tile.width <= 0 || tile.height <= 0) {
    return -1;
  }
  // A 64 x 48 tile gives a 130 x 110 glow around an 82 x 62 picture, 24 pixels in from each edge.
  const LONG width = tile.width + kGlowExtraWidth;
  const LONG height = tile.height + kGlowExtraHeight;
  const LONG stride = width * 4;
  const LONG enlargedWidth = tile.width + kEnlargedExtraWidth;
  const LONG enlargedHeight = tile.height + kEnlargedExtraHeight;
  std::vector<BYTE> enlargedBits(std::size_t(enlargedWidth) * enlargedHeight * 4);
  ZxrSurface enlarged{enlargedBits.data(), ZXR_FORMAT_ARGB32, enlargedWidth * 4, enlargedWidth, enlargedHeight};
  if (raster.ResampleBuffer(&tile, &enlarged) != 0) return -1;

  std::vector<BYTE> workBits(std::size_t(stride) * height, 0);
  const ZxrSurface work{workBits.data(), ZXR_FORMAT_ARGB32, stride, width, height};
  for (LONG y = 0; y < enlargedHeight; ++y) {
    std::memcpy(PixelAt(work, kEnlargedInset, kEnlargedInset + y), PixelAt(enlarged, 0, y),
                std::size_t(enlargedWidth) * 4);
  }
  for (std::size_t i = 0; i < workBits.size(); i += 4) TintByAlpha(&workBits[i]);

  bits.assign(std::size_t(stride) * height, 0);
  // The record points into bits, so resizing bits after this would leave glow dangling.
  glow = {bits.data(), ZXR_FORMAT_ARGB32, stride, width, height};
  if (raster.BoxBlur32(&work, &glow, 18, 36) != 0) return -1;

  for (LONG y = 0; y < enlargedHeight; ++y) {
    for (LONG x = 0; x < enlargedWidth; ++x) {
      CutOut(PixelAt(glow, kEnlargedInset + x, kEnlargedInset + y), PixelAt(enlarged, x, y)[0]);
    }
  }
  // Alpha goes through the curve as well as the colours.
  for (BYTE& v : bits) v = Brighten(v);

  const ZxrBlitBlock over{PixelAt(glow, kEnlargedInset, kEnlargedInset), stride, enlargedWidth, enlargedHeight,
                          enlarged.bits, enlarged.stride, 0, 0, 0, 0};
  if (raster.BlitAlpha32To32(&over) != 0) return -1;
  return 0;
}

}  // namespace rvx
