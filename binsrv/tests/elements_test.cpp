// Display lists of the drawing surface: every clipped kind against the whole element drawn
// unclipped and then cut to the clip (one table, a row per kind) over random clips and random
// backgrounds, lines that never leave the clip, the kinds that draw nothing, the touching-edge
// rule, groups that end their list, and the three gradient kernels chosen by the corners.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "binsrv/display_list.h"
#include "elements/element_geometry.h"
#include "fake_glyph_source.h"
#include "frame/class_table.h"
#include "draw_support.h"
#include "text/glyph_font_build.h"

namespace {

using binsrv::test::Drawing;

constexpr int kW = 64, kH = 48;

// A 24-bit canvas of exactly its pixels (ASan guards both ends).
struct Canvas {
  // The vector is filled with zeros, so a fresh canvas is black, and several tests take a nonzero
  // byte as proof that something was drawn there.
  std::vector<BYTE> bits = std::vector<BYTE>(kW * kH * 3);
  // The descriptor borrows the pixels, so it is valid only while this canvas lives. Copying a
  // Canvas copies the pixels, which is how the tests keep a background for comparison.
  BinSurfaceDescriptor surface() { return {0, kW, kH, bits.data(), kW * 3}; }
  // There is no bounds check: x = 64 gives the first pixel of the next row, so callers must keep x
  // below kW and y below kH.
  BYTE* at(int x, int y) { return &bits[static_cast<std::size_t>((y * kW + x) * 3)]; }
};

// Draws one header into the canvas with the clip.
void draw_list(const binsrv::test::Drawing& draw, Canvas& canvas, SHORT kind, const void* records, WORD count,
               const RECT& clip) {
  // The header only points at the records, which therefore have to stay alive and hold at least
  // count entries of the type that belongs to kind.
  const BinElementHeader header{kind, count, records};
  BinSurfaceDescriptor s = canvas.surface();
  draw->DrawElementList(&header, &s, &clip);
}

// Both distributions include their upper end, so a clip can reach the canvas's exclusive right and
// bottom edges. Two equal draws give an empty clip, a case the callers' pixel checks cover as
// well: then no pixel counts as inside.
RECT random_clip(std::mt19937& rng) {
  std::uniform_int_distribution<LONG> x(0, kW), y(0, kH);
  LONG l = x(rng), r = x(rng), t = y(rng), b = y(rng);
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  return {l, t, r, b};
}

// Pictures used by the image kinds: 24-bit and premultiplied 32-bit, 13 x 9.
struct Pictures {
  std::vector<BYTE> p24 = std::vector<BYTE>(13 * 9 * 3);
  std::vector<BYTE> p32 = std::vector<BYTE>(13 * 9 * 4);
  explicit Pictures(std::mt19937& rng) {
    for (BYTE& b : p24) b = static_cast<BYTE>(rng());
    // Byte 0 of each pixel is the alpha and the three colour bytes never exceed it, as
    // premultiplied data requires. With a = 100 the remainder by 101 gives 0 to 100. The added 1u
    // also keeps the divisor from being zero when a is 0.
    for (std::size_t i = 0; i < p32.size(); i += 4) {
      const BYTE a = static_cast<BYTE>(rng());
      p32[i] = a;
      for (int k = 1; k < 4; ++k) p32[i + k] = static_cast<BYTE>(rng() % (a + 1u));
    }
  }
  // Both descriptors point into this object's vectors, so the Pictures must outlive each record
  // made from them. The rows are packed without padding: 39 bytes here, 52 for the 32-bit picture.
  BinImageDescriptor image24() { return {1, 13, 9, p24.data(), 13 * 3}; }
  BinImageDescriptor image32() { return {2, 13, 9, p32.data(), 13 * 4}; }
};

// A made-up font: 'b' is a 3 x 2 block advancing 4 pixels, 2 rows below the line's top.
struct FakeFont {
  zxr::FakeSource source;
  BinGlyphFont* font = binsrv::allocate_glyph_font();
  FakeFont() {
    // The glyph source counts 16 units to the pixel: 48 by 32 units are the 3 x 2 block, and the
    // increment of 64 is the advance of 4 pixels. By the same scale the space, with 32, advances
    // 2.
    source.glyphs['b'] = zxr::block_glyph(48, 32, 160, 32, [](UINT y) { return y % 3 != 0; });
    source.glyphs['b'].outline.cellIncrement = 64;
    source.glyphs[' '].outline = {0, 0, 0, 0, 32};
    std::array<BYTE, BIN_CHARACTER_CODES> set{};
    // Only these two codes are put in the font, so the texts in this file are spelled with 'b' and
    // spaces alone.
    set['b'] = set[' '] = 1;
    // A non-fatal check is used because the fatal ASSERT macros return from the function and
    // cannot be used in a constructor.
    EXPECT_EQ(binsrv::build_coverage_font(source, 12, 160, 0x3060A0C0, set, *font), 0);
  }
  ~FakeFont() { binsrv::free_glyph_font(font); }
  // The object owns the font and frees it in its destructor; a copy would free it a second time.
  FakeFont(const FakeFont&) = delete;
  FakeFont& operator=(const FakeFont&) = delete;
};

struct KindCase {
  const char* name;
  SHORT kind;
  // Builds one round's records as raw bytes, so that kinds with different record types fit in one
  // table. The bytes still hold pointers to the pictures and the font.
  std::function<std::vector<BYTE>(std::mt19937&, Pictures&, const BinGlyphFont*)> records;
  // Must equal the number of records the function builds, since the drawing call is given this
  // count and not the size of the bytes.
  WORD count;
};

// Flattens records by copying their bytes, which is valid only for trivially copyable types.
// Pointers inside them are copied as addresses, so what they point at has to live until the
// drawing is done.
template <class Record>
std::vector<BYTE> bytes_of(std::initializer_list<Record> records) {
  std::vector<BYTE> out(records.size() * sizeof(Record));
  std::memcpy(out.data(), std::data(records), out.size());
  return out;
}

// Yields -10 to span + 9, for example -10 to 73 for the width of 64, so elements also start left
// of, above or beyond the canvas. The cast comes before the subtraction because the generator's
// values are unsigned and could not go below zero.
LONG coordinate(std::mt19937& rng, int span) { return static_cast<LONG>(rng() % (span + 20)) - 10; }

// Each round draws the same records twice over copies of one background, once with the whole
// canvas as the clip and once with a random clip. Inside the clip the second drawing must match
// the first byte for byte; outside it must match the background. A new kind needs only a new row
// in the table.
TEST(DisplayList, ClippedKindsEqualTheWholeElementCutToTheClip) {
  const KindCase cases[] = {
      {"opaque rectangles", BIN_ELEMENT_RECTS,
       [](std::mt19937& rng, Pictures&, const BinGlyphFont*) {
         // The low byte of a colour is its alpha, FF here for opaque. The order of the two records
         // matters where they overlap, as the later one covers the earlier.
         return bytes_of<BinRectRecord>({{coordinate(rng, kW), coordinate(rng, kH), 30, 20, 0x204080FF},
                                         {coordinate(rng, kW), coordinate(rng, kH), 9, 33, 0xFFFFFFFF}});
       },
       2},
      {"blended rectangles", BIN_ELEMENT_RECTS,
       [](std::mt19937& rng, Pictures&, const BinGlyphFont*) {
         // With alpha 0x80 the result depends on what lies beneath, so this row also relies on
         // both drawings starting from the same background.
         return bytes_of<BinRectRecord>({{coordinate(rng, kW), coordinate(rng, kH), 40, 25, 0x20408080}});
       },
       1},
      {"images", BIN_ELEMENT_IMAGES,
       [](std::mt19937& rng, Pictures& p, const BinGlyphFont*) {
         return bytes_of<BinImageRecord>(
             {{coordinate(rng, kW), coordinate(rng, kH), p.image24()}, {coordinate(rng, kW), coordinate(rng, kH), p.image32()}});
       },
       2},
      {"images with a value", BIN_ELEMENT_IMAGES_WITH_VALUE,
       [](std::mt19937& rng, Pictures& p, const BinGlyphFont*) {
         return bytes_of<BinValueImageRecord>({{coordinate(rng, kW), coordinate(rng, kH), p.image24(), 100},
                                               {coordinate(rng, kW), coordinate(rng, kH), p.image32(), 180}});
       },
       2},
      {"image windows", BIN_ELEMENT_IMAGE_WINDOWS,
       [](std::mt19937& rng, Pictures& p, const BinGlyphFont*) {
         // The first window lies within the 13 x 9 picture; the second starts left of it and runs
         // past its right side, so windows larger than their picture are covered too.
         return bytes_of<BinImageWindowRecord>({{coordinate(rng, kW), coordinate(rng, kH), p.image24(), {2, 1, 11, 7}},
                                                {coordinate(rng, kW), coordinate(rng, kH), p.image32(), {-3, 3, 40, 9}}});
       },
       2},
      {"tiles", BIN_ELEMENT_TILES,
       [](std::mt19937& rng, Pictures& p, const BinGlyphFont*) {
         // None of the sizes is a whole multiple of 13 x 9, so the last column and row of tiles
         // are partial. A clip that starts 5 pixels into a tile has to continue with the tile's
         // column 5, not with its column 0.
         return bytes_of<BinTileRecord>({{coordinate(rng, kW), coordinate(rng, kH), p.image24(), 50, 30},
                                         {coordinate(rng, kW), coordinate(rng, kH), p.image32(), 31, 40}});
       },
       2},
      {"gradients", BIN_ELEMENT_GRADIENTS,
       [](std::mt19937& rng, Pictures&, const BinGlyphFont*) {
         // One record for each kernel: four opaque corners, four corners with no colour and only a
         // strength in the low byte, and coloured corners whose alphas differ.
         return bytes_of<BinGradientRect>(
             {{coordinate(rng, kW), coordinate(rng, kH), 37, 23, 0x102030FF, 0xF0E0D0FF, 0x80FF00FF, 0x00FF80FF},
              {coordinate(rng, kW), coordinate(rng, kH), 29, 31, 16, 0, 160, 16},
              {coordinate(rng, kW), coordinate(rng, kH), 33, 17, 0x10203040, 0xF0E0D0C0, 0x80FF0010, 0x00FF80FF}});
       },
       3},
      {"horizontal rules", BIN_ELEMENT_HORIZONTAL_RULES,
       [](std::mt19937& rng, Pictures&, const BinGlyphFont*) {
         return bytes_of<BinRuleRecord>({{coordinate(rng, kW), coordinate(rng, kH), 40, 30, 1, 2, 3, 0x00FF00FF},
                                         {coordinate(rng, kW), coordinate(rng, kH), 25, 35, 0, -7, 4, 0xFF000080}});
       },
       2},
      {"vertical rules", BIN_ELEMENT_VERTICAL_RULES,
       [](std::mt19937& rng, Pictures&, const BinGlyphFont*) {
         return bytes_of<BinRuleRecord>({{coordinate(rng, kW), coordinate(rng, kH), 40, 30, 2, 0, 5, 0x0000FFFF},
                                         {coordinate(rng, kW), coordinate(rng, kH), 25, 35, -9, 0, 2, 0x80808080}});
       },
       2},
      {"texts", BIN_ELEMENT_TEXTS,
       [](std::mt19937& rng, Pictures&, const BinGlyphFont* font) {
         // Six 'b' at 4 pixels and two spaces at 2 make a text 28 pixels long, so a random clip
         // can cut it between glyphs as well as through one.
         return bytes_of<BinTextRecord>({{coordinate(rng, kW), coordinate(rng, kH), 40, 6, font, "bbb bb b"}});
       },
       1},
      {"text boxes", BIN_ELEMENT_TEXT_BOXES,
       [](std::mt19937& rng, Pictures&, const BinGlyphFont* font) {
         return bytes_of<BinTextBoxRecord>({{coordinate(rng, kW), coordinate(rng, kH), {0, 0}, font, "bb bbb b", {2, 1, 30, 5}}});
       },
       1},
  };
  Drawing draw;
  FakeFont font;
  // The fixed seed makes a failing round repeat. The generator is shared by the whole table, so
  // adding a row or one more draw changes the random values of what follows.
  std::mt19937 rng(104);
  for (const KindCase& c : cases) {
    for (int round = 0; round < 40; ++round) {
      // Declared before the records and kept for the whole round, because the records point into
      // it during both drawings.
      Pictures pictures(rng);
      const std::vector<BYTE> records = c.records(rng, pictures, font.font);
      Canvas background;
      for (BYTE& b : background.bits) b = static_cast<BYTE>(rng());
      // Both copies have to come from the same background: blended kinds read the target, and a
      // difference there would look like a clipping error.
      Canvas whole = background, clipped = background;
      draw_list(draw, whole, c.kind, records.data(), c.count, RECT{0, 0, kW, kH});
      const RECT clip = random_clip(rng);
      draw_list(draw, clipped, c.kind, records.data(), c.count, clip);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          // The clip is half-open: its left and top edges belong to it, its right and bottom edges
          // do not.
          const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
          const BYTE* expected = inside ? whole.at(x, y) : background.at(x, y);
          // A fatal check ends the test at the first wrong pixel; otherwise a single bad round
          // could report up to 64 x 48 = 3072 of them.
          ASSERT_TRUE(std::equal(expected, expected + 3, clipped.at(x, y)))
              << c.name << " round " << round << " at " << x << "," << y << " got " << int(clipped.at(x, y)[0]) << ","
              << int(clipped.at(x, y)[1]) << "," << int(clipped.at(x, y)[2]) << " want " << int(expected[0]) << ","
              << int(expected[1]) << "," << int(expected[2]) << " clip " << clip.left << "," << clip.top
              << "," << clip.right << "," << clip.bottom;
        }
    }
  }
}

