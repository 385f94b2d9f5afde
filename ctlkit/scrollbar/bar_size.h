// The scroll bars' length w and thickness h, whatever their orientation: the requested size, at
// least 40 long and 20 thick.
#pragma once

#include <algorithm>

#include "ctlkit/control_base.h"

namespace ctlkit {

inline SIZE BarSize(NorvControl& bar) {
  SIZE requested{};
  bar.NorvControl::GetSize(kSizeHandle, &requested);
  return SIZE{std::max<LONG>(requested.cx, 40), std::max<LONG>(requested.cy, 20)};
}

}  // namespace ctlkit
