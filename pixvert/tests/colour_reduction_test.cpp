/*
 * Checks colour reduction on small synthetic pictures whose results can be worked out by hand. The
 * usual path is to count pixels with AddRows, choose colours with Reduce, which fills the palette
 * given to the tree, and map pixels to indices with Scan; with the fixed palette, BuildPalette
 * takes the place of Reduce. The dither settings belong to the process and several tests leave
 * them switched, so tests that expect the starting values need a process where nothing has changed
 * them. The rest covers the settings, the 15-bit random dither and the palette container.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "pixvert/core/reduction/colour_tree.h"
#include "pixvert/core/reduction/dither_settings.h"
#include "pixvert/core/reduction/palette_info.h"
#include "pixvert/core/reduction/random_dither.h"

namespace {

using pixvert::BufferedRows;
using pixvert::ColourTree;
using pixvert::PaletteInfo;
using pixvert::RowLayout;

struct Rgb {
  std::uint8_t r, g, b;
  bool operator<(const Rgb& o) const { return std::tie(r, g, b) < std::tie(o.r, o.g, o.b); }
  bool operator==(const Rgb& o) const = default;
};

// A one-row-per-`width` picture of 3-byte pixels (blue, green, red), rows packed.
struct Picture {
  std::uint32_t width, height;
  std::vector<std::uint8_t> bytes;

  // The bytes start at zero, so pixels that are not set are black.
  Picture(std::uint32_t w, std::uint32_t h) : width(w), height(h), bytes(std::size_t{w} * h * 3) {}
  void set(std::uint32_t x, std::uint32_t y, Rgb c) {
    // Rows have no padding, so pixel (1, 2) of a picture 20 wide starts at byte (2 * 20 + 1) * 3 =
    // 123.
    std::uint8_t* p = &bytes[(std::size_t{y} * width + x) * 3];
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
  }
  RowLayout layout() const { return {width, std::size_t{width} * 3}; }
  // The rows point into this picture's bytes and are not a copy: an error-diffusing Scan changes
  // the picture itself. The source also remembers which rows it has handed out, so a new one is
  // needed for another pass.
  BufferedRows rows() { return {bytes.data(), layout(), height, 0}; }
};

// An empty palette of `count` entries with three 8-bit channels, each entry taking 4 bytes. A tree
// gets a pointer to it, so the palette has to outlive the tree's use of it.
PaletteInfo palette_of(std::uint16_t count) {
  PaletteInfo palette;
  EXPECT_EQ(palette.Init(1, 3, count, 8, 4), S_OK);
  return palette;
}

// Reads one entry and turns its blue, green, red bytes into an Rgb. If GetEntry fails, the
// expectation reports it and the test carries on.
Rgb entry(const PaletteInfo& palette, std::uint32_t index) {
  std::uint8_t bgr[3] = {};
  EXPECT_EQ(palette.GetEntry(index, bgr), S_OK);
  return {bgr[2], bgr[1], bgr[0]};
}

// Counts, reduces and maps a picture; returns one index per pixel.
std::vector<std::uint8_t> reduce(Picture& picture, ColourTree& tree, std::uint32_t colours,
                                 LONG dither) {
  // The row count is passed as a variable that the calls may change: Scan reports in it how many
  // rows it mapped. It is therefore set again before Scan and compared with the height afterwards.
  std::uint32_t rows = picture.height;
  EXPECT_EQ(tree.AddRows(picture.bytes.data(), rows, picture.layout()), S_OK);
  EXPECT_EQ(tree.Reduce(colours), S_OK);
  std::vector<std::uint8_t> indices(std::size_t{picture.width} * picture.height);
  BufferedRows source = picture.rows();
  rows = picture.height;
  EXPECT_EQ(tree.Scan(source, indices.data(), rows, 1.0f, picture.width, picture.width, dither), S_OK);
  EXPECT_EQ(rows, picture.height);
  return indices;
}

// The order in which an octree with boxes halved at every level visits leaves: per level the
// digit is blue, green, red bits (4, 2, 1) from the top bit down.
std::uint32_t octree_order(const Rgb& c) {
  // Eight digits of 3 bits fill 24 bits of the key. Red 128 alone gives 1 << 21 and blue 128 alone
  // gives 4 << 21, so the blue colour comes later.
  std::uint32_t key = 0;
  for (int bit = 7; bit >= 0; --bit)
    key = key << 3 | ((c.b >> bit) & 1) << 2 | ((c.g >> bit) & 1) << 1 | ((c.r >> bit) & 1);
  return key;
}

TEST(ColourTree, FewerColoursThanWantedAreKeptExactlyInLeafOrder) {
  Picture picture(20, 10);
  std::vector<Rgb> colours;
  // Red and green wrap around at 256, but blue runs from 255 down to 56 without repeating, so all
  // 200 colours differ and each needs its own leaf.
  for (std::uint32_t i = 0; i < 200; ++i) {
    const Rgb c{static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 11 + 3),
                static_cast<std::uint8_t>(255 - i)};
    colours.push_back(c);
    picture.set(i % 20, i / 20, c);
  }
  PaletteInfo palette = palette_of(256);
  ColourTree tree(256, &palette);
  const auto indices = reduce(picture, tree, 256, 0);

  // Sorting breaks the link between colours[i] and pixel i. The pixel check further down therefore
  // reads the colours from the picture, which is unchanged because dithering is off.
  std::sort(colours.begin(), colours.end(),
            [](const Rgb& a, const Rgb& b) { return octree_order(a) < octree_order(b); });
  ASSERT_EQ(tree.colours_built(), 200u);
  for (std::uint32_t i = 0; i < 200; ++i) EXPECT_EQ(entry(palette, i), colours[i]) << i;
  // Every pixel maps to its own colour.
  BufferedRows original = picture.rows();
  for (std::uint32_t i = 0; i < 200; ++i) {
    const std::uint8_t* p = original.first + 3 * i;
    EXPECT_EQ(entry(palette, indices[i]), (Rgb{p[2], p[1], p[0]}));
  }
}

TEST(ColourTree, OneColourGivesOneEntryAndIndexZero) {
  Picture picture(5, 3);
  for (std::uint32_t y = 0; y < 3; ++y)
    for (std::uint32_t x = 0; x < 5; ++x) picture.set(x, y, {10, 200, 30});
  PaletteInfo palette;
  // Every entry is filled with 0xAA beforehand, so an entry the tree leaves alone can be told from
  // one it sets to black.
  std::vector<std::uint8_t> marked(16 * 4, 0xAA);
  ASSERT_EQ(palette.Set(1, 3, 16, 8, 4, marked), S_OK);
  ColourTree tree(16, &palette);
  // Dithering is on here, but the single palette colour matches exactly. The error is zero at
  // every pixel and nothing spreads to push an index away from 0.
  const auto indices = reduce(picture, tree, 16, 1);
  EXPECT_EQ(tree.colours_built(), 1u);
  EXPECT_EQ(entry(palette, 0), (Rgb{10, 200, 30}));
  EXPECT_EQ(entry(palette, 1), (Rgb{0xAA, 0xAA, 0xAA}));  // not written
  EXPECT_TRUE(std::all_of(indices.begin(), indices.end(), [](std::uint8_t i) { return i == 0; }));
}

TEST(ColourTree, LowestRedBitSplitsLeavesOnlyAtDepthEight) {
  struct Case {
    std::uint16_t paletteSize;
    int depth;
    std::uint32_t leaves;
  } cases[] = {{256, 8, 2}, {128, 7, 1}};
  // 100 is 01100100 and 101 is 01100101 in binary, so the two reds differ in bit 0 alone. Eight
  // levels use bits 7 to 0 and separate them; seven levels stop at bit 1 and both colours land in
  // the same leaf.
  for (const Case& c : cases) {
    PaletteInfo palette = palette_of(c.paletteSize);
    ColourTree tree(c.paletteSize, &palette);
    EXPECT_EQ(tree.depth(), c.depth);
    ASSERT_EQ(tree.AddColour(tree.root(), 100, 50, 50), S_OK);
    ASSERT_EQ(tree.AddColour(tree.root(), 101, 50, 50), S_OK);
    EXPECT_EQ(tree.leaf_count(), c.leaves) << c.paletteSize;
  }
}

TEST(ColourTree, DepthFollowsThePaletteSize) {
  // For these sizes the depth is the base-2 logarithm of the palette size, but not less than 2: 16
  // gives 4, while 2 gives 2 and not 1. No palette is needed to ask for the depth.
  const std::pair<std::uint16_t, int> cases[] = {{256, 8}, {16, 4}, {4, 2}, {2, 2}};
  for (const auto& [size, depth] : cases) EXPECT_EQ(ColourTree(size, nullptr).depth(), depth) << size;
}

TEST(ColourTree, ManyColoursAreReducedToTheWantedCountWithCloseColours) {
  Picture picture(64, 64);
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 64; ++x)
      picture.set(x, y, {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4),
                         static_cast<std::uint8_t>((x + y) * 2)});
  // A copy to compare with later, since Scan receives rows that point into `picture`.
  const Picture original = picture;
  PaletteInfo palette = palette_of(16);
  ColourTree tree(16, &palette);
  const auto indices = reduce(picture, tree, 16, 0);
  // Reduction may end below the wanted count, so the test accepts a range and checks the indices
  // against the number actually built, not against 16.
  ASSERT_GE(tree.colours_built(), 2u);
  ASSERT_LE(tree.colours_built(), 16u);
  // Without dithering the picture is untouched and every pixel lies near its colour: 16
  // colours over this gradient leave boxes of at most 64 per channel.
  EXPECT_EQ(picture.bytes, original.bytes);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    ASSERT_LT(indices[i], tree.colours_built());
    const Rgb c = entry(palette, indices[i]);
    const std::uint8_t* p = &original.bytes[3 * i];
    // The limit applies to the sum of the three channel distances, so one channel may be further
    // off if the others are close.
    EXPECT_LE(std::abs(c.r - p[2]) + std::abs(c.g - p[1]) + std::abs(c.b - p[0]), 96) << i;
  }
}

TEST(ColourTree, CountingFoldsTheDeepestLevelToStayBounded) {
  Picture picture(256, 256);
  // A fixed seed and wrapping unsigned arithmetic give the same noise on every run.
  std::uint32_t seed = 12345;
  for (std::uint32_t y = 0; y < 256; ++y)
    for (std::uint32_t x = 0; x < 256; ++x) {
      seed = seed * 1103515245u + 12345u;
      picture.set(x, y, {static_cast<std::uint8_t>(seed >> 24), static_cast<std::uint8_t>(seed >> 16),
                         static_cast<std::uint8_t>(seed >> 8)});
    }
  PaletteInfo palette = palette_of(256);
  ColourTree tree(256, &palette);
  std::uint32_t rows = picture.height;
  ASSERT_EQ(tree.AddRows(picture.bytes.data(), rows, picture.layout()), S_OK);
  // 65,536 noise pixels could ask for as many leaves at depth 8. The tree has to merge levels
  // while it is still counting, before Reduce is called, and the smaller depth shows that it did.
  EXPECT_LE(tree.node_count(), 50'000u);
  EXPECT_LT(tree.depth(), 8);
  // Merging must not lose pixels: the root still counts all of them.
  EXPECT_EQ(tree.root()->pixelCount, 256u * 256u);
  ASSERT_EQ(tree.Reduce(256), S_OK);
  EXPECT_LE(tree.colours_built(), 256u);
  // Reduction may overshoot below 256, but using half of the palette or less would waste too much
  // of it.
  EXPECT_GT(tree.colours_built(), 128u);
}

TEST(ColourTree, FailuresOfCountingAndScanning) {
  PaletteInfo palette = palette_of(16);
  ColourTree tree(16, &palette);
  std::uint8_t pixel[3] = {1, 2, 3};
  std::uint32_t rows = 0;
  // Zero rows count as a failure, not as an empty success.
  EXPECT_EQ(tree.AddRows(pixel, rows, {1, 3}), E_FAIL);
  EXPECT_EQ(tree.AddColour(nullptr, 1, 2, 3), E_FAIL);
  rows = 1;
  ASSERT_EQ(tree.AddRows(pixel, rows, {1, 3}), S_OK);
  ASSERT_EQ(tree.Reduce(16), S_OK);
  BufferedRows source{pixel, {1, 3}, 1, 0};
  std::uint8_t out[2] = {};
  // Asking for more rows than the source has is no error: the call maps the one row there is and
  // writes 1 back into `rows`.
  rows = 5;
  EXPECT_EQ(tree.Scan(source, out, rows, 1.0f, 1, 1, 0), S_OK);
  EXPECT_EQ(rows, 1u);
  rows = 1;
  EXPECT_EQ(tree.Scan(source, out, rows, 1.0f, 1, 1, 0), E_FAIL);  // handed out already
  BufferedRows wide{pixel, {1, 3}, 1, 0};
  // One pixel at 2 bytes per index needs 2 bytes, and the output row offers 1.
  EXPECT_EQ(tree.Scan(wide, out, rows, 2.0f, 1, 2, 0), E_INVALIDARG);  // row too short
}

TEST(ColourTree, FourBitIndicesArePackedHighNibbleFirst) {
  Picture picture(3, 1);
  const Rgb colours[] = {{0, 0, 0}, {255, 255, 255}, {255, 255, 255}};
  for (std::uint32_t x = 0; x < 3; ++x) picture.set(x, 0, colours[x]);
  PaletteInfo palette = palette_of(16);
  ColourTree tree(16, &palette);
  std::uint32_t rows = 1;
  ASSERT_EQ(tree.AddRows(picture.bytes.data(), rows, picture.layout()), S_OK);
  ASSERT_EQ(tree.Reduce(16), S_OK);
  ASSERT_EQ(tree.colours_built(), 2u);  // black first (box 0), then white
  // The filler shows which output bytes Scan writes.
  std::uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  BufferedRows source = picture.rows();
  // Three indices at half a byte take 1.5 bytes, rounded up to a row of 2, while rows start 4
  // bytes apart. Black is 0 and white is 1, so the pixels 0, 1, 1 pack into 0x01 and 0x10.
  ASSERT_EQ(tree.Scan(source, out, rows, 0.5f, 2, 4, 0), S_OK);
  EXPECT_EQ(out[0], 0x01);
  EXPECT_EQ(out[1], 0x10);  // the odd last pixel in the high nibble
  // Bytes between the end of the row and the next row's start are left alone.
  EXPECT_EQ(out[2], 0xEE);
}

// With the fixed palette switched on, two colours mean black and white entered by hand.
void enter_black_and_white(ColourTree& tree) {
  // The mode has to be on before BuildPalette. Black is entered first so that it becomes index 0
  // and white index 1, which the callers rely on.
  pixvert::dither_settings::SetDitherMode(1);
  EXPECT_EQ(tree.AddColour(tree.root(), 0, 0, 0), S_OK);
  EXPECT_EQ(tree.AddColour(tree.root(), 255, 255, 255), S_OK);
  EXPECT_EQ(tree.BuildPalette(), S_OK);
}

TEST(ColourTree, DitheringMidGreyToBlackAndWhiteMakesAPattern) {
  PaletteInfo palette = palette_of(2);
  ColourTree tree(2, &palette);
  enter_black_and_white(tree);
  ASSERT_EQ(entry(palette, 0), (Rgb{0, 0, 0}));
  ASSERT_EQ(entry(palette, 1), (Rgb{255, 255, 255}));

  Picture picture(16, 16);
  // The same value in all three channels, so a byte fill is enough to make the picture grey.
  std::fill(picture.bytes.begin(), picture.bytes.end(), 128);
  std::vector<std::uint8_t> indices(256);
  BufferedRows source = picture.rows();
  std::uint32_t rows = 16;
  ASSERT_EQ(tree.Scan(source, indices.data(), rows, 1.0f, 16, 16, 1), S_OK);
  // 16 rows: the first row has an even number left, so it runs right to left.
  EXPECT_EQ(indices[15], 1);
  const auto white = std::count(indices.begin(), indices.end(), 1);
  // Grey 128 is about half of 255, so about half of the 256 pixels should be white. The integer
  // limits work out as more than 102 and fewer than 153.
  EXPECT_GT(white, 256 * 4 / 10);
  EXPECT_LT(white, 256 * 6 / 10);
}

TEST(ColourTree, OneRowSpreadsTheErrorOnlyToTheRight) {
  PaletteInfo palette = palette_of(2);
  ColourTree tree(2, &palette);
  enter_black_and_white(tree);
  Picture picture(3, 1);
  std::fill(picture.bytes.begin(), picture.bytes.end(), 128);
  std::uint8_t indices[3] = {};
  BufferedRows source = picture.rows();
  // A single row leaves an odd number, so it runs left to right, and there is no row below to take
  // the other shares of the error.
  std::uint32_t rows = 1;
  ASSERT_EQ(tree.Scan(source, indices, rows, 1.0f, 3, 3, 1), S_OK);
  // 128 becomes white, error -127: the next pixel gets 7 x -127 / 16 = -55, giving 73 (black);
  // that error 73 gives the last pixel 128 + 31 = 159 (white).
  EXPECT_EQ(indices[0], 1);
  EXPECT_EQ(indices[1], 0);
  EXPECT_EQ(indices[2], 1);
  const std::uint8_t expected[9] = {128, 128, 128, 73, 73, 73, 159, 159, 159};
  // Scan leaves the corrected values in the source rows. The first pixel received no error and
  // keeps 128.
  EXPECT_TRUE(std::equal(picture.bytes.begin(), picture.bytes.end(), expected));
}

TEST(ColourTree, CustomFixedPaletteIsMatchedBySearchingItsEntries) {
  // A palette that the built-in lookup does not know: a ramp of reds.
  std::array<PixvertPaletteEntry, 256> custom{};
  // Entry i has red 255 - i, so the entry for a given red is 255 minus that red. Green and blue
  // are the same everywhere and cannot influence which entry is nearest.
  for (int i = 0; i < 256; ++i) custom[i] = {static_cast<BYTE>(255 - i), 7, 9, 0};
  // The entries have to be in place before BuildPalette copies the fixed palette into the tree's
  // palette.
  ASSERT_EQ(pixvert::dither_settings::SetPalette(custom.data(), 256), S_OK);
  pixvert::dither_settings::SetDitherMode(1);
  PaletteInfo palette = palette_of(256);
  ColourTree tree(256, &palette);
  ASSERT_EQ(tree.BuildPalette(), S_OK);
  EXPECT_EQ(entry(palette, 10), (Rgb{245, 7, 9}));

  Picture picture(4, 1);
  // An exact hit at 255 - 245 = 10, the two ends of the ramp, and a colour that is not in the
  // palette: red 100 picks entry 155 although its green and blue are off.
  const Rgb pixels[] = {{245, 7, 9}, {0, 7, 9}, {255, 0, 0}, {100, 10, 10}};
  for (std::uint32_t x = 0; x < 4; ++x) picture.set(x, 0, pixels[x]);
  std::uint8_t indices[4] = {};
  BufferedRows source = picture.rows();
  std::uint32_t rows = 1;
  ASSERT_EQ(tree.Scan(source, indices, rows, 1.0f, 4, 4, 0), S_OK);
  EXPECT_EQ(indices[0], 10);
  EXPECT_EQ(indices[1], 255);
  EXPECT_EQ(indices[2], 0);
  EXPECT_EQ(indices[3], 155);
}

TEST(ColourTree, BuiltInFixedPaletteUsesTheFixedEntries) {
  pixvert::dither_settings::SetDitherMode(1);
  PaletteInfo palette = palette_of(256);
  ColourTree tree(256, &palette);
  // Nothing is counted or reduced here: with the fixed palette on, BuildPalette needs no pixels.
  ASSERT_EQ(tree.BuildPalette(), S_OK);
  EXPECT_EQ(entry(palette, 9), (Rgb{166, 202, 240}));
  EXPECT_EQ(entry(palette, 255), (Rgb{255, 255, 255}));
  Picture picture(2, 1);
  picture.set(0, 0, {255, 255, 255});
  picture.set(1, 0, {0, 0, 0});
  std::uint8_t indices[2] = {};
  BufferedRows source = picture.rows();
  std::uint32_t rows = 1;
  ASSERT_EQ(tree.Scan(source, indices, rows, 1.0f, 2, 2, 0), S_OK);
  EXPECT_EQ(indices[0], 255);
  EXPECT_EQ(indices[1], 0);
}

TEST(DitherSettings, SwitchesAndPaletteLoading) {
  namespace ds = pixvert::dither_settings;
  EXPECT_FALSE(ds::PaletteLoaded());
  // Switching the palette mode off does not load the palettes; switching it on does.
  ds::SetPaletteMode(0);
  EXPECT_FALSE(ds::PaletteLoaded());
  ds::SetPaletteMode(1);
  EXPECT_TRUE(ds::PaletteLoaded());
  EXPECT_EQ(ds::Palettes().entries[9].red, 166);
  EXPECT_EQ(ds::Palettes().small[1].blue, 128);
  // Palette mode does not touch dither mode, while the reverse does happen: setting dither mode to
  // 1 puts palette mode back to 1. Code that wants the fixed palette without error diffusion must
  // therefore set dither mode first and palette mode second.
  EXPECT_EQ(ds::GetDitherMode(), 0);

  ds::SetPaletteMode(0);
  ds::SetDitherMode(1);
  EXPECT_EQ(ds::GetPaletteMode(), 1);  // the fixed palette switches dithering on
}

TEST(DitherSettings, ObjectReadsAndWritesTheProcessValues) {
  HRESULT hr = S_OK;
  auto* object = pixvert::DitherSettings::CreateObject(nullptr, &hr);
  ASSERT_NE(object, nullptr);
  IPixvertDither* dither = nullptr;
  // The interface obtained here holds a reference, which the Release at the end of the test gives
  // back.
  ASSERT_EQ(object->NonDelegatingQueryInterface(IID_IPixvertDither, reinterpret_cast<void**>(&dither)), S_OK);
  LONG mode = -1;
  EXPECT_EQ(dither->GetDitherMode(&mode), S_OK);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(dither->SetDitherMode(1), S_OK);
  EXPECT_EQ(dither->GetPaletteMode(&mode), S_OK);
  // Palette mode was not set through this object: it followed from setting dither mode to 1.
  EXPECT_EQ(mode, 1);

  // One entry more than the palette can hold, to test the upper limit.
  std::array<PixvertPaletteEntry, 257> entries{};
  entries[0] = {1, 2, 3, 4};
  EXPECT_EQ(dither->SetPalette(entries.data(), 257), E_INVALIDARG);
  EXPECT_EQ(dither->SetPalette(nullptr, 1), E_INVALIDARG);
  // A shorter list replaces the entries from the front and leaves the size at 256.
  EXPECT_EQ(dither->SetPalette(entries.data(), 1), S_OK);
  // Held by value, so the reset below does not change what was read here.
  const auto palettes = pixvert::dither_settings::Palettes();
  EXPECT_EQ(palettes.entries[0].green, 2);
  EXPECT_EQ(palettes.entries[1].red, 128);  // the rest of the loaded palette stays
  EXPECT_EQ(palettes.size, 256);
  EXPECT_EQ(dither->ResetPalette(), S_OK);
  EXPECT_EQ(pixvert::dither_settings::Palettes().entries[0].green, 0);
  dither->Release();
}

TEST(RandomDither555, SaturatesWhiteAndKeepsBlack) {
  const std::uint8_t rgb[] = {255, 255, 255, 0, 0, 0};
  const std::uint8_t rgba[] = {255, 255, 255, 9, 0, 0, 0, 9};
  std::uint16_t words[2] = {};
  // Noise must neither carry white past the top of its 5-bit field nor lift black to the next
  // step: 0 plus at most 7 is still below 8. Three full fields of 31 make 0x7FFF.
  pixvert::RandomDither555::Convert(rgb, words, 2);
  EXPECT_EQ(words[0], 0x7FFF);
  EXPECT_EQ(words[1], 0);
  // Convert2 steps over 4-byte pixels. The 9 in each fourth byte must not reach the result.
  pixvert::RandomDither555::Convert2(rgba, words, 2);
  EXPECT_EQ(words[0], 0x7FFF);
  EXPECT_EQ(words[1], 0);
}

TEST(RandomDither555, NoiseRoundsMidValuesBothWaysAndRunsOn) {
  // 4 lies halfway between the 5-bit steps 0 and 8: noise of 0..7 sends it either way.
  std::vector<std::uint8_t> grey(3 * 400, 4);
  std::vector<std::uint16_t> first(400), second(400);
  pixvert::RandomDither555::Convert(grey.data(), first.data(), 400);
  pixvert::RandomDither555::Convert(grey.data(), second.data(), 400);
  // Counts pixels whose lowest field was rounded up. Noise of 4 to 7 lifts 4 to at least 8, which
  // is half of the cases, so about 200 of 400 are expected and the limits leave wide room for
  // chance.
  const auto ones = std::count_if(first.begin(), first.end(), [](std::uint16_t w) { return (w & 0x1F) == 1; });
  EXPECT_GT(ones, 100);
  EXPECT_LT(ones, 300);
  EXPECT_NE(first, second);  // the generator is not reset between calls
}

TEST(PaletteInfo, BytesPerIndexAndEntries) {
  // Sixteen entries share a byte between two indices, but two entries still take a whole byte
  // each. Index 256, the last of 257, no longer fits in one byte.
  const std::pair<std::uint16_t, float> cases[] = {{16, 0.5f}, {2, 1.0f}, {256, 1.0f}, {257, 2.0f}};
  for (const auto& [count, bytes] : cases) {
    PaletteInfo palette;
    ASSERT_EQ(palette.Init(1, 3, count, 8, 3), S_OK);
    EXPECT_EQ(palette.GetBytesPerIndex(), bytes) << count;
  }
  PaletteInfo palette;
  ASSERT_EQ(palette.Init(1, 3, 4, 8, 4), S_OK);
  const std::uint8_t colour[3] = {1, 2, 3};
  EXPECT_EQ(palette.SetEntry(2, colour), S_OK);
  // Four entries end at index 3.
  EXPECT_EQ(palette.SetEntry(4, colour), E_INVALIDARG);
  std::uint8_t out[3] = {};
  EXPECT_EQ(palette.GetEntry(2, out), S_OK);
  EXPECT_TRUE(std::equal(out, out + 3, colour));
  // Entry 2 starts at byte 2 * 4 = 8 and its three channels end at byte 10.
  EXPECT_EQ(palette.Entries()[11], 0);  // the stride's spare byte is cleared
  // Four channels do not fit into a stride of 3.
  EXPECT_EQ(palette.Init(1, 4, 4, 8, 3), E_INVALIDARG);

  PaletteInfo wide;
  ASSERT_EQ(wide.Init(1, 3, 2, 10, 3), S_OK);
  EXPECT_FALSE(wide.HoldsBytes());
  // Ten-bit channels go up to 1023, so entries are passed as 16-bit words and not as bytes.
  const std::uint16_t words[3] = {1023, 512, 1};
  ASSERT_EQ(wide.SetEntry(1, words), S_OK);
  std::uint16_t back[3] = {};
  ASSERT_EQ(wide.GetEntry(1, back), S_OK);
  EXPECT_TRUE(std::equal(back, back + 3, words));
}

TEST(PaletteInfo, FromHeaderTakesTheColourTable) {
  // The struct places the colour table directly behind the 40-byte header, where FromHeader looks
  // for it.
  struct {
    BITMAPINFOHEADER header;
    std::uint8_t table[1024];
  } bitmap{};
  bitmap.header.biSize = 40;
  bitmap.header.biBitCount = 4;
  for (int i = 0; i < 64; ++i) bitmap.table[i] = static_cast<std::uint8_t>(i);
  auto palette = PaletteInfo::FromHeader(&bitmap.header);
  ASSERT_NE(palette, nullptr);
  // biClrUsed is zero here, which stands for the full table of the bit depth: 2^4 = 16 entries.
  EXPECT_EQ(palette->GetCount(), 16);
  EXPECT_EQ(palette->GetStride(), 4);
  std::uint8_t bgr[3] = {};
  // Entry 3 starts at table byte 3 * 4 = 12, so blue is 12, green 13 and red 14.
  ASSERT_EQ(palette->GetEntry(3, bgr), S_OK);
  EXPECT_EQ(bgr[0], 12);
  EXPECT_EQ(bgr[2], 14);
  // Sixteen-bit pixels carry their colour themselves and yield no palette.
  bitmap.header.biBitCount = 16;
  EXPECT_EQ(PaletteInfo::FromHeader(&bitmap.header), nullptr);
}

}  // namespace
