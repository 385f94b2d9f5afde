// The integer square root: small arguments by comparison, the rest by Newton's iteration in
// integers, so no pixel loop touches floating point.
#include "look/int_sqrt.h"

#include "ctlkit/render24.h"

namespace ctlkit::look {

std::int64_t IntSqrt64(std::int64_t n) {
  if (n < 1) return 0;
  if (n < 64) {
    constexpr int kSquares[] = {1, 4, 9, 16, 25, 36, 49};
    int root = 0;
    for (int square : kSquares) {
      if (n >= square) ++root;
    }
    return root;
  }
  // From n / 2 the estimates fall until they reach the root; the first one that does not fall
  // any more ends the walk.
  std::int64_t estimate = n / 2;
  for (;;) {
    const std::int64_t next = (n / estimate + estimate) / 2;
    if (next >= estimate) return estimate;
    estimate = next;
  }
}

}  // namespace ctlkit::look

int IntSqrt(std::int32_t n) { return static_cast<int>(ctlkit::look::IntSqrt64(n)); }
