// Buffer operations: allocation, copying in from caller pictures, copies and resampling of
// whole surfaces.
#include <algorithm>
#include <cstring>

#include "kernels/buffers.h"
#include "zxr/kernels/copy_convert.h"
#include "zxr/kernels/resample_cubic.h"
#include "zxr_raster.h"

namespace zxr {

namespace {

// Where copying starts in a source and how far apart its rows are. Rows are `stride` apart in
// both orders; a bottom-up source is read from its last row (of the copied area) upwards. The
// rectangle's top-left pixel sits `top` rows and `left` pixels into the source.
struct SourceWalk {
  const BYTE* first;
  std::ptrdiff_t step;
};

SourceWalk source_walk(const BYTE* source, LONG stride, int bytesPerPixel, const RECT* rect, int height,
                       DWORD flags) {
  const BYTE* first = source;
  if (rect != nullptr) {
    first += static_cast<std::ptrdiff_t>(rect->top) * stride + static_cast<std::ptrdiff_t>(rect->left) * bytesPerPixel;
  }
  if (flags & 1) return {first + static_cast<std::ptrdiff_t>(height - 1) * stride, -static_cast<std::ptrdiff_t>(stride)};
  return {first, stride};
}

struct Size {
  LONG width;
  LONG height;
};

Size buffer_size(LONG width, LONG height, const RECT* rect) {
  if (rect != nullptr) return {rect->right - rect->left, rect->bottom - rect->top};
  return {width, height};
}

// Premultiplies a colour byte by an alpha that is raised to 255 above 250.
inline std::uint8_t opaque_alpha(std::uint8_t a) { return a > 250 ? 255 : a; }
inline std::uint8_t premultiply(std::uint8_t c, std::uint8_t a) { return static_cast<std::uint8_t>(c * a / 255); }

// A new buffer of the rectangle's (or the whole picture's) size, with the source's pixels
// copied in as they are when there is a source.
template <class Px>
HRESULT create_copied_buffer(const BYTE* source, BYTE** bits, LONG sourceStride, LONG width, LONG height,
                             const RECT* rect, DWORD flags) {
  const Size size = buffer_size(width, height, rect);
  BYTE* buffer = alloc_buffer(size.width, size.height, sizeof(Px));
  if (buffer == nullptr) return ZXR_FAILED;
  if (source != nullptr && size.width > 0 && size.height > 0) {
    const SourceWalk walk = source_walk(source, sourceStride, sizeof(Px), rect, size.height, flags);
    copy_plane(cplane<Px>(walk.first, walk.step, size.width, size.height),
               plane<Px>(buffer, size.width * static_cast<LONG>(sizeof(Px)), size.width, size.height));
  }
  *bits = buffer;
  return 0;
}

}  // namespace

HRESULT ZxrRaster::CreateBuffer24(const BYTE* source, BYTE** bits, LONG sourceStride, LONG width, LONG height,
                                  const RECT* rect, DWORD flags) {
  return create_copied_buffer<Px24>(source, bits, sourceStride, width, height, rect, flags);
}

HRESULT ZxrRaster::CreateBuffer32(const BYTE* source, BYTE** bits, LONG sourceStride, LONG width, LONG height,
                                  const RECT* rect, DWORD flags) {
  const Size size = buffer_size(width, height, rect);
  BYTE* buffer = alloc_buffer(size.width, size.height, 4);
  if (buffer == nullptr) return ZXR_E_OUTOFMEMORY;
  if (source != nullptr && size.width > 0 && size.height > 0) {
    const SourceWalk walk = source_walk(source, sourceStride, 4, rect, size.height, flags);
    for (LONG y = 0; y < size.height; ++y) {
      const BYTE* in = walk.first + y * walk.step;
      BYTE* out = buffer + static_cast<std::ptrdiff_t>(y) * size.width * 4;
      for (LONG x = 0; x < size.width; ++x, in += 4, out += 4) {
        // Source bytes blue, green, red, alpha; the buffer keeps alpha first.
        const std::uint8_t a = opaque_alpha(in[3]);
        out[0] = a;
        out[1] = premultiply(in[0], a);
        out[2] = premultiply(in[1], a);
        out[3] = premultiply(in[2], a);
      }
    }
  }
  *bits = buffer;
  return 0;
}

HRESULT ZxrRaster::CreateBuffer16(const BYTE* source, BYTE** bits, LONG sourceStride, LONG width, LONG height,
                                  const RECT* rect, DWORD flags) {
  return create_copied_buffer<Px16>(source, bits, sourceStride, width, height, rect, flags);
}

HRESULT ZxrRaster::CreateBuffer32FromRgbAndMask(const BYTE* colour, const BYTE* mask, BYTE** bits,
                                                LONG colourStride, LONG maskStride, LONG width, LONG height,
                                                const RECT* rect, DWORD flags) {
  const Size size = buffer_size(width, height, rect);
  BYTE* buffer = alloc_buffer(size.width, size.height, 4);
  if (buffer == nullptr) return ZXR_E_OUTOFMEMORY;
  // Without both sources the picture stays fully transparent (the buffer comes zeroed).
  if (colour != nullptr && mask != nullptr && size.width > 0 && size.height > 0) {
    const SourceWalk c = source_walk(colour, colourStride, 3, rect, size.height, flags);
    const SourceWalk m = source_walk(mask, maskStride, 1, rect, size.height, flags);
    for (LONG y = 0; y < size.height; ++y) {
      const BYTE* in = c.first + y * c.step;
      const BYTE* level = m.first + y * m.step;
      BYTE* out = buffer + static_cast<std::ptrdiff_t>(y) * size.width * 4;
      for (LONG x = 0; x < size.width; ++x, in += 3, out += 4) {
        const std::uint8_t a = opaque_alpha(level[x]);
        out[0] = a;
        out[1] = premultiply(in[0], a);
        out[2] = premultiply(in[1], a);
        out[3] = premultiply(in[2], a);
      }
    }
  }
  *bits = buffer;
  return 0;
}

HRESULT ZxrRaster::AllocBuffer(const void*, BYTE** bits, LONG, LONG width, LONG height, const RECT* rect, DWORD) {
  const Size size = buffer_size(width, height, rect);
  BYTE* buffer = alloc_buffer(size.width, size.height, 1);
  if (buffer == nullptr) return ZXR_FAILED;
  *bits = buffer;
  return 0;
}

HRESULT ZxrRaster::FreeBuffer(BYTE* bits) {
  free_buffer(bits);
  return 0;
}

HRESULT ZxrRaster::FreeBuffer32(BYTE* bits) { return FreeBuffer(bits); }

HRESULT ZxrRaster::CopyBuffer(const ZxrSurface* source, ZxrSurface* copy) {
  *copy = *source;
  const int bpp = source->format == ZXR_FORMAT_RGB24 ? 3 : source->format == ZXR_FORMAT_ARGB32 ? 4 : 0;
  if (bpp == 0) return ZXR_E_FORMAT;
  BYTE* buffer = alloc_buffer(source->width, source->height, bpp);
  if (buffer == nullptr) return ZXR_E_OUTOFMEMORY;
  // The copy is packed; a source row is read over its own stride.
  if (source->width > 0 && source->height > 0) {
    for (LONG y = 0; y < source->height; ++y) {
      std::memcpy(buffer + static_cast<std::ptrdiff_t>(y) * source->width * bpp,
                  source->bits + static_cast<std::ptrdiff_t>(y) * source->stride,
                  static_cast<std::size_t>(source->width) * static_cast<std::size_t>(bpp));
    }
  }
  copy->bits = buffer;
  copy->stride = source->width * bpp;
  return 0;
}

HRESULT ZxrRaster::ResampleBuffer(const ZxrSurface* source, ZxrSurface* destination) {
  if (destination->stride == 0) {
    // No target picture given: the target becomes a copy of the source (then resampled at
    // scale 1, which the cubic weights reproduce exactly).
    const HRESULT hr = CopyBuffer(source, destination);
    if (hr != 0) return hr;
  }
  if (source->width <= 0 || source->height <= 0) return 0;
  const float scaleX = static_cast<float>(destination->width) / static_cast<float>(source->width);
  const float scaleY = static_cast<float>(destination->height) / static_cast<float>(source->height);
  if (destination->format != ZXR_FORMAT_RGB24 && destination->format != ZXR_FORMAT_ARGB32) return ZXR_E_FORMAT;
  const int bpp = destination->format == ZXR_FORMAT_RGB24 ? 3 : 4;
  if (destination->bits == nullptr) {
    BYTE* buffer = alloc_buffer(destination->width, destination->height, bpp);
    if (buffer == nullptr) return ZXR_E_OUTOFMEMORY;
    destination->bits = buffer;
    destination->stride = destination->width * bpp;
  }
  const CubicJob job{source->bits, destination->bits, source->stride, destination->stride,
                     destination->width, destination->height, scaleX, scaleY, 0.0f, 0.0f};
  const bool from24 = source->format == ZXR_FORMAT_RGB24, from32 = source->format == ZXR_FORMAT_ARGB32;
  if (bpp == 3 && from24) resample_cubic_24(job);
  else if (bpp == 3 && from32) resample_cubic_24c(job);
  else if (bpp == 4 && from24) resample_cubic_24b(job);
  else if (bpp == 4 && from32) resample_cubic_32(job);
  return 0;
}

}  // namespace zxr
