// The DIBs that cross the device's interfaces: the 24-bit pictures processing writes, and the
// grey and colour preview buffers.
#pragma once

#include <cstddef>

#include "win/bitmap.h"
#include "win/types.h"

namespace fotrixp {

// Bytes a row of a 24-bit DIB takes, rounded up to whole 32-bit words.
inline std::size_t DibStride(int width) { return std::size_t((width * 24 + 31) / 32 * 4); }

// A block holding a picture for processing: biSize 40, width 16..1500, height 16..1125, one
// plane, 24 bits, BI_RGB, biSizeImage = height x stride, and the pixels within the block.
bool IsSnapDib(HGLOBAL dib, short& width, short& height);
// A block with a 24-bit 40-byte header whose pixels the block holds.
bool IsImageDib(HGLOBAL dib);
// A block processing's preview can show frames in: the grey preview's 160 x 120 x 8 bits with
// 256 colours, or the colour preview's 300 x 90 x 24 bits, with all their pixels.
bool IsPreviewDib(HGLOBAL dib);

// New zero-filled movable blocks with their headers filled; null when memory fails.
HGLOBAL NewImageDib(int width, int height);
HGLOBAL NewGreyPreviewDib();
HGLOBAL NewColorPreviewDib();

}  // namespace fotrixp
