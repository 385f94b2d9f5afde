#pragma once
// Cropping and scaling of 24-bit pictures: a bilinear pass in 16.16 fixed point with 8-bit
// fractions, preceded by halving passes so that no pass shrinks by more than half.

#include <cstdint>

#include "pictures/picture_memory.h"
#include "pictures/placement.h"

namespace vireo {

// One bilinear pass. The first and last destination pixels of a line fall exactly on the first
// and last source pixels; rows are taken in memory order.
void BilinearScale24(const std::uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride,
                     std::uint8_t* destination, int destinationWidth, int destinationHeight,
                     int destinationStride);

// Halving passes while the destination is less than half the source on either side, then the
// final bilinear pass into the destination. False when a temporary cannot be allocated.
bool ScaleImage24(const std::uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride,
                  std::uint8_t* destination, int destinationWidth, int destinationHeight,
                  int destinationStride);

// Crops the picture to `rectangle` (rows counted from the top; none: no crop) and scales it by
// the factors. Within 0.0001 of 1 on both axes the cropped view is used in place. A picture that
// owns its memory (any kind but none) is given up either way, so the halving passes are made in
// that memory wherever they fit: only the scaled picture takes a new block. On failure the
// picture is freed and false returned.
bool CropAndScale24(Picture24& picture, const IntRect* rectangle, double scaleX, double scaleY);

}  // namespace vireo
