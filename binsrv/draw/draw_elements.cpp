// Display lists of the drawing surface: the walk over element headers and one drawer per kind,
// each record clipped to the clip rectangle (a record that only touches it is skipped) and drawn
// with the bound surface's kernels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "binsrv/display_list.h"
#include "draw/draw_surface_object.h"
#include "elements/element_geometry.h"
#include "zxr/kernels/triangle.h"

namespace binsrv {

namespace {

// The coordinates are widened before the multiplication, so that row times stride cannot overflow
// 32 bits. They may be negative, as for a group that starts left of or above the surface.
BYTE* pixel_at(const BinSurfaceDescriptor& s, std::int64_t x, std::int64_t y, LONG pixelSize) {
  return s.bits + static_cast<std::ptrdiff_t>(y) * s.stride + static_cast<std::ptrdiff_t>(x) * pixelSize;
}

// Fill kernels take the colour itself in the field where copying kernels take a source pointer.
// The result is a number in pointer form and must not be dereferenced.
const BYTE* colour_word(DWORD colour) { return reinterpret_cast<const BYTE*>(static_cast<std::uintptr_t>(colour)); }

// Type 1 has three bytes per pixel and type 2 has four. Other types give 0, and draw_image_part
// draws nothing for them.
LONG image_pixel_bytes(LONG type) { return type == 1 ? 3 : type == 2 ? 4 : 0; }

// The source pixel (column, row) of an image.
const BYTE* image_at(const BinImageDescriptor& image, std::int64_t column, std::int64_t row) {
  return image.bits + static_cast<std::ptrdiff_t>(row) * image.stride +
         static_cast<std::ptrdiff_t>(column) * image_pixel_bytes(image.type);
}

template <class Record>
std::span<const Record> records_of(const void* records, LONG count) {
  // A negative count must be caught before the cast to size_t, which would turn it into a huge
  // length. The empty span lets callers loop without checks of their own.
  if (records == nullptr || count <= 0) return {};
  return {static_cast<const Record*>(records), static_cast<std::size_t>(count)};
}

// Moves a box from surface coordinates to ones measured from (x, y): a left edge of 30 seen from x
// = 10 becomes 20.
RECT relative(const ElementBox& part, LONG x, LONG y) {
  return {static_cast<LONG>(part.left - x), static_cast<LONG>(part.top - y), static_cast<LONG>(part.right - x),
          static_cast<LONG>(part.bottom - y)};
}

// True when no part of the box is cut off; edges that coincide with the clip's still count as
// inside.
bool within(const ElementBox& box, const RECT& clip) {
  return box.left >= clip.left && box.top >= clip.top && box.right <= clip.right && box.bottom <= clip.bottom;
}

}  // namespace

// Sends one header to the drawer of its kind. draw_group comes back here for each header inside a
// group, so groups may nest. A negative count passes the zero test but draws nothing, because
// records_of turns it into an empty span.
HRESULT DrawSurface::DrawElementList(const BinElementHeader* list, const BinSurfaceDescriptor* surface,
                                     const RECT* clip) {
  if (list == nullptr || surface == nullptr || clip == nullptr) return E_POINTER;
  if (surface_ == nullptr) return E_UNEXPECTED;
  const LONG count = list->count;
  if (count == 0) return S_OK;
  const void* r = list->records;
  switch (list->kind) {
    case BIN_ELEMENT_DRAWABLES: return DrawDrawables(r, surface, clip, count);
    case BIN_ELEMENT_GROUPS: return DrawGroups(r, surface, clip, count);
    case BIN_ELEMENT_CLIPPED_GROUPS: return DrawClippedGroups(r, surface, clip, count);
    case BIN_ELEMENT_RECTS: return DrawRects(r, surface, clip, count);
    case BIN_ELEMENT_LINES: return DrawLines(r, surface, clip, count);
    case BIN_ELEMENT_TEXTS: return DrawTexts(r, surface, clip, count);
    case BIN_ELEMENT_TEXT_BOXES: return DrawTextBoxes(r, surface, clip, count);
    case BIN_ELEMENT_IMAGES: return DrawImages(r, surface, clip, count);
    case BIN_ELEMENT_IMAGE_WINDOWS: return DrawImageWindows(r, surface, clip, count);
    case BIN_ELEMENT_TILES: return DrawTiles(r, surface, clip, count);
    case BIN_ELEMENT_GRADIENTS: return DrawGradients(r, surface, clip, count);
    case BIN_ELEMENT_HORIZONTAL_RULES: return DrawHorizontalRules(r, surface, clip, count);
    case BIN_ELEMENT_SCALED_IMAGES: return DrawScaledImages(r, surface, clip, count);
    case BIN_ELEMENT_SCALED_IMAGES_FILTERED: return DrawScaledImagesFiltered(r, surface, clip, count);
    case BIN_ELEMENT_TRIANGLES: return DrawTriangles(r, surface, clip, count);
    case BIN_ELEMENT_VERTICAL_RULES: return DrawVerticalRules(r, surface, clip, count);
    case BIN_ELEMENT_IMAGES_WITH_VALUE: return DrawImagesWithValue(r, surface, clip, count);
    default: return S_OK;  // kinds 8, 17 and any other draw nothing
  }
}

HRESULT DrawSurface::DrawDrawables(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                   LONG count) {
  for (IBinDrawable* const drawable : records_of<IBinDrawable*>(records, count)) {
    // Null entries are skipped, and a drawable's result is ignored, so one that fails does not
    // keep the rest from being drawn.
    if (drawable != nullptr) drawable->Draw(surface, clip);
  }
  return S_OK;
}

// Draws a group's elements in coordinates relative to the group by moving the surface's first
// pixel instead of every record. The clip moves the opposite way, so it still covers the same
// pixels. For a group at (10, 20), a clip of {0, 0, 100, 100} becomes {-10, -20, 90, 80}, and an
// element at (5, 5) lands on surface pixel (15, 25).
void DrawSurface::draw_group(const BinGroupRecord& group, const BinSurfaceDescriptor& surface, const RECT& clip) {
  BinSurfaceDescriptor moved = surface;
  moved.width = static_cast<SHORT>(surface.width - group.x);
  moved.height = static_cast<SHORT>(surface.height - group.y);
  // With a negative group position this points before the surface's first pixel; the shifted clip
  // is what holds drawing to the intended area. The stride is unchanged, so rows still line up.
  moved.bits = pixel_at(surface, group.x, group.y, pixelSize_);
  const RECT movedClip{clip.left - group.x, clip.top - group.y, clip.right - group.x, clip.bottom - group.y};
  for (const BinElementHeader& header : records_of<BinElementHeader>(group.elements, group.count)) {
    DrawElementList(&header, &moved, &movedClip);
  }
}

namespace {

// Views emit their groups sorted by position: a group past the clip's right or bottom edge ends
// the list.
bool ends_list(const BinGroupRecord& g, const RECT& clip) {
  // A group at (0, 0) never ends the list, even with an empty clip. Any other group does once it
  // reaches an edge: with clip.right at 100, a group at x = 100 stops the walk. Groups out of
  // order after it would be lost.
  return (g.x != 0 || g.y != 0) && (g.x >= clip.right || g.y >= clip.bottom);
}

}  // namespace

HRESULT DrawSurface::DrawGroups(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                LONG count) {
  for (const BinGroupRecord& g : records_of<BinGroupRecord>(records, count)) {
    if (ends_list(g, *clip)) break;
    draw_group(g, *surface, *clip);
  }
  return S_OK;
}

HRESULT DrawSurface::DrawClippedGroups(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                       LONG count) {
  for (const BinClippedGroupRecord& c : records_of<BinClippedGroupRecord>(records, count)) {
    if (ends_list(c.group, *clip)) break;
    // A group's own clip is relative to the group, so it is moved to surface coordinates before
    // being cut by the outer clip. With the group at x = 50, its clip from 0 to 30 and the outer
    // clip ending at 70, the result runs from 50 to 70. draw_group moves it back.
    const RECT own{std::max(clip->left, c.clip.left + c.group.x), std::max(clip->top, c.clip.top + c.group.y),
                   std::min(clip->right, c.clip.right + c.group.x), std::min(clip->bottom, c.clip.bottom + c.group.y)};
    // Goes on instead of stopping: an empty clip says nothing about the groups that follow.
    if (own.right - own.left < 1 || own.bottom - own.top < 1) continue;
    draw_group(c.group, *surface, own);
  }
  return S_OK;
}

// The part must already be clipped, since the kernels get only a start pixel and a size. The
// colour's low byte picks the kernel: 0xFF overwrites, and any lower value, 0 included, goes
// through blending.
void DrawSurface::fill_box(const BinSurfaceDescriptor& s, const ElementBox& part, DWORD colour) {
  const BlitBlock block{pixel_at(s, part.left, part.top, pixelSize_), s.stride, part.width(), part.height(),
                        colour_word(colour), 0, 0, 0, 0, 0};
  if ((colour & 0xFF) == 0xFF) {
    surface_->Fill24(&block);
  } else {
    surface_->BlendFill24(&block);
  }
}

HRESULT DrawSurface::DrawRects(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                               LONG count) {
  for (const BinRectRecord& r : records_of<BinRectRecord>(records, count)) {
    if (const auto part = visible_part(ElementBox::of(r.x, r.y, r.width, r.height), *clip)) {
      fill_box(*surface, *part, r.colour);
    }
  }
  return S_OK;
}

HRESULT DrawSurface::DrawLines(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                               LONG count) {
  for (const BinLineRecord& l : records_of<BinLineRecord>(records, count)) {
    // The segment is cut before drawing because the line kernel is given no clip, only the end
    // points; a line wholly outside yields no value.
    const auto s = clip_segment({l.x0, l.y0, l.x1, l.y1}, *clip);
    if (!s) continue;
    surface_->DrawLine24(surface->bits, surface->stride, static_cast<LONG>(s->x0), static_cast<LONG>(s->y0),
                         static_cast<LONG>(s->x1), static_cast<LONG>(s->y1), l.colour);
  }
  return S_OK;
}

HRESULT DrawSurface::DrawTexts(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                               LONG count) {
  for (const BinTextRecord& t : records_of<BinTextRecord>(records, count)) {
    const ElementBox box = ElementBox::of(t.x, t.y, t.width, t.height);
    const auto part = visible_part(box, *clip);
    if (!part) continue;
    // Text that fits the clip whole takes the plain call. Otherwise the visible part's corner is
    // passed with the same part measured from the text's origin: for text at x = 10 cut at 30,
    // drawing starts at x = 30 with inside.left = 20.
    if (within(box, *clip)) {
      DrawText(t.font, t.text, surface, t.x, t.y);
    } else {
      const RECT inside = relative(*part, t.x, t.y);
      DrawTextClipped(t.font, t.text, surface, static_cast<LONG>(part->left), static_cast<LONG>(part->top), &inside);
    }
  }
  return S_OK;
}

namespace {

// A text box record's box in surface coordinates and what of it to draw: where its top-left
// lands and the box relative to the record's origin.
struct TextBoxPlacement {
  LONG x, y;
  RECT box;
};
// Finds where a text box's visible part goes, or nothing if none is visible. The sums are made in
// 64 bits so that a large record position cannot wrap. For t.x = 100, box.left = 5 and a clip
// starting at 120, the result is x = 120 with a box.left of 20, which skips the 15 columns cut
// off.
std::optional<TextBoxPlacement> place_text_box(const BinTextBoxRecord& t, const RECT& clip) {
  const ElementBox box{std::int64_t{t.x} + t.box.left, std::int64_t{t.y} + t.box.top, std::int64_t{t.x} + t.box.right,
                       std::int64_t{t.y} + t.box.bottom};
  const auto part = visible_part(box, clip);
  if (!part) return std::nullopt;
  // An uncut box needs no conversion: t.box is already relative to the record's origin.
  if (within(box, clip)) return TextBoxPlacement{static_cast<LONG>(box.left), static_cast<LONG>(box.top), t.box};
  return TextBoxPlacement{static_cast<LONG>(part->left), static_cast<LONG>(part->top), relative(*part, t.x, t.y)};
}

}  // namespace

HRESULT DrawSurface::DrawTextBoxes(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                   LONG count) {
  for (const BinTextBoxRecord& t : records_of<BinTextBoxRecord>(records, count)) {
    if (const auto at = place_text_box(t, *clip)) DrawTextClipped(t.font, t.text, surface, at->x, at->y, &at->box);
  }
  return S_OK;
}

HRESULT DrawSurface::DrawWrappedTexts(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                      LONG count) {
  for (const BinWrappedTextRecord& w : records_of<BinWrappedTextRecord>(records, count)) {
    if (const auto at = place_text_box(w.text, *clip)) {
      // Only the box is cut by the clip; the maximum width is passed on unchanged, so it does not
      // depend on how much of the text is visible.
      DrawTextWrapped(w.text.font, w.text.text, surface, at->x, at->y, &at->box, 0, w.maximumWidth);
    }
  }
  return S_OK;
}

// Copies the image region that starts at (column, row) onto the part. The caller has cut the part
// so that it does not reach past the image; nothing is checked here. A null value means a plain
// copy, otherwise the number it points to goes to the kernel, so a value of 0 differs from having
// none.
void DrawSurface::draw_image_part(const BinSurfaceDescriptor& s, const BinImageDescriptor& image, const ElementBox& part,
                                  std::int64_t column, std::int64_t row, const DWORD* value) {
  const BlitBlock block{pixel_at(s, part.left, part.top, pixelSize_), s.stride, part.width(), part.height(),
                        image_at(image, column, row), image.stride, 0, 0, 0, 0};
  if (image.type == 1) {
    value != nullptr ? surface_->BlendConst24(&block, static_cast<LONG>(*value)) : surface_->Blit24(&block);
  } else if (image.type == 2) {
    value != nullptr ? surface_->AlphaBlitFaded32(&block, static_cast<LONG>(*value)) : surface_->AlphaBlit32(&block);
  }
}

HRESULT DrawSurface::DrawImages(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                LONG count) {
  for (const BinImageRecord& r : records_of<BinImageRecord>(records, count)) {
    if (const auto part = visible_part(ElementBox::of(r.x, r.y, r.image.width, r.image.height), *clip)) {
      // The distance from the image's origin to the visible part is the number of source columns
      // and rows to skip: an image at x = -8 with a clip starting at 0 begins at column 8.
      draw_image_part(*surface, r.image, *part, part->left - r.x, part->top - r.y, nullptr);
    }
  }
  return S_OK;
}

HRESULT DrawSurface::DrawImagesWithValue(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                         LONG count) {
  for (const BinValueImageRecord& r : records_of<BinValueImageRecord>(records, count)) {
    if (const auto part = visible_part(ElementBox::of(r.x, r.y, r.image.width, r.image.height), *clip)) {
      // Passing the value's address, even when the value is 0, is what selects the kernels that
      // take one.
      draw_image_part(*surface, r.image, *part, part->left - r.x, part->top - r.y, &r.value);
    }
  }
  return S_OK;
}

HRESULT DrawSurface::DrawImageWindows(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                      LONG count) {
  for (const BinImageWindowRecord& r : records_of<BinImageWindowRecord>(records, count)) {
    // The window never reaches past the image, whatever the record says.
    const RECT window{std::max<LONG>(r.window.left, 0), std::max<LONG>(r.window.top, 0),
                      std::min<LONG>(r.window.right, r.image.width), std::min<LONG>(r.window.bottom, r.image.height)};
    const ElementBox box{std::int64_t{r.x} + window.left, std::int64_t{r.y} + window.top,
                         std::int64_t{r.x} + window.right, std::int64_t{r.y} + window.bottom};
    // Limiting the window can turn it inside out: on an image 64 wide, 40 to 90 becomes 40 to 64,
    // but 70 to 90 becomes 70 to 64 and is skipped here.
    if (box.right <= box.left || box.bottom <= box.top) continue;
    if (const auto part = visible_part(box, *clip)) {
      // The window's corner is not subtracted: it only chooses what shows, and image pixel (c, r)
      // stays at (x + c, y + r) whatever the window is.
      draw_image_part(*surface, r.image, *part, part->left - r.x, part->top - r.y, nullptr);
    }
  }
  return S_OK;
}

HRESULT DrawSurface::DrawTiles(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                               LONG count) {
  for (const BinTileRecord& t : records_of<BinTileRecord>(records, count)) {
    // A tile without width or height has no period to repeat, so it is dropped before its size
    // reaches the kernels.
    if (t.image.width < 1 || t.image.height < 1) continue;
    const auto part = visible_part(ElementBox::of(t.x, t.y, t.width, t.height), *clip);
    if (!part) continue;
    // The offset into the pattern is counted from the record's origin, so clipping does not shift
    // the tiles. For t.x = 10 and a visible part starting at 75 it is 65: with tiles 32 wide, two
    // whole tiles and one column. It is not reduced to the tile's size here; the kernel gets both
    // numbers.
    const BlitBlock block{pixel_at(*surface, part->left, part->top, pixelSize_),
                          surface->stride,
                          part->width(),
                          part->height(),
                          t.image.bits,
                          t.image.stride,
                          static_cast<std::uint32_t>(part->left - t.x),
                          static_cast<std::uint32_t>(part->top - t.y),
                          static_cast<std::uint32_t>(t.image.width),
                          static_cast<std::uint32_t>(t.image.height)};
    if (t.image.type == 1) surface_->TileBlit24(&block);
    if (t.image.type == 2) surface_->TileAlphaBlit32(&block);
  }
  return S_OK;
}

namespace {

// Takes the same byte out of all four corner colours: a shift of 24 on 0x11223344 gives 0x11, and
// a shift of 0 gives 0x44.
CornerLevels levels(const BinGradientRect& g, int shift) {
  const auto at = [shift](DWORD v) { return static_cast<LONG>((v >> shift) & 0xFF); };
  return {at(g.topLeft), at(g.topRight), at(g.bottomLeft), at(g.bottomRight)};
}

}  // namespace

HRESULT DrawSurface::DrawGradients(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                   LONG count) {
  for (const BinGradientRect& g : records_of<BinGradientRect>(records, count)) {
    const auto part = visible_part(ElementBox::of(g.x, g.y, g.width, g.height), *clip);
    if (!part) continue;
    // The order is fixed by GradientCorners and does not follow the byte order: the low byte comes
    // first, then the bytes at bits 24, 16 and 8.
    const GradientCorners corners{levels(g, 0), levels(g, 24), levels(g, 16), levels(g, 8)};
    // The record is built from the full size together with the visible part's offset, so a clipped
    // gradient shows the same levels at each pixel as the whole one would.
    BinGradientRecord record = gradient_record(corners, g.width, g.height, static_cast<LONG>(part->left - g.x),
                                               static_cast<LONG>(part->top - g.y), part->width(), part->height());
    BYTE* first = pixel_at(*surface, part->left, part->top, pixelSize_);
    const DWORD corner[] = {g.topLeft, g.topRight, g.bottomLeft, g.bottomRight};
    // The order of the tests matters. Corners whose low bytes are all 0xFF are opaque and need no
    // blending, even if their other bytes are zero, a case that would also pass the second test.
    // The second takes corners in which only the low byte is used; all other mixtures are blended.
    if (std::ranges::all_of(corner, [](DWORD v) { return (v & 0xFF) == 0xFF; })) {
      surface_->GradientFill24(first, surface->stride, &record);
    } else if (std::ranges::all_of(corner, [](DWORD v) { return v < 256; })) {
      surface_->ShadeRect24(first, surface->stride, &record);
    } else {
      surface_->GradientBlend24(first, surface->stride, &record);
    }
  }
  return S_OK;
}

void DrawSurface::draw_rules(const void* records, const BinSurfaceDescriptor& surface, const RECT& clip, LONG count,
                             bool horizontal) {
  for (const BinRuleRecord& r : records_of<BinRuleRecord>(records, count)) {
    // The loop below advances by the spacing, so a value of 0 or less would never reach the end.
    if (r.spacing < 1) continue;
    const auto part = visible_part(ElementBox::of(r.x, r.y, r.width, r.height), clip);
    if (!part) continue;
    const std::int64_t first = horizontal ? part->top : part->left, end = horizontal ? part->bottom : part->right;
    // Starts from the visible edge, so no time goes on rules before the clip. If the first rule is
    // at 30, the spacing 20 and the end 80, rules are drawn at 30, 50 and 70.
    for (std::int64_t at = first_rule(first, horizontal ? r.phaseY : r.phaseX, r.spacing); at < end; at += r.spacing) {
      // Each rule is a box one pixel thick that spans the visible part the other way, so fill_box
      // also handles colours that need blending.
      fill_box(surface, horizontal ? ElementBox{part->left, at, part->right, at + 1}
                                   : ElementBox{at, part->top, at + 1, part->bottom},
               r.colour);
    }
  }
}

HRESULT DrawSurface::DrawHorizontalRules(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                         LONG count) {
  draw_rules(records, *surface, *clip, count, true);
  return S_OK;
}

HRESULT DrawSurface::DrawVerticalRules(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                       LONG count) {
  draw_rules(records, *surface, *clip, count, false);
  return S_OK;
}

namespace {

// trunc(v x scale) in single precision, as a length.
std::int64_t scaled_length(LONG v, float scale) {
  // The fraction is dropped, not rounded: 33 at a scale of 0.5 gives 16. The clamp bounds the
  // value before the conversion, because converting a float too large for the integer type is
  // undefined.
  const float product = std::trunc(static_cast<float>(v) * scale);
  return static_cast<std::int64_t>(std::clamp(product, -2147483648.0f, 2147483647.0f));
}

// A 0.32 fixed-point value of a fraction in [0, 1).
std::uint32_t fraction32(double f) { return static_cast<std::uint32_t>(std::min(f * 4294967296.0, 4294967295.0)); }

// The scalers read a pixel or row beyond the last one they sample, and rounding of the steps can
// carry one further: they are given the image from the entry pixel on, with its last column and
// row repeated twice more, rather than the caller's buffer.
constexpr int kEdgeRepeat = 2;
struct PaddedSource {
  std::vector<BYTE> bits;
  LONG stride = 0;
};
// The column and row must lie inside the image, so that at least one column and row remain to be
// repeated. For an image 10 wide entered at column 4, 6 columns are copied and 2 added, which
// makes a stride of 24 bytes. Pixels are taken as three bytes, so only type 1 images may come
// here.
PaddedSource pad_source(const BinImageDescriptor& image, std::int64_t column, std::int64_t row) {
  const auto width = static_cast<LONG>(image.width - column), height = static_cast<LONG>(image.height - row);
  PaddedSource p;
  p.stride = (width + kEdgeRepeat) * 3;
  p.bits.resize(static_cast<std::size_t>(p.stride) * static_cast<std::size_t>(height + kEdgeRepeat));
  for (LONG y = 0; y < height + kEdgeRepeat; ++y) {
    // Rows past the image's end read its last row again, which adds the extra rows without a
    // second loop.
    const BYTE* from = image_at(image, column, row + std::min(y, height - 1));
    BYTE* to = p.bits.data() + static_cast<std::ptrdiff_t>(y) * p.stride;
    std::memcpy(to, from, static_cast<std::size_t>(width) * 3);
    for (LONG x = width; x < width + kEdgeRepeat; ++x) std::memcpy(to + x * 3, from + (width - 1) * 3, 3);
  }
  return p;
}

}  // namespace

void DrawSurface::draw_scaled(const void* records, const BinSurfaceDescriptor& surface, const RECT& clip, LONG count,
                              bool filtered) {
  for (const BinScaledImageRecord& r : records_of<BinScaledImageRecord>(records, count)) {
    // At exactly full size the image goes through the ordinary copy, which also handles type 2;
    // the scalers below take type 1 only.
    if (r.scaleX == 1.0f && r.scaleY == 1.0f) {
      if (const auto part = visible_part(ElementBox::of(r.x, r.y, r.image.width, r.image.height), clip)) {
        draw_image_part(surface, r.image, *part, part->left - r.x, part->top - r.y, nullptr);
      }
      continue;
    }
    // Both axes must go the same way, since each kernel either magnifies or shrinks. A pair such
    // as 2.0 and 0.5, one axis at exactly 1, or a scale of zero or less draws nothing.
    const bool magnify = r.scaleX > 1.0f && r.scaleY > 1.0f;
    const bool shrink = r.scaleX < 1.0f && r.scaleY < 1.0f && r.scaleX > 0.0f && r.scaleY > 0.0f;
    if ((!magnify && !shrink) || r.image.type != 1) continue;
    const auto part = visible_part(
        ElementBox::of(r.x, r.y, scaled_length(r.image.width, r.scaleX), scaled_length(r.image.height, r.scaleY)), clip);
    if (!part) continue;
    // Undoes the scale to find the source position of the first visible pixel. At a scale of 2, a
    // part starting 5 pixels in gives 2.5: column 2 and a fraction of a half, which is passed on
    // so that clipping does not shift the picture.
    const double columnAt = static_cast<double>(part->left - r.x) / r.scaleX;
    const double rowAt = static_cast<double>(part->top - r.y) / r.scaleY;
    const auto column = static_cast<std::int64_t>(columnAt), row = static_cast<std::int64_t>(rowAt);
    // Rounding in the scaled length or the division can put the position at the image's end;
    // pad_source would then have no column or row to repeat.
    if (column >= r.image.width || row >= r.image.height) continue;
    const PaddedSource source = pad_source(r.image, column, row);
    const auto step = [magnify](float scale) {
      // The step is a 0.32 fraction whose meaning depends on the direction: source pixels per
      // target pixel when magnifying, target pixels per source pixel when shrinking. Scales of 2
      // and 0.5 both give 2147483648. A scale of exactly 1 would not fit in 32 bits, but the tests
      // above have excluded it.
      return static_cast<std::uint32_t>(magnify ? 4294967296.0 / scale : static_cast<double>(scale) * 4294967296.0);
    };
    // The block points into the padded copy, which must therefore stay alive until the kernel
    // below has returned.
    const BlitBlock block{pixel_at(surface, part->left, part->top, pixelSize_),
                          surface.stride,
                          part->width(),
                          part->height(),
                          source.bits.data(),
                          source.stride,
                          fraction32(columnAt - static_cast<double>(column)),
                          fraction32(rowAt - static_cast<double>(row)),
                          step(r.scaleX),
                          step(r.scaleY)};
    if (magnify) {
      filtered ? surface_->MagnifyLinear24(&block) : surface_->MagnifyBlit24(&block);
    } else {
      filtered ? surface_->ShrinkLinear24(&block) : surface_->ShrinkBlit24(&block);
    }
  }
}

HRESULT DrawSurface::DrawScaledImages(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                      LONG count) {
  draw_scaled(records, *surface, *clip, count, false);
  return S_OK;
}

HRESULT DrawSurface::DrawScaledImagesFiltered(const void* records, const BinSurfaceDescriptor* surface,
                                              const RECT* clip, LONG count) {
  draw_scaled(records, *surface, *clip, count, true);
  return S_OK;
}

HRESULT DrawSurface::DrawTriangles(const void* records, const BinSurfaceDescriptor* surface, const RECT* clip,
                                   LONG count) {
  // Kept outside the loop so that its memory is reused from one triangle to the next; it is
  // cleared for each, or the earlier spans would be drawn again.
  std::vector<ZxrSpan> spans;
  for (const BinTriangleRecord& t : records_of<BinTriangleRecord>(records, count)) {
    // A record without a texture or with a missing vertex is skipped alone; the triangles after it
    // are still drawn.
    if (t.texture == nullptr || std::ranges::any_of(t.vertices, [](const BinVertex* v) { return v == nullptr; })) {
      continue;
    }
    // A vertex is the graphics library's corner: u, v, x, y in 16.16.
    ZxrCorner corners[3];
    for (int i = 0; i < 3; ++i) {
      const BinVertex& v = *t.vertices[i];
      corners[i] = {v.u, v.v, v.x, v.y};
    }
    // The triangle holds the addresses of the corners, so the array has to outlive the setup call.
    const ZxrTriangle triangle{t.texture, surface->bits, t.textureStride, surface->stride,
                               &corners[0], &corners[1], &corners[2]};
    spans.clear();
    // Clipping is done here, while the spans are made: the span kernel receives no clip rectangle.
    zxr::clip_and_setup(triangle, *clip, spans, zxr::CrossingMath::truncated_double);
    for (ZxrSpan& span : spans) surface_->DrawTexturedSpans24(&span);
  }
  return S_OK;
}

}  // namespace binsrv
