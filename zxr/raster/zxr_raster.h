// ZxrRaster: the raster COM object. A thin dispatcher: each operation turns its arguments into
// planes and calls a kernel of zxr/kernels; the object itself keeps only its reference count and
// the shared blend table it uses.
#pragma once

#include <atomic>

#include "zxr/kernels/tables.h"
#include "zxr/izxr.h"

namespace zxr {

// The constructor and destructor are private, so outside code gets an object through Create and
// ends it through Release. The order of the slots is fixed by IZXR and not by the order of the
// declarations here; a signature that no longer matches the interface is stopped by override at
// compile time.
class ZxrRaster final : public IZXR {
 public:
  // The class's creation routine for the server frame: makes an object and asks it for `iid`;
  // E_OUTOFMEMORY when the object or the shared blend table cannot be allocated.
  static HRESULT Create(REFIID iid, void** out);

  // Answers to IID_IUnknown and IID_IZXR. A successful call adds a reference that the caller must
  // release; for another interface *ppv is set to null and E_NOINTERFACE comes back.
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  // Returns the count after the increase. It is needed when a pointer is copied, but not after
  // QueryInterface or Create, which have already counted their result.
  ULONG AddRef() override;
  // Returns the references left. Zero means the object has already been destroyed and the pointer
  // must not be used again.
  ULONG Release() override;

