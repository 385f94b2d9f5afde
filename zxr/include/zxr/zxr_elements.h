// Element lists: a small scene as an array of typed records that one call draws, clipped to a
// rectangle. Records are in-memory argument records (never stored), so pointers take their
// native size; every other field is a 32-bit signed integer.
#pragma once

#include "zxr/zxr_types.h"

// Element kinds (the low 16 bits of an entry's kind word).
inline constexpr LONG ZXR_ELEMENT_FILL = 2;               // ZxrFillRecord, opaque
inline constexpr LONG ZXR_ELEMENT_BLEND_FILL = 3;         // ZxrFillRecord, colour with alpha
inline constexpr LONG ZXR_ELEMENT_LINE = 4;               // ZxrLineRecord
inline constexpr LONG ZXR_ELEMENT_TEXT_AT = 6;            // ZxrTextRecord
inline constexpr LONG ZXR_ELEMENT_TEXT = 7;               // ZxrTextRecord
inline constexpr LONG ZXR_ELEMENT_IMAGE24 = 8;            // ZxrImageRecord
inline constexpr LONG ZXR_ELEMENT_IMAGE32 = 9;            // ZxrImageRecord, premultiplied alpha
inline constexpr LONG ZXR_ELEMENT_TEXT_BOX_AT = 10;       // ZxrTextBoxRecord
inline constexpr LONG ZXR_ELEMENT_TEXT_BOX = 11;          // ZxrTextBoxRecord
inline constexpr LONG ZXR_ELEMENT_CLIPPED_IMAGE24 = 12;   // ZxrClippedImageRecord (display lists)
inline constexpr LONG ZXR_ELEMENT_CLIPPED_IMAGE32 = 13;   // ZxrClippedImageRecord (display lists)
inline constexpr LONG ZXR_ELEMENT_QUADS = 14;             // ZxrQuadRecord
inline constexpr LONG ZXR_ELEMENT_NOTHING = 15;
inline constexpr LONG ZXR_ELEMENT_GRADIENTS = 16;         // ZxrGradientRecord
inline constexpr LONG ZXR_ELEMENT_BLEND_GRADIENTS = 17;   // ZxrGradientRecord
inline constexpr LONG ZXR_ELEMENT_RULED_LINES = 18;       // ZxrRuleRecord

struct ZxrFillRecord {
  LONG x, y, width, height;
  DWORD colour;  // 0x00RRGGBB (opaque), or alpha in the low byte then blue, green, red
};

struct ZxrLineRecord {
  LONG x0, y0, x1, y1;
  DWORD colour;  // 0x00RRGGBB
};

struct ZxrTextRecord {
  LONG x, y, width, height;
  ZxrFont* font;
  const char* text;
};

// The window [left, right) x [top, bottom) of the string's box, relative to its origin, drawn
// with its top-left corner at x, y.
struct ZxrTextBoxRecord {
  LONG x, y, width, height;
  ZxrFont* font;
  const char* text;
  LONG windowLeft, windowTop, windowRight, windowBottom;
};

struct ZxrImageRecord {
  LONG x, y;
  LONG_PTR unused0;
  const BYTE* bits;
  LONG_PTR unused1;
  LONG stride;
  LONG width, height;
};

struct ZxrClippedImageRecord {
  LONG x, y;
  LONG_PTR unused0;
  const BYTE* bits;
  LONG_PTR unused1;
  LONG stride;
  LONG width, height;
  LONG sourceLeft, sourceTop, sourceRight, sourceBottom;
};

// Transformed pictures: quads of the texture kernels; each is drawn into the surface.
struct ZxrQuadRecord {
  LONG_PTR unused0;
  LONG_PTR unused1;
  LONG count;
  const ZxrTriangle* quads;
};

// Corner values in 32-bit pixel order: low byte alpha (or level), then blue, green, red.
struct ZxrGradientRecord {
  LONG x, y, width, height;
  DWORD topLeft, topRight, bottomLeft, bottomRight;
};
static_assert(sizeof(ZxrGradientRecord) == 32);

struct ZxrRuleRecord {
  LONG x, y, width, step, count;
  DWORD colour;  // 0x00RRGGBB
};

// One entry: for drawing, the kind word's low 16 bits are the kind and, when the word is
// 0x10000 or more, its high 16 bits count the consecutive records at `record`.
struct ZxrElementEntry {
  DWORD kind;
  const void* record;
};

struct ZxrElementList {
  DWORD storageCapacity;
  DWORD entryCapacity;
  DWORD count;
  void* storage;             // clipped records of a display list
  ZxrElementEntry* entries;  // `count` entries
};
