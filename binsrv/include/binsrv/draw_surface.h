// IDrawSurface: binsrv2's drawing toolbox over caller-owned 24-bit buffers, methods in slot order
// after IUnknown's three. It allocates buffers, keeps dirty-rectangle lists, copies, flips and
// resizes pictures, makes glyph fonts and draws text and display lists, all through the kernels
// of the bitmap surface it is bound to by Initialize (no other method may come first).
//
// Rectangles are left, top, right, bottom with right and bottom exclusive. Records are in-memory
// arguments (never stored): pointers take their native size.
#pragma once

#include "binsrv/bitmap_surface.h"

// A destination of text and display lists: a first word carried along unchanged, the size, the
// pixel at the surface's origin and the stride.
struct BinSurfaceDescriptor {
  DWORD first;
  SHORT width;
  SHORT height;
  BYTE* bits;
  LONG stride;
};

// One element of a display list: the kind, how many records, and the records.
struct BinElementHeader {
  SHORT kind;
  WORD count;
  const void* records;
};

// A rectangle shaded from four corner values: the gradient element's record and the drop
// shadow's pieces. Corner values are colour values (opacity in the low byte); values below 256
// darken.
struct BinGradientRect {
  LONG x;
  LONG y;
  LONG width;
  LONG height;
  DWORD topLeft;
  DWORD topRight;
  DWORD bottomLeft;
  DWORD bottomRight;
};
static_assert(sizeof(BinGradientRect) == 32);

// Where a character goes: the pen moves by left (8.8 pixels) before the glyph, whose first row
// is `top` rows below the line's top and which ends above row `bottom`; after the glyph's left
// edge the pen moves by advance (8.8).
struct BinGlyphPlacement {
  SHORT left;
  SHORT top;
  SHORT advance;
  WORD bottom;
};
static_assert(sizeof(BinGlyphPlacement) == 8);

// A character's coverage image in the font's pixel block (null: no image).
struct BinGlyphImage {
  BYTE* pixels;
  WORD width;
  WORD height;
};

// Byte codes per glyph font (code page 1252), and the glyphs beyond the wanted ones (see
// BinGlyphFont's extra entries).
inline constexpr int BIN_CHARACTER_CODES = 256;
inline constexpr int BIN_EXTRA_GLYPHS = 257;
// The format of binsrv2's glyph fonts: one byte of coverage per pixel.
inline constexpr LONG BIN_FONT_FORMAT_COVERAGE8 = 6;

// A glyph font made by CreateFont and owned by the caller until FreeFont. Minimum top starts at
// the font's height and maximum bottom at 0; both follow the glyphs that have images.
struct BinGlyphFont {
  BinGlyphPlacement placement[BIN_CHARACTER_CODES];
  BinGlyphImage images[BIN_CHARACTER_CODES];
  LONG format;
  WORD blockWidth;
  WORD blockHeight;
  BYTE* block;
  LONG blockStride;
  DWORD colour;
  LONG minimumTop;
  LONG maximumBottom;
  // Text is UTF-8. A font whose set wants every code from 32 to 126 also carries, in a pixel
  // block of their own, the characters of codes 128-255 that the set did not want (entry code -
  // 128), those of U+0100-U+017F that code page 1252 lacks (entry 128 + character - U+0100) and
  // a replacement mark (entry 256) that draws for a character beyond ASCII the font lacks. The
  // byte code tables, the block, minimum top and maximum bottom above stay as the wanted codes
  // make them. Other fonts keep these fields zero.
  BinGlyphPlacement extraPlacement[BIN_EXTRA_GLYPHS];
  BinGlyphImage extraImages[BIN_EXTRA_GLYPHS];
  BYTE* extraBlock;  // from CreateBuffer, 1 byte per pixel; null when there is no extra glyph
  LONG extraBlockStride;
};

