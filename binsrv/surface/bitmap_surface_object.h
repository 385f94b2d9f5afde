// BitmapSurface: binsrv2's kernel object. A thin dispatcher: each method lays planes over its
// arguments and runs a kernel of binsrv/kernels or of the graphics library's shared kernels.
// The object keeps its reference count, the shared blend table and which of the two kernel
// tables it runs (the plain one, or the "MMX" one whose BlendFill24, ShrinkBlit24,
// ShrinkLinear24, MagnifyLinear24, ShrinkHeightLinear24, BlendConst24, BlendConstTable24 and
// DrawTexturedSpans24 give other bytes; the table's other MMX entries give the plain bytes).
// Resizing calls the scalers through the object's own methods, so it follows the table too.
#pragma once

#include <atomic>

#include "binsrv/bitmap_surface.h"
#include "kernels/linear_scale.h"
#include "zxr/kernels/tables.h"

namespace binsrv {

class BitmapSurface final : public IBitmapSurface {
 public:
  // The class's creator: an object of the table the server's MMX flag names, with reference
  // count 0; null when memory or the blend table cannot be had.
  static IUnknown* Make();
  // The same with a table chosen by the caller.
  static BitmapSurface* Make(KernelTable table);

  KernelTable table() const { return table_; }
  const zxr::BlendTable* blend_table() const { return blend_; }

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetPixelSize(LONG* size) override;
  HRESULT TileBlit24(const BlitBlock* block) override;
  HRESULT TileAlphaBlit32(const BlitBlock* block) override;
  HRESULT BlendFill24(const BlitBlock* block) override;
  HRESULT Fill24(const BlitBlock* block) override;
  HRESULT GradientFill24(BYTE* bits, LONG stride, BinGradientRecord* record) override;
  HRESULT GradientBlend24(BYTE* bits, LONG stride, BinGradientRecord* record) override;
  HRESULT ShadeRect24(BYTE* bits, LONG stride, BinGradientRecord* record) override;
  HRESULT ShrinkBlit24(const BlitBlock* block) override;
  HRESULT ShrinkLinear24(const BlitBlock* block) override;
  HRESULT MagnifyLinear24(const BlitBlock* block) override;
  HRESULT AlphaBlit32(const BlitBlock* block) override;
  HRESULT Blit24(const BlitBlock* block) override;
  HRESULT MagnifyBlit24(const BlitBlock* block) override;
  HRESULT ReduceByN24(const BlitBlock* block) override;
  HRESULT ShrinkWidthLinear24(const BlitBlock* block) override;
  HRESULT ShrinkHeightLinear24(const BlitBlock* block) override;
  HRESULT ShrinkWidthBlit24(const BlitBlock* block) override;
  HRESULT ShrinkHeightBlit24(const BlitBlock* block) override;
  HRESULT BlendConst24(const BlitBlock* block, LONG opacity) override;
  HRESULT BlendConstTable24(const BlitBlock* block, LONG opacity) override;
  HRESULT DarkenByMask24(const BlitBlock* block) override;
  HRESULT FillByMask24(const BlitBlock* block, DWORD colour) override;
  HRESULT AlphaBlitFaded32(const BlitBlock* block, LONG opacity) override;
  HRESULT DrawLine24(BYTE* bits, LONG stride, LONG x0, LONG y0, LONG x1, LONG y1, DWORD colour) override;
  HRESULT DrawFrame24(BYTE* bits, LONG stride, const RECT* rect) override;
  HRESULT DrawTexturedSpans24(BinSpanRecord* span) override;
  HRESULT ResampleCubic24(const BYTE* source, BYTE* destination, LONG sourceStride, LONG destinationStride,
                          LONG width, LONG height, float scaleX, float scaleY, float offsetX, float offsetY) override;
  HRESULT BoxBlur32(const BinImageDescriptor* source, const BinImageDescriptor* destination, LONG horizontalSize,
                    LONG verticalSize) override;
  HRESULT ConvertRgb24ToPalette8(const BYTE* source, BYTE* destination, LONG width, LONG height, LONG sourceStride,
                                 LONG destinationStride) override;
  HRESULT CopyBits8(const BYTE* source, BYTE* destination, LONG width, LONG height, LONG sourceStride,
                    LONG destinationStride) override;
  HRESULT HitTestRect(const void* ignored, LONG width, LONG height, LONG x, LONG y, DWORD* coverage) override;
  HRESULT ResizeImage24(const BYTE* source, BYTE** newBits, LONG sourceStride, LONG sourceWidth, LONG sourceHeight,
                        LONG newWidth, LONG newHeight, DWORD ignored) override;
  HRESULT ResampleCubic32To24(const BYTE* source, BYTE* destination, LONG sourceStride, LONG destinationStride,
                              LONG width, LONG height, float scaleX, float scaleY, float offsetX,
                              float offsetY) override;
  HRESULT Fill32(DWORD value, BYTE* destination, LONG width, LONG height, LONG stride) override;
  HRESULT ResizeImage32(const BYTE* source, BYTE** newBits, LONG sourceStride, LONG sourceWidth, LONG sourceHeight,
                        LONG newWidth, LONG newHeight, DWORD ignored) override;
  HRESULT ReduceByN32(const BlitBlock* block) override;
  HRESULT ShrinkComposite32(const BlitBlock* block) override;
  HRESULT MagnifyComposite32(const BlitBlock* block) override;
  HRESULT ResampleCubic32(const BYTE* source, BYTE* destination, LONG sourceStride, LONG destinationStride,
                          LONG width, LONG height, float scaleX, float scaleY, float offsetX, float offsetY) override;
  HRESULT MagnifyLinear24To32(const BlitBlock* block) override;
  HRESULT ResampleCubic24To32(const BYTE* source, BYTE* destination, LONG sourceStride, LONG destinationStride,
                              LONG width, LONG height, float scaleX, float scaleY, float offsetX,
                              float offsetY) override;
  HRESULT ConvertRgb24ToArgb32(const BlitBlock* block) override;

 private:
  BitmapSurface(KernelTable table, const zxr::BlendTable* blend);
  ~BitmapSurface();

  const KernelTable table_;
  std::atomic<ULONG> refs_{0};
  const zxr::BlendTable* const blend_;
};

}  // namespace binsrv
