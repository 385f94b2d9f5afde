// The integer square root over 64-bit arguments, for shapes whose squared sizes may pass 2^31.
#pragma once

#include <cstdint>

namespace ctlkit::look {

std::int64_t IntSqrt64(std::int64_t n);

}  // namespace ctlkit::look
