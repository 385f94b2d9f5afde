// What is drawn into an item's picture beside the picture itself: the name band along the
// bottom, the number at the top left, the shortcut mark at the top right and the frame.
#pragma once

#include <string>

#include "browser/browser_object.h"

namespace rvx {

inline constexpr LONG kNameBandHeight = 15;

// The band shaded over the bottom rows and the name centred in it, or cut to what fits.
void DrawNameBand(const ItemLook& look, const ZxrSurface& picture, const std::string& name);
// The number ("%03d") over a shaded block at the top left.
void DrawNumber(const ItemLook& look, const ZxrSurface& picture, LONG number);
// The look's "link" picture in the top-right corner.
void DrawShortcutMark(const ItemLook& look, const ZxrSurface& picture);
// Brightens the top and left edges and darkens the others (style 1), or sinks the picture
// (style 2); colour bytes only, clamped.
void DrawFrame(const ZxrSurface& picture, LONG style);

// The decorations an item wants, in their order: name band, number, shortcut mark.
void DecorateItem(const ItemLook& look, const BinItem& item);

}  // namespace rvx