struct IDrawSurface : IUnknown {
  // 3: binds the bitmap surface (held) and takes its pixel size; E_FAIL for null, which keeps
  // the surface bound before.
  virtual HRESULT Initialize(IBitmapSurface* surface) = 0;
  // 4, 5: a buffer of height rows of (bytes per pixel x width) rounded up to 8 bytes, and 8
  // spare bytes; E_FAIL with null bits when it cannot be had. FreeBuffer frees it (or a font's
  // pixel block); null is allowed.
  virtual HRESULT CreateBuffer(LONG width, LONG height, LONG bytesPerPixel, LONG* stride, BYTE** bits) = 0;
  virtual HRESULT FreeBuffer(BYTE* bits) = 0;
  // 6: the rectangle becomes its intersection with the clip, or all zeros when they do not
  // overlap (rectangles that only touch do not).
  virtual HRESULT IntersectRect(const RECT* clip, RECT* rect) = 0;
  // 7: rewrites the list as disjoint rectangles of the same union with neighbours joined. When
  // that takes more rectangles than the list held, the list is left as it was and the answer
  // is S_FALSE.
  virtual HRESULT MergeRectList(RECT* rects, LONG* count) = 0;
  // 8: removes the rectangle's area from every rectangle of the list; the array holds room for
  // three further rectangles per rectangle of the list, which is the most this can take.
  virtual HRESULT SubtractRect(RECT* rects, LONG* count, const RECT* rect) = 0;
  // 9: clips each rectangle; one that does not overlap the clip is replaced by the list's last.
  virtual HRESULT ClipRectList(RECT* rects, LONG* count, const RECT* clip) = 0;
  // 10-20: glyph fonts and text. CreateFont answers 0xE8210001-0xE8210004 (font block, device
  // context, system font, selection or no glyph at all) and then writes nothing. The pen counts
  // 1/256 pixels; measuring starts it at 255, drawing at 0. Text is UTF-8, zero-terminated unless
  // a length is given; lengths and counts are bytes, and FitText's count ends between characters.
  virtual HRESULT CreateFont(BinGlyphFont** font, const char* face, LONG height, LONG weight, DWORD colour,
                             const BYTE* characterSet) = 0;
  virtual HRESULT FreeFont(BinGlyphFont* font) = 0;
  virtual HRESULT GetDefaultCharacterSet(BYTE* characterSet) = 0;
  virtual HRESULT AddToCharacterSet(BYTE* characterSet, const char* text) = 0;
  virtual HRESULT FitText(const BinGlyphFont* font, const char* text, LONG maximumWidth, LONG* count) = 0;
  virtual HRESULT MeasureTextN(const BinGlyphFont* font, const char* text, LONG* width, LONG length) = 0;
  virtual HRESULT MeasureText(const BinGlyphFont* font, const char* text, LONG* width) = 0;
  virtual HRESULT DrawTextN(const BinGlyphFont* font, const char* text, const BinSurfaceDescriptor* surface, LONG x,
                            LONG y, LONG length) = 0;
  virtual HRESULT DrawText(const BinGlyphFont* font, const char* text, const BinSurfaceDescriptor* surface, LONG x,
                           LONG y) = 0;
  virtual HRESULT DrawTextClipped(const BinGlyphFont* font, const char* text, const BinSurfaceDescriptor* surface,
                                  LONG x, LONG y, const RECT* box) = 0;
  virtual HRESULT DrawTextWrapped(const BinGlyphFont* font, const char* text, const BinSurfaceDescriptor* surface,
                                  LONG x, LONG y, const RECT* box, LONG unused, LONG maximumWidth) = 0;
  // 21: walks a display list; 22-39: one method per element kind, each drawing `count` records
  // clipped to the clip rectangle.
  virtual HRESULT DrawElementList(const BinElementHeader* list, const BinSurfaceDescriptor* surface,
                                  const RECT* clip) = 0;
  virtual HRESULT DrawDrawables(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip, LONG count) = 0;
  virtual HRESULT DrawGroups(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip, LONG count) = 0;
  virtual HRESULT DrawClippedGroups(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                    LONG count) = 0;
  virtual HRESULT DrawGradients(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip, LONG count) = 0;
  virtual HRESULT DrawImages(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip, LONG count) = 0;
  virtual HRESULT DrawImageWindows(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                   LONG count) = 0;
  virtual HRESULT DrawTiles(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip, LONG count) = 0;
  virtual HRESULT DrawTextBoxes(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip, LONG count) = 0;
  virtual HRESULT DrawWrappedTexts(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                   LONG count) = 0;
  virtual HRESULT DrawTexts(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip, LONG count) = 0;
  virtual HRESULT DrawLines(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip, LONG count) = 0;
  virtual HRESULT DrawRects(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip, LONG count) = 0;
  virtual HRESULT DrawHorizontalRules(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                      LONG count) = 0;
  virtual HRESULT DrawScaledImages(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                   LONG count) = 0;
  virtual HRESULT DrawScaledImagesFiltered(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                           LONG count) = 0;
  virtual HRESULT DrawTriangles(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip, LONG count) = 0;
  virtual HRESULT DrawVerticalRules(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                    LONG count) = 0;
  virtual HRESULT DrawImagesWithValue(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                      LONG count) = 0;
  // 40: resamples the source into the destination with the bitmap surface's cubic kernel of the
  // pair of types; a destination with null bits gets a new buffer (freed with FreeBuffer) and
  // the stride width x pixel bytes. BINSRV_E_OUTOFMEMORY, BINSRV_E_IMAGETYPE for a destination
  // type other than 1 or 2, E_INVALIDARG for a size below 1; a source of another type draws
  // nothing.
  virtual HRESULT ResizeImage(const BinImageDescriptor* source, BinImageDescriptor* destination) = 0;
  // 41: turns a picture of rows exactly width x 3 bytes apart upside down.
  virtual HRESULT FlipImage24(BYTE* bits, LONG width, LONG height) = 0;
  // 42: a copy of the picture in a new buffer (freed with FreeBuffer), described in *copy.
  virtual HRESULT DuplicateImage(const BinImageDescriptor* source, BinImageDescriptor* copy) = 0;
};
