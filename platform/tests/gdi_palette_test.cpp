// The simulated 8-bit palette screen: device caps, the system palette, realising logical
// palettes and drawing palette colours into screen-compatible bitmaps.
#include "gdi_test_util.h"

#include <cstdlib>
#include <memory>

namespace {

// Every test of this binary runs on an 8-bit screen.
const bool kEightBitScreen = (setenv("NORV_SCREEN_DEPTH", "8", 1), true);

// Builds a variable-length LOGPALETTE in one malloc block, so the returned pointer must release it
// with std::free and not delete. LOGPALETTE already declares one palPalEntry, so the block has
// room for one entry more than the list holds.
std::unique_ptr<LOGPALETTE, decltype(&std::free)> logical_palette(std::initializer_list<PALETTEENTRY> entries) {
  auto* lp = static_cast<LOGPALETTE*>(std::malloc(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY)));
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(entries.size());
  std::copy(entries.begin(), entries.end(), lp->palPalEntry);
  return {lp, &std::free};
}

TEST(GdiPalette, EightBitScreenCaps) {
  ASSERT_TRUE(kEightBitScreen);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
  EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE);
  EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 256);
  EXPECT_EQ(GetDeviceCaps(dc, NUMRESERVED), 20);
  EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), 20);
  PALETTEENTRY sys[256];
  ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 256, sys), 256u);
  EXPECT_EQ(sys[0].peRed, 0);
  // The 20 static colours are split between the two ends of the system palette, ten at indexes 0
  // to 9 and ten at 246 to 255.
  EXPECT_EQ(sys[255].peRed, 255);
  EXPECT_EQ(sys[255].peBlue, 255);
  EXPECT_EQ(sys[249].peRed, 255);  // static red
  EXPECT_EQ(sys[249].peGreen, 0);
  DeleteDC(dc);
}

TEST(GdiPalette, EntriesAndNearestIndex) {
  auto lp = logical_palette({{0, 0, 0, 0}, {250, 10, 10, 0}, {10, 10, 250, 0}});
  HPALETTE pal = CreatePalette(lp.get());
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 3u);
  PALETTEENTRY e[3];
  // Five entries are asked for from index 1, but the palette has three, so only entries 1 and 2
  // are copied and e[0] is logical entry 1.
  EXPECT_EQ(GetPaletteEntries(pal, 1, 5, e), 2u);
  EXPECT_EQ(e[0].peRed, 250);
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(200, 0, 0)), 1u);
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(0, 0, 200)), 2u);
  PALETTEENTRY green{0, 255, 0, 0};
  EXPECT_EQ(SetPaletteEntries(pal, 0, 1, &green), 1u);
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(0, 200, 0)), 0u);
  // Only version 0x300 is accepted. The palette created earlier is unaffected by this change to
  // the source structure.
  lp->palVersion = 0x200;
  EXPECT_EQ(CreatePalette(lp.get()), nullptr);
  DeleteObject(pal);
}

TEST(GdiPalette, RealisedColoursReachScreenBitmaps) {
  // PC_NOCOLLAPSE asks for a system slot of its own instead of sharing a slot that already has a
  // matching colour.
  auto lp = logical_palette({{12, 34, 56, PC_NOCOLLAPSE}, {200, 100, 50, 0}});
  HPALETTE pal = CreatePalette(lp.get());
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(4, 1, 1, 8, nullptr);  // an 8-bit device bitmap uses the system palette
  HGDIOBJ old = SelectObject(dc, bm);
  HPALETTE old_pal = SelectPalette(dc, pal, FALSE);
  // Before realising, the colour is only approximated by a static colour.
  SetPixel(dc, 0, 0, RGB(12, 34, 56));
  EXPECT_NE(GetPixel(dc, 0, 0), RGB(12, 34, 56));
  EXPECT_EQ(RealizePalette(dc), 2u);
  EXPECT_TRUE(UpdateColors(dc));
  PALETTEENTRY sys[2];
  // The first free slot after the lower static colours is 10, so logical entries 0 and 1 land in
  // slots 10 and 11.
  GetSystemPaletteEntries(dc, 10, 2, sys);
  EXPECT_EQ(sys[0].peRed, 12);
  EXPECT_EQ(sys[1].peGreen, 100);
  // PALETTEINDEX names a logical entry directly, while the RGB value in the next call is matched
  // by colour. Both must end at the realised slots.
  SetPixel(dc, 1, 0, PALETTEINDEX(1));
  SetPixel(dc, 2, 0, RGB(12, 34, 56));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(200, 100, 50));
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(12, 34, 56));
  BYTE raw[4] = {};
  // The raw bytes are system palette indexes, which GetPixel would hide by turning them back into
  // colours.
  GetBitmapBits(bm, 4, raw);
  EXPECT_EQ(raw[1], 11);  // system index of logical entry 1
  EXPECT_EQ(raw[2], 10);
  // Realising the same palette again changes nothing.
  EXPECT_EQ(RealizePalette(dc), 0u);
  // The palette and the bitmap are selected out before they are deleted, since the DC still uses
  // them until then.
  SelectPalette(dc, old_pal, FALSE);
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
  DeleteObject(pal);
}

TEST(GdiPalette, PaletteIndexDibsOnTheEightBitScreen) {
  auto lp = logical_palette({{1, 2, 3, PC_NOCOLLAPSE}, {90, 80, 70, PC_NOCOLLAPSE}});
  HPALETTE pal = CreatePalette(lp.get());
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(2, 1, 1, 8, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  SelectPalette(dc, pal, FALSE);
  RealizePalette(dc);
  gdi_test::Info i = gdi_test::info(2, 1, 8);
  i.header.biClrUsed = 2;
  // With DIB_PAL_COLORS the colour table holds WORD indexes into the DC's logical palette instead
  // of RGBQUADs. The two indexes are swapped here, so pixel 0 goes from byte 0 to table value 1 to
  // entry 1, which is (90, 80, 70).
  auto* indices = reinterpret_cast<WORD*>(i.colours);
  indices[0] = 1;
  indices[1] = 0;
  // Two pixels take two bytes, and the other two pad the DIB row to a multiple of four.
  const BYTE row[4] = {0, 1, 0, 0};
  SetDIBitsToDevice(dc, 0, 0, 2, 1, 0, 0, 0, 1, row, i.get(), DIB_PAL_COLORS);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(90, 80, 70));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(1, 2, 3));
  EXPECT_EQ(GetNearestColor(dc, RGB(91, 80, 70)), RGB(90, 80, 70));
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
  DeleteObject(pal);
}

}  // namespace
