// Blits: raster operations on pixel values, monochrome conversions, stretch modes, mirroring,
// clipping, and the origin rules of DIBs drawn straight to a device.
#include "gdi_test_util.h"

using gdi_test::Canvas;
using gdi_test::info;

namespace {

// An 8-bit DIB section whose colour table is a grey ramp, so pixel values are colour levels.
struct GreyDib {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  BYTE* bits = nullptr;
  int stride = 0;
  // The negative height makes the section top-down, so row y starts at y * stride and at() needs
  // no flipping. The fill covers the padding bytes too.
  GreyDib(int w, int h, BYTE fill) {
    auto i = info(w, -h, 8);
    // Entry k is grey level k, so an index and the colour it stands for are the same number and
    // results can be compared as plain bytes.
    for (int k = 0; k < 256; ++k) i.colours[k] = RGBQUAD{BYTE(k), BYTE(k), BYTE(k), 0};
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, i.get(), DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<BYTE*>(p);
    // Rounds the width up to a DWORD, as the section itself does: a width of 5 gives (5 + 3) & ~3
    // = 8.
    stride = (w + 3) & ~3;
    old = SelectObject(dc, bitmap);
    std::memset(bits, fill, static_cast<std::size_t>(stride * h));
  }
  ~GreyDib() {
    // The section must be deselected first, or DeleteObject would refuse it and the bitmap would
    // leak.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // There is no bounds check; x and y must lie inside the section.
  BYTE at(int x, int y) const { return bits[y * stride + x]; }
};

// Pairs a raster operation with a function that computes the same result from pattern, source and
// destination bytes. The lambdas capture nothing, which lets them convert to plain function
// pointers.
struct RopCase {
  const char* name;
  DWORD rop;
  BYTE (*expect)(BYTE p, BYTE s, BYTE d);
};

TEST(GdiBlit, RasterOperationsCombinePixelValues) {
  // The BYTE casts matter because the operators promote to int: ~0xCC would otherwise be negative
  // instead of 0x33. SRCERASE on the first set of values gives 0xCC & ~0xAA = 0x44.
  const RopCase cases[] = {
      {"SRCCOPY", SRCCOPY, [](BYTE, BYTE s, BYTE) { return s; }},
      {"SRCPAINT", SRCPAINT, [](BYTE, BYTE s, BYTE d) { return BYTE(s | d); }},
      {"SRCAND", SRCAND, [](BYTE, BYTE s, BYTE d) { return BYTE(s & d); }},
      {"SRCINVERT", SRCINVERT, [](BYTE, BYTE s, BYTE d) { return BYTE(s ^ d); }},
      {"SRCERASE", SRCERASE, [](BYTE, BYTE s, BYTE d) { return BYTE(s & ~d); }},
      {"NOTSRCCOPY", NOTSRCCOPY, [](BYTE, BYTE s, BYTE) { return BYTE(~s); }},
      {"NOTSRCERASE", NOTSRCERASE, [](BYTE, BYTE s, BYTE d) { return BYTE(~(s | d)); }},
      {"MERGECOPY", MERGECOPY, [](BYTE p, BYTE s, BYTE) { return BYTE(p & s); }},
      {"MERGEPAINT", MERGEPAINT, [](BYTE, BYTE s, BYTE d) { return BYTE(~s | d); }},
      {"PATCOPY", PATCOPY, [](BYTE p, BYTE, BYTE) { return p; }},
      {"PATPAINT", PATPAINT, [](BYTE p, BYTE s, BYTE d) { return BYTE(p | ~s | d); }},
      {"PATINVERT", PATINVERT, [](BYTE p, BYTE, BYTE d) { return BYTE(p ^ d); }},
      {"DSTINVERT", DSTINVERT, [](BYTE, BYTE, BYTE d) { return BYTE(~d); }},
      {"BLACKNESS", BLACKNESS, [](BYTE, BYTE, BYTE) { return BYTE(0); }},
      {"WHITENESS", WHITENESS, [](BYTE, BYTE, BYTE) { return BYTE(0xFF); }},
  };
  // The bits of 0xF0, 0xCC and 0xAA run through all eight combinations of pattern, source and
  // destination, so one byte tests the whole truth table. PATPAINT, for example, gives 0xF0 | 0x33
  // | 0xAA = 0xFB.
  const BYTE values[][3] = {{0xF0, 0xCC, 0xAA}, {0x35, 0x9C, 0x6A}};
  for (const auto& c : cases) {
    for (const auto& v : values) {
      // New surfaces for each pair of operation and values keep one result from becoming the input
      // of the next.
      GreyDib src(4, 4, v[1]);
      GreyDib dst(4, 4, v[2]);
      HBRUSH brush = CreateSolidBrush(RGB(v[0], v[0], v[0]));
      HGDIOBJ old = SelectObject(dst.dc, brush);
      // Copying 2 x 2 pixels to (1, 1) of a 4 x 4 surface leaves a border one pixel wide, whose
      // corners show whether the blit stayed inside its rectangle.
      ASSERT_TRUE(BitBlt(dst.dc, 1, 1, 2, 2, src.dc, 0, 0, c.rop)) << c.name;
      EXPECT_EQ(dst.at(1, 1), c.expect(v[0], v[1], v[2])) << c.name << " p=" << int(v[0]);
      EXPECT_EQ(dst.at(2, 2), c.expect(v[0], v[1], v[2])) << c.name;
      EXPECT_EQ(dst.at(0, 0), v[2]) << c.name << ": outside the rectangle";
      EXPECT_EQ(dst.at(3, 3), v[2]) << c.name;
      // The brush is put back before it is deleted, and while the DC still exists.
      SelectObject(dst.dc, old);
      DeleteObject(brush);
    }
  }
}

TEST(GdiBlit, MonochromeToColourUsesTextAndBackgroundColours) {
  const BYTE rows[] = {0x40, 0x00};  // 2 x 1: pixel 0 is 0, pixel 1 is 1
  HBITMAP mono = CreateBitmap(2, 1, 1, 1, rows);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, mono);
  Canvas canvas(2, 1);
  SetTextColor(canvas.dc, RGB(255, 0, 0));
  SetBkColor(canvas.dc, RGB(0, 0, 255));
  // A one-bit source has no colours of its own here; the blit takes them from the destination DC,
  // which is why they were set on the canvas.
  BitBlt(canvas.dc, 0, 0, 2, 1, mem, 0, 0, SRCCOPY);
  EXPECT_EQ(canvas.at(0, 0), 0xFF0000u);  // 0 -> text colour (red)
  EXPECT_EQ(canvas.at(1, 0), 0x0000FFu);  // 1 -> background colour (blue)
  // Colour to monochrome: the source's background colour becomes 1, all else 0.
  canvas.bits[0] = 0x00123456;
  canvas.bits[1] = 0x00FFFFFF;
  // The canvas is now the source, and it is the source DC's background colour that decides which
  // pixels become 1.
  SetBkColor(canvas.dc, RGB(0x12, 0x34, 0x56));
  BitBlt(mem, 0, 0, 2, 1, canvas.dc, 0, 0, SRCCOPY);
  BYTE out[2] = {};
  GetBitmapBits(mono, 2, out);
  // Only the top two bits are pixels. The first matches the background colour and becomes 1; the
  // second is white, which does not match, and becomes 0.
  EXPECT_EQ(out[0] & 0xC0, 0x80);
  SelectObject(mem, old);
  DeleteObject(mono);
  DeleteDC(mem);
}

struct StretchCase {
  int mode;
  BYTE expect[2];
};

TEST(GdiBlit, StretchModesWhenShrinking) {
  // Halving the width merges the pixels in pairs: 0x0F with 0xF3, and 0x30 with 0x01.
  const BYTE row[4] = {0x0F, 0xF3, 0x30, 0x01};
  // COLORONCOLOR keeps the first pixel of each pair, BLACKONWHITE combines the two with AND,
  // WHITEONBLACK with OR, and HALFTONE takes the rounded average. For the first pair that gives
  // 0x0F, 0x03, 0xFF and (15 + 243 + 1) / 2 = 129.
  const StretchCase cases[] = {
      {COLORONCOLOR, {0x0F, 0x30}},
      {BLACKONWHITE, {0x0F & 0xF3, 0x30 & 0x01}},
      {WHITEONBLACK, {0x0F | 0xF3, 0x30 | 0x01}},
      {HALFTONE, {(0x0F + 0xF3 + 1) / 2, (0x30 + 0x01 + 1) / 2}},
  };
  for (const auto& c : cases) {
    GreyDib src(4, 1, 0);
    std::memcpy(src.bits, row, 4);
    // The fill 0x77 is none of the expected results, so a pixel that was not written cannot pass.
    GreyDib dst(2, 1, 0x77);
    // The stretch mode is read from the destination DC, so setting it on the source would have no
    // effect.
    SetStretchBltMode(dst.dc, c.mode);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(dst.at(0, 0), c.expect[0]) << "mode " << c.mode;
    EXPECT_EQ(dst.at(1, 0), c.expect[1]) << "mode " << c.mode;
  }
}

TEST(GdiBlit, StretchEnlargesAndMirrors) {
  GreyDib src(2, 1, 0);
  src.bits[0] = 10;
  src.bits[1] = 20;
  GreyDib dst(4, 1, 0);
  // Destination column x reads source column x * 2 / 4, so each source pixel is written twice.
  StretchBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(dst.at(0, 0), 10);
  EXPECT_EQ(dst.at(1, 0), 10);
  EXPECT_EQ(dst.at(2, 0), 20);
  EXPECT_EQ(dst.at(3, 0), 20);
  // A negative destination width mirrors.
  StretchBlt(dst.dc, 2, 0, -2, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
  // Starting at x = 2 with width -2 covers columns 0 and 1 in reverse. Column 0 held 10 from the
  // first stretch, so the change to 20 proves that the second one ran.
  EXPECT_EQ(dst.at(0, 0), 20);
  EXPECT_EQ(dst.at(1, 0), 10);
}

TEST(GdiBlit, ClipRegionLimitsBlits) {
  Canvas canvas(6, 1);
  // The right and bottom edges are exclusive, so columns 2 and 3 stay open.
  IntersectClipRect(canvas.dc, 2, 0, 4, 1);
  PatBlt(canvas.dc, 0, 0, 6, 1, BLACKNESS);
  EXPECT_EQ(canvas.row(0, 0), "..##..");
  // A null region removes the clipping. Otherwise the exclusion below would cut into the old
  // rectangle and leave nothing to paint.
  SelectClipRgn(canvas.dc, nullptr);
  ExcludeClipRect(canvas.dc, 1, 0, 5, 1);
  PatBlt(canvas.dc, 0, 0, 6, 1, BLACKNESS);
  // Columns 0 and 5 come from this second blit; 2 and 3 are still black from the first, because
  // the exclusion kept the blit off them.
  EXPECT_EQ(canvas.row(0, 0), "#.##.#");
}

TEST(GdiBlit, OverlappingCopyWithinOneSurface) {
  GreyDib dib(5, 1, 0);
  for (int x = 0; x < 5; ++x) dib.bits[x] = static_cast<BYTE>(x + 1);
  // Source and destination overlap by three pixels. A plain left-to-right copy would read pixels
  // it had just written and spread the first value, giving 1 1 1 1 1.
  BitBlt(dib.dc, 1, 0, 4, 1, dib.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(std::vector<int>({dib.at(0, 0), dib.at(1, 0), dib.at(2, 0), dib.at(3, 0), dib.at(4, 0)}),
            std::vector<int>({1, 1, 2, 3, 4}));
}

// A 4 x 4 24-bit DIB whose pixel at (column c, row r from the top) has blue = 16 r + c.
std::vector<BYTE> numbered_rows(bool bottom_up) {
  std::vector<BYTE> rows(4 * 12, 0);
  for (int r = 0; r < 4; ++r) {
    // Bottom-up storage puts the top row last: r = 0 goes to stored row 3, at byte 36. Four 24-bit
    // pixels fill 12 bytes exactly, so there is no padding.
    int stored = bottom_up ? 3 - r : r;
    for (int c = 0; c < 4; ++c) rows[stored * 12 + c * 3] = static_cast<BYTE>(16 * r + c);
  }
  return rows;
}

TEST(GdiBlit, SetDIBitsToDeviceMeasuresSourceFromTheBottom) {
  for (bool bottom_up : {true, false}) {
    // The rows and the sign of the height must describe the same order. Both layouts then hold the
    // same picture, and the same source rectangle must give the same pixels.
    auto rows = numbered_rows(bottom_up);
    auto i = info(4, bottom_up ? 4 : -4, 24);
    Canvas canvas(3, 3, 0x00FFFFFF);
    // Source x 1, y 1 from the bottom-left, 2 x 2: DIB rows 1-2 from the top, columns 1-2.
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 1, 1, 2, 2, 1, 1, 0, 4, rows.data(), i.get(), DIB_RGB_COLORS), 4);
    // Source y = 1 with height 2 leaves 4 - 1 - 2 = 1 row above the rectangle, so its top-left
    // pixel is row 1, column 1: 16 * 1 + 1 = 0x11. The return value counts the 4 scan lines
    // supplied, not the 2 drawn.
    EXPECT_EQ(canvas.at(1, 1), 0x11u) << bottom_up;
    EXPECT_EQ(canvas.at(2, 1), 0x12u) << bottom_up;
    EXPECT_EQ(canvas.at(1, 2), 0x21u) << bottom_up;
    EXPECT_EQ(canvas.at(2, 2), 0x22u) << bottom_up;
    EXPECT_EQ(canvas.at(0, 0), 0xFFFFFFu);
  }
}

TEST(GdiBlit, SetDIBitsToDeviceWithPartOfTheScanLines) {
  auto rows = numbered_rows(true);
  auto i = info(4, 4, 24);
  Canvas canvas(4, 4, 0x00FFFFFF);
  // Only scans 2 and 3 (counted from the bottom) are given: the two top rows.
  const BYTE* scans = rows.data() + 2 * 12;
  // The pointer refers to the first scan line supplied, not to scan 0, while the header still
  // describes all 4 rows. Scans 2 and 3 from the bottom are rows 1 and 0 from the top, so the
  // lower half of the canvas stays white.
  EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 4, 4, 0, 0, 2, 2, scans, i.get(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(canvas.at(0, 0), 0x00u);
  EXPECT_EQ(canvas.at(3, 1), 0x13u);
  EXPECT_EQ(canvas.at(0, 2), 0xFFFFFFu);
  EXPECT_EQ(canvas.at(3, 3), 0xFFFFFFu);
}

TEST(GdiBlit, StretchDIBitsScalesBothRowOrders) {
  for (bool bottom_up : {true, false}) {
    auto rows = numbered_rows(bottom_up);
    auto i = info(4, bottom_up ? 4 : -4, 24);
    Canvas canvas(4, 4);
    // The lower-left 2 x 2 quarter, doubled.
    EXPECT_EQ(StretchDIBits(canvas.dc, 0, 0, 4, 4, 0, 0, 2, 2, rows.data(), i.get(), DIB_RGB_COLORS, SRCCOPY), 2);
    // The quarter holds 0x20 and 0x21 above 0x30 and 0x31, and each becomes a 2 x 2 block. The
    // expected return value is the source height of 2, not the 4 rows drawn.
    EXPECT_EQ(canvas.at(0, 0), 0x20u) << bottom_up;
    EXPECT_EQ(canvas.at(3, 0), 0x21u) << bottom_up;
    EXPECT_EQ(canvas.at(0, 3), 0x30u) << bottom_up;
    EXPECT_EQ(canvas.at(3, 3), 0x31u) << bottom_up;
  }
}

// 24-bit rows widen to 32-bit pixels with a zero top byte, four pixels at a time (by 16-byte
// reads that stop six pixels before the end, or by words) and the rest one by one: every row
// length through several groups of each, and nothing beside the row.
TEST(GdiBlit, StretchDIBitsWidensTwentyFourBitRowsOfEveryLength) {
  // The top byte is not zero, so the comparison of whole pixels below also proves that the
  // widening writes the zero byte.
  constexpr std::uint32_t kFill = 0xAABBCCDDu;
  for (int w = 1; w <= 23; ++w) {
    std::vector<BYTE> row(static_cast<std::size_t>((w * 3 + 3) & ~3));
    // The step is odd, so values repeat only after 256 bytes. The longest row has 72, which means
    // that a pixel read from the wrong offset cannot match by chance.
    for (std::size_t k = 0; k < row.size(); ++k) row[k] = static_cast<BYTE>(k * 37 + 11);
    auto i = info(w, 1, 24);
    // One spare pixel on either side of the row catches a group write that runs over.
    Canvas canvas(w + 2, 1, kFill);
    ASSERT_EQ(StretchDIBits(canvas.dc, 1, 0, w, 1, 0, 0, w, 1, row.data(), i.get(), DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(canvas.bits[0], kFill) << w;
    EXPECT_EQ(canvas.bits[w + 1], kFill) << w;
    for (int x = 0; x < w; ++x) {
      const BYTE* p = row.data() + 3 * x;
      // Blue is stored first and ends up lowest. For x = 0 the bytes 11, 48 and 85 give
      // 0x0055300B.
      EXPECT_EQ(canvas.bits[x + 1], p[0] | (p[1] << 8) | (std::uint32_t(p[2]) << 16)) << w << " " << x;
    }
  }
}

TEST(GdiBlit, PaletteIndicesOfADib) {
  Canvas canvas(2, 1);
  // LOGPALETTE already contains one entry, so room for two more makes three.
  LOGPALETTE* lp = static_cast<LOGPALETTE*>(std::malloc(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY)));
  lp->palVersion = 0x300;
  lp->palNumEntries = 3;
  lp->palPalEntry[0] = PALETTEENTRY{0, 0, 0, 0};
  lp->palPalEntry[1] = PALETTEENTRY{200, 100, 50, 0};
  lp->palPalEntry[2] = PALETTEENTRY{5, 6, 7, 0};
  HPALETTE pal = CreatePalette(lp);
  // CreatePalette has copied the entries by now, so the buffer can go.
  std::free(lp);
  SelectPalette(canvas.dc, pal, FALSE);
  auto i = info(2, 1, 8);
  i.header.biClrUsed = 2;
  // With DIB_PAL_COLORS the colour table holds 16-bit indices into the DC's palette instead of
  // RGBQUADs, so the same memory is filled as WORDs.
  auto* indices = reinterpret_cast<WORD*>(i.colours);
  indices[0] = 2;
  indices[1] = 1;
  const BYTE row[4] = {1, 0, 0, 0};
  SetDIBitsToDevice(canvas.dc, 0, 0, 2, 1, 0, 0, 0, 1, row, i.get(), DIB_PAL_COLORS);
  EXPECT_EQ(canvas.at(0, 0), 0xC86432u);  // DIB index 1 -> palette entry 1
  EXPECT_EQ(canvas.at(1, 0), 0x050607u);  // DIB index 0 -> palette entry 2
  // Another palette has to be selected before this one can be deleted.
  SelectPalette(canvas.dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
  DeleteObject(pal);
}

TEST(GdiBlit, HatchedBrushesHonourBackgroundMode) {
  Canvas canvas(8, 8, 0x00FFFFFF);
  HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(canvas.dc, hatch);
  // In transparent mode the red background set below must have no effect on the gaps; it shows up
  // only after the switch to OPAQUE.
  SetBkMode(canvas.dc, TRANSPARENT);
  SetBkColor(canvas.dc, RGB(255, 0, 0));
  PatBlt(canvas.dc, 0, 0, 8, 8, PATCOPY);
  EXPECT_EQ(canvas.row(3, 0), "########");
  EXPECT_EQ(canvas.row(2, 0xFFFFFF), "########");  // gaps untouched
  SetBkMode(canvas.dc, OPAQUE);
  PatBlt(canvas.dc, 0, 0, 8, 8, PATCOPY);
  EXPECT_EQ(canvas.row(2, 0xFF0000), "########");  // gaps take the background colour
  SelectObject(canvas.dc, old);
  DeleteObject(hatch);
}

}  // namespace
