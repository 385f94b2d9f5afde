// The control's halftone palette and palettes made from a DIB's colour table.
#include <algorithm>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "view/control_palette.h"

namespace {

// Packs an entry as 0xRRGGBB, the layout of kControlPaletteColours, so that the two compare
// directly. Red 0xC0, green 0xDC and blue 0xC0 give 0xC0DCC0. The flags byte is left out, so a
// test that cares about it checks it separately.
std::uint32_t Rgb(const PALETTEENTRY& e) { return std::uint32_t(e.peRed) << 16 | std::uint32_t(e.peGreen) << 8 | e.peBlue; }

TEST(ControlPalette, HoldsTheFixedColoursGreysAndTheColourSteps) {
  const auto& colours = fotrix::kControlPaletteColours;
  // The 256 colours split as 10 + 236 + 10: both ends are compared exactly and in order, the
  // middle only as a set.
  const std::vector<std::uint32_t> low(colours.begin(), colours.begin() + 10);
  const std::vector<std::uint32_t> high(colours.begin() + 246, colours.end());
  EXPECT_EQ(low, (std::vector<std::uint32_t>{0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
                                             0xC0C0C0, 0xC0DCC0, 0xA6CAF0}));
  EXPECT_EQ(high, (std::vector<std::uint32_t>{0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF,
                                              0xFF00FF, 0x00FFFF, 0xFFFFFF}));
  // Between them: greys and every colour whose channels step by 0x33, each once.
  std::set<std::uint32_t> middle;
  for (std::size_t i = 10; i < 246; ++i) {
    const std::uint32_t c = colours[i];
    const std::uint32_t r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
    EXPECT_TRUE((r == g && g == b) || (r % 0x33 == 0 && g % 0x33 == 0 && b % 0x33 == 0)) << std::hex << c;
    EXPECT_TRUE(middle.insert(c).second) << std::hex << c;
  }
  // Six levels a channel make 216 colours. Black and white are skipped because the fixed ends hold
  // them, so 214 must be in the middle, and the other 22 of its 236 entries can only be greys off
  // the 0x33 steps. Pure red is expected here although the high end has it too: "once" holds
  // within the middle only.
  for (std::uint32_t r = 0; r <= 0xFF; r += 0x33) {
    for (std::uint32_t g = 0; g <= 0xFF; g += 0x33) {
      for (std::uint32_t b = 0; b <= 0xFF; b += 0x33) {
        const std::uint32_t c = r << 16 | g << 8 | b;
        if (c != 0 && c != 0xFFFFFF) {
          EXPECT_EQ(middle.count(c), 1u) << std::hex << c;
        }
      }
    }
  }
}

TEST(ControlPalette, IsMadeOnceForTheProcess) {
  // The palette is state of the whole process, so this needs a start with none made; the delete at
  // the end restores that for a repeated run.
  EXPECT_EQ(fotrix::GetControlPalette(), nullptr);
  DWORD error = 0;
  ASSERT_TRUE(fotrix::CreateControlPalette(&error));
  HPALETTE palette = fotrix::GetControlPalette();
  ASSERT_NE(palette, nullptr);
  // A second call succeeds too, but must keep the first handle.
  ASSERT_TRUE(fotrix::CreateControlPalette());
  EXPECT_EQ(fotrix::GetControlPalette(), palette);
  std::vector<PALETTEENTRY> entries(256);
  ASSERT_EQ(GetPaletteEntries(palette, 0, 256, entries.data()), 256u);
  for (std::size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(Rgb(entries[i]), fotrix::kControlPaletteColours[i]) << i;
    EXPECT_EQ(entries[i].peFlags, 0) << i;
  }
  fotrix::DeleteControlPalette();
  EXPECT_EQ(fotrix::GetControlPalette(), nullptr);
}

// A header followed by its colour table: colour i is (red i, green 2i, blue 3i).
std::vector<std::uint8_t> HeaderWithColours(int bits, int colours_used) {
  // Room for 256 colours whatever the depth, so a reader that ignores biClrUsed stays inside the
  // block.
  std::vector<std::uint8_t> block(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = 4;
  header->biHeight = 4;
  header->biPlanes = 1;
  header->biBitCount = WORD(bits);
  header->biClrUsed = DWORD(colours_used);
  auto* colours = reinterpret_cast<RGBQUAD*>(block.data() + sizeof(BITMAPINFOHEADER));
  // RGBQUAD runs blue, green, red, hence 3i before i. The bytes wrap: colour 200 has green 400 -
  // 256 = 144 and blue 600 - 512 = 88.
  for (int i = 0; i < 256; ++i) colours[i] = RGBQUAD{BYTE(3 * i), BYTE(2 * i), BYTE(i), 0};
  return block;
}

TEST(CreateDIBPalette, TakesEveryColourOfTheTable) {
  const struct {
    int bits, colours_used, entries;
  } cases[] = {{24, 0, 0}, {16, 0, 0}, {32, 0, 0}, {8, 0, 256}, {8, 12, 256}, {4, 0, 16}, {4, 3, 16}, {1, 0, 2}};
  // The count follows from the bit depth alone: 8 bits with 12 colours used still give 256. Above
  // 8 bits there is no palette and the count is 0.
  for (const auto& c : cases) {
    std::vector<std::uint8_t> block = HeaderWithColours(c.bits, c.colours_used);
    int count = -1;
    HPALETTE palette = fotrix::CreateDIBPalette(reinterpret_cast<BITMAPINFOHEADER*>(block.data()), &count);
    EXPECT_EQ(count, c.entries) << c.bits;
    if (c.entries == 0) {
      EXPECT_EQ(palette, nullptr) << c.bits;
      continue;
    }
    ASSERT_NE(palette, nullptr) << c.bits;
    // One entry more than expected is asked for, so a palette that is too large shows in the
    // returned count.
    std::vector<PALETTEENTRY> entries(std::size_t(c.entries) + 1);
    EXPECT_EQ(GetPaletteEntries(palette, 0, UINT(c.entries + 1), entries.data()), UINT(c.entries)) << c.bits;
    for (int i = 0; i < c.entries; ++i) {
      EXPECT_EQ(entries[std::size_t(i)].peRed, BYTE(i)) << c.bits << " entry " << i;
      EXPECT_EQ(entries[std::size_t(i)].peGreen, BYTE(2 * i)) << c.bits << " entry " << i;
      EXPECT_EQ(entries[std::size_t(i)].peBlue, BYTE(3 * i)) << c.bits << " entry " << i;
    }
    DeleteObject(palette);
  }
  int count = -1;
  EXPECT_EQ(fotrix::CreateDIBPalette(nullptr, &count), nullptr);
  EXPECT_EQ(count, 0);
}

}  // namespace
