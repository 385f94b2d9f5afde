// Copies, fills, tiles, masks, the line, the marker frame and the hit test of the bitmap surface,
// with both tables, against per-pixel rules written from their definitions, in guarded pictures
// seen top-down and bottom-up.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "surface_support.h"

namespace binsrv {
namespace {

using namespace test;

// Runs `check(table, width, height, upward, rng)` over both tables, every test width, a few
// heights and both row orders.
void sweep(const std::function<void(KernelTable, int, int, bool, std::mt19937&)>& check) {
  // The seed is fixed, so a failing picture comes back on the next run. One generator serves the
  // whole sweep, so adding or reordering tables, widths or heights changes the random contents of
  // the cases after it.
  std::mt19937 rng(11);
  for (KernelTable table : kTables)
    for (int width : kWidths)
      for (int height : {1, 2, 5})
        for (bool upward : {false, true}) {
          // The checks run inside a callback, so a failure's own message does not tell which
          // combination it belongs to; this trace adds it.
          SCOPED_TRACE(trace(table, width, upward) + " height " + std::to_string(height));
          check(table, width, height, upward, rng);
        }
}

// The two formats show how a colour value is laid out. Fill24 drops the fourth component (77 here)
// and writes blue, green, red. Fill32 stores the whole value lowest byte first, so 0x44332211
// becomes 0x11, 0x22, 0x33, 0x44 in memory, which Px32 reads as alpha, blue, green, red.
TEST(Copies, FillsWriteTheColourOfTheValueIntoEveryPixel) {
  sweep([](KernelTable table, int width, int height, bool upward, std::mt19937& rng) {
    Surface surface(table);
    Picture<Px24> p24(width, height, 5);
    Picture<Px32> p32(width, height, 4);
    p24.randomize(rng);
    p32.randomize(rng);
    const View<Px24> v24{&p24, upward};
    const View<Px32> v32{&p32, upward};
    const BlitBlock fill = fill_block(v24, colour_value(10, 20, 30, 77));
    EXPECT_EQ(surface->Fill24(&fill), S_OK);
    EXPECT_TRUE(same_pixels(p24.pixels(), std::vector<Px24>(p24.pixels().size(), Px24{10, 20, 30}), width));
    EXPECT_EQ(surface->Fill32(0x44332211, v32.first(), width, height, v32.stride()), S_OK);
    EXPECT_TRUE(same_pixels(p32.pixels(), std::vector<Px32>(p32.pixels().size(), Px32{0x11, 0x22, 0x33, 0x44}), width));
  });
}

TEST(Copies, CopiesConversionsAndCompositingFollowTheirRules) {
  sweep([](KernelTable table, int width, int height, bool upward, std::mt19937& rng) {
    Surface surface(table);
    Picture<Px24> src24(width, height, 3), dst24(width, height, 6);
    Picture<Px32> src32(width, height, 4), dst32(width, height, 8);
    Picture<Px8> mask(width, height, 1), dst8(width, height, 2);
    src24.randomize(rng);
    src32.premultiplied(rng);
    // The random levels survive only in columns 8 to 11 of each twelve, because the loop below
    // sets columns 0 to 3 to 0 and 4 to 7 to 255. A picture of four columns or fewer therefore has
    // a mask of zeros, and mixed levels need at least nine columns.
    mask.randomize(rng);
    // Masks with whole groups of 0 and of 255, so that skipped and blackened groups are seen.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (x % 12 < 4) mask.at(x, y).v = 0;
        else if (x % 12 < 8) mask.at(x, y).v = 255;
    // The row orders are mixed on purpose. Blit24, CopyBits8 and AlphaBlit32 get a source and a
    // destination that run in opposite directions, so each side has to advance by its own stride;
    // the conversion and the darkening get two sides that run the same way.
    const View<Px24> s24{&src24, upward}, d24{&dst24, !upward};
    const View<Px32> s32{&src32, upward}, d32{&dst32, upward};
    const View<Px8> m{&mask, !upward}, d8{&dst8, upward};

    // The destination is filled with fresh noise before each operation, so that a pixel the call
    // fails to write cannot pass by still holding the right result of an earlier step.
    dst24.randomize(rng);
    BlitBlock b = block_over(d24, s24);
    EXPECT_EQ(surface->Blit24(&b), S_OK);
    EXPECT_TRUE(same_pixels(d24.pixels(), s24.pixels(), width)) << "Blit24";

    dst8.randomize(rng);
    EXPECT_EQ(surface->CopyBits8(m.first(), d8.first(), width, height, m.stride(), d8.stride()), S_OK);
    EXPECT_TRUE(same_pixels(d8.pixels(), m.pixels(), width)) << "CopyBits8";

    dst32.randomize(rng);
    b = block_over(d32, s24);
    EXPECT_EQ(surface->ConvertRgb24ToArgb32(&b), S_OK);
    std::vector<Px32> argb;
    // Conversion puts an opaque alpha byte in front of the three colour bytes and keeps their
    // order.
    for (const Px24& p : s24.pixels()) argb.push_back({255, p.b, p.g, p.r});
    EXPECT_TRUE(same_pixels(d32.pixels(), argb, width)) << "ConvertRgb24ToArgb32";

    // AlphaBlit32: alpha 0 leaves the pixel, otherwise s + T[a][d] per colour byte.
    dst24.randomize(rng);
    // The expected picture starts from the destination as it is before the call, since the result
    // of compositing depends on what lies underneath. Taking it after AlphaBlit32 would apply the
    // rule twice.
    std::vector<Px24> expected = d24.pixels();
    const std::vector<Px32> s = s32.pixels();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (s[i].a == 0) continue;
      Px24& d = expected[i];
      d = {std::uint8_t(s[i].b + T(s[i].a, d.b)), std::uint8_t(s[i].g + T(s[i].a, d.g)),
           std::uint8_t(s[i].r + T(s[i].a, d.r))};
    }
    b = block_over(d24, s32);
    EXPECT_EQ(surface->AlphaBlit32(&b), S_OK);
    EXPECT_TRUE(same_pixels(d24.pixels(), expected, width)) << "AlphaBlit32";

    // DarkenByMask24: T[m][d] per byte.
    dst24.randomize(rng);
    expected = d24.pixels();
    const std::vector<Px8> levels = m.pixels();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      Px24& d = expected[i];
      d = {T(levels[i].v, d.b), T(levels[i].v, d.g), T(levels[i].v, d.r)};
    }
    b = block_over(d24, m);
    EXPECT_EQ(surface->DarkenByMask24(&b), S_OK);
    EXPECT_TRUE(same_pixels(d24.pixels(), expected, width)) << "DarkenByMask24";
  });
}

