// Buffers and whole-picture helpers of the drawing surface.
#include <cstring>

#include "draw/buffers.h"
#include "draw/draw_surface_object.h"
#include "zxr/kernels/copy_convert.h"

namespace binsrv {

namespace {

// Bytes per pixel of an image type, 0 for a type that is neither 24-bit (1) nor 32-bit (2).
LONG pixel_bytes(LONG type) { return type == 1 ? 3 : type == 2 ? 4 : 0; }

using Resampler = HRESULT (IBitmapSurface::*)(const BYTE*, BYTE*, LONG, LONG, LONG, LONG, float, float, float, float);

// The cubic resampler of a (source type, destination type) pair; both types are 1 or 2.
Resampler resampler(LONG sourceType, LONG destinationType) {
  // Any type other than 1 is taken as 2 here, so ResizeImage has to turn unknown types away before
  // it asks for a resampler.
  if (sourceType == 1) return destinationType == 1 ? &IBitmapSurface::ResampleCubic24 : &IBitmapSurface::ResampleCubic24To32;
  return destinationType == 1 ? &IBitmapSurface::ResampleCubic32To24 : &IBitmapSurface::ResampleCubic32;
}

}  // namespace

// The caller owns the block put in bits and gives it back through FreeBuffer. A failed allocation
// leaves bits null and returns E_FAIL, which ResizeImage and DuplicateImage turn into
// BINSRV_E_OUTOFMEMORY.
HRESULT DrawSurface::CreateBuffer(LONG width, LONG height, LONG bytesPerPixel, LONG* stride, BYTE** bits) {
  if (stride == nullptr || bits == nullptr) return E_POINTER;
  *bits = allocate_buffer(width, height, bytesPerPixel, *stride);
  return *bits != nullptr ? S_OK : E_FAIL;
}

HRESULT DrawSurface::FreeBuffer(BYTE* bits) {
  free_buffer(bits);
  return S_OK;
}

HRESULT DrawSurface::ResizeImage(const BinImageDescriptor* source, BinImageDescriptor* destination) {
  if (source == nullptr || destination == nullptr) return E_POINTER;
  if (surface_ == nullptr) return E_UNEXPECTED;
  const LONG outBytes = pixel_bytes(destination->type);
  if (outBytes == 0) return BINSRV_E_IMAGETYPE;
  // An unknown source type is no error: the call then only makes sure the destination has a
  // buffer, and the source's size and bits go unchecked.
  const bool sourceKnown = pixel_bytes(source->type) != 0;
  if (destination->width < 1 || destination->height < 1) return E_INVALIDARG;
  if (sourceKnown && (source->width < 1 || source->height < 1 || source->bits == nullptr)) return E_INVALIDARG;
  if (destination->bits == nullptr) {
    LONG stride = 0;
    if (CreateBuffer(destination->width, destination->height, outBytes, &stride, &destination->bits) != S_OK)
      return BINSRV_E_OUTOFMEMORY;
    destination->stride = destination->width * outBytes;
  }
  // This must come before the scales, since an unchecked source width or height could be zero. No
  // pixels are written on this path.
  if (!sourceKnown) return S_OK;
  // Scales are destination over source: 200 pixels resized to 50 give 0.25, and 50 to 200 give 4.
  const float scaleX = static_cast<float>(destination->width) / static_cast<float>(source->width);
  const float scaleY = static_cast<float>(destination->height) / static_cast<float>(source->height);
  (surface_->*resampler(source->type, destination->type))(source->bits, destination->bits, source->stride,
                                                          destination->stride, destination->width,
                                                          destination->height, scaleX, scaleY, 0.0f, 0.0f);
  return S_OK;
}

HRESULT DrawSurface::FlipImage24(BYTE* bits, LONG width, LONG height) {
  // With fewer than two rows there is nothing to swap, so this succeeds even when bits is null.
  if (width <= 0 || height < 2) return S_OK;
  if (bits == nullptr) return E_POINTER;
  // Rows are taken as packed, with no padding: a width of 5 means a step of 15 bytes, not 16.
  zxr::flip_rows(zxr::plane<zxr::Px24>(bits, std::ptrdiff_t{width} * 3, width, height));
  return S_OK;
}

HRESULT DrawSurface::DuplicateImage(const BinImageDescriptor* source, BinImageDescriptor* copy) {
  if (source == nullptr || copy == nullptr) return E_POINTER;
  const LONG bytes = pixel_bytes(source->type);
  if (bytes == 0) return BINSRV_E_IMAGETYPE;
  if (source->width < 0 || source->height < 0 || (source->bits == nullptr && source->width > 0 && source->height > 0))
    return E_INVALIDARG;
  // Working on a local descriptor leaves the caller's copy untouched if the allocation fails.
  BinImageDescriptor made = *source;
  if (CreateBuffer(source->width, source->height, bytes, &made.stride, &made.bits) != S_OK) return BINSRV_E_OUTOFMEMORY;
  const std::size_t rowBytes = static_cast<std::size_t>(source->width) * static_cast<std::size_t>(bytes);
  for (LONG y = 0; y < source->height; ++y) {
    // Each side steps by its own stride and only pixel bytes are copied: a 24-bit row 5 wide moves
    // 15 bytes, whatever padding follows. The offsets are computed as ptrdiff_t so that tall
    // images do not overflow a 32-bit LONG on 64-bit builds.
    std::memcpy(made.bits + std::ptrdiff_t{y} * made.stride, source->bits + std::ptrdiff_t{y} * source->stride, rowBytes);
  }
  *copy = made;
  return S_OK;
}

}  // namespace binsrv
