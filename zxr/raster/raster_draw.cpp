// Fills, lines, the highlight frame, tiles and gradients of 24-bit buffers.
#include <cstdint>

#include "kernels/composite.h"
#include "kernels/copy_convert.h"
#include "kernels/fill.h"
#include "kernels/gradient.h"
#include "zxr_raster.h"

namespace zxr {

namespace {

Px24 colour_24(DWORD colour) {
  return {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
          static_cast<std::uint8_t>(colour >> 16)};
}

// A non-negative remainder, so that a negative phase still lands inside the tile.
LONG phase_in(LONG phase, LONG size) {
  const LONG r = phase % size;
  return r < 0 ? r + size : r;
}

// Covers the block's destination with the tile: bands of rows, each cut into pieces that
// start at the tile's first column (the first band and piece at the phased row and column).
template <class Px, class PieceFn>
HRESULT tile(const ZxrBlitBlock* b, LONG phaseX, LONG phaseY, LONG tileWidth, LONG tileHeight, PieceFn&& piece) {
  if (b == nullptr) return E_POINTER;
  if (b->width <= 0 || b->height <= 0 || tileWidth <= 0 || tileHeight <= 0) return 0;
  const LONG startX = phase_in(phaseX, tileWidth), startY = phase_in(phaseY, tileHeight);
  BYTE* bandDestination = b->destination;
  LONG rowsLeft = b->height;
  for (LONG band = 0; rowsLeft > 0; ++band) {
    const LONG firstRow = band == 0 ? startY : 0;
    const LONG rows = std::min(tileHeight - firstRow, rowsLeft);
    const BYTE* tileRow = b->source + static_cast<std::ptrdiff_t>(firstRow) * b->sourceStride;
    BYTE* destination = bandDestination;
    LONG columnsLeft = b->width;
    for (LONG column = startX; columnsLeft > 0; column = 0) {
      const LONG width = std::min(tileWidth - column, columnsLeft);
      piece(cplane<Px>(tileRow + static_cast<std::ptrdiff_t>(column) * sizeof(Px), b->sourceStride, width, rows),
            plane<Px24>(destination, b->destinationStride, width, rows));
      destination += static_cast<std::ptrdiff_t>(width) * 3;
      columnsLeft -= width;
    }
    bandDestination += static_cast<std::ptrdiff_t>(rows) * b->destinationStride;
    rowsLeft -= rows;
  }
  return 0;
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
  blend_fill_24(*table_, plane<Px24>(block->destination, block->destinationStride, block->width, block->height),
                colour_24(colour >> 8), static_cast<std::uint8_t>(colour));
  return 0;
}

HRESULT ZxrRaster::DrawLine24(BYTE* bits, LONG stride, LONG x0, LONG y0, LONG x1, LONG y1, DWORD colour) {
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
  return tile<Px24>(block, phaseX, phaseY, tileWidth, tileHeight,
                    [](ConstPlane<Px24> s, Plane<Px24> d) { copy_plane(s, d); });
}

HRESULT ZxrRaster::TileBlit32(const ZxrBlitBlock* block, LONG phaseX, LONG phaseY, LONG tileWidth,
                              LONG tileHeight) {
  return tile<Px32>(block, phaseX, phaseY, tileWidth, tileHeight, [this](ConstPlane<Px32> s, Plane<Px24> d) {
    for_each_row(s, d, [this](std::span<const Px32> sr, std::span<Px24> dr) { alpha_blit_row(*table_, sr, dr); });
  });
}

HRESULT ZxrRaster::GradientRects24(const ZxrSurface* surface, const void* records, const RECT* clip, LONG count) {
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