TEST(Copies, FillEdgeCases) {
  for (KernelTable table : kTables) {
    SCOPED_TRACE(table_name(table));
    Surface surface(table);
    // One column of five rows.
    Picture<Px24> column(3, 5);
    std::memset(column.bits(), 0, std::size_t(column.stride()) * 5);
    // A fill has no source picture, so the colour value travels in the block's source pointer and
    // is never an address to read. In 0xFFEEDD00 the low byte is ignored and the next ones are
    // blue 0xDD, green 0xEE and red 0xFF.
    const BlitBlock one{column.bits(), column.stride(), 1, 5, reinterpret_cast<const BYTE*>(std::uintptr_t{0xFFEEDD00}),
                        0, 0, 0, 0, 0};
    surface->Fill24(&one);
    for (int y = 0; y < 5; ++y) {
      EXPECT_EQ(column.at(0, y), (Px24{0xDD, 0xEE, 0xFF}));
      // The fill is one pixel wide in a picture of three, so column 1 must keep its zeros: a write
      // of four bytes for a three-byte pixel would show here.
      EXPECT_EQ(column.at(1, y), (Px24{0, 0, 0}));
    }
    // Seven pixels from one byte past a 4-byte boundary: all 21 bytes take their colour byte.
    alignas(8) BYTE row[32] = {};
    // Seven pixels of three bytes make 21, from row[1] to row[21]. With an odd start and an odd
    // length, neither end falls on a 4-byte boundary; row[0] and row[22] are the guards on both
    // sides.
    const BlitBlock seven{row + 1, 21, 7, 1, reinterpret_cast<const BYTE*>(std::uintptr_t{colour_value(1, 2, 3, 0)}),
                          0, 0, 0, 0, 0};
    surface->Fill24(&seven);
    EXPECT_EQ(row[0], 0);
    for (int i = 0; i < 21; ++i) EXPECT_EQ(row[1 + i], 1 + i % 3) << i;
    EXPECT_EQ(row[22], 0);
    // Fill32 over 5 x 3, the first and last pixel of each row included.
    alignas(4) DWORD area[4 * 6] = {};
    // The area is six DWORDs wide and four rows high, and the fill starts at index 7, which is
    // column 1 of row 1. Row 0 and column 0 must stay zero; a row written one pixel too far would
    // land in column 0 of the next row.
    surface->Fill32(0xA1B2C3D4, reinterpret_cast<BYTE*>(area + 6 + 1), 5, 3, 6 * 4);
    for (int i = 0; i < 24; ++i) {
      const int y = i / 6, x = i % 6;
      EXPECT_EQ(area[i], y >= 1 && x >= 1 ? 0xA1B2C3D4u : 0u) << x << "," << y;
    }
  }
}

