#include "acquire/line_interpolation.h"

#include <algorithm>
#include <cstdint>

namespace fotrixp {

BYTE HalfwayLagrange(BYTE a, BYTE b, BYTE c, BYTE d) {
  const int sum = -4 * a + 36 * b + 36 * c - 4 * d;
  return BYTE(std::clamp(sum >> 6, 0, 255));
}

void InterpolateEveryOtherLine(FotrixRawFrame& store, int first, const std::function<void()>& progress) {
  const int count = store.line_count();
  if (first < 1 || first + 1 >= count) return;
  int last = first;
  while (last + 2 + 1 < count) last += 2;
  for (int s = first; s <= last; s += 2) {
    const int before = s - 1, after = s + 1;
    // Beyond the ends the nearest neighbour stands in for the one further out.
    const int far_before = s - 3 >= 0 ? s - 3 : before;
    const int far_after = s + 3 < count ? s + 3 : after;
    BYTE* luma = store.plane_a(s);
    const BYTE* a = store.plane_a(far_before);
    const BYTE* b = store.plane_a(before);
    const BYTE* c = store.plane_a(after);
    const BYTE* d = store.plane_a(far_after);
    for (int x = 0; x < kFotrixLineLength; ++x) luma[x] = HalfwayLagrange(a[x], b[x], c[x], d[x]);
    BYTE* chroma = store.plane_b(s);
    const BYTE* up = store.plane_b(before);
    const BYTE* down = store.plane_b(after);
    for (int x = 0; x < kFotrixLineLength; ++x)
      chroma[x] = BYTE(std::int8_t((std::int8_t(up[x]) + std::int8_t(down[x])) / 2));
    if (s != first && s != last && progress) progress();
  }
}

}  // namespace fotrixp
