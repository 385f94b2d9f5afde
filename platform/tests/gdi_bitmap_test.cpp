// Bitmaps and DIB sections: layouts, row order, transfers to and from caller memory, copies.
#include "gdi_test_util.h"

using gdi_test::Canvas;
using gdi_test::info;

namespace {

// Stride is the expected row size in bytes: width times bits, rounded up to a multiple of 32 bits.
// Five 24-bit pixels are 120 bits, which round up to 128, so 16 bytes.
struct LayoutCase {
  int bits;
  int width;
  int stride;  // DWORD-aligned
};

TEST(GdiBitmap, DibSectionLayoutPerDepth) {
  // Apart from the 32-bit case, no width here fills a whole number of DWORDs, so a stride without
  // padding would fail: 33 one-bit pixels need a second DWORD, giving 8 bytes.
  const LayoutCase cases[] = {{1, 33, 8}, {4, 9, 8}, {8, 5, 8}, {16, 3, 8}, {24, 5, 16}, {32, 3, 12}};
  for (const auto& c : cases) {
    auto i = info(c.width, 2, c.bits);
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, i.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bm, nullptr) << c.bits;
    ASSERT_NE(bits, nullptr);
    DIBSECTION ds{};
    // GetObject chooses what to return by the size passed in. Asking for a DIBSECTION works only
    // for bitmaps with section memory; the smaller BITMAP size used below gets just the leading
    // part of the same description.
    ASSERT_EQ(GetObjectA(bm, sizeof ds, &ds), static_cast<int>(sizeof ds)) << c.bits;
    EXPECT_EQ(ds.dsBm.bmWidthBytes, c.stride) << c.bits;
    EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bits);
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBmih.biSizeImage, static_cast<DWORD>(c.stride * 2));
    BITMAP plain{};
    EXPECT_EQ(GetObjectA(bm, sizeof plain, &plain), static_cast<int>(sizeof plain));
    EXPECT_EQ(plain.bmHeight, 2);
    EXPECT_TRUE(DeleteObject(bm));
  }
}

TEST(GdiBitmap, BadHeadersAreRefused) {
  auto zero_width = info(0, 4, 24);
  auto bad_depth = info(4, 4, 7);
  auto huge = info(100000, 4, 24);
  auto rle = info(4, 4, 8);
  // Run-length rows vary in length, so they cannot back a section whose pixels are addressed by a
  // fixed stride.
  rle.header.biCompression = BI_RLE8;
  for (auto* i : {&zero_width, &bad_depth, &huge, &rle}) {
    // Starting from a non-null pointer makes the later null check meaningful: it passes only if
    // the failing call itself clears the output.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, i->get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
  }
}

TEST(GdiBitmap, BottomUpRowsStartAtTheBottom) {
  for (int height : {3, -3}) {
    auto i = info(2, height, 24);
    void* p = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateDIBSection(dc, i.get(), DIB_RGB_COLORS, &p, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bm);
    SetPixel(dc, 0, 0, RGB(1, 2, 3));  // the top-left pixel on screen
    auto* bytes = static_cast<BYTE*>(p);
    // With height 3 the top screen row is stored last, at byte 2 * 8 = 16; with height -3 it is
    // stored first, at byte 0. Two 24-bit pixels take 6 bytes, padded to 8.
    int stored_row = height > 0 ? 2 : 0;  // stride 8
    EXPECT_EQ(bytes[stored_row * 8 + 0], 3) << height;  // blue first
    EXPECT_EQ(bytes[stored_row * 8 + 2], 1) << height;
    // The bitmap has to leave the DC before DeleteObject, which refuses a bitmap that is still
    // selected.
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
}

TEST(GdiBitmap, FreshMemoryDcMakesMonochromeCompatibleBitmaps) {
  HDC dc = CreateCompatibleDC(nullptr);
  // A compatible bitmap takes its format from the bitmap selected in the DC, and a new memory DC
  // holds a one-bit placeholder. Passing such a DC is therefore how a monochrome bitmap comes
  // about.
  HBITMAP mono = CreateCompatibleBitmap(dc, 8, 8);
  BITMAP bm{};
  GetObjectA(mono, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  Canvas canvas(4, 4);
  HBITMAP colour = CreateCompatibleBitmap(canvas.dc, 8, 8);
  GetObjectA(colour, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmBits, nullptr);  // device bitmaps do not expose their bits
  DeleteObject(mono);
  DeleteObject(colour);
  DeleteDC(dc);
}

TEST(GdiBitmap, DeviceBitmapBitsAreWordAligned) {
  // Four pixels fit in half a byte, but device bitmap rows are padded to 16 bits, not to 32 as in
  // a DIB. The second byte of each row is padding and is not compared.
  const BYTE rows[] = {0xA5, 0x00, 0xFF, 0x00};  // 4 x 2 monochrome, rows of 2 bytes
  HBITMAP bm = CreateBitmap(4, 2, 1, 1, rows);
  ASSERT_NE(bm, nullptr);
  // A null buffer asks for the size needed: 2 rows of 2 bytes.
  EXPECT_EQ(GetBitmapBits(bm, 0, nullptr), 4);
  BYTE out[4] = {};
  EXPECT_EQ(GetBitmapBits(bm, sizeof out, out), 4);
  EXPECT_EQ(out[0], 0xA5);
  EXPECT_EQ(out[2], 0xFF);
  BITMAP info_out{};
  GetObjectA(bm, sizeof info_out, &info_out);
  EXPECT_EQ(info_out.bmWidthBytes, 2);
  DeleteObject(bm);
}

TEST(GdiBitmap, SelectedBitmapCannotBeDeletedOrSelectedTwice) {
  Canvas canvas(2, 2);
  // The canvas keeps its bitmap selected in its own DC, which is what blocks both the deletion and
  // the second selection.
  EXPECT_FALSE(DeleteObject(canvas.bitmap));
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(other, canvas.bitmap), nullptr);
  DeleteDC(other);
}

TEST(GdiBitmap, GetDIBitsConvertsBetweenDepthsAndRowOrders) {
  Canvas canvas(3, 2);
  SetPixel(canvas.dc, 0, 0, RGB(255, 0, 0));
  SetPixel(canvas.dc, 2, 1, RGB(0, 0, 255));
  // Describe first.
  auto describe = info(0, 0, 0);
  // A zero bit count with no pixel buffer turns GetDIBits into a query that fills in the header
  // instead of copying rows.
  describe.header.biBitCount = 0;
  ASSERT_TRUE(GetDIBits(canvas.dc, canvas.bitmap, 0, 0, nullptr, describe.get(), DIB_RGB_COLORS));
  EXPECT_EQ(describe.header.biWidth, 3);
  EXPECT_EQ(describe.header.biBitCount, 32);
  // Bottom-up 24-bit copy: the first stored row is the bottom row.
  auto want = info(3, 2, 24);
  // Three 24-bit pixels take 9 bytes, padded to 12 for each of the two rows.
  std::vector<BYTE> rows(2 * 12);
  EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 2, rows.data(), want.get(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(rows[2 * 3 + 0], 255);  // bottom row, x = 2: blue
  EXPECT_EQ(rows[12 + 2], 255);     // top row, x = 0: red
  // Top-down 8-bit copy: indices into the default table, which holds pure red and blue.
  auto indexed = info(3, -2, 8);
  std::vector<BYTE> idx(2 * 4);
  EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 2, idx.data(), indexed.get(), DIB_RGB_COLORS), 2);
  // The call fills the colour table as well as the indices. Looking the colour up through the
  // table keeps the check independent of which entry was picked.
  const RGBQUAD& red = indexed.colours[idx[0]];
  EXPECT_EQ(red.rgbRed, 255);
  EXPECT_EQ(red.rgbBlue, 0);
  // Rows of 3 indices are padded to 4, so x = 2 in the second row is at 4 + 2 = 6.
  const RGBQUAD& blue = indexed.colours[idx[4 + 2]];
  EXPECT_EQ(blue.rgbBlue, 255);
  EXPECT_EQ(blue.rgbRed, 0);
}

