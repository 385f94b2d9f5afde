// Pens, brushes and shapes, mix modes, mapping modes and saved DC states.
#include "gdi_test_util.h"

using gdi_test::Canvas;

namespace {

TEST(GdiDraw, RectangleOutlineAndFill) {
  Canvas canvas(7, 5);
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  HGDIOBJ old = SelectObject(canvas.dc, grey);
  // The right and bottom edges are exclusive: the outline covers columns 1 to 5 and rows 1 to 4.
  Rectangle(canvas.dc, 1, 1, 6, 5);
  EXPECT_EQ(canvas.row(0, 0), ".......");
  EXPECT_EQ(canvas.row(1, 0), ".#####.");
  EXPECT_EQ(canvas.row(2, 0), ".#...#.");
  // The same row is read once per colour, which separates the black outline from the grey
  // interior.
  EXPECT_EQ(canvas.row(2, 0x808080), "..###..");
  EXPECT_EQ(canvas.row(4, 0), ".#####.");
  // Without a pen the fill loses its right column and bottom row.
  SelectObject(canvas.dc, GetStockObject(NULL_PEN));
  SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
  Canvas other(5, 3);
  SelectObject(other.dc, GetStockObject(NULL_PEN));
  SelectObject(other.dc, GetStockObject(BLACK_BRUSH));
  // The box covers 4 x 3 pixels, but without a pen only 3 x 2 of them are filled.
  Rectangle(other.dc, 0, 0, 4, 3);
  EXPECT_EQ(other.row(0, 0), "###..");
  EXPECT_EQ(other.row(1, 0), "###..");
  EXPECT_EQ(other.row(2, 0), ".....");
  SelectObject(canvas.dc, old);
  DeleteObject(grey);
}

TEST(GdiDraw, LinesLeaveOutTheirEndPoint) {
  Canvas canvas(6, 3);
  MoveToEx(canvas.dc, 1, 1, nullptr);
  LineTo(canvas.dc, 5, 1);
  EXPECT_EQ(canvas.row(1, 0), ".####.");
  POINT pos{};
  GetCurrentPositionEx(canvas.dc, &pos);
  // The position moves to the end point even though that pixel is not drawn. A following LineTo
  // starts there, so joined lines paint their shared pixel once, which matters for modes such as
  // XOR.
  EXPECT_EQ(pos.x, 5);
  const POINT diagonal[] = {{0, 0}, {3, 3}};
  Canvas diag(4, 4);
  Polyline(diag.dc, diagonal, 2);
  EXPECT_EQ(diag.row(0, 0), "#...");
  EXPECT_EQ(diag.row(2, 0), "..#.");
  EXPECT_EQ(diag.row(3, 0), "....");
}

TEST(GdiDraw, DottedPenAlternatesRuns) {
  Canvas canvas(12, 1);
  HPEN dotted = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  SelectObject(canvas.dc, dotted);
  // In opaque mode the gaps of a dotted pen would be painted with the background colour.
  SetBkMode(canvas.dc, TRANSPARENT);
  MoveToEx(canvas.dc, 0, 0, nullptr);
  LineTo(canvas.dc, 12, 0);
  EXPECT_EQ(canvas.row(0, 0), "###...###...");
  SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
  DeleteObject(dotted);
}

TEST(GdiDraw, MixModesCombineWithTheDestination) {
  Canvas canvas(3, 1, 0x00F0F0F0);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0x0F, 0x0F, 0x0F));
  SelectObject(canvas.dc, pen);
  // Each LineTo below covers exactly one pixel and leaves the position on the next, so every mode
  // gets a pixel of its own. XOR gives 0xF0 ^ 0x0F = 0xFF.
  SetROP2(canvas.dc, R2_XORPEN);
  MoveToEx(canvas.dc, 0, 0, nullptr);
  LineTo(canvas.dc, 1, 0);
  EXPECT_EQ(canvas.at(0, 0), 0xFFFFFFu);
  SetROP2(canvas.dc, R2_NOT);
  LineTo(canvas.dc, 2, 0);
  // R2_NOT ignores the pen and inverts the destination: ~0xF0 is 0x0F.
  EXPECT_EQ(canvas.at(1, 0), 0x0F0F0Fu);
  SetROP2(canvas.dc, R2_NOP);
  LineTo(canvas.dc, 3, 0);
  EXPECT_EQ(canvas.at(2, 0), 0xF0F0F0u);
  EXPECT_EQ(canvas.bits[1] >> 24, 0u);  // the byte above the colour is kept
  SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(GdiDraw, EllipseStaysInItsBoxAndIsSymmetric) {
  Canvas canvas(11, 7);
  SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
  Ellipse(canvas.dc, 1, 1, 10, 6);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 11; ++x) {
      bool inside_box = x >= 1 && x < 10 && y >= 1 && y < 6;
      if (!inside_box) {
        EXPECT_EQ(canvas.at(x, y), 0xFFFFFFu) << x << "," << y;
      }
      // The box spans columns 1 to 9, centred on column 5, so column x mirrors to 10 - x.
      EXPECT_EQ(canvas.at(x, y), canvas.at(10 - x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(canvas.at(5, 3), 0u);
  EXPECT_EQ(canvas.at(1, 1), 0xFFFFFFu);
}

TEST(GdiDraw, PolygonFillModes) {
  // Two overlapping squares drawn as one path: the overlap is a hole with ALTERNATE only.
  const POINT path[] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}, {2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}};
  for (int mode : {ALTERNATE, WINDING}) {
    Canvas canvas(7, 7);
    // An outline would cover pixels near the edges; without a pen only the fill rule decides.
    SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
    SetPolyFillMode(canvas.dc, mode);
    Polygon(canvas.dc, path, 10);
    EXPECT_EQ(canvas.at(1, 1), 0u);
    // Both squares run in the same direction, so the centre has winding number 2: not zero, hence
    // filled with WINDING, but even, hence open with ALTERNATE. The link from (0, 0) to (2, 2) is
    // walked both ways and encloses nothing.
    EXPECT_EQ(canvas.at(3, 3), mode == ALTERNATE ? 0xFFFFFFu : 0u) << mode;
  }
}

