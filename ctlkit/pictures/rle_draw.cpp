// Blending an alpha-encoded picture straight into a 24-bit bitmap, without a 32-bit copy.
#include <algorithm>
#include <cstdint>

#include "pictures/rle_codecs.h"
#include "pictures/rle_reader.h"

namespace ctlkit {
namespace {

// Moves a negative start on one side to the other side's start and shortens the span.
void ClipStart(std::int64_t& a, std::int64_t& b, std::int64_t& length) {
  // With a = -3, b = 0 and length 10 this leaves a = 0, b = 3 and length 7. The second test sees
  // the shifted `b`, so two negative starts are handled too. The length can drop below zero, which
  // the caller rejects.
  if (a < 0) {
    b -= a;
    length += a;
    a = 0;
  }
  if (b < 0) {
    a -= b;
    length += b;
    b = 0;
  }
}

BYTE Blend(BYTE destination, BYTE source, BYTE alpha) {
  const int d = destination;
  // Dividing by 256 keeps the result between the two values: 100 towards 200 at alpha 128 gives
  // 100 + (12800 >> 8) = 150.
  return BYTE(d + (((int(source) - d) * int(alpha)) >> 8));
}

}  // namespace

bool RleDrawAlpha(const Bits24& target, long dx, long dy, long sx, long sy, long width, long height,
                  const AlphaPicture& source) {
  const std::size_t stride = Stride24(target.width);
  if (stride == 0 || target.height < 1 || target.height > kMaxRlePictureSide) return false;
  // Requires `height` whole rows, the last with its padding; the pixel writes below rely on it.
  if (target.bits.size() / stride < std::size_t(target.height)) return false;
  if (source.width < 1 || source.height < 1 || source.width > kMaxRlePictureSide ||
      source.height > kMaxRlePictureSide) {
    return false;
  }
  // Widened to 64 bits so that shifting and subtracting extreme coordinates cannot overflow.
  std::int64_t x = dx, y = dy, u = sx, v = sy, w = width, h = height;
  ClipStart(x, u, w);
  ClipStart(y, v, h);
  w = std::min({w, std::int64_t(source.width) - u, std::int64_t(target.width) - x});
  h = std::min({h, std::int64_t(source.height) - v, std::int64_t(target.height) - y});
  if (w < 1 || h < 1) return false;

  // The stream has no row index, so reading starts at its first pixel and stops after the last row
  // needed. This limit is also why the visitor checks no lower edge.
  const std::size_t last = std::size_t(v + h) * std::size_t(source.width);
  ReadAlphaPixels(source.data, last, [&](std::size_t index, BYTE alpha, BYTE blue, BYTE green, BYTE red) {
    const std::int64_t column = std::int64_t(index % std::size_t(source.width)) - u;
    const std::int64_t row = std::int64_t(index / std::size_t(source.width)) - v;
    if (alpha == 0 || row < 0 || column < 0 || column >= w) return true;
    BYTE* pixel = target.bits.data() + std::size_t(y + row) * stride + std::size_t(x + column) * 3;
    // Opaque pixels are copied because Blend falls short at 255: 0 towards 255 would give 254.
    if (alpha == 255) {
      pixel[0] = blue;
      pixel[1] = green;
      pixel[2] = red;
    } else {
      pixel[0] = Blend(pixel[0], blue, alpha);
      pixel[1] = Blend(pixel[1], green, alpha);
      pixel[2] = Blend(pixel[2], red, alpha);
    }
    return true;
  });
  // Also reached when the data ends early; pixels it did not cover keep their old values.
  return true;
}

}  // namespace ctlkit
