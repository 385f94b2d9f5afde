// IBitmapSurface: binsrv2's pixel kernels over caller-owned buffers, methods in slot order after
// IUnknown's three. An object runs one of two kernel tables, plain or "MMX", picked when it is
// made; where the tables give different bytes the method says so.
//
// Pixels: 24-bit blue, green, red; 32-bit alpha, blue, green, red with the colour premultiplied
// where the method composites; 8-bit masks (0 none, 255 full) and palette indices. A colour value
// holds the opacity in bits 0-7, blue in 8-15, green in 16-23 and red in 24-31. Strides are
// signed byte distances. Kernels check no arguments: a buffer covers every pixel the method
// names (some scalers read one pixel or row past the output's span, as each says); a width or
// height of 0 draws nothing. Records are in-memory arguments (never stored): pointers take their
// native size.
#pragma once

#include "binsrv/binsrv_ids.h"
#include "binsrv/binsrv_result.h"
#include "win/unknown.h"
#include "zxr/zxr_types.h"

// The block of most kernels, the graphics library's record: destination, its stride, output
// width and height, source (or a colour value in the low 32 bits), its stride, then x phase,
// y phase, x step, y step (0.32 fixed point for the scalers; tile offsets and size for the tile
// kernels; the box factor N in the x step for the box reductions).
using BlitBlock = ZxrBlitBlock;

// One trapezoid of a textured picture (the graphics library's span record): left and right
// edges (16.16, right exclusive), their steps per row, texture u and v at the left edge (16.16),
// their steps per row, texture (24-bit, pixel 0, 0), destination row (pixel 0 of the current
// row), the two strides, u and v steps per pixel, row count.
using BinSpanRecord = ZxrSpan;

// A gradient over width x height pixels: the current values of A, R, G, B at the first pixel of
// the current row, their x steps (after each pixel), the y steps of the current values and the
// y steps of the x steps (after each row). A colour channel's level is its value >> 23.
struct BinGradientRecord {
  LONG width;
  LONG height;
  LONG a, r, g, b;
  LONG stepA, stepR, stepG, stepB;
  LONG rowStepA, rowStepR, rowStepG, rowStepB;
  LONG rowStepOfStepA, rowStepOfStepR, rowStepOfStepG, rowStepOfStepB;
};
static_assert(sizeof(BinGradientRecord) == 18 * 4);

// A picture of the drawing surface: type 1 (24-bit) or 2 (32-bit), size, first byte of the top
// row and stride.
struct BinImageDescriptor {
  LONG type;
  SHORT width;
  SHORT height;
  BYTE* bits;
  LONG stride;
};

