// GDI: device contexts, bitmaps and DIBs, blits, pens, brushes, shapes, regions, clipping,
// palettes and mapping modes. Fonts and text are in win/gdi_text.h, printing in
// win/gdi_print.h; this header includes both. Records that travel in files and streams keep
// their exact Windows byte layout.
#pragma once

#include "win/bitmap.h"
#include "win/errors.h"
#include "win/types.h"

using FLOAT = float;

// ---- Records (the DIB header records are in win/bitmap.h) -------------------------------
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  // Bytes from one row to the next, padding included. Step through rows with this and not with a
  // value computed from the width: a 24-bit DIB row of 10 pixels holds 30 bytes but takes 32,
  // because DIB rows are padded to 4 bytes.
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

// The BITMAP must stay first: GetObjectA on a DIB section can be asked for either record by size,
// and a caller that passes sizeof(BITMAP) reads just this leading part.
struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  // The red, green and blue masks, in that order, for 16 and 32-bit pixels.
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};

// Red comes first here, while RGBQUAD starts with blue, so entries cannot be copied between a
// palette and a DIB colour table as raw bytes.
struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
static_assert(sizeof(PALETTEENTRY) == 4);

// A variable-length record: the array is declared with one entry but palNumEntries of them follow.
// The size is 4 bytes plus 4 for each entry, so 256 colours need 1028 bytes.
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};

struct LOGPEN {
  UINT lopnStyle;
  // A POINT although a pen has one width: `x` holds it and `y` is ignored.
  POINT lopnWidth;
  COLORREF lopnColor;
};

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  // Its meaning depends on lbStyle: an HS_ value for BS_HATCHED, a bitmap handle for BS_PATTERN,
  // ignored for BS_SOLID and BS_NULL. It is pointer-sized so that the handle fits.
  ULONG_PTR lbHatch;
};

struct RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
};
static_assert(sizeof(RGNDATAHEADER) == 32);

// The rectangles start at Buffer, offset 32, and take 16 bytes each, so three need 32 + 48 = 80
// bytes. sizeof(RGNDATA) is padded to 36; compute sizes from the header instead.
struct RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];
};
using LPRGNDATA = RGNDATA*;

// Maps x to x*eM11 + y*eM21 + eDx and y to x*eM12 + y*eM22 + eDy. With eM11 = eM22 = 2, eDx = 10
// and the rest 0, the point (3, 4) becomes (16, 8).
struct XFORM {
  FLOAT eM11;
  FLOAT eM12;
  FLOAT eM21;
  FLOAT eM22;
  FLOAT eDx;
  FLOAT eDy;
};

// ---- Constants ----------------------------------------------------------------------------
inline constexpr UINT DIB_RGB_COLORS = 0;
// The colour table then holds 16-bit indices into the DC's palette instead of RGBQUADs, so a full
// 8-bit table takes 512 bytes and not 1024.
inline constexpr UINT DIB_PAL_COLORS = 1;
inline constexpr DWORD CBM_INIT = 4;

// Raster operations (ternary: pattern, source, destination).
inline constexpr DWORD SRCCOPY = 0x00CC0020;
// Bits 16 to 23 are the truth table of the operation, found by combining the bytes 0xF0 for
// pattern, 0xCC for source and 0xAA for destination. Here 0xCC | 0xAA = 0xEE; SRCAND is 0xCC &
// 0xAA = 0x88 and SRCINVERT is 0xCC ^ 0xAA = 0x66.
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD NOTSRCERASE = 0x001100A6;
inline constexpr DWORD MERGECOPY = 0x00C000CA;
inline constexpr DWORD MERGEPAINT = 0x00BB0226;
inline constexpr DWORD PATCOPY = 0x00F00021;
// Involves all three operands: pattern OR inverted source OR destination, 0xF0 | 0x33 | 0xAA =
// 0xFB. It therefore needs a source, unlike PATCOPY and PATINVERT.
inline constexpr DWORD PATPAINT = 0x00FB0A09;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

