// binsrv2's box averages: the graphics library's box reduction with other roundings for some N.
#pragma once

#include "zxr/kernels/box_reduce.h"

namespace binsrv {

// 24-bit: N = 2 floors without bias; N = 6 and 10 use multiply-shift forms that come out one
// less than the rounded mean when the biased sum is a multiple of N * N; every other N rounds.
std::uint8_t box_average_24(std::uint64_t sum, int factor);
// 32-bit: N = 2 floors without bias; every other N rounds.
std::uint8_t box_average_32(std::uint64_t sum, int factor);

}  // namespace binsrv