  // Rectangles and rectangle lists.
  HRESULT ClipRect(const RECT* clip, RECT* rect) override;
  HRESULT MergeRectList(RECT* rects, LONG* count) override;
  HRESULT SubtractRectFromList(RECT* rects, LONG* count, const RECT* cut) override;
  // Does nothing and returns 0. The object is ready for use as soon as Create succeeds, so no
  // order of calls depends on this one.
  HRESULT Initialize() override;
  HRESULT HitTestRect(const void* ignored, LONG width, LONG height, LONG x, LONG y, DWORD* value) override;
  HRESULT CreateBuffer24(const BYTE* source, BYTE** bits, LONG sourceStride, LONG width, LONG height,
                                 const RECT* rect, DWORD flags) override;
  HRESULT FreeBuffer(BYTE* bits) override;
  HRESULT CopyBits24(const BYTE* source, BYTE* destination, LONG width, LONG height, LONG sourceStride,
                             LONG destinationStride) override;
  HRESULT ConvertRgb24ToRgb32(const BYTE* source, BYTE* destination, LONG width, LONG height,
                                      LONG sourceStride, LONG destinationStride) override;
  HRESULT ConvertRgb24ToRgb565(const BYTE* source, BYTE* destination, LONG width, LONG height,
                                       LONG sourceStride, LONG destinationStride) override;
  HRESULT ConvertRgb24ToRgb16(const BYTE* source, BYTE* destination, LONG width, LONG height,
                                      LONG sourceStride, LONG destinationStride) override;
  HRESULT AlphaShrinkBlit32(const ZxrBlitBlock* block) override;
  HRESULT ShrinkBlit24(const ZxrBlitBlock* block) override;
  HRESULT AlphaShrinkSmooth32(const ZxrBlitBlock* block) override;
  HRESULT AlphaMagnifySmooth32(const ZxrBlitBlock* block) override;
  HRESULT ShrinkSmooth24(const ZxrBlitBlock* block) override;
  HRESULT Magnify24(const ZxrBlitBlock* block) override;
  // Besides its direct callers, text drawing uses this as the glyph kernel for ARGB32 fonts on
  // RGB24 surfaces, in DrawTextN and in DrawTextBox, so a change here also shows in text.
  HRESULT AlphaBlit32(const ZxrBlitBlock* block) override;
  // Also the glyph kernel for an RGB24 font on an RGB24 surface.
  HRESULT Blit24(const ZxrBlitBlock* block) override;
  HRESULT AlphaMagnifyBlit32(const ZxrBlitBlock* block) override;
  HRESULT MagnifyBlit24(const ZxrBlitBlock* block) override;
  HRESULT Fill32(DWORD value, BYTE* destination, LONG width, LONG height, LONG stride) override;
  HRESULT Fill24(DWORD colour, BYTE* destination, LONG width, LONG height, LONG stride) override;
  HRESULT DrawLine24(BYTE* bits, LONG stride, LONG x0, LONG y0, LONG x1, LONG y1, DWORD colour) override;
  HRESULT DrawHighlightFrame24(BYTE* bits, LONG stride, const RECT* rect) override;
  HRESULT GetAlphaAt(const BYTE* bits, LONG width, LONG height, LONG x, LONG y, DWORD* value) override;
  HRESULT ShrinkSmoothCopy32(const ZxrBlitBlock* block) override;
  // Also the glyph kernel for an ARGB32 font on an ARGB32 surface.
  HRESULT BlitAlpha32To32(const ZxrBlitBlock* block) override;
  HRESULT GetOpaqueBounds(const BYTE* bits, LONG width, LONG height, RECT* bounds, float threshold) override;
  HRESULT CreateBuffer32(const BYTE* source, BYTE** bits, LONG sourceStride, LONG width, LONG height,
                                 const RECT* rect, DWORD flags) override;
  HRESULT FreeBuffer32(BYTE* bits) override;
  HRESULT ResampleCubic24(const BYTE* source, BYTE* destination, LONG sourceStride,
                                  LONG destinationStride, LONG width, LONG height, float scaleX, float scaleY,
                                  float startX, float startY) override;
  // Returns -1 without looking at its arguments. They are declared pointer-sized, so a slot can
  // receive pointers as well as numbers.
  HRESULT Unsupported35(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) override;
  HRESULT Unsupported36(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) override;
  HRESULT Double24(const BYTE* source, BYTE* destination, LONG width, LONG height, LONG sourceStride,
                           LONG destinationStride) override;
  HRESULT ScaleSpanBilinear24(const ZxrSpan* span) override;
  HRESULT ScaleSpanBilinear32(const ZxrSpan* span) override;
  HRESULT ScaleSpanBilinear24B(const ZxrSpan* span) override;
  // First half of the span path: appends the triangle's spans at spans[*count] and raises *count.
  // The caller sets the count to 0 to begin a new list, may call again to extend it, and must
  // leave enough room, as no capacity is passed. E_OUTOFMEMORY leaves the list as it was.
  HRESULT SetupTransform(const ZxrTriangle* triangle, ZxrSpan* spans, LONG* count) override;
  HRESULT ShrinkSmooth32(const ZxrBlitBlock* block) override;
  HRESULT Magnify32(const ZxrBlitBlock* block) override;
  // Returns 0, so a caller sees success although nothing has been done.
  HRESULT Unsupported44(LONG_PTR, LONG_PTR, LONG_PTR) override;
  // Second half of the span path: takes the array and the count filled by SetupTransform, DrawQuad
  // or DrawTransformed. The renderer is handed one span at a time and nothing else, so no target
  // surface is named here. The count is passed by value and the list stays unchanged, so it can be
  // drawn again.
  HRESULT DrawSpans24(const ZxrSpan* spans, LONG count) override;
  HRESULT DrawSpans32(const ZxrSpan* spans, LONG count) override;
  // Takes its list in the same way as the two methods above. Order matters most here, since
  // blending overlapping spans in another order can give another colour.
  HRESULT DrawSpansAlpha(const ZxrSpan* spans, LONG count) override;
  HRESULT MergeMaxAlpha32(const ZxrBlitBlock* block) override;
  HRESULT ShrinkSmoothRgb565ToRgb24(const ZxrBlitBlock* block) override;
  HRESULT HitTestRect2(const void* ignored, LONG width, LONG height, LONG x, LONG y, DWORD* value) override;
  HRESULT CreateBuffer16(const BYTE* source, BYTE** bits, LONG sourceStride, LONG width, LONG height,
                                 const RECT* rect, DWORD flags) override;
  // Draws nothing by itself, despite its name: it clips, appends spans under the same rules as
  // SetupTransform, and leaves the drawing to a DrawSpans method. The value of cornersOutside is
  // not used.
  HRESULT DrawQuad(const ZxrTriangle* triangle, ZxrSpan* spans, LONG* count, LONG cornersOutside,
                           const RECT* clip) override;
  // Also just appends spans. The vertices are separate arguments, and the work triangle belongs to
  // the caller, who must supply one even if its contents are of no further interest.
  HRESULT DrawTransformed(const RECT* clip, ZxrTriangle* work, const ZxrVertex* a, const ZxrVertex* b,
                                  const ZxrVertex* c, ZxrSpan* spans, LONG* count) override;
  HRESULT ResizeImage24(const BYTE* source, BYTE** bits, LONG sourceStride, LONG sourceWidth,
                                LONG sourceHeight, LONG width, LONG height, DWORD flags) override;
  HRESULT HalveRgb565ToRgb24(const ZxrBlitBlock* block) override;
  // Also the glyph kernel for an RGB24 font on an ARGB32 surface.
  HRESULT ConvertRgb24ToArgb32(const ZxrBlitBlock* block) override;
  HRESULT ConvertRgb565ToRgb24(const ZxrBlitBlock* block) override;
  HRESULT CreateBuffer32FromRgbAndMask(const BYTE* colour, const BYTE* mask, BYTE** bits,
                                               LONG colourStride, LONG maskStride, LONG width, LONG height,
                                               const RECT* rect, DWORD flags) override;
  HRESULT CopyBits8(const BYTE* source, BYTE* destination, LONG width, LONG height, LONG sourceStride,
                            LONG destinationStride) override;
  HRESULT ShrinkSmooth24To32(const ZxrBlitBlock* block) override;
  HRESULT ScaleSpanNearest24(const ZxrSpan* span) override;
  HRESULT ReduceBy10_24(const ZxrBlitBlock* block) override;
  HRESULT ResampleCubic24B(const BYTE* source, BYTE* destination, LONG sourceStride,
                                   LONG destinationStride, LONG width, LONG height, float scaleX, float scaleY,
                                   float startX, float startY) override;
  HRESULT DarkenByMask24(const ZxrBlitBlock* block) override;
  // On success the caller owns the font and must hand it to FreeFont. The character set has
  // ZXR_CHARACTER_CODES bytes and is usually prepared with GetDefaultCharacterSet, then
  // AddToCharacterSet. The colour keeps alpha in its low byte, followed by blue, green and red, so
  // opaque 0x102030 is passed as 0x102030FF.
  HRESULT CreateFont(ZxrFont** font, const char* faceName, LONG height, LONG weight, DWORD colour,
                             const BYTE* characterSet) override;
  // The text must end with a zero, as its length is measured; DrawTextN serves for part of a
  // longer string. Surfaces of 32 bits are accepted as well as those of 24.
  HRESULT DrawText24(ZxrFont* font, const char* text, const ZxrSurface* surface, LONG x, LONG y) override;
  HRESULT BlendFill24(const ZxrBlitBlock* block) override;
  // Frees the font's pixel buffers and its record. The raster keeps no list of its fonts, so
  // destroying the raster does not free them, and a font may be freed through a different raster
  // object than the one that made it.
  HRESULT FreeFont(ZxrFont* font) override;
  // Needs no surface, so a caller can size one before drawing into it.
  HRESULT MeasureText(ZxrFont* font, const char* text, LONG* width) override;
  // Draws just for an ARGB32 font on an RGB24 surface. Other pairs return 0 with the surface
  // untouched, so a success code does not prove that text was drawn.
  HRESULT DrawTextBox(ZxrFont* font, const char* text, const ZxrSurface* surface, LONG x, LONG y,
                              const RECT* window) override;
  HRESULT ReduceBy6_24(const ZxrBlitBlock* block) override;
  HRESULT ResampleCubic32(const BYTE* source, BYTE* destination, LONG sourceStride,
                                  LONG destinationStride, LONG width, LONG height, float scaleX, float scaleY,
                                  float startX, float startY) override;
  HRESULT TintBits32(const ZxrBlitBlock* block) override;
  HRESULT CopyBuffer(const ZxrSurface* source, ZxrSurface* copy) override;
  HRESULT ResampleBuffer(const ZxrSurface* source, ZxrSurface* destination) override;
  HRESULT ResampleCubic24C(const BYTE* source, BYTE* destination, LONG sourceStride,
                                   LONG destinationStride, LONG width, LONG height, float scaleX, float scaleY,
                                   float startX, float startY) override;
  HRESULT ReduceBy7_24(const ZxrBlitBlock* block) override;
  HRESULT ReduceBy11_24(const ZxrBlitBlock* block) override;
  HRESULT ReduceByN_24(const ZxrBlitBlock* block) override;
  HRESULT FlipBits24(BYTE* bits, LONG width, LONG height) override;
  HRESULT DrawImage(const ZxrSurface* source, const ZxrSurface* destination, const RECT* sourceRect,
                            const RECT* destinationRect) override;
  // Overwrites the whole array, so it has to be called before AddToCharacterSet; called
  // afterwards, it would wipe out the additions.
  HRESULT GetDefaultCharacterSet(BYTE* characterSet) override;
  // Expects an array that already holds a valid set or zeros, since existing bytes are kept.
  // Characters that cannot be marked are not reported to the caller.
  HRESULT AddToCharacterSet(BYTE* characterSet, const char* text) override;
  HRESULT TileBlit24(const ZxrBlitBlock* block, LONG phaseX, LONG phaseY, LONG tileWidth,
                             LONG tileHeight) override;
  HRESULT TileBlit32(const ZxrBlitBlock* block, LONG phaseX, LONG phaseY, LONG tileWidth,
                             LONG tileHeight) override;
  HRESULT DitherToPalette8(const BYTE* source, BYTE* destination, LONG width, LONG height,
                                   LONG sourceStride, LONG destinationStride) override;
  HRESULT AdjustBrightness24(BYTE* bits, LONG stride, const RECT* rect, LONG delta) override;
  HRESULT ReduceBy12_24(const ZxrBlitBlock* block) override;
  HRESULT CreateDisplayList(const ZxrElementList* elements, ZxrElementList** displayList,
                                    const RECT* clip) override;
  HRESULT FreeDisplayList(ZxrElementList* displayList) override;
  HRESULT DrawShapes(const ZxrSurface* surface, const ZxrElementList* displayList) override;
  // Returns -1 and ignores its arguments, like Unsupported35.
  HRESULT Unsupported92(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) override;
  HRESULT AllocBuffer(const void* ignored, BYTE** bits, LONG ignoredStride, LONG width, LONG height,
                              const RECT* rect, DWORD ignoredFlags) override;
  HRESULT BlendColourByMask24(const ZxrBlitBlock* block, const DWORD* colourTable) override;
  HRESULT BoxBlur32(const ZxrSurface* source, const ZxrSurface* destination, LONG horizontalSize,
                            LONG verticalSize) override;
  // The length counts bytes of the text, and the caller must make sure that many can be read. Zero
  // or less draws nothing and still returns 0, as does a format pair that has no glyph kernel.
  HRESULT DrawTextN(ZxrFont* font, const char* text, const ZxrSurface* surface, LONG x, LONG y,
                            LONG length) override;
  HRESULT FitText(ZxrFont* font, const char* text, LONG width, LONG* count) override;
  HRESULT ResizeImage32(const BYTE* source, BYTE** bits, LONG sourceStride, LONG sourceWidth,
                                LONG sourceHeight, LONG width, LONG height, DWORD flags) override;
  HRESULT ReduceByN_32(const ZxrBlitBlock* block) override;
  // Returns -1 and ignores its seven arguments.
  HRESULT Unsupported100(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) override;
  HRESULT DrawElementAt(const ZxrSurface* surface, const ZxrElementList* elements, const RECT* clip) override;
  HRESULT DrawElement(const ZxrSurface* surface, const ZxrElementList* elements, const RECT* clip,
                              float scaleX, float scaleY) override;
  HRESULT ShrinkWidth24(const ZxrBlitBlock* block) override;
  HRESULT ShrinkHeight24(const ZxrBlitBlock* block) override;
  HRESULT BlendGradientRects24(const ZxrSurface* surface, const void* records, const RECT* clip,
                                       LONG count) override;
  HRESULT GradientRects24(const ZxrSurface* surface, const void* records, const RECT* clip,
                                  LONG count) override;
  HRESULT ShrinkWidthNearest24(const ZxrBlitBlock* block) override;
  HRESULT ShrinkHeightNearest24(const ZxrBlitBlock* block) override;
  HRESULT CrossFade24(const ZxrBlitBlock* block, LONG level) override;
  HRESULT DropRectsOutside(RECT* rects, LONG* count, const RECT* clip) override;
  HRESULT DrawLineElement(const ZxrSurface* surface, const void* element, const RECT* clip, float scaleX,
                                  float scaleY) override;
  HRESULT DrawTextElementAt(const ZxrSurface* surface, const void* element, const RECT* clip,
                                    float scaleX, float scaleY) override;
  HRESULT DrawTextElement(const ZxrSurface* surface, const void* element, const RECT* clip, float scaleX,
                                  float scaleY) override;
  HRESULT DrawTextBoxElementAt(const ZxrSurface* surface, const void* element, const RECT* clip,
                                       float scaleX, float scaleY) override;
  HRESULT DrawTextBoxElement(const ZxrSurface* surface, const void* element, const RECT* clip,
                                     float scaleX, float scaleY) override;
  HRESULT DrawFillElement(const ZxrSurface* surface, const void* element, const RECT* clip, float scaleX,
                                  float scaleY) override;
  HRESULT DrawBlendFillElement(const ZxrSurface* surface, const void* element, const RECT* clip,
                                       float scaleX, float scaleY) override;
  HRESULT DrawPolygonElement(const ZxrSurface* surface, const void* element, const RECT* clip,
                                     float scaleX, float scaleY) override;
  // Returns E_NOTIMPL. Its three pointer-sized arguments stand where the other element drawers
  // take surface, element and clip, followed by the same two scales.
  HRESULT DrawNothingElement(LONG_PTR, LONG_PTR, LONG_PTR, float, float) override;
  HRESULT DrawImageElement24(const ZxrSurface* surface, const void* element, const RECT* clip,
                                     float scaleX, float scaleY) override;
  HRESULT DrawImageElement32(const ZxrSurface* surface, const void* element, const RECT* clip,
                                     float scaleX, float scaleY) override;

 private:
  // Takes over a table use that Create has already acquired and does not acquire one itself.
  // Constructing an object without that step would make the destructor drop a use that belongs to
  // another raster.
  explicit ZxrRaster(const BlendTable* table);
  // The picture element drawers of both depths (3 or 4 bytes per source pixel).
  HRESULT DrawImageElement(const ZxrSurface* surface, const void* element, const RECT* clip, float scaleX,
                           float scaleY, bool alpha);
  // Runs from the delete in Release, or from Create when the requested interface is refused.
  ~ZxrRaster();

  // Starts at 0 and not 1, because the QueryInterface in Create adds the first reference. Starting
  // at 1 would leave one reference that nobody releases. Being atomic, it loses no count when
  // several threads add and release.
  std::atomic<LONG> refs_{0};
  // Shared with the other raster objects and not owned, so it is never deleted through this
  // pointer. It stays valid while this object holds its use, and it is not null, since Create
  // stops before construction when the table cannot be had.
  const BlendTable* table_;
};

}  // namespace zxr
