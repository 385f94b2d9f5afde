/*
 * Draws decorations straight into a picture's pixels, in 24-bit or 32-bit form. Shading, text and
 * the link image go through the raster, while the frame alters the bytes itself. DecorateItem
 * picks what to draw from the look and the item; the frame is left to its caller. Nothing here can
 * be undone, so decorating again calls for a fresh picture.
 */
#include "browser/item_decorations.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "listing/bin_item.h"

namespace rvx {

namespace {

constexpr DWORD kBandShade = 0x404040B0;
constexpr DWORD kNumberShade = 0x404040C0;
constexpr LONG kNumberWidth = 24;
constexpr LONG kNumberHeight = 15;

LONG BytesPerPixel(const ZxrSurface& picture) { return picture.format == ZXR_FORMAT_ARGB32 ? 4 : 3; }

// Shades a rectangle of the picture: 24-bit through the blend fill, 32-bit through the tint.
void Shade(IZXR& raster, const ZxrSurface& picture, LONG x, LONG y, LONG width, LONG height, DWORD colour) {
  // The origin is clipped first, then the size against what is left. A 15-row band on a picture 10
  // rows high starts at -5, moves to 0 and is cut to 10 rows.
  x = std::max<LONG>(x, 0);
  y = std::max<LONG>(y, 0);
  width = std::min(width, picture.width - x);
  height = std::min(height, picture.height - y);
  if (width <= 0 || height <= 0) return;
  // The colour travels by value in a pointer field of the block; it is widened to pointer size
  // first and does not address anything.
  const ZxrBlitBlock block{picture.bits + std::ptrdiff_t(y) * picture.stride + std::ptrdiff_t(x) * BytesPerPixel(picture),
                           picture.stride,
                           width,
                           height,
                           reinterpret_cast<const BYTE*>(static_cast<std::uintptr_t>(colour)),
                           0,
                           0,
                           0,
                           0,
                           0};
  if (picture.format == ZXR_FORMAT_ARGB32) {
    raster.TintBits32(&block);
  } else {
    raster.BlendFill24(&block);
  }
}

void ChangeRow(const ZxrSurface& picture, LONG y, int delta) {
  if (y < 0 || y >= picture.height) return;
  const LONG bpp = BytesPerPixel(picture);
  BYTE* row = picture.bits + std::ptrdiff_t(y) * picture.stride;
  for (LONG x = 0; x < picture.width; ++x) {
    // Starting at bpp - 3 covers bytes 0 to 2 of a 24-bit pixel and 1 to 3 of a 32-bit one, whose
    // first byte is left alone. The clamp stops wrapping: 200 + 72 gives 255, not 16.
    for (LONG c = bpp - 3; c < bpp; ++c) row[x * bpp + c] = BYTE(std::clamp(row[x * bpp + c] + delta, 0, 255));
  }
}

void ChangeColumn(const ZxrSurface& picture, LONG x, int delta) {
  if (x < 0 || x >= picture.width) return;
  const LONG bpp = BytesPerPixel(picture);
  for (LONG y = 0; y < picture.height; ++y) {
    BYTE* pixel = picture.bits + std::ptrdiff_t(y) * picture.stride + std::ptrdiff_t(x) * bpp;
    for (LONG c = bpp - 3; c < bpp; ++c) pixel[c] = BYTE(std::clamp(pixel[c] + delta, 0, 255));
  }
}

}  // namespace

// The band is shaded even when there is no font to write the name with.
void DrawNameBand(const ItemLook& look, const ZxrSurface& picture, const std::string& name) {
  if (picture.bits == nullptr || look.raster == nullptr) return;
  Shade(*look.raster, picture, 0, picture.height - kNameBandHeight, picture.width, kNameBandHeight, kBandShade);
  if (look.font == nullptr) return;
  LONG width = 0;
  look.raster->MeasureText(look.font, name.c_str(), &width);
  const LONG room = picture.width - 4;
  // In a picture 100 wide the room is 96. A name 40 wide is drawn at (100 - 40 - 4) / 2 = 28; one
  // of 96 or more starts at 2 and is cut to the characters FitText counts.
  if (width < room) {
    look.raster->DrawText24(look.font, name.c_str(), &picture, (picture.width - width - 4) / 2, picture.height - 14);
  } else {
    LONG count = 0;
    look.raster->FitText(look.font, name.c_str(), room, &count);
    look.raster->DrawTextN(look.font, name.c_str(), &picture, 2, picture.height - 14, count);
  }
}

void DrawNumber(const ItemLook& look, const ZxrSurface& picture, LONG number) {
  if (picture.bits == nullptr || look.raster == nullptr) return;
  Shade(*look.raster, picture, 0, 0, kNumberWidth, kNumberHeight, kNumberShade);
  if (look.font == nullptr) return;
  char text[16];
  // Three digits are a minimum: 7 becomes "007", while 1234 keeps its four.
  std::snprintf(text, sizeof text, "%03d", int(number));
  LONG width = 0;
  look.raster->MeasureText(look.font, text, &width);
  // Centres the text in the block, not the picture: a width of 18 starts at (24 - 18) / 2 = 3. A
  // picture too narrow for the text gets a start of 2.
  const LONG x = width < picture.width - 4 ? (kNumberWidth - width) / 2 : 2;
  look.raster->DrawText24(look.font, text, &picture, x, 0);
}

void DrawShortcutMark(const ItemLook& look, const ZxrSurface& picture) {
  const ZxrSurface* link = look.linkPicture;
  if (picture.bits == nullptr || look.raster == nullptr || link == nullptr || link->bits == nullptr) return;
  const RECT source{0, 0, link->width, link->height};
  // The target has the link picture's own size, so it is not scaled: a 16-wide link in a 100-wide
  // picture covers columns 84 to 99.
  const RECT target{picture.width - link->width, 0, picture.width, link->height};
  look.raster->DrawImage(link, &picture, &source, &target);
}

// A style other than 1 or 2 draws nothing. Lines outside a small picture are skipped by ChangeRow
// and ChangeColumn.
void DrawFrame(const ZxrSurface& picture, LONG style) {
  if (picture.bits == nullptr) return;
  const LONG w = picture.width, h = picture.height;
  if (style == 1) {
    constexpr int kSteps[] = {72, 48, 32, 16, 8};
    // Corners are changed by both a row and a column, and each change clamps, so the order shows.
    // A top-right byte of 200 rises to 255 and then falls by 72 to 183, not back to 200.
    for (int i = 0; i < 5; ++i) ChangeRow(picture, i, kSteps[i]);
    for (int i = 0; i < 5; ++i) ChangeRow(picture, h - 1 - i, -kSteps[i]);
    for (int i = 0; i < 5; ++i) ChangeColumn(picture, w - 1 - i, -kSteps[i]);
    for (int i = 0; i < 5; ++i) ChangeColumn(picture, i, kSteps[i]);
  } else if (style == 2) {
    ChangeRow(picture, 0, -40);
    ChangeRow(picture, 1, -10);
    ChangeRow(picture, h - 1, -32);
    ChangeColumn(picture, w - 1, -32);
    ChangeColumn(picture, 0, -40);
    ChangeColumn(picture, 1, -10);
  }
}

// Where a small picture makes them overlap, the later decoration lies on top. The band depends on
// the item, the number on the look, and the mark on both.
void DecorateItem(const ItemLook& look, const BinItem& item) {
  if (!item.visible) return;
  if (item.nameBandWanted) DrawNameBand(look, item.picture, item.name);
  if (look.numbers) DrawNumber(look, item.picture, item.number);
  if (look.shortcutMarks && item.shortcutResolved) DrawShortcutMark(look, item.picture);
}

}  // namespace rvx
