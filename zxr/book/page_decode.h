// Decoding a loaded page into the caller's picture. Both codecs first check that the page's
// body agrees with its own size (lengths against block and pixel counts) and that the
// caller's picture can hold the page; a page that does not is refused and nothing is written.
#pragma once

#include <array>
#include <cstdint>

#include "zxr/book_records.h"

namespace zxr::book {

// Codec 8 into formats 1, 5, 6, 7, 10 or 11. The direction does not matter for whole pages.
bool decode_block_page(const PageRecord& page, const PageImage& image);
// Codec 9 applied to the picture the caller holds: +1 adds the deltas (the picture holds the
// page before), -1 subtracts them (it holds the page itself), 0 XORs them (24-bit only).
// Formats 1 and 2.
bool apply_delta_page(const PageRecord& page, const PageImage& image, int direction);

// One entry of the 24-bit output table, row e (chroma index), column y (luma >> 2).
struct ColourEntry {
  std::uint8_t red, greenIndex, green, blue;  // greenIndex: G1 / 4, a column of the table
};
using ColourTable = std::array<std::array<ColourEntry, 64>, 64>;
// Built once for the process, on first use, from the fixed formulas.
const ColourTable& colour_table();

}  // namespace zxr::book
