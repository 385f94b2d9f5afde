/*
 * Checks how a Dib is created, laid out in memory, copied, cut, transposed, wrapped around caller
 * memory and packed, without drawing on a device. The tests share no state: each builds its own
 * Dibs, mostly fills them through the pattern helper, and then compares raw bytes or header
 * fields. Rows are reached either through Row(y), which counts from the top, or through GetBits()
 * plus a multiple of the stride, which follows storage order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/dib.h"

namespace {

// Writes the whole stride, padding included, so that comparisons of complete images are
// deterministic. Values wrap modulo 256; row 1, byte 2 holds 31 + 14 + 1 = 46.
void fill_pattern(Dib& dib) {
  for (int y = 0; y < dib.Rows(); ++y)
    for (int i = 0; i < dib.GetStride(); ++i) dib.Row(y)[i] = static_cast<std::uint8_t>(y * 31 + i * 7 + 1);
}

TEST(DibCore, CreateSizes) {
  Dib tiny;
  // Zero sizes are raised to 1, and one 24-bit pixel takes 3 bytes, padded to a stride of 4.
  ASSERT_TRUE(tiny.Create(0, 0, 24));
  EXPECT_EQ(tiny.GetWidth(), 1);
  EXPECT_EQ(tiny.GetHeight(), 1);
  EXPECT_EQ(tiny.GetStride(), 4);
  Dib flat;
  // A negative height is not read as top-down here; it is raised to 1 like zero.
  ASSERT_TRUE(flat.Create(10, -5, 24));
  EXPECT_EQ(flat.GetWidth(), 10);
  EXPECT_EQ(flat.GetHeight(), 1);
  Dib unsupported;
  EXPECT_FALSE(unsupported.Create(4, 4, 2));
  EXPECT_TRUE(unsupported.IsEmpty());
  Dib huge;
  // 70000 * 4 * 70000 is about 19.6 thousand million bytes, more than the 32-bit biSizeImage can
  // hold.
  EXPECT_FALSE(huge.Create(70000, 70000, 32));
}

// Rows are padded to whole 32-bit words: stride = (width * bits + 31) / 32 * 4. A 1-bit row of 33
// pixels gives 64 / 32 = 2 words, so 8 bytes.
TEST(DibCore, StrideFollowsTheRowRule) {
  struct Case {
    int bits, width, stride;
  } cases[] = {{24, 1, 4}, {1, 33, 8}, {8, 5, 8}, {4, 9, 8}, {16, 3, 8}, {32, 3, 12}};
  for (const auto& c : cases) {
    Dib dib(c.width, 2, c.bits);
    EXPECT_EQ(dib.GetStride(), c.stride) << c.bits << " bits, width " << c.width;
    EXPECT_EQ(dib.GetInfo()->bmiHeader.biSizeImage, DWORD(c.stride * 2));
  }
}

// Sizes are in bytes, at 4 per RGBQUAD: 2 entries give 8, 16 give 64 and 256 give 1024.
TEST(DibCore, ColourTableSizes) {
  EXPECT_EQ(Dib(2, 2, 1).GetColourTableSize(), 8);
  EXPECT_EQ(Dib(2, 2, 4).GetColourTableSize(), 64);
  EXPECT_EQ(Dib(2, 2, 8).GetColourTableSize(), 1024);
  EXPECT_EQ(Dib(2, 2, 24).GetColourTableSize(), 0);
  EXPECT_EQ(Dib(2, 2, 24).GetColourTable(), nullptr);
  EXPECT_EQ(Dib().GetColourTableSize(), 0);
}

// With this default table an index equals its grey value, which other tests use when they look up
// or convert 8-bit pixels.
TEST(DibCore, EightBitDibsStartWithAGreyRamp) {
  Dib dib(3, 3, 8);
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD& e = dib.GetColourTable()[i];
    ASSERT_TRUE(e.rgbRed == i && e.rgbGreen == i && e.rgbBlue == i && e.rgbReserved == 0) << i;
  }
}

TEST(DibCore, CopiesKeepTheSourceTableAndWholePicture) {
  // The width of 3000 lies beyond the 2047 columns CopyFromAt is limited to, so a copy constructor
  // with that limit would fail here.
  Dib source(3000, 3, 8);
  fill_pattern(source);
  // RGBQUAD lists blue, green, red, reserved, so the third value is the red one.
  RGBQUAD red{0, 0, 255, 0};
  source.SetColourTable(&red, 1);
  Dib copy(source);
  EXPECT_EQ(copy.GetWidth(), 3000);
  EXPECT_EQ(copy.GetColourTable()[0].rgbRed, 255);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(copy.Row(y), source.Row(y), 3000), 0);
  auto clone = source.Clone();
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->GetColourTable()[0].rgbRed, 255);
  EXPECT_EQ(std::memcmp(clone->GetBits(), source.GetBits(), source.GetInfo()->bmiHeader.biSizeImage), 0);
  EXPECT_EQ(Dib().Clone(), nullptr);
}

// A 1-bit table has two entries. Ten are offered, so the count has to be cut to the table size or
// the write would run into the memory after it.
TEST(DibCore, SetColourTableCopiesAtMostTheTable) {
  Dib dib(2, 2, 1);
  std::vector<RGBQUAD> many(10, RGBQUAD{9, 9, 9, 9});
  dib.SetColourTable(many.data(), 10);
  EXPECT_EQ(dib.GetColourTable()[1].rgbBlue, 9);
  Dib wide(2, 2, 24);
  wide.SetColourTable(many.data(), 10);  // no table, nothing written
}

TEST(DibCore, CopyFromBetweenDepths) {
  Dib eight(4, 4, 8);
  fill_pattern(eight);
  Dib target(4, 4, 24);
  target.Clear(0);
  // An 8-bit source is not converted for a 24-bit target: the call leaves the cleared pixels as
  // they were.
  target.CopyFrom(eight, 0, 0, 0, 0, 4, 4);
  for (int y = 0; y < 4; ++y)
    for (int i = 0; i < 12; ++i) ASSERT_EQ(target.Row(y)[i], 0);

  Dib thirty_two(2, 1, 32);
  std::uint8_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(thirty_two.Row(0), px, 8);
  Dib rgb(2, 1, 24);
  // From 32 to 24 bits the fourth byte of each pixel is dropped, so 4 and 8 are missing from the
  // result.
  rgb.CopyFrom(thirty_two, 0, 0, 0, 0, 2, 1);
  EXPECT_EQ(std::vector<int>(rgb.Row(0), rgb.Row(0) + 6), (std::vector<int>{1, 2, 3, 5, 6, 7}));
}

TEST(DibCore, CopyFromNegativeDestinationShiftsTheSource) {
  Dib source(4, 1, 8);
  for (int x = 0; x < 4; ++x) source.Row(0)[x] = static_cast<std::uint8_t>(10 + x);
  Dib target(4, 1, 8);
  target.Clear(0);
  // Destination column -1 is cut off together with source column 0. The remaining three pixels
  // land at column 0, and column 3 keeps its cleared value.
  target.CopyFrom(source, -1, 0, 0, 0, 4, 1);
  EXPECT_EQ(std::vector<int>(target.Row(0), target.Row(0) + 4), (std::vector<int>{11, 12, 13, 0}));
}

// The leftmost pixel is the highest bit. Moving eight pixels one place right turns 10110011 into
// 01011001 and carries its last 1 into the top bit of the next byte.
TEST(DibCore, CopyFromSubByteDepthsMovesPixels) {
  Dib source(9, 1, 1);
  source.Row(0)[0] = 0b10110011;
  source.Row(0)[1] = 0b10000000;
  Dib target(9, 1, 1);
  target.Clear(0);
  target.CopyFrom(source, 1, 0, 0, 0, 8, 1);
  EXPECT_EQ(target.Row(0)[0], 0b01011001);
  EXPECT_EQ(target.Row(0)[1], 0b10000000);
}

TEST(DibCore, CopyFromAtCopiesAtMost2047Columns) {
  Dib source(3000, 1, 8);
  for (int x = 0; x < 3000; ++x) source.Row(0)[x] = 7;
  Dib target(3000, 1, 8);
  target.Clear(0);
  // Columns 0 to 2046 are copied and the rest of the target stays untouched.
  target.CopyFromAt(source, 0, 0);
  EXPECT_EQ(target.Row(0)[2046], 7);
  EXPECT_EQ(target.Row(0)[2047], 0);
}

TEST(DibCore, EmptyTargetTakesTheClippedSize) {
  Dib source(5, 4, 24);
  fill_pattern(source);
  Dib target;
  // An empty target is created at the size that remains after clipping: from (1, 1) a 5 x 4 source
  // has 4 x 3 pixels left, not 10 x 10.
  target.CopyFrom(source, 0, 0, 1, 1, 10, 10);
  EXPECT_EQ(target.GetWidth(), 4);
  EXPECT_EQ(target.GetHeight(), 3);
  EXPECT_EQ(std::memcmp(target.Row(0), source.Row(1) + 3, 12), 0);
}

TEST(DibCore, SubDib) {
  Dib source(6, 5, 24);
  fill_pattern(source);
  // Column 4 of 6 leaves two of the five columns asked for. They start at byte 4 * 3 = 12 and take
  // 6 bytes; the other 2 bytes of the 8-byte stride are padding and are not compared.
  auto sub = source.CreateSubDib(4, 1, 5, 2);
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->GetWidth(), 2);
  EXPECT_EQ(sub->GetHeight(), 2);
  EXPECT_EQ(std::memcmp(sub->Row(0), source.Row(1) + 12, 6), 0);
  EXPECT_EQ(std::memcmp(sub->Row(1), source.Row(2) + 12, 6), 0);
  EXPECT_EQ(source.CreateSubDib(-1, 0, 2, 2), nullptr);  // 65535 as an unsigned start
  EXPECT_EQ(source.CreateSubDib(0, 0, 0, 2), nullptr);
  Dib eight(4, 4, 8);
  RGBQUAD blue{255, 0, 0, 0};
  eight.SetColourTable(&blue, 1);
  EXPECT_EQ(eight.CreateSubDib(1, 1, 2, 2)->GetColourTable()[0].rgbBlue, 255);
}

// Works on storage order, not on Row(): stored source row i, column j must appear in stored row j,
// column i of the result.
TEST(DibCore, Transposed) {
  for (int bits : {8, 24, 32, 16, 4}) {
    Dib source(3, 2, bits);
    fill_pattern(source);
    auto t = source.CreateTransposed();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetWidth(), 2);
    EXPECT_EQ(t->GetHeight(), 3);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 3; ++j) {
        const std::uint8_t* from = source.GetBits() + i * source.GetStride();
        const std::uint8_t* to = t->GetBits() + j * t->GetStride();
        if (bits == 4) {
          // The left pixel of a 4-bit pair sits in the high half of the byte, so even columns are
          // shifted down by 4.
          int a = (from[j / 2] >> (j % 2 ? 0 : 4)) & 15, b = (to[i / 2] >> (i % 2 ? 0 : 4)) & 15;
          EXPECT_EQ(a, b);
          continue;
        }
        // For 32 bits just three bytes are carried over; the fourth is expected to be 0 even
        // though the pattern filled it.
        int bpp = bits / 8, moved = bits == 32 ? 3 : bpp;
        EXPECT_EQ(std::memcmp(to + i * bpp, from + j * bpp, moved), 0) << bits;
        if (bits == 32) {
          EXPECT_EQ(to[i * 4 + 3], 0);
        }
      }
  }
}

TEST(DibCore, AttachWrapsWithoutOwning) {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[1];
  } info{};
  // biSizeImage is passed as 0 and filled in on attaching: 3 pixels take 9 bytes, padded to 12,
  // times 2 rows is 24. The height keeps its negative sign.
  info.header = {40, 3, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<std::uint8_t> bits(24);
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<std::uint8_t>(i);
  {
    Dib dib(reinterpret_cast<BITMAPINFO*>(&info), bits.data());
    EXPECT_EQ(dib.GetStride(), 12);
    EXPECT_EQ(info.header.biSizeImage, 24u);
    EXPECT_EQ(dib.GetHeight(), -2);
    // Top-down: row 0 is the first stored row.
    EXPECT_EQ(dib.GetPixel(0, 0), 0x00020100u);
    // Row 1 starts at byte 12. Bytes 0C, 0D, 0E are blue, green, red, and GetPixel puts red
    // highest.
    EXPECT_EQ(dib.GetPixel(0, 1), 0x000E0D0Cu);
  }
  // The Dib is destroyed by now; the caller's buffer must still be there and unchanged.
  EXPECT_EQ(bits[5], 5);
}

TEST(DibCore, MakePackedKeepsEverything) {
  Dib dib(5, 3, 8);
  fill_pattern(dib);
  RGBQUAD c{1, 2, 3, 0};
  dib.SetColourTable(&c, 1);
  // Taken before packing, because packing may move the pixels and leave old pointers invalid.
  std::vector<std::uint8_t> before(dib.GetBits(), dib.GetBits() + dib.GetInfo()->bmiHeader.biSizeImage);
  ASSERT_EQ(dib.MakePacked(), 1);
  // Packing a Dib that is already packed succeeds as well.
  EXPECT_EQ(dib.MakePacked(), 1);
  EXPECT_EQ(dib.GetColourTable()[0].rgbRed, 3);
  auto* block = reinterpret_cast<std::uint8_t*>(dib.GetInfo());
  // In the packed block the pixels follow the 40-byte header and the 256 * 4 byte table without a
  // gap.
  EXPECT_EQ(dib.GetBits(), block + 40 + 1024);
  EXPECT_EQ(std::vector<std::uint8_t>(dib.GetBits(), dib.GetBits() + before.size()), before);
  EXPECT_EQ(Dib().MakePacked(), 0);
}

}  // namespace
