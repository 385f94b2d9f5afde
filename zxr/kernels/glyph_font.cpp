/*
 * Builds a font in two passes over a GlyphSource: the metrics come first, because they fix the
 * atlas size, and the bitmaps are then rendered into the atlas from left to right. Outlines arrive
 * sixteen times too large, so a 16 x 16 block of bits becomes one pixel whose coverage scales the
 * alpha and the premultiplied colour. The two passes must agree on a glyph's box, and a glyph
 * whose box differs is left undrawn. The main glyphs are finished before the extra ones, since the
 * replacement mark copies the size and metrics of the finished H.
 */
#include "glyph_font.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

#include "buffers.h"
#include "zxr/kernels/glyph_chars.h"
#include "zxr/zxr_result.h"
#include "zxr/zxr_types.h"

namespace zxr {

namespace {

bool fits16(long long v) {
  return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

// The colour bytes of a 32-bit colour value, in pixel order.
struct Colour {
  std::uint8_t a, b, g, r;
};
// The lowest byte is the alpha: 0x102030FF gives a = 255, b = 0x30, g = 0x20 and r = 0x10.
Colour split(DWORD colour) {
  return {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
          static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 24)};
}

// Writes the plain colour, not premultiplied, before glyphs are drawn over it. Unused columns and
// the rows below shorter glyphs keep it, so a reader has to stay within a glyph's own width and
// height.
void fill_atlas(BYTE* atlas, LONG stride, LONG width, LONG height, Colour c) {
  for (LONG y = 0; y < height; ++y) {
    BYTE* p = atlas + static_cast<std::ptrdiff_t>(y) * stride;
    for (LONG x = 0; x < width; ++x, p += 4) {
      p[0] = c.a;
      p[1] = c.b;
      p[2] = c.g;
      p[3] = c.r;
    }
  }
}

// Coverage of each glyph pixel scales the fill's alpha; the colour is premultiplied by the result.
void render_glyph(const OutlineCells& bitmap, Colour c, BYTE* topLeft, LONG stride, LONG width, LONG height) {
  for (LONG r = 0; r < height; ++r) {
    BYTE* p = topLeft + static_cast<std::ptrdiff_t>(r) * stride;
    for (LONG col = 0; col < width; ++col, p += 4) {
      // A fully covered pixel counts 256 bits, hence the shift by 8: with c.a = 255, (256 * 255 +
      // 128) >> 8 gives 255, and a half-covered pixel gives 128.
      const unsigned alpha = (bitmap.count(r, col) * c.a + 128) >> 8;
      p[0] = static_cast<std::uint8_t>(alpha);
      // Rounded down, so a colour byte cannot exceed the alpha: 200 at alpha 128 becomes 25600 /
      // 255 = 100.
      p[1] = static_cast<std::uint8_t>(c.b * alpha / 255);
      p[2] = static_cast<std::uint8_t>(c.g * alpha / 255);
      p[3] = static_cast<std::uint8_t>(c.r * alpha / 255);
    }
  }
}

// The replacement mark: a hollow box in the place and size of the capital H's glyph.
void render_mark(Colour c, BYTE* topLeft, LONG stride, LONG width, LONG height) {
  const LONG stroke = std::max<LONG>(1, width / 6);
  for (LONG r = 0; r < height; ++r) {
    BYTE* p = topLeft + static_cast<std::ptrdiff_t>(r) * stride;
    for (LONG col = 0; col < width; ++col, p += 4) {
      const bool edge = r < stroke || r >= height - stroke || col < stroke || col >= width - stroke;
      // The inside is written as zero and not skipped, since fill_atlas left the full colour
      // there.
      const unsigned alpha = edge ? c.a : 0;
      p[0] = static_cast<std::uint8_t>(alpha);
      p[1] = static_cast<std::uint8_t>(c.b * alpha / 255);
      p[2] = static_cast<std::uint8_t>(c.g * alpha / 255);
      p[3] = static_cast<std::uint8_t>(c.r * alpha / 255);
    }
  }
}

// The extra glyphs of a font whose wanted codes are built, in their own atlas. A character whose
// outline is missing or too large is left out (it draws the mark).
HRESULT build_extra_glyphs(GlyphSource& source, LONG ascent16, Colour fill,
                           std::span<const BYTE, ZXR_CHARACTER_CODES> characterSet, ZxrFont& font) {
  if (!wants_extended_characters(characterSet.data())) return 0;
  const std::vector<ExtraCharacter> extras = extra_characters(characterSet.data());
  std::vector<GlyphOutline> outlines(extras.size());
  std::vector<bool> known(extras.size());
  long long atlasWidth = 0;
  UINT tallest = 0;
  for (std::size_t i = 0; i < extras.size(); ++i) {
    GlyphOutline o;
    if (!source.metrics(extras[i].outlineCode, o)) continue;
    const long long rise = static_cast<long long>(ascent16) - o.originY;
    const long long left = static_cast<long long>(o.originX) * 16;
    const long long advance = (static_cast<long long>(o.cellIncrement) - o.originX) * 16;
    const long long top = floor_div16(rise);
    const long long bottom = top + o.boxHeight / 16;
    if (!fits16(left) || !fits16(advance) || !fits16(top) || !fits16(bottom + 2)) continue;
    font.extraMetrics[extras[i].entry] = {static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                                          static_cast<std::int16_t>(advance), static_cast<std::int16_t>(bottom)};
    outlines[i] = o;
    known[i] = true;
    if (o.boxHeight != 0) atlasWidth += (o.boxWidth + 15) / 16;
    tallest = std::max(tallest, o.boxHeight);
  }
  const ZxrGlyph& h = font.glyphs[std::size_t{'H'}];
  // Below 3 x 3 pixels even a one-pixel stroke leaves no inside, so no mark is made. The same
  // holds when the main pass drew no H.
  const bool mark = h.pixels != nullptr && h.width >= 3 && h.height >= 3;
  if (mark) atlasWidth += h.width;
  const long long atlasHeight = std::max<long long>((static_cast<long long>(tallest) + 15) / 16, mark ? h.height : 0);
  if (atlasWidth == 0 || atlasHeight == 0) return 0;
  // Dividing by 4 keeps the stride, four bytes a pixel, within a LONG.
  if (atlasWidth > std::numeric_limits<LONG>::max() / 4 || atlasHeight > std::numeric_limits<LONG>::max()) {
    return ZXR_E_FONT_SELECT;
  }
  font.extraAtlas = alloc_buffer(atlasWidth, atlasHeight, 4);
  if (font.extraAtlas == nullptr) return ZXR_E_FONT_SELECT;
  font.extraAtlasStride = static_cast<LONG>(atlasWidth) * 4;
  fill_atlas(font.extraAtlas, font.extraAtlasStride, static_cast<LONG>(atlasWidth), static_cast<LONG>(atlasHeight),
             fill);

  // Next free column. A skipped glyph does not move it, so later glyphs close up and the spare
  // columns gather at the right.
  LONG column = 0;
  std::vector<std::uint8_t> work;
  for (std::size_t i = 0; i < extras.size(); ++i) {
    if (!known[i]) continue;
    const GlyphOutline& expected = outlines[i];
    if (expected.boxWidth == 0 || expected.boxHeight == 0) continue;
    const std::size_t rowBytes = bitmap_row_bytes(expected.boxWidth);
    work.assign(rowBytes * expected.boxHeight, 0);
    GlyphOutline o;
    if (!source.bitmap(extras[i].outlineCode, work, o) || o.boxWidth != expected.boxWidth ||
        o.boxHeight != expected.boxHeight) {
      continue;
    }
    const LONG width = static_cast<LONG>((o.boxWidth + 15) / 16);
    const LONG phase = static_cast<LONG>(floor_mod16(static_cast<long long>(ascent16) - o.originY));
    const LONG glyphHeight = static_cast<LONG>((phase + o.boxHeight + 15) / 16);
    if (width > atlasWidth - column || glyphHeight > atlasHeight + 1 ||
        width > std::numeric_limits<std::uint16_t>::max()) {
      continue;
    }
    ZxrGlyphMetrics& m = font.extraMetrics[extras[i].entry];
    m.bottom = static_cast<std::int16_t>(m.top + glyphHeight);
    BYTE* topLeft = font.extraAtlas + static_cast<std::ptrdiff_t>(column) * 4;
    render_glyph(OutlineCells(work, rowBytes, static_cast<LONG>(o.boxHeight), phase), fill, topLeft,
                 font.extraAtlasStride, width, glyphHeight);
    font.extraGlyphs[extras[i].entry] = {topLeft, static_cast<std::uint16_t>(width),
                                         static_cast<std::uint16_t>(glyphHeight)};
    column += width;
  }
  if (mark && h.width <= atlasWidth - column) {
    BYTE* topLeft = font.extraAtlas + static_cast<std::ptrdiff_t>(column) * 4;
    render_mark(fill, topLeft, font.extraAtlasStride, h.width, h.height);
    // Copied after the main pass has set H's final bottom, so the mark sits and advances exactly
    // as H does.
    font.extraMetrics[kReplacementEntry] = font.metrics[std::size_t{'H'}];
    font.extraGlyphs[kReplacementEntry] = {topLeft, h.width, h.height};
  }
  return 0;
}

}  // namespace

HRESULT build_glyph_font(GlyphSource& source, LONG height, LONG ascent16, DWORD colour,
                         std::span<const BYTE, ZXR_CHARACTER_CODES> characterSet, ZxrFont& font) {
  // Starting points for the minimum and maximum taken in the rendering pass. The extents come from
  // drawn glyphs, so a code without pixels does not widen them.
  font.top = height;
  font.bottom = 0;

  // Metrics pass: what each wanted code needs, and the atlas size that holds them all.
  std::array<GlyphOutline, ZXR_CHARACTER_CODES> outlines{};
  std::array<bool, ZXR_CHARACTER_CODES> known{};
  long long atlasWidth = 0;
  UINT tallest = 0;
  for (int code = 0; code < ZXR_CHARACTER_CODES; ++code) {
    if (characterSet[code] == 0) continue;
    GlyphOutline o;
    if (!source.metrics(code, o)) continue;
    const long long rise = static_cast<long long>(ascent16) - o.originY;
    // Outline units are sixteenths of a pixel, and the further factor of 16 stores left and
    // advance in 256ths: an originX of 24, one and a half pixels, becomes 384. Left plus advance
    // gives the whole cell increment.
    const long long left = static_cast<long long>(o.originX) * 16;
    const long long advance = (static_cast<long long>(o.cellIncrement) - o.originX) * 16;
    // Must round down, to match the phase used later: a rise of -10 gives top -1 and phase 6, and
    // -16 + 6 is -10 again.
    const long long top = floor_div16(rise);
    // An estimate that ignores the phase. The range test below allows 2 more because rendering can
    // add that much: a box of 47 rows counts 47 / 16 = 2 here, but with phase 15 it covers 77 / 16
    // = 4.
    const long long bottom = top + o.boxHeight / 16;
    // The metrics are 16-bit words: a size whose advances do not fit cannot be described.
    if (!fits16(left) || !fits16(advance) || !fits16(top) || !fits16(bottom + 2)) return ZXR_E_FONT_CREATE;
    ZxrGlyphMetrics& m = font.metrics[code];
    m = {static_cast<std::int16_t>(left), static_cast<std::int16_t>(top), static_cast<std::int16_t>(advance),
         static_cast<std::int16_t>(bottom)};
    outlines[code] = o;
    known[code] = true;
    // Widths round up to whole pixels: a box 33 wide takes 48 / 16 = 3 columns. A box without
    // height takes no room but keeps its metrics.
    if (o.boxHeight != 0) atlasWidth += (o.boxWidth + 15) / 16;
    tallest = std::max(tallest, o.boxHeight);
  }

  const long long atlasHeight = (static_cast<long long>(tallest) + 15) / 16;
  if (atlasWidth == 0 || atlasHeight == 0 || atlasWidth > std::numeric_limits<LONG>::max() / 4 ||
      atlasHeight > std::numeric_limits<LONG>::max()) {
    return ZXR_E_FONT_SELECT;
  }
  // Stored in the font at once, so that the caller can free it if a later step fails.
  font.atlas = alloc_buffer(atlasWidth, atlasHeight, 4);
  if (font.atlas == nullptr) return ZXR_E_FONT_SELECT;
  font.pixelFormat = ZXR_FORMAT_ARGB32;
  font.atlasWidth = static_cast<LONG>(atlasWidth);
  font.atlasHeight = static_cast<LONG>(atlasHeight);
  font.atlasStride = font.atlasWidth * 4;
  const Colour fill = split(colour);
  fill_atlas(font.atlas, font.atlasStride, font.atlasWidth, font.atlasHeight, fill);

  // Rendering pass, in code order along the atlas. The work area is sized for each glyph.
  LONG column = 0;
  std::vector<std::uint8_t> work;
  for (int code = 0; code < ZXR_CHARACTER_CODES; ++code) {
    if (characterSet[code] == 0 || !known[code]) continue;
    const GlyphOutline& expected = outlines[code];
    if (expected.boxWidth == 0 || expected.boxHeight == 0) continue;
    const std::size_t rowBytes = bitmap_row_bytes(expected.boxWidth);
    work.assign(rowBytes * expected.boxHeight, 0);
    GlyphOutline o;
    // A failure here leaves the metrics in place, so the code still has its advance but no pixels.
    if (!source.bitmap(code, work, o) || o.boxWidth == 0 || o.boxHeight == 0) continue;
    // Only a bitmap laid out as the metrics said can be read from the space given for it.
    if (o.boxWidth != expected.boxWidth || o.boxHeight != expected.boxHeight) continue;

    const LONG width = static_cast<LONG>((o.boxWidth + 15) / 16);
    // The phase is how far down its top pixel row the box starts. A rise of 50 gives top 3 and
    // phase 2, so a box of 112 rows covers 129 / 16 = 8 pixel rows, where the atlas height counted
    // 127 / 16 = 7.
    const LONG phase = static_cast<LONG>(floor_mod16(static_cast<long long>(ascent16) - o.originY));
    const LONG glyphHeight = static_cast<LONG>((phase + o.boxHeight + 15) / 16);
    // A phase can push a glyph one row below the atlas, into its spare row; never further.
    if (width > font.atlasWidth - column || glyphHeight > font.atlasHeight + 1 ||
        width > std::numeric_limits<std::uint16_t>::max()) {
      continue;
    }

    ZxrGlyphMetrics& m = font.metrics[code];
    font.top = std::min<LONG>(font.top, m.top);
    font.bottom = std::max<LONG>(font.bottom, m.top + glyphHeight);
    m.bottom = static_cast<std::int16_t>(m.top + glyphHeight);

    BYTE* topLeft = font.atlas + static_cast<std::ptrdiff_t>(column) * 4;
    render_glyph(OutlineCells(work, rowBytes, static_cast<LONG>(o.boxHeight), phase), fill, topLeft,
                 font.atlasStride, width, glyphHeight);
    font.glyphs[code] = {topLeft, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(glyphHeight)};
    column += width;
  }
  // Runs last because it reads the finished H. An error from it fails the whole build, although
  // the main atlas is complete by then.
  return build_extra_glyphs(source, ascent16, fill, characterSet, font);
}

}  // namespace zxr
