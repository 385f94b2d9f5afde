// The run-length decoders of BMP files (RLE8 and RLE4), one byte per pixel into 8-bit rows.
#pragma once

#include <cstdint>
#include <span>

#include "pixvert/core/format_base/translator_checks.h"

namespace pixvert {

// Decodes from the bottom row (the writer's first) upwards until the data or the picture end
// or the end-of-picture code comes. Runs and literals are cut at the row's end, and a delta or
// line end that leaves the picture ends the decoding: nothing is ever written outside the rows.
void decode_rle8(std::span<const std::uint8_t> data, std::size_t width, BoundedRowWriter& rows);
// The same with 4-bit pixels: runs alternate the high and low nibble of their value; literals
// take their pixels high nibble first and are padded to a 16-bit boundary.
void decode_rle4(std::span<const std::uint8_t> data, std::size_t width, BoundedRowWriter& rows);

}  // namespace pixvert