struct IBitmapSurface : IUnknown {
  // 3: bytes per pixel of the drawing buffers (3).
  virtual HRESULT GetPixelSize(LONG* size) = 0;
  // 4, 5: cover the destination with a 24-bit tile, or composite a 32-bit one; the source is the
  // tile's first pixel, x and y phase its offsets, x and y step its width and height.
  virtual HRESULT TileBlit24(const BlitBlock* block) = 0;
  virtual HRESULT TileAlphaBlit32(const BlitBlock* block) = 0;
  // 6: mixes the colour value (source word) into every pixel with its opacity. Plain table:
  // trunc(c * a / 255) + table[a][d]; MMX table: round(c * a / 255), blended so for the first
  // (width mod 8) pixels of a row and as min(255, d * (255 - a) / 256 + it) after them.
  virtual HRESULT BlendFill24(const BlitBlock* block) = 0;
  // 7: every pixel becomes the colour value's blue, green, red.
  virtual HRESULT Fill24(const BlitBlock* block) = 0;
  // 8, 9, 10: the gradient's levels written, its colour mixed in with A as opacity, or the pixels
  // darkened by A; each leaves the record advanced as the kernel describes.
  virtual HRESULT GradientFill24(BYTE* bits, LONG stride, BinGradientRecord* record) = 0;
  virtual HRESULT GradientBlend24(BYTE* bits, LONG stride, BinGradientRecord* record) = 0;
  virtual HRESULT ShadeRect24(BYTE* bits, LONG stride, BinGradientRecord* record) = 0;
  // 11-13: nearest reduction (the plain table takes a row's first pixel before stepping, the MMX
  // table after), linear reduction and bilinear enlargement.
  virtual HRESULT ShrinkBlit24(const BlitBlock* block) = 0;
  virtual HRESULT ShrinkLinear24(const BlitBlock* block) = 0;
  virtual HRESULT MagnifyLinear24(const BlitBlock* block) = 0;
  // 14: composites the premultiplied 32-bit source onto the 24-bit destination.
  virtual HRESULT AlphaBlit32(const BlitBlock* block) = 0;
  // 15: copies the 24-bit rectangle.
  virtual HRESULT Blit24(const BlitBlock* block) = 0;
  // 16: nearest enlargement sampled at the middle of each output pixel.
  virtual HRESULT MagnifyBlit24(const BlitBlock* block) = 0;
  // 17: N x N box average (N in the x step).
  virtual HRESULT ReduceByN24(const BlitBlock* block) = 0;
  // 18-21: reductions of one axis, linear or nearest.
  virtual HRESULT ShrinkWidthLinear24(const BlitBlock* block) = 0;
  virtual HRESULT ShrinkHeightLinear24(const BlitBlock* block) = 0;
  virtual HRESULT ShrinkWidthBlit24(const BlitBlock* block) = 0;
  virtual HRESULT ShrinkHeightBlit24(const BlitBlock* block) = 0;
  // 22, 23: cross-fades of the 24-bit source into the destination with opacity 0-255.
  virtual HRESULT BlendConst24(const BlitBlock* block, LONG opacity) = 0;
  virtual HRESULT BlendConstTable24(const BlitBlock* block, LONG opacity) = 0;
  // 24, 25: an 8-bit mask (the source) darkens each pixel, or mixes a colour value into it.
  virtual HRESULT DarkenByMask24(const BlitBlock* block) = 0;
  virtual HRESULT FillByMask24(const BlitBlock* block, DWORD colour) = 0;
  // 26: composites a 32-bit source with straight colour, scaled by a further opacity.
  virtual HRESULT AlphaBlitFaded32(const BlitBlock* block, LONG opacity) = 0;
  // 27: a line between two 16.16 points of the buffer whose row 0 starts at bits.
  virtual HRESULT DrawLine24(BYTE* bits, LONG stride, LONG x0, LONG y0, LONG x1, LONG y1, DWORD colour) = 0;
  // 28: the green marker frame around the rectangle (cyan over full green).
  virtual HRESULT DrawFrame24(BYTE* bits, LONG stride, const RECT* rect) = 0;
  // 29: one textured trapezoid, bilinear. The plain table updates the record (its row count
  // ends at 0); the MMX table leaves it.
  virtual HRESULT DrawTexturedSpans24(BinSpanRecord* span) = 0;
  // 30: cubic resampling, 24 to 24 bits; width and height are the output's, a scale is output
  // size / source size, offsets are 0.
  virtual HRESULT ResampleCubic24(const BYTE* source, BYTE* destination, LONG sourceStride,
                                  LONG destinationStride, LONG width, LONG height, float scaleX, float scaleY,
                                  float offsetX, float offsetY) = 0;
  // 31: the soft blur of a 32-bit picture: S_OK, S_FALSE for a horizontal size of 0, E_FAIL
  // when either size or either half is below 1.
  virtual HRESULT BoxBlur32(const BinImageDescriptor* source, const BinImageDescriptor* destination,
                            LONG horizontalSize, LONG verticalSize) = 0;
  // 32: 24-bit pixels to indices of the display palette's 224-colour grid (at most 1024 columns
  // of each row); the destination may be the source.
  virtual HRESULT ConvertRgb24ToPalette8(const BYTE* source, BYTE* destination, LONG width, LONG height,
                                         LONG sourceStride, LONG destinationStride) = 0;
  // 33: copies width bytes of each row.
  virtual HRESULT CopyBits8(const BYTE* source, BYTE* destination, LONG width, LONG height, LONG sourceStride,
                            LONG destinationStride) = 0;
  // 34: *coverage = 255 when 0 <= x < width and 0 <= y < height, else 0.
  virtual HRESULT HitTestRect(const void* ignored, LONG width, LONG height, LONG x, LONG y, DWORD* coverage) = 0;
  // 35: a new picture of the asked size in *newBits (rows of exactly 3 x new width bytes), or
  // null when both sizes are equal; BINSRV_E_OUTOFMEMORY (nothing written) when memory runs out,
  // E_INVALIDARG for a size below 1. The buffer comes from operator new and the caller frees it
  // with operator delete.
  virtual HRESULT ResizeImage24(const BYTE* source, BYTE** newBits, LONG sourceStride, LONG sourceWidth,
                                LONG sourceHeight, LONG newWidth, LONG newHeight, DWORD ignored) = 0;
  // 36: cubic resampling of a 32-bit source's colour bytes into 24-bit pixels.
  virtual HRESULT ResampleCubic32To24(const BYTE* source, BYTE* destination, LONG sourceStride,
                                      LONG destinationStride, LONG width, LONG height, float scaleX, float scaleY,
                                      float offsetX, float offsetY) = 0;
  // 37: every 32-bit pixel becomes value.
  virtual HRESULT Fill32(DWORD value, BYTE* destination, LONG width, LONG height, LONG stride) = 0;
  // 38: as ResizeImage24 for 32-bit pictures (rows of 4 x new width bytes, zero where nothing
  // is drawn); null also when either side keeps its size.
  virtual HRESULT ResizeImage32(const BYTE* source, BYTE** newBits, LONG sourceStride, LONG sourceWidth,
                                LONG sourceHeight, LONG newWidth, LONG newHeight, DWORD ignored) = 0;
  // 39-41: box average of 32-bit pixels; linear reduction and bilinear enlargement composited
  // over a 32-bit destination.
  virtual HRESULT ReduceByN32(const BlitBlock* block) = 0;
  virtual HRESULT ShrinkComposite32(const BlitBlock* block) = 0;
  virtual HRESULT MagnifyComposite32(const BlitBlock* block) = 0;
  // 42: cubic resampling of all four bytes of 32-bit pixels.
  virtual HRESULT ResampleCubic32(const BYTE* source, BYTE* destination, LONG sourceStride,
                                  LONG destinationStride, LONG width, LONG height, float scaleX, float scaleY,
                                  float offsetX, float offsetY) = 0;
  // 43: bilinear enlargement of a 24-bit source into 32-bit pixels with alpha 255.
  virtual HRESULT MagnifyLinear24To32(const BlitBlock* block) = 0;
  // 44: cubic resampling of a 24-bit source into 32-bit pixels with alpha 255.
  virtual HRESULT ResampleCubic24To32(const BYTE* source, BYTE* destination, LONG sourceStride,
                                      LONG destinationStride, LONG width, LONG height, float scaleX, float scaleY,
                                      float offsetX, float offsetY) = 0;
  // 45: each 24-bit source pixel becomes (255, blue, green, red).
  virtual HRESULT ConvertRgb24ToArgb32(const BlitBlock* block) = 0;
};