TEST(GdiBitmap, SetDIBitsAndCreateDIBitmapReadColourTables) {
  Canvas canvas(2, 2);
  auto src = info(2, 2, 1);
  src.colours[0] = RGBQUAD{0, 255, 0, 0};    // green
  src.colours[1] = RGBQUAD{255, 0, 255, 0};  // magenta
  const BYTE rows[8] = {0x40, 0, 0, 0, 0x80, 0, 0, 0};  // bottom row: 0 1, top row: 1 0
  // CBM_INIT makes the call read the rows; without it the new bitmap would have no defined
  // content. In one-bit rows the highest bit is the leftmost pixel, so 0x80 gives index 1 and then
  // index 0.
  HBITMAP bm = CreateDIBitmap(canvas.dc, &src.header, CBM_INIT, rows, src.get(), DIB_RGB_COLORS);
  ASSERT_NE(bm, nullptr);
  HDC mem = CreateCompatibleDC(canvas.dc);
  HGDIOBJ old = SelectObject(mem, bm);
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 0, 255));
  EXPECT_EQ(GetPixel(mem, 1, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(mem, 0, 1), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(mem, 1, 1), RGB(255, 0, 255));
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bm);
}

TEST(GdiBitmap, CopyImageKeepsPixelsAndScales) {
  Canvas canvas(2, 2);
  SetPixel(canvas.dc, 1, 0, RGB(10, 20, 30));
  // Zero width and height mean the size of the source.
  HANDLE same = CopyImage(canvas.bitmap, IMAGE_BITMAP, 0, 0, 0);
  HANDLE big = CopyImage(canvas.bitmap, IMAGE_BITMAP, 4, 4, 0);
  ASSERT_NE(same, nullptr);
  ASSERT_NE(big, nullptr);
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectA(big, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmWidth, 4);
  // The top byte of a 32-bit pixel carries no colour, so the comparisons mask it off.
  auto* px = static_cast<std::uint32_t*>(ds.dsBm.bmBits);
  EXPECT_EQ(px[3] & 0xFFFFFF, 0x0A141Eu);  // top-down: row 0, x = 3 comes from x = 1
  EXPECT_EQ(px[1] & 0xFFFFFF, 0xFFFFFFu);
  DeleteObject(same);
  DeleteObject(big);
}

TEST(GdiBitmap, StockObjectsSurviveDeletion) {
  HGDIOBJ brush = GetStockObject(BLACK_BRUSH);
  // Deleting a stock object reports success but does nothing; the type query after it shows that
  // the handle still works.
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(GetObjectType(brush), OBJ_BRUSH);
  EXPECT_EQ(GetObjectType(GetStockObject(NULL_PEN)), OBJ_PEN);
  EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_GUI_FONT)), OBJ_FONT);
  EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_PALETTE)), OBJ_PAL);
  EXPECT_EQ(GetStockObject(99), nullptr);
  EXPECT_TRUE(GdiFlush());
}

}  // namespace
