/*
 * Rebuilds luma from four lines and chroma from two. InterpolateEveryOtherLine picks the
 * neighbours and InterpolateLine combines them.
 */
#include "acquire/line_interpolation.h"

#include <algorithm>
#include <cstdint>

namespace fotrixp {

BYTE HalfwayLagrange(BYTE a, BYTE b, BYTE c, BYTE d) {
  const int sum = -4 * a + 36 * b + 36 * c - 4 * d;
  // The negative outer weights can overshoot: 0, 255, 255, 0 gives 286, which is limited to 255.
  return BYTE(std::clamp(sum >> 6, 0, 255));
}

void InterpolateLine(FotrixRawFrame& store, int s, int a, int b, int c, int d) {
  BYTE* luma = store.plane_a(s);
  const BYTE *pa = store.plane_a(a), *pb = store.plane_a(b), *pc = store.plane_a(c), *pd = store.plane_a(d);
  for (int x = 0; x < kFotrixLineLength; ++x) luma[x] = HalfwayLagrange(pa[x], pb[x], pc[x], pd[x]);
  BYTE* chroma = store.plane_b(s);
  const BYTE *up = store.plane_b(b), *down = store.plane_b(c);
  for (int x = 0; x < kFotrixLineLength; ++x)
    chroma[x] = BYTE(std::int8_t((std::int8_t(up[x]) + std::int8_t(down[x])) / 2));
}

void InterpolateEveryOtherLine(FotrixRawFrame& store, int first, const std::function<void()>& progress) {
  const int count = store.line_count();
  if (first < 1 || first + 1 >= count) return;
  // The last entry replaced must still have one after it: with 8 entries and first = 1 it is 5,
  // and entry 7 stays as it is.
  int last = first;
  while (last + 2 + 1 < count) last += 2;
  for (int s = first; s <= last; s += 2) {
    const int before = s - 1, after = s + 1;
    // Beyond the ends the nearest neighbour stands in for the one further out.
    const int far_before = s - 3 >= 0 ? s - 3 : before;
    const int far_after = s + 3 < count ? s + 3 : after;
    // All sources have the other parity, so no interpolated line feeds another.
    InterpolateLine(store, s, far_before, before, after, far_after);
    if (s != first && s != last && progress) progress();
  }
}

}  // namespace fotrixp
