// Fills, lines, the highlight frame, tiles and gradients of 24-bit buffers.
#include <cstdint>

#include "zxr/kernels/composite.h"
#include "zxr/kernels/copy_convert.h"
#include "zxr/kernels/fill.h"
#include "zxr/kernels/tile.h"
#include "kernels/gradient.h"
#include "zxr_raster.h"

namespace zxr {

namespace {

// Carries out fills, lines, frames, tiles and gradients by handing buffers to the pixel kernels,
// wrapped as planes where a kernel takes them. A colour arrives as a DWORD and is split from its
// lowest byte up, so 0x00112233 becomes 0x33, 0x22, 0x11 and the top byte is dropped. The blending
// calls share table_, which must be set before they run. Fills and lines are not clipped here, so
// their callers must pass areas that lie inside the buffer.
Px24 colour_24(DWORD colour) {
  return {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
          static_cast<std::uint8_t>(colour >> 16)};
}

}  // namespace

HRESULT ZxrRaster::Fill24(DWORD colour, BYTE* destination, LONG width, LONG height, LONG stride) {
  fill_24(plane<Px24>(destination, stride, width, height), colour_24(colour));
  return 0;
}

HRESULT ZxrRaster::Fill32(DWORD value, BYTE* destination, LONG width, LONG height, LONG stride) {
  fill_32(plane<Px32>(destination, stride, width, height), value);
  return 0;
}

HRESULT ZxrRaster::BlendFill24(const ZxrBlitBlock* block) {
  if (block == nullptr) return E_POINTER;
  // The source word carries the colour: alpha in the low byte, then blue, green, red.
  const auto colour = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(block->source));
  // Shifting out the alpha leaves the layout colour_24 expects: 0x11223380 gives alpha 0x80 and
  // the bytes 0x33, 0x22, 0x11.
  blend_fill_24(*table_, plane<Px24>(block->destination, block->destinationStride, block->width, block->height),
                colour_24(colour >> 8), static_cast<std::uint8_t>(colour));
  return 0;
}

HRESULT ZxrRaster::DrawLine24(BYTE* bits, LONG stride, LONG x0, LONG y0, LONG x1, LONG y1, DWORD colour) {
  // The end points are passed on as they are; DrawLineElement cuts them to its clip before
  // calling.
  draw_line_24(bits, stride, x0, y0, x1, y1, colour_24(colour));
  return 0;
}

HRESULT ZxrRaster::DrawHighlightFrame24(BYTE* bits, LONG stride, const RECT* rect) {
  if (rect == nullptr) return E_POINTER;
  highlight_frame_24(bits, stride, rect->left, rect->top, rect->right, rect->bottom);
  return 0;
}

HRESULT ZxrRaster::TileBlit24(const ZxrBlitBlock* block, LONG phaseX, LONG phaseY, LONG tileWidth,
                              LONG tileHeight) {
  if (block == nullptr) return E_POINTER;
  tile_walk<Px24>(*block, phaseX, phaseY, tileWidth, tileHeight,
                  [](ConstPlane<Px24> s, Plane<Px24> d) { copy_plane(s, d); });
  return 0;
}

HRESULT ZxrRaster::TileBlit32(const ZxrBlitBlock* block, LONG phaseX, LONG phaseY, LONG tileWidth,
                              LONG tileHeight) {
  if (block == nullptr) return E_POINTER;
  // The tile has 32-bit pixels but the target has 24-bit ones, so rows are blended instead of
  // copied and the target keeps no alpha.
  tile_walk<Px32>(*block, phaseX, phaseY, tileWidth, tileHeight, [this](ConstPlane<Px32> s, Plane<Px24> d) {
    for_each_row(s, d, [this](std::span<const Px32> sr, std::span<Px24> dr) { alpha_blit_row(*table_, sr, dr); });
  });
  return 0;
}

HRESULT ZxrRaster::GradientRects24(const ZxrSurface* surface, const void* records, const RECT* clip, LONG count) {
  // Null records are accepted when count is zero or less, since the loop then reads none of them.
  if (surface == nullptr || clip == nullptr || (records == nullptr && count > 0)) return E_POINTER;
  const auto* r = static_cast<const ZxrGradientRecord*>(records);
  for (LONG i = 0; i < count; ++i) gradient_rect_24(surface->bits, surface->stride, r[i], *clip);
  return 0;
}

HRESULT ZxrRaster::BlendGradientRects24(const ZxrSurface* surface, const void* records, const RECT* clip,
                                        LONG count) {
  if (surface == nullptr || clip == nullptr || (records == nullptr && count > 0)) return E_POINTER;
  const auto* r = static_cast<const ZxrGradientRecord*>(records);
  for (LONG i = 0; i < count; ++i) blend_gradient_rect_24(*table_, surface->bits, surface->stride, r[i], *clip);
  return 0;
}

}  // namespace zxr
