// DrawSurface: binsrv2's drawing toolbox. It keeps nothing between calls but the bitmap surface
// it is bound to and that surface's pixel size, so one object may draw from several threads into
// distinct buffers. Buffers come from the C heap so that FreeBuffer can free any of them
// (pictures, resized copies, fonts' pixel blocks) without knowing which.
#pragma once

#include <atomic>

#include <cstdint>

#include "binsrv/display_list.h"
#include "binsrv/draw_surface.h"

namespace binsrv {

struct GlyphPiece;
struct ElementBox;

class DrawSurface final : public IDrawSurface {
 public:
  // The class's creator: an unbound object with reference count 0; null without memory.
  static IUnknown* Make();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT Initialize(IBitmapSurface* surface) override;
  HRESULT CreateBuffer(LONG width, LONG height, LONG bytesPerPixel, LONG* stride, BYTE** bits) override;
  HRESULT FreeBuffer(BYTE* bits) override;
  HRESULT IntersectRect(const RECT* clip, RECT* rect) override;
  HRESULT MergeRectList(RECT* rects, LONG* count) override;
  HRESULT SubtractRect(RECT* rects, LONG* count, const RECT* rect) override;
  HRESULT ClipRectList(RECT* rects, LONG* count, const RECT* clip) override;

  HRESULT CreateFont(BinGlyphFont** font, const char* face, LONG height, LONG weight, DWORD colour,
                     const BYTE* characterSet) override;
  HRESULT FreeFont(BinGlyphFont* font) override;
  HRESULT GetDefaultCharacterSet(BYTE* characterSet) override;
  HRESULT AddToCharacterSet(BYTE* characterSet, const char* text) override;
  HRESULT FitText(const BinGlyphFont* font, const char* text, LONG maximumWidth, LONG* count) override;
  HRESULT MeasureTextN(const BinGlyphFont* font, const char* text, LONG* width, LONG length) override;
  HRESULT MeasureText(const BinGlyphFont* font, const char* text, LONG* width) override;
  HRESULT DrawTextN(const BinGlyphFont* font, const char* text, const BinSurfaceDescriptor* surface, LONG x, LONG y,
                    LONG length) override;
  HRESULT DrawText(const BinGlyphFont* font, const char* text, const BinSurfaceDescriptor* surface, LONG x,
                   LONG y) override;
  HRESULT DrawTextClipped(const BinGlyphFont* font, const char* text, const BinSurfaceDescriptor* surface, LONG x,
                          LONG y, const RECT* box) override;
  HRESULT DrawTextWrapped(const BinGlyphFont* font, const char* text, const BinSurfaceDescriptor* surface, LONG x,
                          LONG y, const RECT* box, LONG unused, LONG maximumWidth) override;

  HRESULT DrawElementList(const BinElementHeader* list, const BinSurfaceDescriptor* surface, const RECT* clip) override;
  HRESULT DrawDrawables(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip, LONG count) override;
  HRESULT DrawGroups(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip, LONG count) override;
  HRESULT DrawClippedGroups(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                            LONG count) override;
  HRESULT DrawGradients(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip, LONG count) override;
  HRESULT DrawImages(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip, LONG count) override;
  HRESULT DrawImageWindows(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                           LONG count) override;
  HRESULT DrawTiles(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip, LONG count) override;
  HRESULT DrawTextBoxes(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip, LONG count) override;
  HRESULT DrawWrappedTexts(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                           LONG count) override;
  HRESULT DrawTexts(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip, LONG count) override;
  HRESULT DrawLines(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip, LONG count) override;
  HRESULT DrawRects(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip, LONG count) override;
  HRESULT DrawHorizontalRules(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                              LONG count) override;
  HRESULT DrawScaledImages(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                           LONG count) override;
  HRESULT DrawScaledImagesFiltered(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                   LONG count) override;
  HRESULT DrawTriangles(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip, LONG count) override;
  HRESULT DrawVerticalRules(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                            LONG count) override;
  HRESULT DrawImagesWithValue(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                              LONG count) override;

  HRESULT ResizeImage(const BinImageDescriptor* source, BinImageDescriptor* destination) override;
  HRESULT FlipImage24(BYTE* bits, LONG width, LONG height) override;
  HRESULT DuplicateImage(const BinImageDescriptor* source, BinImageDescriptor* copy) override;

 private:
  DrawSurface();
  void draw_group(const BinGroupRecord& group, const BinSurfaceDescriptor& surface, const RECT& clip);
  // Fills (or blends, by the colour's opacity) a part of the surface.
  void fill_box(const BinSurfaceDescriptor& surface, const ElementBox& part, DWORD colour);
  // Copies (type 1) or composites (type 2) the image from (column, row) onto the part; with a
  // value, through the kernels that take an opacity.
  void draw_image_part(const BinSurfaceDescriptor& surface, const BinImageDescriptor& image, const ElementBox& part,
                       std::int64_t column, std::int64_t row, const DWORD* value);
  // One-pixel rules across (horizontal) or down the records' boxes.
  void draw_rules(const void* records, const BinSurfaceDescriptor& surface, const RECT& clip, LONG count,
                  bool horizontal);
  // Scaled images: both scales 1 as plain images, both above or both below 1 through the
  // nearest (or filtered) scalers, anything else not at all.
  void draw_scaled(const void* records, const BinSurfaceDescriptor& surface, const RECT& clip, LONG count,
                   bool filtered);
  // Blends one glyph piece into the surface in the font's colour.
  void blit_glyph(const BinGlyphFont& font, const BinSurfaceDescriptor& surface, const GlyphPiece& piece);
  ~DrawSurface();

  std::atomic<ULONG> refs_{0};
  IBitmapSurface* surface_ = nullptr;
  LONG pixelSize_ = 3;
};

}  // namespace binsrv
