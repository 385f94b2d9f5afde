// Lines rebuilt from their neighbours: when a colour acquisition ends with three passes of four,
// the lines of the missing pass are interpolated from the lines around them, every second table
// entry from `first`.
#pragma once

#include <functional>

#include "frame/raw_frame.h"

namespace fotrixp {

// The 4-point Lagrange kernel halfway between b and c: (-4 a + 36 b + 36 c - 4 d) / 64, limited
// to 0..255.
BYTE HalfwayLagrange(BYTE a, BYTE b, BYTE c, BYTE d);

// Replaces entry `s` of the store: luma by the kernel over the entries a, b, c, d, chroma by the
// mean of b and c (truncated towards zero).
void InterpolateLine(FotrixRawFrame& store, int s, int a, int b, int c, int d);

// Replaces the entries first, first + 2, ... of the store: luma by the kernel over the entries 3
// and 1 before and 1 and 3 after (an entry past either end takes the nearest existing one of the
// same parity), chroma by the mean of the entries just before and after (truncated towards
// zero). `progress` is called after each interpolated line but the first and the last.
void InterpolateEveryOtherLine(FotrixRawFrame& store, int first, const std::function<void()>& progress);

}  // namespace fotrixp