// First checks the cutting arithmetic on known segments, then draws random lines and compares only
// the pixels outside the clip with their former values. What is drawn inside is not compared with
// the uncut line.
TEST(DisplayList, LinesAreCutToTheClipAndNeverLeaveIt) {
  // (-10, 5) to (20, 5) in pixels against (0, 0, 10, 10) runs from x = 0 to just short of x = 10
  // (ending on the edge itself would plot a pixel outside the clip).
  const auto cut = binsrv::clip_segment({-10 << 16, 5 << 16, 20 << 16, 5 << 16}, RECT{0, 0, 10, 10});
  // Has to be fatal, since reading an empty optional in the lines below would be undefined.
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->x0, 0);
  // Coordinates are fixed point with 16 fraction bits, so this is 655359, whose whole part is
  // pixel 9, the last column inside the clip.
  EXPECT_EQ(cut->x1, (10 << 16) - 1);
  EXPECT_EQ(cut->y0, 5 << 16);
  // This segment ends at x = -1, wholly left of the clip, and so yields no segment at all.
  EXPECT_FALSE(binsrv::clip_segment({-10 << 16, 5 << 16, -1 << 16, 9 << 16}, RECT{0, 0, 10, 10}).has_value());
  // A crossing is truncated in double precision: from (0, 0) to (3, 1) pixels, cut at x = 2.
  const auto diagonal = binsrv::clip_segment({0, 0, 3 << 16, 1 << 16}, RECT{0, 0, 2, 10});
  ASSERT_TRUE(diagonal.has_value());
  // The exact value is 43690.67, so rounding to nearest would give 43691 and fail here.
  EXPECT_EQ(diagonal->y1, 43690);  // trunc(65536 x 2 / 3)

  Drawing draw;
  std::mt19937 rng(105);
  for (int round = 0; round < 300; ++round) {
    Canvas canvas;
    for (BYTE& b : canvas.bits) b = static_cast<BYTE>(rng());
    const Canvas before = canvas;
    const RECT clip = random_clip(rng);
    // Gives fixed-point positions from 20 pixels before the canvas to just under 20 beyond it,
    // with random fractions. For the width that is -20 up to 84, so many lines start, end or lie
    // wholly outside.
    const auto point = [&](int span) { return static_cast<LONG>(rng() % ((span + 40) << 16)) - (20 << 16); };
    const BinLineRecord line{point(kW), point(kH), point(kW), point(kH), 0x10E0F0FF};
    draw_list(draw, canvas, BIN_ELEMENT_LINES, &line, 1, clip);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) continue;
        // The cast is needed only because at() is not const. The object really is const, so
        // writing through this pointer would be undefined.
        ASSERT_TRUE(std::equal(canvas.at(x, y), canvas.at(x, y) + 3, const_cast<Canvas&>(before).at(x, y)))
            << "round " << round << " at " << x << "," << y << " clip " << clip.left << "," << clip.top << ","
            << clip.right << "," << clip.bottom << " line " << line.x0 / 65536.0 << "," << line.y0 / 65536.0 << " "
            << line.x1 / 65536.0 << "," << line.y1 / 65536.0;
      }
  }
}

