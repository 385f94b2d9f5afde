// Integer box reduction: each output byte is the mean of an N x N block of source bytes, the
// block of output pixel (i, j) starting at source column i * N and row j * N.
#pragma once

#include <cstdint>

#include "zxr/kernels/pixel.h"

namespace zxr {

// The mean of one output byte from the sum of its N x N source bytes.
using BoxAverage = std::uint8_t (*)(std::uint64_t sum, int factor);

// (sum + N*N/2) / (N*N): the rounded mean.
std::uint8_t rounded_box_average(std::uint64_t sum, int factor);

void reduce_box_24(ConstPlane<Px24> src, Plane<Px24> dst, int factor, BoxAverage average = rounded_box_average);
void reduce_box_32(ConstPlane<Px32> src, Plane<Px32> dst, int factor, BoxAverage average = rounded_box_average);

}  // namespace zxr
