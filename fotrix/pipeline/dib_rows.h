// Row sizes and row addresses of device-independent bitmaps as the pipeline walks them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "win/bitmap.h"

namespace fotrix {

// Bytes per row of `bits`-per-pixel pixels, padded to four bytes.
inline std::int64_t DibStride(std::int64_t width, int bits) { return ((width * bits + 31) / 32) * 4; }

// The memory row that holds picture row `row` (0 the top row): bottom-up for a positive height.
inline std::int64_t MemoryRow(std::int64_t row, std::int64_t height) {
  return height > 0 ? height - 1 - row : row;
}

// The header of a bottom-up 24-bit picture of that size, its image size filled in.
inline BITMAPINFOHEADER Dib24Header(int width, int height) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = DWORD(DibStride(width, 24) * height);
  return header;
}

}  // namespace fotrix
