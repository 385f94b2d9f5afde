// Plain rectangle arithmetic of the display window (right and bottom exclusive).
#pragma once

#include <algorithm>

#include "win/types.h"

namespace binsrv {

inline RECT intersect(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}
inline bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace binsrv