TEST(Copies, TilesCoverTheAreaFromTheOffsetTilePixel) {
  std::mt19937 rng(5);
  const struct {
    int tileWidth, tileHeight, width, height;
    std::uint32_t offsetX, offsetY;
  } cases[] = {{4, 4, 10, 6, 5, 2}, {1, 1, 9, 3, 0, 0}, {3, 5, 640, 2, 7, 11}, {7, 2, 8, 9, 0x80000001u, 3},
               {16, 16, 3, 1, 15, 15}, {2, 3, 0, 4, 1, 1}};
  for (KernelTable table : kTables)
    for (const auto& c : cases)
      for (bool upward : {false, true}) {
        SCOPED_TRACE(trace(table, c.width, upward) + " tile " + std::to_string(c.tileWidth) + "x" +
                     std::to_string(c.tileHeight));
        Surface surface(table);
        Picture<Px24> tile24(c.tileWidth, c.tileHeight, 1), dst(c.width, c.height, 3);
        Picture<Px32> tile32(c.tileWidth, c.tileHeight, 4);
        tile24.randomize(rng);
        tile32.premultiplied(rng);
        dst.randomize(rng);
        const View<Px24> t24{&tile24, false}, d{&dst, upward};
        const View<Px32> t32{&tile32, upward};
        // The remainder is taken unsigned, before the conversion to int. For the offset 0x80000001
        // and a tile width of 7 it is 3; as a signed number the offset would be negative and give
        // a negative column.
        const int xo = int(c.offsetX % std::uint32_t(c.tileWidth)), yo = int(c.offsetY % std::uint32_t(c.tileHeight));

        BlitBlock b = block_over(d, t24, c.offsetX, c.offsetY, c.tileWidth, c.tileHeight);
        surface->TileBlit24(&b);
        // In the case of width 0 this list stays empty, so the call has to accept an area without
        // pixels.
        std::vector<Px24> expected;
        for (int y = 0; y < c.height; ++y)
          for (int x = 0; x < c.width; ++x) expected.push_back(t24.at((x + xo) % c.tileWidth, (y + yo) % c.tileHeight));
        EXPECT_TRUE(same_pixels(d.pixels(), expected, c.width)) << "TileBlit24";

        // The destination is not randomized again: the alpha tile goes over the picture that
        // TileBlit24 has just drawn, so the expected pixels start from that.
        expected = d.pixels();
        for (int y = 0; y < c.height; ++y)
          for (int x = 0; x < c.width; ++x) {
            const Px32 s = t32.at((x + xo) % c.tileWidth, (y + yo) % c.tileHeight);
            Px24& p = expected[std::size_t(y * c.width + x)];
            if (s.a != 0)
              p = {std::uint8_t(s.b + T(s.a, p.b)), std::uint8_t(s.g + T(s.a, p.g)), std::uint8_t(s.r + T(s.a, p.r))};
          }
        b = block_over(d, t32, c.offsetX, c.offsetY, c.tileWidth, c.tileHeight);
        surface->TileAlphaBlit32(&b);
        EXPECT_TRUE(same_pixels(d.pixels(), expected, c.width)) << "TileAlphaBlit32";
      }
}