// Mix modes of pens and brushes (binary raster operations).
inline constexpr int R2_BLACK = 1;
// The mode minus one is a 4-bit truth table with 1100 for the pen and 1010 for the destination.
// R2_COPYPEN gives 12 = 1100, the pen itself, and R2_NOP gives 10 = 1010, the destination
// unchanged.
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
// Drawing the same figure twice in this mode restores the pixels, which is how rubber-band
// outlines are removed.
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;

inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
// GDI asks callers to set the brush origin with SetBrushOrgEx after choosing this mode, or the
// brush pattern may be misaligned.
inline constexpr int HALFTONE = 4;
inline constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
inline constexpr int STRETCH_ORSCANS = WHITEONBLACK;
inline constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
inline constexpr int STRETCH_HALFTONE = HALFTONE;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

inline constexpr int ALTERNATE = 1;
// Fills areas with a nonzero winding number, while ALTERNATE fills those crossed an odd number of
// times. The centre of a five-pointed star drawn in one stroke is filled with WINDING and left
// empty with ALTERNATE.
inline constexpr int WINDING = 2;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int OEM_FIXED_FONT = 10;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
inline constexpr int DEFAULT_PALETTE = 15;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int DEFAULT_GUI_FONT = 17;

// GetObjectType / GetCurrentObject kinds.
inline constexpr UINT OBJ_PEN = 1;
inline constexpr UINT OBJ_BRUSH = 2;
inline constexpr UINT OBJ_DC = 3;
inline constexpr UINT OBJ_PAL = 5;
inline constexpr UINT OBJ_FONT = 6;
inline constexpr UINT OBJ_BITMAP = 7;
inline constexpr UINT OBJ_REGION = 8;
// A memory DC has its own kind, so a test for any device context must accept both OBJ_DC and
// OBJ_MEMDC.
inline constexpr UINT OBJ_MEMDC = 10;

inline constexpr UINT PS_SOLID = 0;
inline constexpr UINT PS_DASH = 1;
inline constexpr UINT PS_DOT = 2;
inline constexpr UINT PS_DASHDOT = 3;
inline constexpr UINT PS_DASHDOTDOT = 4;
inline constexpr UINT PS_NULL = 5;
inline constexpr UINT PS_INSIDEFRAME = 6;
inline constexpr UINT PS_STYLE_MASK = 0x0F;

inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_HOLLOW = BS_NULL;
inline constexpr UINT BS_HATCHED = 2;
inline constexpr UINT BS_PATTERN = 3;

inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

// Regions.
inline constexpr int ERROR = 0;
// An empty region is a successful result. Compare with ERROR (0) to find failure; a test for
// SIMPLEREGION would reject empty and complex results.
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
inline constexpr int RGN_ERROR = ERROR;
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
// Keeps the part of the first source outside the second, so unlike AND, OR and XOR the order of
// the sources matters.
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
inline constexpr DWORD RDH_RECTANGLES = 1;

// Mapping modes and graphics modes.
inline constexpr int MM_TEXT = 1;
// In the metric, English and twips modes y grows upwards, so visible coordinates below the origin
// are negative. A unit is 0.1 mm here, 0.01 mm in MM_HIMETRIC, 0.01 and 0.001 inch in the English
// modes and 1/1440 inch in MM_TWIPS.
inline constexpr int MM_LOMETRIC = 2;
inline constexpr int MM_HIMETRIC = 3;
inline constexpr int MM_LOENGLISH = 4;
inline constexpr int MM_HIENGLISH = 5;
inline constexpr int MM_TWIPS = 6;
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;
inline constexpr int GM_COMPATIBLE = 1;
inline constexpr int GM_ADVANCED = 2;
inline constexpr DWORD MWT_IDENTITY = 1;
// The given matrix is applied before the current transform; with MWT_RIGHTMULTIPLY it is applied
// after. The two differ once scaling meets translation.
inline constexpr DWORD MWT_LEFTMULTIPLY = 2;
inline constexpr DWORD MWT_RIGHTMULTIPLY = 3;