TEST(GdiDraw, FrameInvertAndPixels) {
  Canvas canvas(4, 3);
  RECT r{0, 0, 4, 3};
  // FrameRect draws its one-pixel border with a brush; the DC's pen plays no part.
  FrameRect(canvas.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(canvas.row(0, 0), "####");
  EXPECT_EQ(canvas.row(1, 0), "#..#");
  InvertRect(canvas.dc, &r);
  EXPECT_EQ(canvas.row(1, 0), ".##.");
  EXPECT_EQ(SetPixel(canvas.dc, 2, 2, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(canvas.dc, 2, 2), RGB(1, 2, 3));
  // Column 4 is the first one past the right edge. Reading or writing outside the surface reports
  // CLR_INVALID.
  EXPECT_EQ(GetPixel(canvas.dc, 4, 0), CLR_INVALID);
  EXPECT_EQ(SetPixel(canvas.dc, -1, 0, 0), CLR_INVALID);
}

TEST(GdiDraw, AnisotropicMappingScalesDrawing) {
  Canvas canvas(8, 8);
  // The mode comes first because extents cannot be changed in MM_TEXT.
  SetMapMode(canvas.dc, MM_ANISOTROPIC);
  SetWindowExtEx(canvas.dc, 100, 100, nullptr);
  SetViewportExtEx(canvas.dc, 4, 8, nullptr);
  SetViewportOrgEx(canvas.dc, 2, 0, nullptr);
  // Device x is x * 4 / 100 + 2, so 50 maps to 4; device y is y * 8 / 100, so 25 maps to 2.
  RECT r{0, 0, 50, 25};  // device: x 2..4, y 0..2
  FillRect(canvas.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(canvas.row(0, 0), "..##....");
  EXPECT_EQ(canvas.row(1, 0), "..##....");
  EXPECT_EQ(canvas.row(2, 0), "........");
  POINT p{4, 8};
  DPtoLP(canvas.dc, &p, 1);
  // The inverse mapping takes the origin off before scaling: (4 - 2) * 100 / 4 = 50.
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 100);
  LPtoDP(canvas.dc, &p, 1);
  EXPECT_EQ(p.x, 4);
  EXPECT_EQ(p.y, 8);
  // Isotropic mapping keeps units square by shrinking the larger viewport scale.
  SetMapMode(canvas.dc, MM_ISOTROPIC);
  SetWindowExtEx(canvas.dc, 100, 100, nullptr);
  // The scales asked for are 0.5 across and 2 down. The smaller one wins, so the height shrinks
  // from 200 to 50. The window extent must already be set, as the adjustment depends on it.
  SetViewportExtEx(canvas.dc, 50, 200, nullptr);
  SIZE ext{};
  GetViewportExtEx(canvas.dc, &ext);
  EXPECT_EQ(ext.cx, 50);
  EXPECT_EQ(ext.cy, 50);
  EXPECT_EQ(SetMapMode(canvas.dc, MM_TEXT), MM_ISOTROPIC);
  // World transforms are accepted only in advanced graphics mode, so this has to precede the next
  // call.
  EXPECT_EQ(SetGraphicsMode(canvas.dc, GM_ADVANCED), GM_COMPATIBLE);
  EXPECT_TRUE(ModifyWorldTransform(canvas.dc, nullptr, MWT_IDENTITY));
}

TEST(GdiDraw, SaveAndRestoreLevels) {
  Canvas canvas(2, 2);
  SetTextColor(canvas.dc, RGB(1, 1, 1));
  EXPECT_EQ(SaveDC(canvas.dc), 1);
  SetTextColor(canvas.dc, RGB(2, 2, 2));
  EXPECT_EQ(SaveDC(canvas.dc), 2);
  SetTextColor(canvas.dc, RGB(3, 3, 3));
  // A negative level counts back from the latest save, so -1 undoes only the second one. A
  // positive level names a save, and restoring it discards that save and those above it, which is
  // why asking for level 1 twice fails.
  EXPECT_TRUE(RestoreDC(canvas.dc, -1));
  EXPECT_EQ(GetTextColor(canvas.dc), RGB(2, 2, 2));
  EXPECT_TRUE(RestoreDC(canvas.dc, 1));
  EXPECT_EQ(GetTextColor(canvas.dc), RGB(1, 1, 1));
  EXPECT_FALSE(RestoreDC(canvas.dc, 1));
}

TEST(GdiDraw, DeviceCapsOfTheDefaultScreen) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_FALSE(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE);
  EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHDIB);
  // 1024 / 96 * 25.4 is 270.9 millimetres, rounded to 271.
  EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 271);  // 1024 pixels at 96 per inch
  DeleteDC(dc);
}

