// Translucent fills, gradients, cross-fades and mask and faded compositing.
#include "kernels/blend.h"
#include "kernels/gradient_record.h"
#include "surface/bitmap_surface_object.h"
#include "surface/blocks.h"
#include "zxr/kernels/composite.h"
#include "zxr/kernels/fill.h"
#include "zxr/kernels/filters.h"

namespace binsrv {

using zxr::Px24;
using zxr::Px32;
using zxr::Px8;

HRESULT BitmapSurface::BlendFill24(const BlitBlock* block) {
  if (block == nullptr) return E_POINTER;
  // The source field is a number here, not an address. With 0x11223380, blue is 0x33, green 0x22
  // and red 0x11, and the low byte 0x80 goes to the kernel as a separate argument.
  const DWORD colour = block_colour(*block);
  // The MMX table premultiplies by rounding and blends the groups of eight with its wide form.
  const zxr::BlendFillRule rule{.roundedColour = table_ == KernelTable::mmx, .wideGroups = table_ == KernelTable::mmx};
  zxr::blend_fill_24(*blend_, block_destination<Px24>(*block), colour_pixel(colour), static_cast<std::uint8_t>(colour),
                     rule);
  return S_OK;
}

HRESULT BitmapSurface::GradientFill24(BYTE* bits, LONG stride, BinGradientRecord* record) {
  if (record == nullptr) return E_POINTER;
  // Only the record is tested for null; bits and stride go on as given, here and in the two
  // methods below.
  gradient_fill_24(bits, stride, *record);
  return S_OK;
}

HRESULT BitmapSurface::GradientBlend24(BYTE* bits, LONG stride, BinGradientRecord* record) {
  if (record == nullptr) return E_POINTER;
  gradient_blend_24(bits, stride, *record);
  return S_OK;
}

HRESULT BitmapSurface::ShadeRect24(BYTE* bits, LONG stride, BinGradientRecord* record) {
  if (record == nullptr) return E_POINTER;
  shade_rect_24(*blend_, bits, stride, *record);
  return S_OK;
}

HRESULT BitmapSurface::BlendConst24(const BlitBlock* block, LONG opacity) {
  // The MMX table's (s * a + d * (255 - a)) >> 8 is the library's cross-fade at level 255 - a.
  if (table_ == KernelTable::mmx) {
    // Only the low byte of opacity counts: 64 gives level 191, and 256 acts like 0. The plain path
    // below hands the whole value to its row function.
    const auto level = static_cast<std::uint8_t>(255 - (opacity & 0xFF));
    return block_rows<Px24, Px24>(block, [level](auto s, auto d) { zxr::cross_fade_row_24(s, d, level); });
  }
  return block_rows<Px24, Px24>(block, [opacity](auto s, auto d) { blend_const_row(s, d, opacity); });
}

HRESULT BitmapSurface::BlendConstTable24(const BlitBlock* block, LONG opacity) {
  // Under the MMX table both constant blends are one operation, and the blend table plays no part.
  // A null block is still caught, by block_rows.
  if (table_ == KernelTable::mmx) return BlendConst24(block, opacity);
  return block_rows<Px24, Px24>(block, [this, opacity](auto s, auto d) { blend_const_table_row(*blend_, s, d, opacity); });
}

HRESULT BitmapSurface::DarkenByMask24(const BlitBlock* block) {
  return block_rows<Px8, Px24>(block, [this](auto s, auto d) { zxr::darken_by_mask_row(*blend_, s, d); });
}

// The low byte of the colour has no effect: the test for black masks it off, so 0x000000FF is
// black too, and colour_pixel drops it.
HRESULT BitmapSurface::FillByMask24(const BlitBlock* block, DWORD colour) {
  // Black is drawn as darkening, through the object's own DarkenByMask24.
  if ((colour & 0xFFFFFF00u) == 0) return DarkenByMask24(block);
  const Px24 c = colour_pixel(colour);
  return block_rows<Px8, Px24>(block, [c](auto s, auto d) { fill_by_mask_row(s, d, c); });
}

HRESULT BitmapSurface::AlphaBlitFaded32(const BlitBlock* block, LONG opacity) {
  // One row function serves both kernel tables, and opacity reaches it without masking or
  // clamping.
  return block_rows<Px32, Px24>(block, [opacity](auto s, auto d) { alpha_blit_faded_row(s, d, opacity); });
}

}  // namespace binsrv
