// Display lists of binsrv2: element headers (kind, record count, records), each kind's record,
// and the kinds. Coordinates are signed pixels in the surface's coordinates unless said
// otherwise; colour values carry the opacity in the low byte, then blue, green, red. Records are
// in-memory arguments: pointers take their native size.
#pragma once

#include <cstddef>

#include "binsrv/draw_surface.h"

enum BinElementKind : SHORT {
  BIN_ELEMENT_DRAWABLES = 1,
  BIN_ELEMENT_GROUPS = 2,
  BIN_ELEMENT_CLIPPED_GROUPS = 3,
  BIN_ELEMENT_RECTS = 4,
  BIN_ELEMENT_LINES = 5,
  BIN_ELEMENT_TEXTS = 6,
  BIN_ELEMENT_TEXT_BOXES = 7,
  BIN_ELEMENT_IMAGES = 9,
  BIN_ELEMENT_IMAGE_WINDOWS = 10,
  BIN_ELEMENT_TILES = 11,
  BIN_ELEMENT_GRADIENTS = 12,
  BIN_ELEMENT_HORIZONTAL_RULES = 13,
  BIN_ELEMENT_SCALED_IMAGES = 14,
  BIN_ELEMENT_SCALED_IMAGES_FILTERED = 15,
  BIN_ELEMENT_TRIANGLES = 16,
  BIN_ELEMENT_VERTICAL_RULES = 18,
  BIN_ELEMENT_IMAGES_WITH_VALUE = 19,
};

// Kind 1: an object that draws itself.
struct IBinDrawable {
  virtual HRESULT Draw(const BinSurfaceDescriptor* surface, const RECT* clip) = 0;

 protected:
  ~IBinDrawable() = default;
};

// Kinds 2 and 3: element headers drawn with the origin moved to (x, y); kind 3 also clips them to
// its rectangle (relative to x, y).
struct BinGroupRecord {
  LONG x;
  LONG y;
  LONG unused[3];
  LONG count;
  const BinElementHeader* elements;
};
struct BinClippedGroupRecord {
  BinGroupRecord group;
  RECT clip;
};

// Kind 4.
struct BinRectRecord {
  LONG x;
  LONG y;
  LONG width;
  LONG height;
  DWORD colour;
};
static_assert(sizeof(BinRectRecord) == 20);

// Kind 5: end points in 16.16 pixels.
struct BinLineRecord {
  LONG x0;
  LONG y0;
  LONG x1;
  LONG y1;
  DWORD colour;
};
static_assert(sizeof(BinLineRecord) == 20);

// Kind 6: a line of text whose top-left pen origin is (x, y) in a box of width x height.
struct BinTextRecord {
  LONG x;
  LONG y;
  LONG width;
  LONG height;
  const BinGlyphFont* font;
  const char* text;
};

// Kind 7 (and, with a maximum width, the wrapped texts of method 30): text cut to a box given
// relative to (x, y).
struct BinTextBoxRecord {
  LONG x;
  LONG y;
  LONG unused[2];
  const BinGlyphFont* font;
  const char* text;
  RECT box;
};
struct BinWrappedTextRecord {
  BinTextBoxRecord text;
  LONG maximumWidth;
  LONG unused;
};

// Kinds 9 and 10 (a window relative to x, y), 11 (the image is one tile of a width x height
// area), 14 and 15 (scaled), 19 (with an opacity value).
struct BinImageRecord {
  LONG x;
  LONG y;
  BinImageDescriptor image;
};
struct BinImageWindowRecord {
  LONG x;
  LONG y;
  BinImageDescriptor image;
  RECT window;
};
struct BinTileRecord {
  LONG x;
  LONG y;
  BinImageDescriptor image;
  LONG width;
  LONG height;
};
struct BinScaledImageRecord {
  LONG x;
  LONG y;
  BinImageDescriptor image;
  float scaleX;
  float scaleY;
};
struct BinValueImageRecord {
  LONG x;
  LONG y;
  BinImageDescriptor image;
  DWORD value;
};

// Kinds 13 and 18: one-pixel rules every `spacing` rows (columns) across the box, where the row
// (column) plus its phase is a multiple of the spacing.
struct BinRuleRecord {
  LONG x;
  LONG y;
  LONG width;
  LONG height;
  LONG phaseX;
  LONG phaseY;
  LONG spacing;
  DWORD colour;
};
static_assert(sizeof(BinRuleRecord) == 32);

// Kind 16: a textured triangle; vertices hold texture u, v and position x, y in 16.16.
struct BinVertex {
  LONG u;
  LONG v;
  LONG x;
  LONG y;
};
static_assert(sizeof(BinVertex) == 16);
struct BinTriangleRecord {
  const BYTE* texture;
  LONG textureStride;
  const BinVertex* vertices[3];
};