TEST(DisplayList, EmptyAndUnknownKindsDrawNothing) {
  Drawing draw;
  // A rectangle that would turn the whole canvas white, so a kind that wrongly read it as one
  // would be noticed at once.
  const BinRectRecord rect{0, 0, kW, kH, 0xFFFFFFFF};
  struct Case {
    SHORT kind;
    WORD count;
  };
  // The first case is a known kind with no records. The others each pass one readable record under
  // a kind number that has to be passed over, zero and a negative one included.
  for (const Case c : {Case{BIN_ELEMENT_RECTS, 0}, Case{8, 1}, Case{17, 1}, Case{20, 1}, Case{0, 1}, Case{-4, 1}}) {
    Canvas canvas;
    draw_list(draw, canvas, c.kind, &rect, c.count, RECT{0, 0, kW, kH});
    EXPECT_TRUE(std::ranges::all_of(canvas.bits, [](BYTE b) { return b == 0; })) << c.kind;
  }
}

TEST(DisplayList, ARectangleTouchingTheClipsRightEdgeIsSkipped) {
  Drawing draw;
  const BinRectRecord touching{20, 0, 5, 5, 0xFFFFFFFF};
  Canvas canvas;
  draw_list(draw, canvas, BIN_ELEMENT_RECTS, &touching, 1, RECT{0, 0, 20, 20});
  EXPECT_TRUE(std::ranges::all_of(canvas.bits, [](BYTE b) { return b == 0; }));
  // One pixel further left, column 19 falls inside the clip. The canvas is still black from the
  // first drawing, so the two checks below show that this column is painted and column 20 is cut
  // off.
  const BinRectRecord overlapping{19, 0, 5, 5, 0xFFFFFFFF};
  draw_list(draw, canvas, BIN_ELEMENT_RECTS, &overlapping, 1, RECT{0, 0, 20, 20});
  EXPECT_EQ(*canvas.at(19, 0), 0xFF);
  EXPECT_EQ(*canvas.at(20, 0), 0);
}

