/*
 * Renders a font's glyphs in two passes: metrics first, to store placements and add up the room
 * needed, then bitmaps, each reduced to coverage bytes in the next free columns of a block.
 * build_coverage_font does this for the ordinary codes and then calls build_extra_glyphs, which
 * repeats it in a second block and adds the replacement mark. That order matters, because the mark
 * copies the finished image size and placement of the capital H. Images are pointers into the two
 * blocks, so they are valid only until free_glyph_font.
 */
#include "text/glyph_font_build.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "draw/buffers.h"
#include "zxr/kernels/glyph_chars.h"
#include "zxr/zxr_result.h"

namespace binsrv {

namespace {

// The gamma curve, built once (every build would give the same table).
const std::array<std::uint8_t, 257> kCoverage = [] {
  // There are 257 entries because a cell can have 0 to 256 bits set. 0 gives 0, 64 gives 97, 128
  // gives 157, and 256 is held at 255.
  std::array<std::uint8_t, 257> table{};
  for (unsigned i = 0; i < table.size(); ++i) {
    table[i] = static_cast<std::uint8_t>(std::min(255.0, 0.5 + 255.0 * std::pow(i / 256.0, 0.7)));
  }
  return table;
}();

// Takes a long long so that a value is tested before it is narrowed to the font's 16-bit fields.
bool fits16(long long v) {
  return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

// Only the first 15 rows of each cell are counted, so a full cell gives 240 set bits.
constexpr LONG kRowsCounted = 15;

// Entry numbers from zxr index the font's extra arrays directly, so the two sizes must agree.
static_assert(BIN_EXTRA_GLYPHS == zxr::kExtraEntries);

// Multiplies by scale / 256, rounded to nearest: level 157 at scale 128 gives 20224 >> 8 = 79. A
// full counted cell of 240 bits has level 244, which scale 255 turns into 243.
std::uint8_t level_of(unsigned bits, unsigned scale) { return static_cast<BYTE>((coverage_level(bits) * scale + 128) >> 8); }

// The extra glyphs of a font whose wanted codes are built, in their own block. A character whose
// outline is missing or too large is left out (it draws the mark).
HRESULT build_extra_glyphs(zxr::GlyphSource& source, LONG ascent16, std::span<const BYTE, BIN_CHARACTER_CODES> characterSet,
                           BinGlyphFont& font) {
  if (!zxr::wants_extended_characters(characterSet.data())) return 0;
  const std::vector<zxr::ExtraCharacter> extras = zxr::extra_characters(characterSet.data());
  std::vector<zxr::GlyphOutline> outlines(extras.size());
  std::vector<bool> known(extras.size());
  long long blockWidth = 0;
  UINT tallest = 0;
  for (std::size_t i = 0; i < extras.size(); ++i) {
    zxr::GlyphOutline o;
    if (!source.metrics(extras[i].outlineCode, o)) continue;
    const long long rise = static_cast<long long>(ascent16) - o.originY;
    // Rounded to whole pixels, then stored in 256ths; the advance runs from the box's left edge.
    // With originX 16 and cellIncrement 160, left is 1 x 256 and advance is 9 x 256. A value of
    // 128 pixels or more does not fit 16 bits.
    const long long left = zxr::floor_div16(static_cast<long long>(o.originX) + 8) * 256;
    const long long advance = zxr::floor_div16(static_cast<long long>(o.cellIncrement) - o.originX + 8) * 256;
    const long long top = zxr::floor_div16(rise);
    const long long bottom = top + (o.boxHeight >> 4);
    // The 2 is room for the rendering pass, whose image can be two rows taller than boxHeight >>
    // 4: a box of 31 at phase 15 gives 61 >> 4 = 3 rows against 1.
    if (!fits16(left) || !fits16(advance) || !fits16(top) || !fits16(bottom + 2)) continue;
    font.extraPlacement[extras[i].entry] = {static_cast<SHORT>(left), static_cast<SHORT>(top),
                                            static_cast<SHORT>(advance), static_cast<WORD>(bottom)};
    outlines[i] = o;
    known[i] = true;
    // Must round as the rendering pass does, or the columns run out: a box 33 wide takes 3. A
    // glyph without height keeps its placement but takes no columns.
    if (o.boxHeight != 0) blockWidth += (o.boxWidth + 15) >> 4;
    tallest = std::max(tallest, o.boxHeight);
  }
  const BinGlyphImage& h = font.images[std::size_t{'H'}];
  // A hollow box needs at least 3 x 3 pixels to have an inside. The pixels are null when the first
  // block holds no image of H.
  const bool mark = h.pixels != nullptr && h.width >= 3 && h.height >= 3;
  if (mark) blockWidth += h.width;
  const long long blockHeight =
      std::max<long long>((static_cast<long long>(tallest) + 15) / 16 + 1, mark ? h.height : 0);
  // With nothing to draw, the font is still good and simply has no extra block.
  if (blockWidth == 0) return 0;
  if (blockWidth > std::numeric_limits<WORD>::max() || blockHeight > std::numeric_limits<WORD>::max()) {
    return ZXR_E_FONT_SELECT;
  }
  font.extraBlock =
      allocate_buffer(static_cast<LONG>(blockWidth), static_cast<LONG>(blockHeight), 1, font.extraBlockStride);
  if (font.extraBlock == nullptr) return ZXR_E_FONT_SELECT;
  // Clears by stride, not width, so padding is covered too. Rows below short glyphs and columns
  // left unused stay at zero coverage.
  std::memset(font.extraBlock, 0,
              static_cast<std::size_t>(font.extraBlockStride) * static_cast<std::size_t>(blockHeight));

  const unsigned scale = font.colour & 0xFF;
  LONG column = 0;
  std::vector<std::uint8_t> work;
  for (std::size_t i = 0; i < extras.size(); ++i) {
    if (!known[i]) continue;
    const zxr::GlyphOutline& expected = outlines[i];
    if (expected.boxWidth == 0 || expected.boxHeight == 0) continue;
    const std::size_t rowBytes = zxr::bitmap_row_bytes(expected.boxWidth);
    work.assign(rowBytes * expected.boxHeight, 0);
    zxr::GlyphOutline o;
    if (!source.bitmap(extras[i].outlineCode, work, o) || o.boxWidth != expected.boxWidth ||
        o.boxHeight != expected.boxHeight) {
      continue;
    }
    const auto width = static_cast<LONG>((o.boxWidth + 15) >> 4);
    // The part of the rise that top rounded away, so that rise = 16 x top + phase. A rise of -5
    // gives top -1 and phase 11.
    const auto phase = static_cast<LONG>(zxr::floor_mod16(static_cast<long long>(ascent16) - o.originY));
    const auto imageHeight = static_cast<LONG>((phase + o.boxHeight + 15) >> 4);
    if (width > blockWidth - column || imageHeight > blockHeight) continue;
    BinGlyphPlacement& p = font.extraPlacement[extras[i].entry];
    // Replaces the estimate from the metrics pass with the row just past the rendered image.
    p.bottom = static_cast<WORD>(p.top + imageHeight);
    const zxr::OutlineCells cells(work, rowBytes, static_cast<LONG>(o.boxHeight), phase);
    BYTE* topLeft = font.extraBlock + column;
    for (LONG r = 0; r < imageHeight; ++r) {
      BYTE* row = topLeft + static_cast<std::ptrdiff_t>(r) * font.extraBlockStride;
      for (LONG c = 0; c < width; ++c) row[c] = level_of(cells.count(r, c, kRowsCounted), scale);
    }
    font.extraImages[extras[i].entry] = {topLeft, static_cast<WORD>(width), static_cast<WORD>(imageHeight)};
    column += width;
  }
  // Drawn last, in the columns that were added to the block's width for it.
  if (mark && h.width <= blockWidth - column) {
    // The replacement mark: a hollow box in the place and size of the capital H's image.
    BYTE* topLeft = font.extraBlock + column;
    // A sixth of the width, but at least one pixel: 12 gives 2, 4 gives 1.
    const LONG stroke = std::max<LONG>(1, h.width / 6);
    for (LONG r = 0; r < h.height; ++r) {
      BYTE* row = topLeft + static_cast<std::ptrdiff_t>(r) * font.extraBlockStride;
      for (LONG c = 0; c < h.width; ++c) {
        const bool edge = r < stroke || r >= h.height - stroke || c < stroke || c >= h.width - stroke;
        // Uses the bit count of a fully covered cell, so the box is as strong as the solid parts
        // of the letters.
        row[c] = edge ? level_of(kRowsCounted * 16, scale) : BYTE{0};
      }
    }
    font.extraPlacement[zxr::kReplacementEntry] = font.placement[std::size_t{'H'}];
    font.extraImages[zxr::kReplacementEntry] = {topLeft, h.width, h.height};
  }
  return 0;
}

}  // namespace

// Counts above 256 are clamped, which keeps the index inside the table.
std::uint8_t coverage_level(unsigned bits) { return kCoverage[std::min<unsigned>(bits, 256)]; }

HRESULT build_coverage_font(zxr::GlyphSource& source, LONG height, LONG ascent16, DWORD colour,
                            std::span<const BYTE, BIN_CHARACTER_CODES> characterSet, BinGlyphFont& font) {
  font.colour = colour;
  // Starting values for the minimum and maximum below; only glyphs that get an image move them, so
  // blank ones do not count.
  font.minimumTop = height;
  font.maximumBottom = 0;

  // Metrics pass: each wanted code's placement, and the block that holds every image.
  std::array<zxr::GlyphOutline, BIN_CHARACTER_CODES> outlines{};
  std::array<bool, BIN_CHARACTER_CODES> known{};
  long long blockWidth = 0;
  UINT tallest = 0;
  for (int code = 0; code < BIN_CHARACTER_CODES; ++code) {
    if (characterSet[code] == 0) continue;
    zxr::GlyphOutline o;
    if (!source.metrics(code, o)) continue;
    const long long rise = static_cast<long long>(ascent16) - o.originY;
    const long long left = zxr::floor_div16(static_cast<long long>(o.originX) + 8) * 256;
    const long long advance = zxr::floor_div16(static_cast<long long>(o.cellIncrement) - o.originX + 8) * 256;
    // Rows round downwards like the phase below, so a glyph rising above the line's top keeps
    // its place.
    const long long top = zxr::floor_div16(rise);
    const long long bottom = top + (o.boxHeight >> 4);
    // One wanted glyph out of range fails the whole font here, whereas an extra glyph is only left
    // out.
    if (!fits16(left) || !fits16(advance) || !fits16(top) || !fits16(bottom + 2)) return ZXR_E_FONT_CREATE;
    font.placement[code] = {static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(advance),
                            static_cast<WORD>(bottom)};
    outlines[code] = o;
    known[code] = true;
    if (o.boxHeight != 0) blockWidth += (o.boxWidth + 15) >> 4;
    tallest = std::max(tallest, o.boxHeight);
  }

  // One spare row: a glyph's phase can push its last row one below the tallest box.
  const long long blockHeight = (static_cast<long long>(tallest) + 15) / 16 + 1;
  // A set whose glyphs are all blank also ends here, since there would be no image to store.
  if (blockWidth == 0 || tallest == 0 || blockWidth > std::numeric_limits<WORD>::max() ||
      blockHeight > std::numeric_limits<WORD>::max()) {
    return ZXR_E_FONT_SELECT;
  }
  font.block = allocate_buffer(static_cast<LONG>(blockWidth), static_cast<LONG>(blockHeight), 1, font.blockStride);
  if (font.block == nullptr) return ZXR_E_FONT_SELECT;
  std::memset(font.block, 0, static_cast<std::size_t>(font.blockStride) * static_cast<std::size_t>(blockHeight));
  font.format = BIN_FONT_FORMAT_COVERAGE8;
  font.blockWidth = static_cast<WORD>(blockWidth);
  font.blockHeight = static_cast<WORD>(blockHeight);

  // Rendering pass, in code order along the block.
  const unsigned scale = colour & 0xFF;
  LONG column = 0;
  std::vector<std::uint8_t> work;
  for (int code = 0; code < BIN_CHARACTER_CODES; ++code) {
    if (characterSet[code] == 0 || !known[code]) continue;
    const zxr::GlyphOutline& expected = outlines[code];
    if (expected.boxWidth == 0 || expected.boxHeight == 0) continue;
    const std::size_t rowBytes = zxr::bitmap_row_bytes(expected.boxWidth);
    work.assign(rowBytes * expected.boxHeight, 0);
    zxr::GlyphOutline o;
    // A glyph skipped from here on keeps its placement, has no image and uses no columns.
    if (!source.bitmap(code, work, o) || o.boxWidth == 0 || o.boxHeight == 0) continue;
    // Only a bitmap laid out as the metrics said can be read from the space given for it.
    if (o.boxWidth != expected.boxWidth || o.boxHeight != expected.boxHeight) continue;

    const auto width = static_cast<LONG>((o.boxWidth + 15) >> 4);
    const auto phase = static_cast<LONG>(zxr::floor_mod16(static_cast<long long>(ascent16) - o.originY));
    const auto imageHeight = static_cast<LONG>((phase + o.boxHeight + 15) >> 4);
    if (width > font.blockWidth - column || imageHeight > font.blockHeight) continue;

    BinGlyphPlacement& p = font.placement[code];
    p.bottom = static_cast<WORD>(p.top + imageHeight);
    font.minimumTop = std::min<LONG>(font.minimumTop, p.top);
    font.maximumBottom = std::max<LONG>(font.maximumBottom, p.top + imageHeight);

    const zxr::OutlineCells cells(work, rowBytes, static_cast<LONG>(o.boxHeight), phase);
    BYTE* topLeft = font.block + column;
    for (LONG r = 0; r < imageHeight; ++r) {
      BYTE* row = topLeft + static_cast<std::ptrdiff_t>(r) * font.blockStride;
      for (LONG c = 0; c < width; ++c) {
        row[c] = static_cast<BYTE>((coverage_level(cells.count(r, c, kRowsCounted)) * scale + 128) >> 8);
      }
    }
    font.images[code] = {topLeft, static_cast<WORD>(width), static_cast<WORD>(imageHeight)};
    // Advances only after a finished image, so skipped glyphs leave no gap and spare columns
    // gather at the block's end.
    column += width;
  }
  // Runs last because it reads the image of H; its result becomes the result of the whole build,
  // even though the first block is already filled.
  return build_extra_glyphs(source, ascent16, characterSet, font);
}

// Font records are plain data from the C heap, like their pixel blocks.
BinGlyphFont* allocate_glyph_font() { return static_cast<BinGlyphFont*>(std::calloc(1, sizeof(BinGlyphFont))); }

// Accepts null. The images need no freeing of their own, as they point into the two blocks.
void free_glyph_font(BinGlyphFont* font) {
  if (font == nullptr) return;
  free_buffer(font->block);
  free_buffer(font->extraBlock);
  std::free(font);
}

}  // namespace binsrv
