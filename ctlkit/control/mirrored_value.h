// The value a control shows when it follows another mirrored: minimum + maximum - value of the
// source (its attributes 15 and 16 and GetInt), worked out in 64 bits and held to 32.
#pragma once

#include <cstdint>

#include "ctlkit/control.h"

namespace ctlkit {

inline long MirroredValue(INorvControl* source) {
  std::int32_t maximum = 0, minimum = 0;
  source->GetAttribute(15, &maximum);
  source->GetAttribute(16, &minimum);
  const std::int64_t mirrored = std::int64_t(maximum) + minimum - source->GetInt();
  return long(mirrored < INT32_MIN ? INT32_MIN : mirrored > INT32_MAX ? INT32_MAX : mirrored);
}

}  // namespace ctlkit