TEST(DisplayList, GroupsMoveTheOriginAndOneBeyondTheClipEndsTheList) {
  Drawing draw;
  // A 2 x 2 white square at its group's origin. The groups below share it through one header, so
  // only their origins tell the drawn squares apart.
  const BinRectRecord dot{0, 0, 2, 2, 0xFFFFFFFF};
  const BinElementHeader inner{BIN_ELEMENT_RECTS, 1, &dot};
  // The second group starts at the clip's right edge: it and the visible third are not drawn.
  const BinGroupRecord groups[] = {{3, 4, {}, 1, &inner}, {30, 0, {}, 1, &inner}, {10, 10, {}, 1, &inner}};
  Canvas canvas;
  draw_list(draw, canvas, BIN_ELEMENT_GROUPS, groups, 3, RECT{0, 0, 30, 30});
  EXPECT_EQ(*canvas.at(3, 4), 0xFF);
  // The far corner of the first group's square, which covers x 3 to 4 and y 4 to 5.
  EXPECT_EQ(*canvas.at(4, 5), 0xFF);
  // This pixel lies well inside the clip and stays black only because an earlier group ended the
  // list, so the order of groups decides what is drawn.
  EXPECT_EQ(*canvas.at(10, 10), 0);
  // A clipped group cuts its elements to its own rectangle; an empty one is passed over.
  const BinClippedGroupRecord clippedGroups[] = {{{5, 5, {}, 1, &inner}, {1, 1, 1, 1}},
                                                 {{20, 20, {}, 1, &inner}, {1, 1, 5, 5}}};
  Canvas clipped;
  draw_list(draw, clipped, BIN_ELEMENT_CLIPPED_GROUPS, clippedGroups, 2, RECT{0, 0, kW, kH});
  // Two squares would start at (5, 5) and (20, 20). The first group's rectangle is empty, yet the
  // second group is still drawn, unlike after a group beyond the clip.
  EXPECT_EQ(*clipped.at(5, 5), 0);
  EXPECT_EQ(*clipped.at(20, 20), 0);
  // The rectangle is relative to the group's origin: (1, 1) becomes (21, 21), which leaves just
  // the last pixel of the square covering 20 to 21.
  EXPECT_EQ(*clipped.at(21, 21), 0xFF);
}