// Coordinates far beyond the surface (as scaled pictures produce) draw the part that shows,
// without walking the rows and pixels that do not.
TEST(GdiDraw, ShapesReachingFarOffDrawTheirVisiblePart) {
  // Products of such coordinates do not fit in 32 bits: a span of 200,000,000 squared is 4 *
  // 10^16.
  constexpr int kFar = 100'000'000;
  Canvas canvas(8, 8);
  SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
  const POINT diamond[] = {{4, -kFar}, {kFar, 4}, {4, kFar}, {-kFar, 4}};
  EXPECT_TRUE(Polygon(canvas.dc, diamond, 4));
  for (int y = 0; y < 8; ++y) EXPECT_EQ(canvas.row(y, 0), "########");
  Canvas lines(8, 8);
  // The bottom edge is exclusive, so the outline's last row is 4. At this size the curve is flat
  // across all eight columns.
  EXPECT_TRUE(Ellipse(lines.dc, -kFar, -kFar, kFar, 5));
  EXPECT_TRUE(Rectangle(lines.dc, -kFar, 6, kFar, kFar));
  // The line lies inside the ellipse and is drawn after it, because the ellipse's white fill would
  // otherwise cover it.
  MoveToEx(lines.dc, -kFar, 2, nullptr);
  EXPECT_TRUE(LineTo(lines.dc, kFar, 2));
  EXPECT_EQ(lines.row(2, 0), "########");
  EXPECT_EQ(lines.row(3, 0), "........");
  EXPECT_EQ(lines.row(4, 0), "########") << "the ellipse's bottom edge";
  EXPECT_EQ(lines.row(6, 0), "########") << "the rectangle's top edge";
}

}  // namespace