// GetDeviceCaps indices and answers.
inline constexpr int DRIVERVERSION = 0;
inline constexpr int TECHNOLOGY = 2;
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMBRUSHES = 16;
inline constexpr int NUMPENS = 18;
inline constexpr int NUMFONTS = 22;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
inline constexpr int ASPECTX = 40;
inline constexpr int ASPECTY = 42;
inline constexpr int ASPECTXY = 44;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int SIZEPALETTE = 104;
inline constexpr int NUMRESERVED = 106;
inline constexpr int COLORRES = 108;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;
inline constexpr int VREFRESH = 116;
// The vertical size has the lower index of this pair, the reverse of HORZRES and VERTRES.
inline constexpr int DESKTOPVERTRES = 117;
inline constexpr int DESKTOPHORZRES = 118;
inline constexpr int DT_PLOTTER = 0;
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int DT_RASPRINTER = 2;
// The RC_ values are single bits in the answer for RASTERCAPS; test them with & and not with ==.
inline constexpr int RC_BITBLT = 0x0001;
inline constexpr int RC_BANDING = 0x0002;
inline constexpr int RC_SCALING = 0x0004;
inline constexpr int RC_BITMAP64 = 0x0008;
inline constexpr int RC_GDI20_OUTPUT = 0x0010;
inline constexpr int RC_DI_BITMAP = 0x0080;
inline constexpr int RC_PALETTE = 0x0100;
inline constexpr int RC_DIBTODEV = 0x0200;
inline constexpr int RC_STRETCHBLT = 0x0800;
inline constexpr int RC_FLOODFILL = 0x1000;
inline constexpr int RC_STRETCHDIB = 0x2000;

// Palette entry flags and special colour references.
inline constexpr BYTE PC_RESERVED = 0x01;
inline constexpr BYTE PC_EXPLICIT = 0x02;
inline constexpr BYTE PC_NOCOLLAPSE = 0x04;
inline constexpr UINT GDI_ERROR = 0xFFFFFFFF;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
// The high byte of a COLORREF selects how it is read: 0 is plain RGB, 1 a palette index, 2 an RGB
// matched to the palette. PALETTEINDEX(5) is 0x01000005 and PALETTERGB(255, 0, 0) is 0x020000FF.
constexpr COLORREF PALETTEINDEX(WORD index) { return 0x01000000u | index; }
constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) { return 0x02000000u | RGB(r, g, b); }

// CopyImage.
inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
inline constexpr UINT LR_MONOCHROME = 0x0001;
inline constexpr UINT LR_COPYRETURNORG = 0x0004;
inline constexpr UINT LR_COPYDELETEORG = 0x0008;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;
inline constexpr UINT LR_CREATEDIBSECTION = 0x2000;

// ---- Objects --------------------------------------------------------------------------------
HGDIOBJ GetStockObject(int index);
// Returns the object that was selected before. Keep it and select it back before deleting yours,
// since an object should not be deleted while a DC holds it. For a region the result is a
// complexity code and not a handle.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
int GetObjectA(HGDIOBJ object, int size, LPVOID out);
inline int GetObject(HGDIOBJ object, int size, LPVOID out) { return GetObjectA(object, size, out); }
DWORD GetObjectType(HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT kind);
BOOL GdiFlush();

// ---- Device contexts --------------------------------------------------------------------------
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
int SaveDC(HDC dc);
// A positive `saved` is a level returned by SaveDC, a negative one counts back from the top, so -1
// undoes the latest save. Levels saved above the restored one are discarded.
BOOL RestoreDC(HDC dc, int saved);
int GetDeviceCaps(HDC dc, int index);

int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetViewportExtEx(HDC dc, int x, int y, LPSIZE old);
// Extents take effect in MM_ISOTROPIC and MM_ANISOTROPIC only. For MM_ISOTROPIC set the window
// extent before the viewport extent, which is adjusted to keep both axes equal in scale.
BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE old);
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old);
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old);
BOOL OffsetViewportOrgEx(HDC dc, int x, int y, LPPOINT old);
BOOL OffsetWindowOrgEx(HDC dc, int x, int y, LPPOINT old);
BOOL GetViewportExtEx(HDC dc, LPSIZE out);
BOOL GetWindowExtEx(HDC dc, LPSIZE out);
BOOL GetViewportOrgEx(HDC dc, LPPOINT out);
BOOL GetWindowOrgEx(HDC dc, LPPOINT out);
BOOL DPtoLP(HDC dc, LPPOINT points, int count);
// Without a world transform, device = (logical - window origin) * viewport extent / window extent
// + viewport origin. With origins 0, window extent 100 and viewport extent 200, logical 30 becomes
// 60.
BOOL LPtoDP(HDC dc, LPPOINT points, int count);
int SetGraphicsMode(HDC dc, int mode);
int GetGraphicsMode(HDC dc);
BOOL ModifyWorldTransform(HDC dc, const XFORM* xform, DWORD mode);
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT old);

COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);

// ---- Bitmaps ---------------------------------------------------------------------------------
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// With a null `section` the pixel memory belongs to the bitmap, so `*bits` is valid until
// DeleteObject. Call GdiFlush before touching the pixels directly, so that batched drawing has
// reached them. A negative height in `info` makes the rows top-down.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// With null `bits` it fills in the header of `info` instead of copying rows, which lets a caller
// size its buffer first. The bitmap must not be selected into a DC during the call.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
              UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage);
LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits);
HANDLE CopyImage(HANDLE image, UINT type, int width, int height, UINT flags);
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours);
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours);

// ---- Blits -----------------------------------------------------------------------------------
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y,
                int src_width, int src_height, DWORD rop);
// Has no source DC, so `rop` must be one that ignores the source, such as PATCOPY, PATINVERT,
// DSTINVERT, BLACKNESS or WHITENESS.
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int src_x, int src_y,
                      UINT start_scan, UINT scan_lines, const void* bits, const BITMAPINFO* info,
                      UINT usage);
int StretchDIBits(HDC dc, int x, int y, int width, int height, int src_x, int src_y,
                  int src_width, int src_height, const void* bits, const BITMAPINFO* info,
                  UINT usage, DWORD rop);

// ---- Pens, brushes and drawing ---------------------------------------------------------------
HPEN CreatePen(int style, int width, COLORREF colour);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF colour);
HBRUSH CreateHatchBrush(int hatch, COLORREF colour);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old);
// Draws up to but not including the end point and then makes it the current position, so chained
// calls do not paint a joint twice.
BOOL LineTo(HDC dc, int x, int y);
BOOL GetCurrentPositionEx(HDC dc, LPPOINT out);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
COLORREF GetPixel(HDC dc, int x, int y);

// ---- Regions and clipping ----------------------------------------------------------------------
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN ExtCreateRegion(const XFORM* xform, DWORD count, const RGNDATA* data);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
// `dst` must already be a valid region, since its contents are replaced and no new handle is made.
// It may be one of the sources.
int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode);
int OffsetRgn(HRGN region, int x, int y);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
int GetRgnBox(HRGN region, LPRECT box);
// Call it with null `data` to learn the size in bytes, then again with a buffer of that size.
DWORD GetRegionData(HRGN region, DWORD size, LPRGNDATA data);
BOOL EqualRgn(HRGN a, HRGN b);
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL PaintRgn(HDC dc, HRGN region);
BOOL InvertRgn(HDC dc, HRGN region);
int SelectClipRgn(HDC dc, HRGN region);
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int x, int y);
int GetClipBox(HDC dc, LPRECT box);
// Answers 1 when a clip region was copied into `out`, 0 when the DC has none and -1 on failure,
// not the region codes of its neighbours.
int GetClipRgn(HDC dc, HRGN out);
BOOL ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
              LPRECT update_rect);

// ---- Palettes --------------------------------------------------------------------------------
HPALETTE CreatePalette(const LOGPALETTE* palette);
// Palettes are selected with this call and not with SelectObject, and RealizePalette must follow
// before the colours are mapped to the device.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
UINT RealizePalette(HDC dc);
BOOL UpdateColors(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
// Changes just the entries created with PC_RESERVED; the others stay as they are.
BOOL AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF colour);
COLORREF GetNearestColor(HDC dc, COLORREF colour);
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* out);

#include "win/gdi_print.h"
#include "win/gdi_window.h"
#include "win/gdi_text.h"
#include "win/gdi_metafile.h"