TEST(DisplayList, GradientsShadeOrPaintByTheirCorners) {
  Drawing draw;
  Canvas canvas;
  std::fill(canvas.bits.begin(), canvas.bits.end(), BYTE{200});
  // The drop shadow's strengths darken and keep the grey grey.
  const BinGradientRect shade{0, 0, 32, 32, 16, 0, 160, 16};
  draw_list(draw, canvas, BIN_ELEMENT_GRADIENTS, &shade, 1, RECT{0, 0, kW, kH});
  // The check in the loop also holds for an untouched canvas, so this flag proves that the
  // gradient did something.
  bool darkened = false;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const BYTE* p = canvas.at(x, y);
      EXPECT_TRUE(p[0] == p[1] && p[1] == p[2] && p[0] <= 200) << x << "," << y;
      darkened |= p[0] < 200;
    }
  EXPECT_TRUE(darkened);
  // Four opaque corners of one colour paint that colour.
  const BinGradientRect paint{0, 0, 16, 16, 0x4080C0FF, 0x4080C0FF, 0x4080C0FF, 0x4080C0FF};
  // Painted over the shaded area without clearing it; with opaque corners the old pixels must not
  // show through.
  draw_list(draw, canvas, BIN_ELEMENT_GRADIENTS, &paint, 1, RECT{0, 0, kW, kH});
  const BYTE* p = canvas.at(7, 9);
  // Pixels are stored blue first, while the colour constant 0x4080C0FF reads red, green, blue,
  // alpha from its high byte down.
  EXPECT_EQ(p[0], 0xC0);  // blue
  EXPECT_EQ(p[1], 0x80);  // green
  EXPECT_EQ(p[2], 0x40);  // red
}

