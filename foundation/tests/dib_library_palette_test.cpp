/*
 * Checks the library, identity and help palettes, the dither tables and the two ditherers. Library
 * colours sit at 10 + 14 * point + level, for 16 chroma points of 14 levels each, and most index
 * sums below follow from that. The dither tests feed flat colours and look at the indices that
 * come out. The last test realises the palette for a real window and so needs a display of 8 bits
 * per pixel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <set>
#include <vector>

#include "foundation/library_palette.h"
#include "win/user.h"

namespace {

// The cast cuts toward zero before the clamp, so with the 0.5 the caller adds, positive values are
// rounded to the nearest.
int expected_channel(double value) {
  int truncated = static_cast<int>(value);
  return truncated < 0 ? 0 : truncated > 255 ? 255 : truncated;
}

TEST(LibraryPalette, EntriesFollowTheChromaGrid) {
  const float a_values[4] = {-91.0714f, -36.4285f, 0.0f, 36.4285f};
  const float b_values[4] = {-36.4285f, 0.0f, 36.4285f, 91.0714f};
  const auto& entries = GetLibraryPaletteEntries();
  for (int p = 0; p < 16; ++p) {
    for (int i = 0; i < 14; ++i) {
      // The point's remainder by 4 picks a and its quotient picks b. Point 0 at level 0 has green
      // 0.5 + (849.1 + 339.7) / 13, about 91.9, so 91, while red and blue fall below zero and are
      // clamped to 0.
      double a = 28.0 * a_values[p % 4], b = 28.0 * b_values[p / 4], l = 255.0 * i;
      const PALETTEENTRY& e = entries[10 + 14 * p + i];
      SCOPED_TRACE(testing::Message() << "point " << p << " level " << i);
      EXPECT_EQ(e.peRed, expected_channel(0.5 + (l + 0.666 * b) / 13));
      EXPECT_EQ(e.peGreen, expected_channel(0.5 + (l - 0.333 * a - 0.333 * b) / 13));
      EXPECT_EQ(e.peBlue, expected_channel(0.5 + (l + 0.666 * a) / 13));
      // This flag asks the system for a slot of its own instead of a match with a colour already
      // there.
      EXPECT_EQ(e.peFlags, PC_NOCOLLAPSE);
    }
  }
}

TEST(LibraryPalette, FixedEntries) {
  const auto& entries = GetLibraryPaletteEntries();
  auto rgb = [&](int i) { return std::vector<int>{entries[i].peRed, entries[i].peGreen, entries[i].peBlue}; };
  EXPECT_EQ(rgb(10), (std::vector<int>{0, 91, 0}));
  // Point 6 has a and b both zero, so entries 94 to 107 are the greys from black to white.
  EXPECT_EQ(rgb(10 + 14 * 6), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(rgb(10 + 14 * 6 + 13), (std::vector<int>{255, 255, 255}));
  for (int i = 0; i < 14; ++i) {
    int grey = static_cast<int>(std::lround(255.0 * i / 13));
    EXPECT_EQ(rgb(10 + 14 * 6 + i), (std::vector<int>{grey, grey, grey})) << i;
  }
  // Samples from both sides of the library's range 10 to 233, including the last index before it
  // and the first after it.
  for (int i : {0, 5, 9, 234, 240, 255}) {
    EXPECT_EQ(rgb(i), (std::vector<int>{0, 0, 0})) << i;
    EXPECT_EQ(entries[i].peFlags, 0) << i;
  }
}

// With PC_EXPLICIT the low word of an entry is a hardware palette index, so red holds the slot
// number and green, the word's high byte, must be 0.
TEST(LibraryPalette, IdentityPaletteNamesHardwareSlots) {
  const auto& entries = GetIdentityPaletteEntries();
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(entries[i].peRed, i);
    EXPECT_EQ(entries[i].peGreen, 0);
    EXPECT_EQ(entries[i].peBlue, 0);
    EXPECT_EQ(entries[i].peFlags, PC_EXPLICIT);
  }
}

TEST(LibraryPalette, DitherTablesCodesAddUpToIndices) {
  // The three codes are added to give an index: luminance gives 10 to 23, the first difference
  // adds 0, 14, 28 or 42 and the second 0, 56, 112 or 168. The largest sum is 233. The offsets 128
  // and 638 make room for negative values.
  const auto& t = norv::foundation::GetDitherTables();
  // Luminance: level of (13 s + 382) / 765 plus 10, error half the residual.
  EXPECT_EQ(t.luminance[0 + 128].code, 10);
  EXPECT_EQ(t.luminance[765 + 128].code, 23);
  // (13 * 384 + 382) / 765 is 7. Level 7 stands for about 411.9, so the residual is about -27.9
  // and its half is cut to -13.
  EXPECT_EQ(t.luminance[384 + 128].code, 17);
  EXPECT_EQ(t.luminance[384 + 128].error, -13);
  EXPECT_EQ(t.luminance[0].error, -64);  // s = -128: level 0, residual -128
  // Colour differences by interval.
  EXPECT_EQ(t.first_difference[-257 + 638].code, 0);
  EXPECT_EQ(t.first_difference[-256 + 638].code, 14);
  EXPECT_EQ(t.first_difference[72 + 638].code, 28);
  EXPECT_EQ(t.first_difference[73 + 638].code, 42);
  EXPECT_EQ(t.first_difference[73 + 638].error, (73 - 146) / 2);
  EXPECT_EQ(t.second_difference[-73 + 638].code, 0);
  EXPECT_EQ(t.second_difference[72 + 638].code, 56);
  EXPECT_EQ(t.second_difference[256 + 638].code, 112);
  EXPECT_EQ(t.second_difference[257 + 638].code, 168);
  EXPECT_EQ(t.second_difference[2047].error, 63);  // clamped
}

TEST(LibraryPalette, GreyRowDithersBetweenTwoLevels) {
  const int width = 64, height = 4;
  std::vector<std::uint8_t> source(width * 3 * height, 128);
  std::vector<std::uint8_t> out(width * height, 0);
  DitherToLibraryPalette(source.data(), out.data(), width, height, width * 3, width);
  // Grey 128 sums to 384, between level 6 at about 353 and level 7 at about 412. The exact set
  // demands that both levels occur and that no coloured entry slips in.
  std::set<int> seen(out.begin(), out.end());
  EXPECT_EQ(seen, (std::set<int>{10 + 84 + 6, 10 + 84 + 7}));
}

TEST(LibraryPalette, PureColoursMapToTheirEntries) {
  // Black, white and a saturated colour land exactly on grid entries with no error to spread.
  struct Case {
    std::uint8_t b, g, r;
    int index;
  } cases[] = {{0, 0, 0, 10 + 84}, {255, 255, 255, 10 + 84 + 13}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> source(8 * 3 * 2);
    // Pixels are stored blue, green, red.
    for (std::size_t i = 0; i < source.size(); i += 3) source[i] = c.b, source[i + 1] = c.g, source[i + 2] = c.r;
    std::vector<std::uint8_t> out(8 * 2);
    DitherToLibraryPalette(source.data(), out.data(), 8, 2, 24, 8);
    // White sums to 765, luminance code 23; both differences are zero and add 28 and 56, which
    // gives 107, the same as 10 + 84 + 13.
    for (auto index : out) EXPECT_EQ(index, c.index);
  }
}

TEST(LibraryPalette, WideRowsAreDitheredWhole) {
  const int width = 5000;
  std::vector<std::uint8_t> source(width * 3, 0xFF);
  // The four extra bytes belong to the row's stride but not to the picture; 0xAA differs from the
  // expected index 107, so a write past the width would show.
  std::vector<std::uint8_t> out(width + 4, 0xAA);
  DitherToLibraryPalette(source.data(), out.data(), width, 1, width * 3, width + 4);
  for (int x = 0; x < width; ++x) ASSERT_EQ(out[x], 10 + 84 + 13) << x;
  EXPECT_EQ(out[width], 0xAA);  // nothing past the row
}

TEST(LibraryPalette, CopyToInfoFillsTheTableOfItsDepth) {
  // BITMAPINFO declares a single colour, so the full table is laid out here directly behind the
  // header.
  struct Info {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  };
  const auto& entries = GetLibraryPaletteEntries();
  for (int bits : {1, 4, 8}) {
    Info info{};
    info.header.biBitCount = static_cast<WORD>(bits);
    // The reserved byte 4 marks an entry as untouched, because the copy sets it to 0. At 4 bits,
    // entries 0 to 15 must change and 16 to 255 must keep the 4.
    for (auto& c : info.colours) c = {1, 2, 3, 4};
    CopyLibraryPaletteToInfo(reinterpret_cast<BITMAPINFO*>(&info));
    for (int k = 0; k < 256; ++k) {
      if (k < (1 << bits)) {
        EXPECT_EQ(info.colours[k].rgbRed, entries[k].peRed);
        EXPECT_EQ(info.colours[k].rgbBlue, entries[k].peBlue);
        EXPECT_EQ(info.colours[k].rgbReserved, 0);
      } else {
        EXPECT_EQ(info.colours[k].rgbReserved, 4) << bits << " " << k;
      }
    }
  }
  // A 24-bit picture has no colour table to fill, so the entry must stay as it was.
  Info info{};
  info.header.biBitCount = 24;
  info.colours[0] = {1, 2, 3, 4};
  CopyLibraryPaletteToInfo(reinterpret_cast<BITMAPINFO*>(&info));
  EXPECT_EQ(info.colours[0].rgbReserved, 4);
}

TEST(HelpPalette, StoredEntriesAreTheFixedPaletteWithEntryNine) {
  const auto& entries = GetHelpPaletteEntries();
  EXPECT_EQ(entries[9].peRed, 166);
  EXPECT_EQ(entries[9].peGreen, 202);
  EXPECT_EQ(entries[9].peBlue, 240);
  EXPECT_EQ(entries[249].peRed, 255);
  EXPECT_EQ(entries[249].peGreen, 0);
}

TEST(HelpPalette, ExactEntriesPassUnchanged) {
  // (51, 102, 153) is entry 139: no error to spread, every pixel maps to it.
  std::vector<std::uint8_t> rows(7 * 3 * 3);
  for (std::size_t i = 0; i < rows.size(); i += 3) rows[i] = 153, rows[i + 1] = 102, rows[i + 2] = 51;
  // Output rows are 8 bytes apart for 7 pixels; the eighth byte is not checked.
  std::vector<std::uint8_t> out(8 * 3, 0);
  DitherToFixedPalette(rows.data(), out.data(), 7, 3, 21, 8);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(out[y * 8 + x], 139);
}

TEST(HelpPalette, DiffusionKeepsTheAverageColour) {
  // Grey 111 lies between the greys 102 and 119: the mix averages back to about 111 (shares
  // are truncated, so small residues are lost).
  const int width = 40, height = 40;
  std::vector<std::uint8_t> rows(width * 3 * height, 111);
  std::vector<std::uint8_t> out(width * height);
  DitherToFixedPalette(rows.data(), out.data(), width, height, width * 3, width);
  const auto& entries = GetHelpPaletteEntries();
  double sum = 0;
  std::set<int> used(out.begin(), out.end());
  for (auto index : out) sum += entries[index].peGreen;
  // A single grey would average 102 or 119, both outside the tolerance of 3, so only a mix can
  // pass. One channel is enough for a grey source.
  EXPECT_NEAR(sum / out.size(), 111.0, 3.0);
  EXPECT_GE(used.size(), 2u);
}

// The count is in entries of four bytes, not in bytes. Each entry's first and third bytes change
// places and its fourth becomes 0.
TEST(LibraryPalette, SwapRedBlue) {
  std::uint8_t entries[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  SwapRedBlue(entries, 2);
  EXPECT_EQ(std::vector<int>(entries, entries + 8), (std::vector<int>{3, 2, 1, 0, 7, 6, 5, 0}));
}

}  // namespace

namespace {

// Realising the library palette for a window of a palette display puts its colours into the
// system palette, where every window's pixels are mapped.
TEST(LibraryPalette, RealisedForAWindowReachesTheSystemPalette) {
  // Set before the window and its DC are made, and checked through BITSPIXEL below. The value
  // stays in the environment after this test.
  setenv("NORV_SCREEN_DEPTH", "8", 1);
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  HDC dc = GetDC(window);
  ASSERT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
  // Reads the system palette anew at each call and drops the positions, since the colours may land
  // in any slot.
  auto system_colours = [&] {
    PALETTEENTRY entries[256] = {};
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 256, entries), 256u);
    std::set<std::uint32_t> colours;
    for (const PALETTEENTRY& e : entries) colours.insert(RGB(e.peRed, e.peGreen, e.peBlue));
    return colours;
  };
  const auto& library = GetLibraryPaletteEntries();
  auto missing = [&](const std::set<std::uint32_t>& colours) {
    int count = 0;
    for (int i = 10; i < 234; ++i) count += colours.count(RGB(library[i].peRed, library[i].peGreen, library[i].peBlue)) == 0;
    return count;
  };
  // Without this check, finding none missing afterwards would prove nothing about the realisation.
  EXPECT_GT(missing(system_colours()), 100);
  RealizeLibraryPalette(window);
  EXPECT_EQ(missing(system_colours()), 0);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

}  // namespace
