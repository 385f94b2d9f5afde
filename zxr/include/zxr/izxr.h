// IZXR: the raster object's interface, operations in slot order after IUnknown's three.
// Colour values: 0x00RRGGBB for opaque fills; where a colour carries alpha its low byte is the
// alpha and the next three bytes blue, green, red. Floats are single precision.
#pragma once

#include "win/unknown.h"
#include "zxr/zxr_ids.h"
#include "zxr/zxr_result.h"
#include "zxr/zxr_types.h"

// Offers the pixel work of a software raster as pure virtual calls: rectangle lists, buffers,
// blits, scaling, spans, text and element lists. Each call returns an HRESULT, so anything it
// produces comes back through pointer arguments. Work often runs in stages, with one call filling
// spans, a font or a display list that later calls take as input. Position in the struct is the
// binary contract: a caller reaches a method by its slot, so inserting, removing or reordering a
// declaration redirects callers that were not rebuilt. Counting from 0 with IUnknown in slots 0 to
// 2, ClipRect is slot 3 and the number in each Unsupported name equals its slot, which gives a
// quick check after an edit.
struct IZXR : IUnknown {
  // Rectangles and rectangle lists.
  virtual HRESULT ClipRect(const RECT* clip, RECT* rect) = 0;
  // The count is passed by pointer beside a writable array, so the list is edited in place and the
  // caller must go on with the updated count, not the one it passed in.
  virtual HRESULT MergeRectList(RECT* rects, LONG* count) = 0;
  // Cutting one rectangle out of another can leave up to four pieces: [0, 10) x [0, 10) without
  // [4, 6) x [4, 6) leaves strips above, below, left and right. The call receives the current
  // count but no capacity, so the caller has to know how much room the array has.
  virtual HRESULT SubtractRectFromList(RECT* rects, LONG* count, const RECT* cut) = 0;
  virtual HRESULT Initialize() = 0;
  // Takes its arguments in the same order as GetAlphaAt, with a pointer in the place of the bits,
  // so the two can be called alike.
  virtual HRESULT HitTestRect(const void* ignored, LONG width, LONG height, LONG x, LONG y, DWORD* value) = 0;
  // The stride comes before width and height here, while CopyBits24 and the conversions put both
  // strides last. All of these are LONG, so the compiler accepts swapped arguments without a word.
  virtual HRESULT CreateBuffer24(const BYTE* source, BYTE** bits, LONG sourceStride, LONG width, LONG height,
                                 const RECT* rect, DWORD flags) = 0;
  virtual HRESULT FreeBuffer(BYTE* bits) = 0;
  virtual HRESULT CopyBits24(const BYTE* source, BYTE* destination, LONG width, LONG height, LONG sourceStride,
                             LONG destinationStride) = 0;
  // convert_row_24_to_32screen writes 0 as the fourth byte, whereas convert_row_24_to_argb32
  // writes 255. Pixels in the first layout would count as fully transparent if they were then
  // blended as 32-bit pictures with alpha.
  virtual HRESULT ConvertRgb24ToRgb32(const BYTE* source, BYTE* destination, LONG width, LONG height,
                                      LONG sourceStride, LONG destinationStride) = 0;
  virtual HRESULT ConvertRgb24ToRgb565(const BYTE* source, BYTE* destination, LONG width, LONG height,
                                       LONG sourceStride, LONG destinationStride) = 0;
  virtual HRESULT ConvertRgb24ToRgb16(const BYTE* source, BYTE* destination, LONG width, LONG height,
                                      LONG sourceStride, LONG destinationStride) = 0;
  virtual HRESULT AlphaShrinkBlit32(const ZxrBlitBlock* block) = 0;
  virtual HRESULT ShrinkBlit24(const ZxrBlitBlock* block) = 0;
  virtual HRESULT AlphaShrinkSmooth32(const ZxrBlitBlock* block) = 0;
  virtual HRESULT AlphaMagnifySmooth32(const ZxrBlitBlock* block) = 0;
  virtual HRESULT ShrinkSmooth24(const ZxrBlitBlock* block) = 0;
  virtual HRESULT Magnify24(const ZxrBlitBlock* block) = 0;
  // The row kernel alpha_blit_row expects colours already multiplied by alpha, because it adds the
  // source without scaling it. A row of 7 pixels is walked as 1, then 2, then one group of 4. In a
  // group whose alphas are all 0 the destination stays untouched, even if the colour bytes are not
  // 0.
  virtual HRESULT AlphaBlit32(const ZxrBlitBlock* block) = 0;
  virtual HRESULT Blit24(const ZxrBlitBlock* block) = 0;
  virtual HRESULT AlphaMagnifyBlit32(const ZxrBlitBlock* block) = 0;
  virtual HRESULT MagnifyBlit24(const ZxrBlitBlock* block) = 0;
  // fill_32 stores the value little-endian, so 0x80112233 lands in memory as the bytes 33 22 11 80
  // and the high byte becomes the pixel's fourth byte.
  virtual HRESULT Fill32(DWORD value, BYTE* destination, LONG width, LONG height, LONG stride) = 0;
  virtual HRESULT Fill24(DWORD colour, BYTE* destination, LONG width, LONG height, LONG stride) = 0;
  // line_runs steps in 16.16 fixed point. With start 0 and slope 16384 it plots four pixels, the
  // accumulator reaches 65536, and the outer step follows. draw_line_24 leaves out the end point
  // and draws nothing when the line is horizontal or vertical, so such lines need a fill instead.
  virtual HRESULT DrawLine24(BYTE* bits, LONG stride, LONG x0, LONG y0, LONG x1, LONG y1, DWORD colour) = 0;
  // The right and bottom edges are exclusive in highlight_frame_24: a rectangle from 10 to 20 has
  // its last border column at 19.
  virtual HRESULT DrawHighlightFrame24(BYTE* bits, LONG stride, const RECT* rect) = 0;
  virtual HRESULT GetAlphaAt(const BYTE* bits, LONG width, LONG height, LONG x, LONG y, DWORD* value) = 0;
  virtual HRESULT ShrinkSmoothCopy32(const ZxrBlitBlock* block) = 0;
  virtual HRESULT BlitAlpha32To32(const ZxrBlitBlock* block) = 0;
  virtual HRESULT GetOpaqueBounds(const BYTE* bits, LONG width, LONG height, RECT* bounds, float threshold) = 0;
  virtual HRESULT CreateBuffer32(const BYTE* source, BYTE** bits, LONG sourceStride, LONG width, LONG height,
                                 const RECT* rect, DWORD flags) = 0;
  virtual HRESULT FreeBuffer32(BYTE* bits) = 0;
  virtual HRESULT ResampleCubic24(const BYTE* source, BYTE* destination, LONG sourceStride,
                                  LONG destinationStride, LONG width, LONG height, float scaleX, float scaleY,
                                  float startX, float startY) = 0;
  virtual HRESULT Unsupported35(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) = 0;
  virtual HRESULT Unsupported36(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) = 0;
  virtual HRESULT Double24(const BYTE* source, BYTE* destination, LONG width, LONG height, LONG sourceStride,
                           LONG destinationStride) = 0;
  virtual HRESULT ScaleSpanBilinear24(const ZxrSpan* span) = 0;
  virtual HRESULT ScaleSpanBilinear32(const ZxrSpan* span) = 0;
  virtual HRESULT ScaleSpanBilinear24B(const ZxrSpan* span) = 0;
  // Spans and count are writable here and read-only in DrawSpans24, DrawSpans32 and
  // DrawSpansAlpha, so this call has to come before those that draw its result.
  virtual HRESULT SetupTransform(const ZxrTriangle* triangle, ZxrSpan* spans, LONG* count) = 0;
  virtual HRESULT ShrinkSmooth32(const ZxrBlitBlock* block) = 0;
  virtual HRESULT Magnify32(const ZxrBlitBlock* block) = 0;
  virtual HRESULT Unsupported44(LONG_PTR, LONG_PTR, LONG_PTR) = 0;
  virtual HRESULT DrawSpans24(const ZxrSpan* spans, LONG count) = 0;
  virtual HRESULT DrawSpans32(const ZxrSpan* spans, LONG count) = 0;
  virtual HRESULT DrawSpansAlpha(const ZxrSpan* spans, LONG count) = 0;
  // merge_max_alpha_row replaces a pixel only when the source alpha is strictly greater; at equal
  // alpha the destination pixel stays, so the order of merging decides ties.
  virtual HRESULT MergeMaxAlpha32(const ZxrBlitBlock* block) = 0;
  virtual HRESULT ShrinkSmoothRgb565ToRgb24(const ZxrBlitBlock* block) = 0;
  virtual HRESULT HitTestRect2(const void* ignored, LONG width, LONG height, LONG x, LONG y, DWORD* value) = 0;
  virtual HRESULT CreateBuffer16(const BYTE* source, BYTE** bits, LONG sourceStride, LONG width, LONG height,
                                 const RECT* rect, DWORD flags) = 0;
  virtual HRESULT DrawQuad(const ZxrTriangle* triangle, ZxrSpan* spans, LONG* count, LONG cornersOutside,
                           const RECT* clip) = 0;
  virtual HRESULT DrawTransformed(const RECT* clip, ZxrTriangle* work, const ZxrVertex* a, const ZxrVertex* b,
                                  const ZxrVertex* c, ZxrSpan* spans, LONG* count) = 0;
  virtual HRESULT ResizeImage24(const BYTE* source, BYTE** bits, LONG sourceStride, LONG sourceWidth,
                                LONG sourceHeight, LONG width, LONG height, DWORD flags) = 0;
  virtual HRESULT HalveRgb565ToRgb24(const ZxrBlitBlock* block) = 0;
  virtual HRESULT ConvertRgb24ToArgb32(const ZxrBlitBlock* block) = 0;
  virtual HRESULT ConvertRgb565ToRgb24(const ZxrBlitBlock* block) = 0;
  virtual HRESULT CreateBuffer32FromRgbAndMask(const BYTE* colour, const BYTE* mask, BYTE** bits,
                                               LONG colourStride, LONG maskStride, LONG width, LONG height,
                                               const RECT* rect, DWORD flags) = 0;
  virtual HRESULT CopyBits8(const BYTE* source, BYTE* destination, LONG width, LONG height, LONG sourceStride,
                            LONG destinationStride) = 0;
  virtual HRESULT ShrinkSmooth24To32(const ZxrBlitBlock* block) = 0;
  virtual HRESULT ScaleSpanNearest24(const ZxrSpan* span) = 0;
  // In the box kernels, output pixel (2, 1) at factor 10 averages source columns 20 to 29 and rows
  // 10 to 19. The source must therefore hold ten times the output's width and height.
  virtual HRESULT ReduceBy10_24(const ZxrBlitBlock* block) = 0;
  virtual HRESULT ResampleCubic24B(const BYTE* source, BYTE* destination, LONG sourceStride,
                                   LONG destinationStride, LONG width, LONG height, float scaleX, float scaleY,
                                   float startX, float startY) = 0;
  virtual HRESULT DarkenByMask24(const ZxrBlitBlock* block) = 0;
  // A set that wants every code from 32 to 126 also brings in the extra characters; dropping even
  // one of those codes leaves them out. In the extra table, U+00E9 has entry 233 - 128 = 105 and
  // U+0141 has entry 128 + 0x41 = 193.
  virtual HRESULT CreateFont(ZxrFont** font, const char* faceName, LONG height, LONG weight, DWORD colour,
                             const BYTE* characterSet) = 0;
  virtual HRESULT DrawText24(ZxrFont* font, const char* text, const ZxrSurface* surface, LONG x, LONG y) = 0;
  // Under BlendFillRule with wideGroups set, a row 19 pixels wide blends its first 3 pixels
  // through the table and the other 16 with the shift formula. The two can round differently, so
  // changing the width or the left edge can change single pixel values.
  virtual HRESULT BlendFill24(const ZxrBlitBlock* block) = 0;
  virtual HRESULT FreeFont(ZxrFont* font) = 0;
  // Text is UTF-8 and for_each_char advances by whole characters, so a byte count and a character
  // count differ as soon as a character beyond ASCII appears.
  virtual HRESULT MeasureText(ZxrFont* font, const char* text, LONG* width) = 0;
  virtual HRESULT DrawTextBox(ZxrFont* font, const char* text, const ZxrSurface* surface, LONG x, LONG y,
                              const RECT* window) = 0;
  virtual HRESULT ReduceBy6_24(const ZxrBlitBlock* block) = 0;
  virtual HRESULT ResampleCubic32(const BYTE* source, BYTE* destination, LONG sourceStride,
                                  LONG destinationStride, LONG width, LONG height, float scaleX, float scaleY,
                                  float startX, float startY) = 0;
  // In tint_row_32 a level of 128 turns alpha 0 into 255 - ((255 * 127) >> 8) = 129, so
  // transparent pixels gain coverage too. A colour byte of 100 becomes 49 before the tint is
  // added; the tint itself is not scaled by the level.
  virtual HRESULT TintBits32(const ZxrBlitBlock* block) = 0;
  virtual HRESULT CopyBuffer(const ZxrSurface* source, ZxrSurface* copy) = 0;
  virtual HRESULT ResampleBuffer(const ZxrSurface* source, ZxrSurface* destination) = 0;
  virtual HRESULT ResampleCubic24C(const BYTE* source, BYTE* destination, LONG sourceStride,
                                   LONG destinationStride, LONG width, LONG height, float scaleX, float scaleY,
                                   float startX, float startY) = 0;
  virtual HRESULT ReduceBy7_24(const ZxrBlitBlock* block) = 0;
  virtual HRESULT ReduceBy11_24(const ZxrBlitBlock* block) = 0;
  // The default average rounds to nearest: at factor 3 a sum of 14 gives (14 + 4) / 9 = 2 and a
  // sum of 13 gives 1.
  virtual HRESULT ReduceByN_24(const ZxrBlitBlock* block) = 0;
  // No stride is passed, so the row pitch can only follow from the width. flip_rows swaps rows in
  // pairs: with height 5, rows 0 and 4 and rows 1 and 3 trade places and row 2 stays.
  virtual HRESULT FlipBits24(BYTE* bits, LONG width, LONG height) = 0;
  virtual HRESULT DrawImage(const ZxrSurface* source, const ZxrSurface* destination, const RECT* sourceRect,
                            const RECT* destinationRect) = 0;
  virtual HRESULT GetDefaultCharacterSet(BYTE* characterSet) = 0;
  virtual HRESULT AddToCharacterSet(BYTE* characterSet, const char* text) = 0;
  virtual HRESULT TileBlit24(const ZxrBlitBlock* block, LONG phaseX, LONG phaseY, LONG tileWidth,
                             LONG tileHeight) = 0;
  virtual HRESULT TileBlit32(const ZxrBlitBlock* block, LONG phaseX, LONG phaseY, LONG tileWidth,
                             LONG tileHeight) = 0;
  // Palette indices follow 10 + 14 * pair + step, where pair is the Cb cell plus 4 times the Cr
  // cell. Cb 1, Cr 1 and step 3 give pair 5 and index 83, and the highest cell and step give 233.
  // The result means something only with the palette from display_palette8.
  virtual HRESULT DitherToPalette8(const BYTE* source, BYTE* destination, LONG width, LONG height,
                                   LONG sourceStride, LONG destinationStride) = 0;
  virtual HRESULT AdjustBrightness24(BYTE* bits, LONG stride, const RECT* rect, LONG delta) = 0;
  virtual HRESULT ReduceBy12_24(const ZxrBlitBlock* block) = 0;
  // The list comes back through a pointer to pointer and is handed back through FreeDisplayList;
  // DrawShapes takes it as const, so one list can be drawn repeatedly in between.
  virtual HRESULT CreateDisplayList(const ZxrElementList* elements, ZxrElementList** displayList,
                                    const RECT* clip) = 0;
  virtual HRESULT FreeDisplayList(ZxrElementList* displayList) = 0;
  virtual HRESULT DrawShapes(const ZxrSurface* surface, const ZxrElementList* displayList) = 0;
  virtual HRESULT Unsupported92(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) = 0;
  // Keeps the argument positions of CreateBuffer24, including those it names as ignored, so both
  // can be called with the same argument list.
  virtual HRESULT AllocBuffer(const void* ignored, BYTE** bits, LONG ignoredStride, LONG width, LONG height,
                              const RECT* rect, DWORD ignoredFlags) = 0;
  // blend_colour_by_mask_row indexes its table by the mask byte, so all 256 entries must exist. It
  // adds the entry's colour without scaling, so each entry must already be weighted for its mask
  // level.
  virtual HRESULT BlendColourByMask24(const ZxrBlitBlock* block, const DWORD* colourTable) = 0;
  // Sizes of 6 and 4 make box_blur_32 average a 6 x 8 box with a 12 x 4 one. A horizontal size of
  // 1 or a vertical size of 1 halves to 0, which the kernel answers with -1, while a horizontal
  // size of 0 returns 1.
  virtual HRESULT BoxBlur32(const ZxrSurface* source, const ZxrSurface* destination, LONG horizontalSize,
                            LONG verticalSize) = 0;
  virtual HRESULT DrawTextN(ZxrFont* font, const char* text, const ZxrSurface* surface, LONG x, LONG y,
                            LONG length) = 0;
  virtual HRESULT FitText(ZxrFont* font, const char* text, LONG width, LONG* count) = 0;
  virtual HRESULT ResizeImage32(const BYTE* source, BYTE** bits, LONG sourceStride, LONG sourceWidth,
                                LONG sourceHeight, LONG width, LONG height, DWORD flags) = 0;
  virtual HRESULT ReduceByN_32(const ZxrBlitBlock* block) = 0;
  virtual HRESULT Unsupported100(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) = 0;
  virtual HRESULT DrawElementAt(const ZxrSurface* surface, const ZxrElementList* elements, const RECT* clip) = 0;
  virtual HRESULT DrawElement(const ZxrSurface* surface, const ZxrElementList* elements, const RECT* clip,
                              float scaleX, float scaleY) = 0;
  virtual HRESULT ShrinkWidth24(const ZxrBlitBlock* block) = 0;
  virtual HRESULT ShrinkHeight24(const ZxrBlitBlock* block) = 0;
  virtual HRESULT BlendGradientRects24(const ZxrSurface* surface, const void* records, const RECT* clip,
                                       LONG count) = 0;
  virtual HRESULT GradientRects24(const ZxrSurface* surface, const void* records, const RECT* clip,
                                  LONG count) = 0;
  virtual HRESULT ShrinkWidthNearest24(const ZxrBlitBlock* block) = 0;
  virtual HRESULT ShrinkHeightNearest24(const ZxrBlitBlock* block) = 0;
  // In cross_fade_row_24 the level weighs the destination, so 0 favours the source and 255 the old
  // picture. The weights add up to 255 but the sum is shifted by 8: 200 over 200 gives 51000 >> 8
  // = 199, so repeated passes darken slightly.
  virtual HRESULT CrossFade24(const ZxrBlitBlock* block, LONG level) = 0;
  virtual HRESULT DropRectsOutside(RECT* rects, LONG* count, const RECT* clip) = 0;
  virtual HRESULT DrawLineElement(const ZxrSurface* surface, const void* element, const RECT* clip, float scaleX,
                                  float scaleY) = 0;
  virtual HRESULT DrawTextElementAt(const ZxrSurface* surface, const void* element, const RECT* clip,
                                    float scaleX, float scaleY) = 0;
  virtual HRESULT DrawTextElement(const ZxrSurface* surface, const void* element, const RECT* clip, float scaleX,
                                  float scaleY) = 0;
  virtual HRESULT DrawTextBoxElementAt(const ZxrSurface* surface, const void* element, const RECT* clip,
                                       float scaleX, float scaleY) = 0;
  virtual HRESULT DrawTextBoxElement(const ZxrSurface* surface, const void* element, const RECT* clip,
                                     float scaleX, float scaleY) = 0;
  virtual HRESULT DrawFillElement(const ZxrSurface* surface, const void* element, const RECT* clip, float scaleX,
                                  float scaleY) = 0;
  virtual HRESULT DrawBlendFillElement(const ZxrSurface* surface, const void* element, const RECT* clip,
                                       float scaleX, float scaleY) = 0;
  virtual HRESULT DrawPolygonElement(const ZxrSurface* surface, const void* element, const RECT* clip,
                                     float scaleX, float scaleY) = 0;
  // Three pointer-sized values and two floats match the shape of the other element drawing calls,
  // so this one can stand in the same place as they do.
  virtual HRESULT DrawNothingElement(LONG_PTR, LONG_PTR, LONG_PTR, float, float) = 0;
  virtual HRESULT DrawImageElement24(const ZxrSurface* surface, const void* element, const RECT* clip,
                                     float scaleX, float scaleY) = 0;
  virtual HRESULT DrawImageElement32(const ZxrSurface* surface, const void* element, const RECT* clip,
                                     float scaleX, float scaleY) = 0;
};