TEST(DisplayList, GradientStepsTruncateTheirDivisions) {
  // Blue 0 to 255 over 7 columns: ((255 - 0) << 23) / 7 per column; red down 10 rows from 255 to 0.
  const binsrv::GradientCorners corners{{255, 255, 255, 255}, {255, 255, 0, 100}, {0, 0, 0, 0}, {0, 255, 0, 255}};
  const BinGradientRecord r = binsrv::gradient_record(corners, 7, 10, 0, 0, 7, 10);
  // 255 << 23 is 2139095040, which still fits a signed 32-bit value. Divided by 7 it is
  // 305585005.7, stored as 305585005.
  EXPECT_EQ(r.stepB, static_cast<LONG>((255LL << 23) / 7));
  EXPECT_EQ(r.rowStepR, static_cast<LONG>((-255LL << 23) / 10));
  // Red's step across a row itself changes from row to row. The top row runs from 255 to 255 and
  // the bottom row from 0 to 100, so the change is (100 << 23) / (7 x 10), truncated to 11983725.
  EXPECT_EQ(r.rowStepOfStepR, static_cast<LONG>((((100LL - 255) << 23) - ((0LL - 255) << 23)) / 70));
  // Started 3 columns and 2 rows in, the values are where the kernel would have left them.
  const BinGradientRecord moved = binsrv::gradient_record(corners, 7, 10, 3, 2, 4, 8);
  // The step across is first brought down two rows, because the start value below is built with
  // the step of the row it begins in.
  EXPECT_EQ(moved.stepR, static_cast<LONG>(r.stepR + 2 * r.rowStepOfStepR));
  // Down the left edge by two rows, then across by three columns with that row's own step. Using
  // the top row's step would lose the twist between the rows.
  EXPECT_EQ(moved.r, static_cast<LONG>(static_cast<std::uint32_t>(r.r + 2 * r.rowStepR + 3 * moved.stepR)));
  EXPECT_EQ(moved.width, 4);
  EXPECT_EQ(moved.height, 8);
}

