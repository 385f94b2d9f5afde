// The last step of decoding a picon: a row of pixels from its luma row and the matching rows of
// the two half-size chroma planes, each already blended 3 : 1 toward its nearer neighbour row
// (so a value is at most 4 x 255). Every chroma value is widened across, 3 : 1 toward its left
// neighbour for the even column and its right one for the odd, its colour terms are added to the
// luma, and the sums are clamped to bytes.
#pragma once

#include <cstdint>

#include "picon/picon_tables.h"

namespace binsrv {

// A blended chroma row as the colour step reads it: the row's first value, the cw values, the
// row's last value (an edge's missing neighbour counts as the edge itself).
struct PiconChromaRows {
  const std::uint16_t* blue;  // points at the first of the cw values
  const std::uint16_t* red;
};

// How a row is coloured: value by value from the tables, or 32 pixels at a time in 256-bit
// vectors with the colour terms computed (the tests hold every one of them to the tables). Both
// give the same bytes.
enum class PiconColourKernel { plain, vector };

// Whether this processor runs the kernel, and the fastest one that it runs (the plain one while
// the vectorised paths are switched off: norv/vector_paths.h).
bool PiconColourKernelRuns(PiconColourKernel kernel);
PiconColourKernel PiconFastestColourKernel();

// One row of 2 x cw pixels (blue, green, red) at `out`, by a kernel that runs here; columns
// that do not fill a whole vector are done value by value.
void PiconColourRow(PiconColourKernel kernel, const PiconColourTables& tables, const std::uint8_t* clamp,
                    const std::uint8_t* luma, PiconChromaRows chroma, int cw, std::uint8_t* out);

}  // namespace binsrv
