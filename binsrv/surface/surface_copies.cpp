// Copies, fills, tiles, the line, the marker frame, the hit test and the 24-to-32-bit conversion:
// all but the line are the graphics library's kernels.
#include "kernels/line.h"
#include "surface/bitmap_surface_object.h"
#include "surface/blocks.h"
#include "zxr/kernels/composite.h"
#include "zxr/kernels/fill.h"
#include "zxr/kernels/rect_list.h"
#include "zxr/kernels/tile.h"

namespace binsrv {

using zxr::Px24;
using zxr::Px32;
using zxr::Px8;

namespace {

// Gives the row copy a fixed signature over spans, so that copy<Px24> or copy<Px8> can be passed
// by name as a row function.
template <class Px>
void copy(std::span<const Px> s, std::span<Px> d) {
  zxr::copy_row<Px>(s, d);
}

// The tile's offsets and size from the block, the offsets reduced into the tile.
struct Tile {
  LONG x, y, width, height;
};
// For tiling, the block's step fields hold the tile's size and its fraction fields the starting
// offset, not scaling values. A stepX of 64 with a fractionX of 150 starts at column 22.
Tile block_tile(const BlitBlock& b) {
  const auto width = static_cast<LONG>(b.stepX), height = static_cast<LONG>(b.stepY);
  // Has to come before the remainders below, which would divide by zero for an empty tile.
  if (width <= 0 || height <= 0) return {0, 0, 0, 0};
  return {static_cast<LONG>(b.fractionX % b.stepX), static_cast<LONG>(b.fractionY % b.stepY), width, height};
}

}  // namespace

HRESULT BitmapSurface::Fill24(const BlitBlock* block) {
  if (block == nullptr) return E_POINTER;
  // The colour comes from the block's source field; its low byte is dropped, so this fill is
  // opaque.
  zxr::fill_24(block_destination<Px24>(*block), colour_pixel(block_colour(*block)));
  return S_OK;
}

HRESULT BitmapSurface::Fill32(DWORD value, BYTE* destination, LONG width, LONG height, LONG stride) {
  // Unlike Fill24, the value is passed on whole, with no byte dropped or reordered.
  zxr::fill_32(zxr::plane<Px32>(destination, stride, width, height), value);
  return S_OK;
}

HRESULT BitmapSurface::Blit24(const BlitBlock* block) { return block_rows<Px24, Px24>(block, copy<Px24>); }

HRESULT BitmapSurface::CopyBits8(const BYTE* source, BYTE* destination, LONG width, LONG height, LONG sourceStride,
                                 LONG destinationStride) {
  // There is no block to test here, so the pointers and sizes go on as given and the result is
  // S_OK.
  zxr::for_each_row(zxr::cplane<Px8>(source, sourceStride, width, height),
                    zxr::plane<Px8>(destination, destinationStride, width, height), copy<Px8>);
  return S_OK;
}

HRESULT BitmapSurface::AlphaBlit32(const BlitBlock* block) {
  return block_rows<Px32, Px24>(block, [this](auto s, auto d) { zxr::alpha_blit_row(*blend_, s, d); });
}

HRESULT BitmapSurface::ConvertRgb24ToArgb32(const BlitBlock* block) {
  return block_rows<Px24, Px32>(block, zxr::convert_row_24_to_argb32);
}

// Each piece goes through the object's own Blit24 or AlphaBlit32.
HRESULT BitmapSurface::TileBlit24(const BlitBlock* block) {
  if (block == nullptr) return E_POINTER;
  const Tile tile = block_tile(*block);
  zxr::tile_walk<Px24>(*block, tile.x, tile.y, tile.width, tile.height,
                       [this](zxr::ConstPlane<Px24> s, zxr::Plane<Px24> d) {
                         // The fraction and step fields are left out because a plain copy through
                         // block_rows reads only the pointers, strides and size.
                         const BlitBlock piece{reinterpret_cast<BYTE*>(d.base), static_cast<LONG>(d.stride), d.width,
                                               d.height, reinterpret_cast<const BYTE*>(s.base),
                                               static_cast<LONG>(s.stride)};
                         // The result can be ignored: block_rows fails only for a null block, and
                         // piece is a local.
                         Blit24(&piece);
                       });
  return S_OK;
}

HRESULT BitmapSurface::TileAlphaBlit32(const BlitBlock* block) {
  if (block == nullptr) return E_POINTER;
  const Tile tile = block_tile(*block);
  // The tile has 4-byte pixels and the destination 3-byte ones, so the two planes of a piece
  // differ in type and each keeps its own stride.
  zxr::tile_walk<Px32>(*block, tile.x, tile.y, tile.width, tile.height,
                       [this](zxr::ConstPlane<Px32> s, zxr::Plane<Px24> d) {
                         const BlitBlock piece{reinterpret_cast<BYTE*>(d.base), static_cast<LONG>(d.stride), d.width,
                                               d.height, reinterpret_cast<const BYTE*>(s.base),
                                               static_cast<LONG>(s.stride)};
                         AlphaBlit32(&piece);
                       });
  return S_OK;
}

HRESULT BitmapSurface::DrawLine24(BYTE* bits, LONG stride, LONG x0, LONG y0, LONG x1, LONG y1, DWORD colour) {
  // The colour is split as in BlendFill24: three bytes make the pixel, and the low byte goes along
  // as a separate argument.
  draw_line_24(bits, stride, x0, y0, x1, y1, colour_pixel(colour), static_cast<std::uint8_t>(colour));
  return S_OK;
}

HRESULT BitmapSurface::DrawFrame24(BYTE* bits, LONG stride, const RECT* rect) {
  if (rect == nullptr) return E_POINTER;
  zxr::highlight_frame_24(bits, stride, rect->left, rect->top, rect->right, rect->bottom);
  return S_OK;
}

// S_OK says only that the test ran; whether the point was hit is told through coverage. The first
// argument is not read, so it may be null.
HRESULT BitmapSurface::HitTestRect(const void*, LONG width, LONG height, LONG x, LONG y, DWORD* coverage) {
  if (coverage == nullptr) return E_POINTER;
  *coverage = zxr::hit_test_rect(width, height, x, y);
  return S_OK;
}

}  // namespace binsrv