TEST(Copies, TheTileEdgeCaseOfTheFourByFourTile) {
  Surface surface(KernelTable::plain);
  Picture<Px24> tile(4, 4), dst(10, 6);
  // Blue holds the tile's column and green its row, so a pixel in the destination tells which tile
  // pixel it was copied from.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) tile.at(x, y) = {std::uint8_t(x), std::uint8_t(y), 0};
  const BlitBlock b{dst.bits(), dst.stride(), 10, 6, tile.bits(), tile.stride(), 5, 2, 4, 4};
  surface->TileBlit24(&b);
  EXPECT_EQ(dst.at(0, 0).b, 1);  // tile column 1
  EXPECT_EQ(dst.at(0, 0).g, 2);  // tile row 2
  EXPECT_EQ(dst.at(3, 0).b, 0);  // tile column 0
}

// The line's pixels as a list of (x, y), from a buffer that started white.
std::vector<std::pair<int, int>> drawn(Picture<Px24>& p) {
  // The scan goes row by row from the top, whatever order the line was drawn in, so the expected
  // lists must be sorted by y and then x. That is why the upward line lists its starting pixel (0,
  // 3) last.
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x)
      if (!(p.at(x, y) == Px24{255, 255, 255})) out.emplace_back(x, y);
  return out;
}

TEST(Copies, LinesStopAtTheirLastWholeMinorStep) {
  constexpr LONG one = 65536;
  using Pixels = std::vector<std::pair<int, int>>;
  // Coordinates are 16.16 fixed point. At slope 13107 five steps add up to 65535, one short of a
  // row, so x = 5 is still in row 0 and x = 6 is the first in row 1. Upward, the fraction starts
  // at 65535: adding 32768 passes a row at x = 1 and leaves 32767, the next step reaches 65535, so
  // x = 2 stays in row 2. A line that covers no whole minor step draws nothing.
  const struct {
    const char* name;
    LONG x0, y0, x1, y1;
    Pixels pixels;
  } cases[] = {
      {"horizontal", 0, 0, 10 * one, 0, {}},
      {"vertical", 2 * one, 0, 2 * one, 5 * one, {}},
      {"minor extent under one pixel", 0, 0, 10 * one, one - 1, {}},
      {"slope 13107",
       0,
       0,
       10 * one,
       2 * one,
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}},
      {"ends swapped", 10 * one, 2 * one, 0, 0,
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}},
      // Downward with a start fraction of a half: the first run is half as long.
      {"fractional start", 0, one / 2, 4 * one, one / 2 + 2 * one, {{0, 0}, {1, 1}, {2, 1}}},
      // Upward: the fraction is 65535 minus the start's; rows advance upwards.
      {"upward", 0, 3 * one, 4 * one, one, {{1, 2}, {2, 2}, {0, 3}}},
      // y-major: one column per run, rows as the inner step.
      {"steep", 0, 0, 2 * one, 4 * one, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
  };
  for (KernelTable table : kTables)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(table_name(table)) + " " + c.name);
      Surface surface(table);
      Picture<Px24> p(16, 8);
      // White is what drawn() takes for untouched, so the picture must be white before the line is
      // drawn in another colour.
      std::memset(p.bits(), 255, std::size_t(p.stride()) * 8);
      surface->DrawLine24(p.bits(), p.stride(), c.x0, c.y0, c.x1, c.y1, colour_value(0, 0, 0, 255));
      EXPECT_EQ(drawn(p), c.pixels);
    }
}