TEST(DisplayList, ScaledImagesNeedBothScalesOnOneSideOfOne) {
  Drawing draw;
  std::mt19937 rng(106);
  Pictures pictures(rng);
  struct Case {
    float sx, sy;
    bool draws;
  };
  // A scale of exactly 1 goes with neither side: paired with 2 or with 0.5 it draws nothing, and
  // only 1 with 1 is accepted.
  for (const Case c : {Case{1.0f, 2.0f, false}, Case{2.0f, 0.5f, false}, Case{0.5f, 1.0f, false}, Case{2.0f, 3.0f, true},
                       Case{0.5f, 0.75f, true}, Case{1.0f, 1.0f, true}}) {
    for (const SHORT kind : {BIN_ELEMENT_SCALED_IMAGES, BIN_ELEMENT_SCALED_IMAGES_FILTERED}) {
      const BinScaledImageRecord r{2, 3, pictures.image24(), c.sx, c.sy};
      Canvas canvas;
      draw_list(draw, canvas, kind, &r, 1, RECT{0, 0, kW, kH});
      EXPECT_EQ(std::ranges::any_of(canvas.bits, [](BYTE b) { return b != 0; }), c.draws) << c.sx << " x " << c.sy;
    }
  }
  // Both scales 1 is a plain image.
  const BinScaledImageRecord same{4, 5, pictures.image24(), 1.0f, 1.0f};
  const BinImageRecord plain{4, 5, pictures.image24()};
  Canvas a, b;
  draw_list(draw, a, BIN_ELEMENT_SCALED_IMAGES, &same, 1, RECT{0, 0, kW, kH});
  draw_list(draw, b, BIN_ELEMENT_IMAGES, &plain, 1, RECT{0, 0, kW, kH});
  // Compares the whole canvases, so position and extent have to agree as well as the picture's
  // pixels.
  EXPECT_EQ(a.bits, b.bits);
}

TEST(DisplayList, ScaledImagesEnterTheSourceWhereTheClipStartsAndStayInside) {
  Drawing draw;
  std::mt19937 rng(107);
  for (int round = 0; round < 60; ++round) {
    Pictures pictures(rng);
    // The two whole-number enlargements must stay first, because the exact comparison below picks
    // them by round % 5 < 2.
    const float scales[][2] = {{2.0f, 2.0f}, {3.0f, 2.0f}, {0.5f, 0.5f}, {1.5f, 2.5f}, {0.7f, 0.4f}};
    const auto& scale = scales[round % 5];
    const BinScaledImageRecord r{coordinate(rng, kW / 2), coordinate(rng, kH / 2), pictures.image24(), scale[0],
                                 scale[1]};
    for (const SHORT kind : {BIN_ELEMENT_SCALED_IMAGES, BIN_ELEMENT_SCALED_IMAGES_FILTERED}) {
      Canvas background;
      for (BYTE& b : background.bits) b = static_cast<BYTE>(rng());
      Canvas whole = background, clipped = background;
      draw_list(draw, whole, kind, &r, 1, RECT{0, 0, kW, kH});
      const RECT clip = random_clip(rng);
      draw_list(draw, clipped, kind, &r, 1, clip);
      // Whole-number enlargements by nearest pixels land exactly where the whole picture has them.
      const bool exact = kind == BIN_ELEMENT_SCALED_IMAGES && round % 5 < 2;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
          if (!inside) {
            // Holds for both kinds and for each scale: pixels outside the clip keep the random
            // background.
            ASSERT_TRUE(std::equal(background.at(x, y), background.at(x, y) + 3, clipped.at(x, y)))
                << "round " << round << " kind " << kind << " at " << x << "," << y;
          } else if (exact) {
            // Inside the clip, only the unfiltered kind at scales 2 x 2 and 3 x 2 is compared;
            // other combinations are checked just for staying within the clip.
            ASSERT_TRUE(std::equal(whole.at(x, y), whole.at(x, y) + 3, clipped.at(x, y)))
                << "round " << round << " at " << x << "," << y;
          }
        }
    }
  }
}

