/*
 * Builds and copies packed pictures of 3 bytes a pixel: a grey ground, a source resized by the
 * raster, a clipped copy of one picture into another, and the finished rows put into a target
 * record. Source rows are reached as top plus row times a signed stride, so a bottom-up picture
 * comes out top first. A buffer the raster makes is either copied and freed here or left with the
 * target record.
 */
#include "picon/picon_pictures.h"

#include <algorithm>
#include <cstring>

namespace rvx {

namespace {
constexpr std::uint8_t kGrey = 0x80;
}

Picture24 GreyPicture(int width, int height) {
  return {width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 3, kGrey)};
}

void Place(PictureRows source, Picture24* target, int x, int y) {
  for (int row = 0; row < source.height; ++row) {
    const int to_row = y + row;
    if (to_row < 0 || to_row >= target->height) continue;
    // Clips the columns, in source coordinates: with x = -3, a source 10 wide and a target 5 wide,
    // first is 3 and last is min(10, 8) = 8, so five pixels land at column 0.
    const int first = std::max(0, -x), last = std::min(source.width, target->width - x);
    if (first >= last) continue;
    std::memcpy(target->pixels.data() + (std::size_t(to_row) * std::size_t(target->width) + std::size_t(x + first)) * 3,
                source.top + std::ptrdiff_t(row) * source.stride + std::ptrdiff_t(first) * 3,
                std::size_t(last - first) * 3);
  }
}

bool Resize(IZXR* raster, PictureRows source, int width, int height, Picture24* out) {
  BYTE* bits = nullptr;
  if (FAILED(raster->ResizeImage24(source.top, &bits, LONG(source.stride), source.width, source.height, width, height,
                                   0)) ||
      bits == nullptr)
    return false;
  out->width = width;
  out->height = height;
  out->pixels.assign(bits, bits + std::size_t(width) * std::size_t(height) * 3);
  raster->FreeBuffer(bits);
  return true;
}

bool Deliver(IZXR* raster, const Picture24& picture, ZxrSurface* target) {
  if (target->bits == nullptr) {
    BYTE* bits = nullptr;
    if (FAILED(raster->CreateBuffer24(nullptr, &bits, 0, picture.width, picture.height, nullptr, 0)) ||
        bits == nullptr)
      return false;
    // The record keeps the raster's buffer, so it is not freed here. Width and height are left
    // alone and must already match the picture.
    target->bits = bits;
    target->stride = picture.width * 3;
  }
  const std::size_t row_bytes = std::size_t(picture.width) * 3;
  for (int row = 0; row < picture.height; ++row)
    std::memcpy(target->bits + std::ptrdiff_t(row) * target->stride, picture.pixels.data() + row * row_bytes,
                row_bytes);
  return true;
}

void ZeroTarget(ZxrSurface* target) {
  if (target->bits == nullptr) return;
  for (LONG row = 0; row < target->height; ++row)
    std::memset(target->bits + std::ptrdiff_t(row) * target->stride, 0, std::size_t(target->width) * 3);
}

}  // namespace rvx
