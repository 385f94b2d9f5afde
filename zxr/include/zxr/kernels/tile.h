// Covering a rectangle with copies of a tile: bands of rows from the top, each cut into pieces
// from the left; the first band starts at the phased tile row and the first piece of each band at
// the phased tile column, every later band and piece at the tile's first row or column.
#pragma once

#include <algorithm>
#include <cstddef>

#include "zxr/kernels/pixel.h"
#include "zxr/zxr_types.h"

namespace zxr {

// A non-negative remainder, so that a negative phase still lands inside the tile.
constexpr LONG phase_in(LONG phase, LONG size) {
  const LONG r = phase % size;
  return r < 0 ? r + size : r;
}

// Calls piece(tile part, destination part) for each piece of the block's destination (24-bit),
// the block's source being the tile's first pixel and its source stride the tile's stride. A
// tile or area without pixels draws nothing.
template <class Px, class PieceFn>
void tile_walk(const ZxrBlitBlock& b, LONG phaseX, LONG phaseY, LONG tileWidth, LONG tileHeight, PieceFn&& piece) {
  if (b.width <= 0 || b.height <= 0 || tileWidth <= 0 || tileHeight <= 0) return;
  const LONG startX = phase_in(phaseX, tileWidth), startY = phase_in(phaseY, tileHeight);
  BYTE* bandDestination = b.destination;
  LONG rowsLeft = b.height;
  for (LONG firstRow = startY; rowsLeft > 0; firstRow = 0) {
    const LONG rows = std::min(tileHeight - firstRow, rowsLeft);
    const BYTE* tileRow = b.source + static_cast<std::ptrdiff_t>(firstRow) * b.sourceStride;
    BYTE* destination = bandDestination;
    LONG columnsLeft = b.width;
    for (LONG column = startX; columnsLeft > 0; column = 0) {
      const LONG width = std::min(tileWidth - column, columnsLeft);
      piece(cplane<Px>(tileRow + static_cast<std::ptrdiff_t>(column) * sizeof(Px), b.sourceStride, width, rows),
            plane<Px24>(destination, b.destinationStride, width, rows));
      destination += static_cast<std::ptrdiff_t>(width) * 3;
      columnsLeft -= width;
    }
    bandDestination += static_cast<std::ptrdiff_t>(rows) * b.destinationStride;
    rowsLeft -= rows;
  }
}

}  // namespace zxr
