// Bilinear colour gradients over rectangles of a 24-bit buffer, in 9.23 fixed point.
#pragma once

#include <cstdint>

#include "zxr/kernels/pixel.h"
#include "zxr/kernels/tables.h"
#include "zxr/zxr_elements.h"

namespace zxr {

// The four corners are reached exactly: values step by (far corner - near corner) / (n - 1)
// over a side of n pixels, and a stored value is its accumulator rounded to the nearest unit.
// A record wholly outside the clip (touching counts as inside) or clipped to nothing draws
// nothing. `bits` addresses pixel (0, 0) of the buffer.
//
// Opaque: blue, green and red come from the corners' colour bytes (alpha ignored).
void gradient_rect_24(std::uint8_t* bits, std::ptrdiff_t stride, const ZxrGradientRecord& record,
                      const RECT& clip);
// Blended: corner values all below 256 are darkening levels L (channel = table[L][channel]);
// otherwise alpha and colour are interpolated and channel += ((colour - channel) * alpha) / 256.
void blend_gradient_rect_24(const BlendTable& t, std::uint8_t* bits, std::ptrdiff_t stride,
                            const ZxrGradientRecord& record, const RECT& clip);

}  // namespace zxr
