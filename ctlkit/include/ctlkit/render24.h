// Small painting routines over 24-bit device-independent bitmaps, shared by the popups, message
// boxes, buttons and string boxes. They tint the pixels already there towards a colour instead of
// overwriting them, so what lies underneath shows through. Coordinates count from the picture's
// top-left pixel whatever the storage order; shapes are clipped to the bitmap but keep the
// position their unclipped rectangle gives them. A missing header or bits, or a bitmap that is not
// 24 bits per pixel, is left alone.
#pragma once

#include <cstdint>

#include "win/bitmap.h"
#include "win/types.h"

// The largest integer whose square does not exceed n; 0 for n < 1.
int IntSqrt(std::int32_t n);

// A soft-edged rounded slab (drop shadows, translucent backgrounds): the tint falls off from
// `alpha` inside to 1 at the outer edge over `radius` pixels. Callers pass divisor 1.
void RenderPopupSlab(const BITMAPINFOHEADER* header, BYTE* bits, int x, int y, int width, int height,
                     COLORREF colour, int radius, int alpha, int divisor);
// A hard-edged rounded slab tinted by one alpha.
void RenderMenuFrame(const BITMAPINFOHEADER* header, BYTE* bits, int x, int y, int width, int height,
                     COLORREF colour, int radius, int alpha);
// A rounded slab with a border ring `border_width` pixels wide.
void RenderMenuBody(const BITMAPINFOHEADER* header, BYTE* bits, int x, int y, int width, int height,
                    COLORREF fill_colour, COLORREF border_colour, int radius, int border_width,
                    int fill_alpha, int border_alpha);
// A separator: the rectangle's first row towards the colour, the row below towards grey 150.
void RenderMenuItem(const BITMAPINFOHEADER* header, BYTE* bits, int x, int y, int width, int height,
                    COLORREF colour, int alpha);
