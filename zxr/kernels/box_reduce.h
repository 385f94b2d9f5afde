// Integer box reduction: each output byte is the rounded mean of an N x N block of source
// bytes, (sum + N*N/2) / (N*N).
#pragma once

#include "pixel.h"

namespace zxr {

void reduce_box_24(ConstPlane<Px24> src, Plane<Px24> dst, int factor);
void reduce_box_32(ConstPlane<Px32> src, Plane<Px32> dst, int factor);

}  // namespace zxr