TEST(DisplayList, TrianglesAreCutToTheClipAndNeverLeaveIt) {
  Drawing draw;
  std::mt19937 rng(108);
  // Texture coordinates name texels 32-64 of a 96 x 96 texture: the spans sample a little beyond
  // the corners' coordinates (the texture's extent is the caller's to keep).
  std::vector<BYTE> texture(96 * 96 * 3);
  // Setting the lowest bit keeps each texture byte from being zero, so a sampled pixel always
  // shows up against the black canvas.
  for (BYTE& b : texture) b = static_cast<BYTE>(rng() | 1);
  int drewSomething = 0;
  for (int round = 0; round < 200; ++round) {
    BinVertex v[3];
    for (BinVertex& p : v) {
      p = {static_cast<LONG>((32 << 16) + rng() % (32 << 16)), static_cast<LONG>((32 << 16) + rng() % (32 << 16)),
           static_cast<LONG>(rng() % ((kW + 40) << 16)) - (20 << 16), static_cast<LONG>(rng() % ((kH + 40) << 16)) - (20 << 16)};
    }
    // The record holds pointers to the three vertices, so the array has to live until the drawing
    // returns.
    const BinTriangleRecord triangle{texture.data(), 96 * 3, {&v[0], &v[1], &v[2]}};
    Canvas canvas;
    const RECT clip = random_clip(rng);
    draw_list(draw, canvas, BIN_ELEMENT_TRIANGLES, &triangle, 1, clip);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const bool touched = canvas.at(x, y)[0] != 0 || canvas.at(x, y)[1] != 0 || canvas.at(x, y)[2] != 0;
        if (touched && !(x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)) {
          FAIL() << "round " << round << " wrote " << x << "," << y << " outside " << clip.left << "," << clip.top << ","
                 << clip.right << "," << clip.bottom;
        }
        drewSomething += touched;
      }
  }
  // A call that drew nothing would pass the loop above, so at least one pixel over the 200 rounds
  // has to be touched.
  EXPECT_GT(drewSomething, 0);
}

TEST(DisplayList, ATriangleCoveringTheClipFillsIt) {
  Drawing draw;
  std::vector<BYTE> texture(96 * 96 * 3, 0x77);
  // Far larger than the clip: every pixel of the clip is inside it.
  const BinVertex v[3] = {{32 << 16, 32 << 16, -100 << 16, -100 << 16},
                          {48 << 16, 32 << 16, 300 << 16, -100 << 16},
                          {32 << 16, 48 << 16, -100 << 16, 300 << 16}};
  const BinTriangleRecord triangle{texture.data(), 96 * 3, {&v[0], &v[1], &v[2]}};
  Canvas canvas;
  draw_list(draw, canvas, BIN_ELEMENT_TRIANGLES, &triangle, 1, RECT{10, 5, 30, 25});
  int inside = 0, outside = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) (x >= 10 && x < 30 && y >= 5 && y < 25 ? inside : outside) += canvas.at(x, y)[0] != 0;
  EXPECT_EQ(outside, 0);
  // The clip has 20 x 20 = 400 pixels, and more than 324 of them have to be painted.
  EXPECT_GT(inside, 18 * 18);
}

}  // namespace
