// Decoding of BMP run-length rows (RLE8 and RLE4) into rows of one byte per pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "win/errors.h"

namespace pixvert {

// Decodes `data` from the bottom row upward into `rows` rows of `width` pixels, `stride`
// bytes apart, starting at `output` (the bottom row). Runs, deltas and absolute runs are cut
// at the edges of the picture; nothing outside the rows is written. S_OK at the end of the
// data or the end-of-bitmap escape, and when the data moves past the last row; E_FAIL when the
// data ends inside an escape or an absolute run.
HRESULT decode_bmp_rle(std::span<const std::uint8_t> data, bool rle4, std::uint8_t* output,
                       std::uint32_t rows, std::uint32_t width, std::size_t stride);

}  // namespace pixvert