TEST(Copies, LinePixelsMixByTheColoursOpacity) {
  // The mix loses a little to rounding: over white, opacity 0 gives 254 and not 255, and white at
  // opacity 64 gives 254 as well. Full opacity gives the colour exactly, as 77 shows.
  const struct {
    unsigned opacity, colour, expected;
  } cases[] = {{128, 0, 126}, {0, 0, 254}, {255, 0, 0}, {255, 77, 77}, {64, 255, 254}};
  for (const auto& c : cases) {
    Surface surface(KernelTable::mmx);
    Picture<Px24> p(4, 2);
    std::memset(p.bits(), 255, std::size_t(p.stride()) * 2);
    // The line falls by exactly one row over four columns. A smaller drop would have no whole
    // minor step, and the pixel at (0, 0) would stay white.
    surface->DrawLine24(p.bits(), p.stride(), 0, 0, 4 << 16, 1 << 16, colour_value(c.colour, c.colour, c.colour, c.opacity));
    EXPECT_EQ(p.at(0, 0), (Px24{std::uint8_t(c.expected), std::uint8_t(c.expected), std::uint8_t(c.expected)}))
        << c.opacity << " " << c.colour;
  }
}

TEST(Copies, TheMarkerFrameIsGreenWithCyanCornersAndCyanOverGreen) {
  const Px24 black{0, 0, 0}, green{0, 255, 0}, cyan{255, 255, 0};
  for (KernelTable table : kTables) {
    Surface surface(table);
    Picture<Px24> p(8, 6);
    std::memset(p.bits(), 0, std::size_t(p.stride()) * 6);
    // Only the top edge has green under it, yet (3, 4) on the bottom edge is expected to be cyan
    // too: the choice made for a column at the top holds for both horizontal edges.
    p.at(3, 1) = green;  // under the top edge
    // Right and bottom are exclusive, so the frame occupies columns 1 to 6 and rows 1 to 4.
    const RECT r{1, 1, 7, 5};
    surface->DrawFrame24(p.bits(), p.stride(), &r);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool edge = (x == 1 || x == 6) && y >= 1 && y <= 4 ? true : (y == 1 || y == 4) && x >= 1 && x <= 6;
        const bool corner = (x == 1 || x == 6) && (y == 1 || y == 4);
        const bool overGreen = x == 3 && (y == 1 || y == 4);
        const Px24 want = !edge ? black : corner || overGreen ? cyan : green;
        EXPECT_EQ(p.at(x, y), want) << table_name(table) << " " << x << "," << y;
      }
  }
}

TEST(Copies, HitTestCoversTheRectangleAtTheOrigin) {
  const struct {
    LONG width, height, x, y;
    DWORD coverage;
  } cases[] = {{10, 5, 10, 0, 0}, {10, 5, -1, 0, 0}, {1, 1, 0, 0, 255}, {10, 5, 9, 4, 255}, {10, 5, 3, 5, 0},
               {0, 0, 0, 0, 0}};
  for (KernelTable table : kTables)
    for (const auto& c : cases) {
      Surface surface(table);
      // The starting value 7 is neither of the two possible answers, so a call that returns S_OK
      // without writing the coverage fails even where 0 is expected.
      DWORD coverage = 7;
      EXPECT_EQ(surface->HitTestRect(nullptr, c.width, c.height, c.x, c.y, &coverage), S_OK);
      EXPECT_EQ(coverage, c.coverage) << c.width << "x" << c.height << " at " << c.x << "," << c.y;
    }
}

TEST(Copies, ConvertEdgeCase) {
  Surface surface(KernelTable::plain);
  Px24 s{10, 20, 30};
  Px32 d{};
  // Source and destination are single pixels of exactly three and four bytes, and the block starts
  // at the alpha byte, the first in memory. The destination begins as zeros, so the 255 must come
  // from the conversion.
  const BlitBlock b{&d.a, 4, 1, 1, &s.b, 3, 0, 0, 0, 0};
  surface->ConvertRgb24ToArgb32(&b);
  EXPECT_EQ(d, (Px32{255, 10, 20, 30}));
}

}  // namespace
}  // namespace binsrv
