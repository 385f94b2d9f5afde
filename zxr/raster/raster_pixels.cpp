// Unscaled copies, conversions and compositing: each operation lays planes over its arguments
// and runs a row kernel over them.
#include <algorithm>

#include "zxr/kernels/composite.h"
#include "zxr/kernels/copy_convert.h"
#include "zxr_raster.h"

namespace zxr {

namespace {

// Copies, converts and composites bitmaps pixel for pixel, without scaling. Methods taking loose
// arguments go straight to the row helper, and those taking a block pass through a null check
// first; both end in one loop that gives matching source and destination rows to a kernel. The
// template arguments fix the pixel sizes, so they must agree with the kernel and with the real
// layout of the bits. The alpha and mask operations also read the shared table_, which must be set
// before they run. DrawImage sits on top: it clips two rectangles, builds a block and picks one of
// the block methods by format.
template <class S, class D, class RowFn>
HRESULT rows(const BYTE* source, BYTE* destination, LONG width, LONG height, LONG sourceStride,
             LONG destinationStride, RowFn&& fn) {
  for_each_row(cplane<S>(source, sourceStride, width, height), plane<D>(destination, destinationStride, width, height),
               fn);
  return 0;
}

// The null test has to come before the fields are read. Strides are in bytes, width and height in
// pixels.
template <class S, class D, class RowFn>
HRESULT block_rows(const ZxrBlitBlock* b, RowFn&& fn) {
  if (b == nullptr) return E_POINTER;
  return rows<S, D>(b->source, b->destination, b->width, b->height, b->sourceStride, b->destinationStride, fn);
}

// Gives the copy kernel a plain two-span signature, so that it can be passed as a row function
// like the converters.
template <class Px>
void copy(std::span<const Px> s, std::span<Px> d) {
  copy_row<Px>(s, d);
}

}  // namespace

HRESULT ZxrRaster::CopyBits24(const BYTE* source, BYTE* destination, LONG width, LONG height, LONG sourceStride,
                              LONG destinationStride) {
  return rows<Px24, Px24>(source, destination, width, height, sourceStride, destinationStride, copy<Px24>);
}

HRESULT ZxrRaster::CopyBits8(const BYTE* source, BYTE* destination, LONG width, LONG height, LONG sourceStride,
                             LONG destinationStride) {
  return rows<Px8, Px8>(source, destination, width, height, sourceStride, destinationStride, copy<Px8>);
}

HRESULT ZxrRaster::Blit24(const ZxrBlitBlock* block) { return block_rows<Px24, Px24>(block, copy<Px24>); }

// The stride is taken as exactly width * 3, so rows must be packed. At width 5 a row is 15 bytes;
// a bitmap padded to 16 would drift by one byte per row.
HRESULT ZxrRaster::FlipBits24(BYTE* bits, LONG width, LONG height) {
  flip_rows(plane<Px24>(bits, static_cast<std::ptrdiff_t>(width) * 3, width, height));
  return 0;
}

HRESULT ZxrRaster::ConvertRgb24ToRgb32(const BYTE* source, BYTE* destination, LONG width, LONG height,
                                       LONG sourceStride, LONG destinationStride) {
  return rows<Px24, Px32>(source, destination, width, height, sourceStride, destinationStride,
                          convert_row_24_to_32screen);
}

HRESULT ZxrRaster::ConvertRgb24ToRgb565(const BYTE* source, BYTE* destination, LONG width, LONG height,
                                        LONG sourceStride, LONG destinationStride) {
  return rows<Px24, Px16>(source, destination, width, height, sourceStride, destinationStride,
                          convert_row_24_to_565);
}

// The destination is 16 bits per pixel as in the 565 conversion, but with five bits per channel,
// so the two outputs are not interchangeable.
HRESULT ZxrRaster::ConvertRgb24ToRgb16(const BYTE* source, BYTE* destination, LONG width, LONG height,
                                       LONG sourceStride, LONG destinationStride) {
  return rows<Px24, Px16>(source, destination, width, height, sourceStride, destinationStride,
                          convert_row_24_to_555);
}

HRESULT ZxrRaster::ConvertRgb24ToArgb32(const ZxrBlitBlock* block) {
  return block_rows<Px24, Px32>(block, convert_row_24_to_argb32);
}

HRESULT ZxrRaster::ConvertRgb565ToRgb24(const ZxrBlitBlock* block) {
  return block_rows<Px16, Px24>(block, convert_row_565_to_24);
}

// The source has four bytes per pixel and the destination three, so the result carries no alpha.
// The lambda exists to pass table_ to the kernel.
HRESULT ZxrRaster::AlphaBlit32(const ZxrBlitBlock* block) {
  return block_rows<Px32, Px24>(block, [this](auto s, auto d) { alpha_blit_row(*table_, s, d); });
}

HRESULT ZxrRaster::BlitAlpha32To32(const ZxrBlitBlock* block) {
  return block_rows<Px32, Px32>(block, [this](auto s, auto d) { blit_alpha_32_to_32_row(*table_, s, d); });
}

HRESULT ZxrRaster::MergeMaxAlpha32(const ZxrBlitBlock* block) {
  return block_rows<Px32, Px32>(block, merge_max_alpha_row);
}

// The source is a mask of one byte per pixel, so its stride is independent of the 24-bit
// destination's.
HRESULT ZxrRaster::DarkenByMask24(const ZxrBlitBlock* block) {
  return block_rows<Px8, Px24>(block, [this](auto s, auto d) { darken_by_mask_row(*table_, s, d); });
}

HRESULT ZxrRaster::BlendColourByMask24(const ZxrBlitBlock* block, const DWORD* colourTable) {
  if (colourTable == nullptr) return E_POINTER;
  // The kernel sees the table as bytes. On little-endian Windows the low byte of each DWORD comes
  // first.
  const auto* colours = reinterpret_cast<const std::uint8_t*>(colourTable);
  return block_rows<Px8, Px24>(block,
                               [this, colours](auto s, auto d) { blend_colour_by_mask_row(*table_, s, colours, d); });
}

namespace {

// Zero marks a format that DrawImage has no blit for.
int bytes_per_pixel(LONG format) { return format == ZXR_FORMAT_RGB24 ? 3 : format == ZXR_FORMAT_ARGB32 ? 4 : 0; }

// Shrinks the pair of rectangles by the same amounts until both lie inside their surfaces.
void clip_pair(RECT& s, RECT& d, const ZxrSurface& src, const ZxrSurface& dst) {
  // Moves both leading edges by the larger overhang. With a = -5, b = -2 and limits of 0 the shift
  // is 5, giving 0 and 3.
  auto cut_front = [](LONG& a, LONG& b, LONG limitA, LONG limitB) {
    const LONG shift = std::max<LONG>({0, limitA - a, limitB - b});
    a += shift;
    b += shift;
  };
  // The same for trailing edges: a = 110 against 100 and b = 60 against 55 shifts both by 10,
  // giving 100 and 50.
  auto cut_back = [](LONG& a, LONG& b, LONG limitA, LONG limitB) {
    const LONG shift = std::max<LONG>({0, a - limitA, b - limitB});
    a -= shift;
    b -= shift;
  };
  // Both rectangles lose the same amount at each edge, so they stay equal in size. If they miss a
  // surface altogether, right may end up at or before left, which the caller must test.
  cut_front(s.left, d.left, 0, 0);
  cut_front(s.top, d.top, 0, 0);
  cut_back(s.right, d.right, src.width, dst.width);
  cut_back(s.bottom, d.bottom, src.height, dst.height);
}

}  // namespace

// All four pointers are read without a check, so none may be null.
HRESULT ZxrRaster::DrawImage(const ZxrSurface* source, const ZxrSurface* destination, const RECT* sourceRect,
                             const RECT* destinationRect) {
  RECT s = *sourceRect, d = *destinationRect;
  // Sizes must match because the blits below do not scale.
  if (s.right - s.left != d.right - d.left || s.bottom - s.top != d.bottom - d.top) return ZXR_FAILED;
  // Formats 3 to 11 are an error, whereas other formats without a known pixel size return 0 below
  // with nothing drawn.
  const auto in_range = [](LONG f) { return f >= 3 && f <= 11; };
  if (in_range(source->format) || in_range(destination->format)) return ZXR_FAILED;
  const int sb = bytes_per_pixel(source->format), db = bytes_per_pixel(destination->format);
  if (sb == 0 || db == 0) return 0;
  // Only the part of the rectangles that lies inside both surfaces is drawn.
  clip_pair(s, d, *source, *destination);
  // Nothing visible is left after clipping; that counts as success.
  if (s.right <= s.left || s.bottom <= s.top) return 0;
  ZxrBlitBlock block{};
  // The block starts at the first visible pixel: d.left = 10 in a 24-bit surface skips 30 bytes of
  // the row.
  block.destination = destination->bits + static_cast<std::ptrdiff_t>(d.top) * destination->stride + d.left * db;
  block.destinationStride = destination->stride;
  // Taking the size from d is enough, since s has the same size after clipping.
  block.width = d.right - d.left;
  block.height = d.bottom - d.top;
  block.source = source->bits + static_cast<std::ptrdiff_t>(s.top) * source->stride + s.left * sb;
  block.sourceStride = source->stride;
  if (sb == 3 && db == 3) return Blit24(&block);
  if (sb == 3 && db == 4) return ConvertRgb24ToArgb32(&block);
  if (sb == 4 && db == 3) return AlphaBlit32(&block);
  // Only 4 to 4 bytes remains, because both sizes are 3 or 4 by now.
  return BlitAlpha32To32(&block);
}

}  // namespace zxr
