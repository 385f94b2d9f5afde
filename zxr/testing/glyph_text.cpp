/*
 * Draws a string with a system font into a picture in memory, and finds one picture inside
 * another. The drawing builds a font for the call, sizes the picture from the measured text, fills
 * in the background and then blends the glyphs row by row with the compositing kernel, without a
 * raster object. Pictures hold three bytes per pixel in the order blue, green, red, with no
 * padding between rows, and both the drawing and the search rely on that layout.
 */
#include "zxr/testing/glyph_text.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "kernels/buffers.h"
#include "kernels/glyph_font.h"
#include "kernels/text_layout.h"
#include "zxr/kernels/composite.h"
#include "zxr/kernels/tables.h"
#include "zxr/kernels/glyph_source.h"
#include "zxr/zxr_font.h"

namespace zxr::testing {

namespace {

// The buffers are freed while the record that points to them still exists. This also cleans up a
// font whose build failed halfway.
struct FontDeleter {
  void operator()(ZxrFont* font) const {
    free_buffer(font->atlas);
    free_buffer(font->extraAtlas);
    delete font;
  }
};

// The default character set as the raster gives it: every printable ASCII code and 169.
void default_set(BYTE (&set)[ZXR_CHARACTER_CODES]) {
  // The caller's array is not initialised, so the codes that stay unmarked must be cleared first.
  // Passing the array by reference keeps its size, which std::end needs.
  std::fill(std::begin(set), std::end(set), BYTE{0});
  for (int code = 32; code <= 126; ++code) set[code] = 1;
  set[169] = 1;
}

// 0xRRGGBB as the font's colour value: alpha in the low byte, then blue, green, red.
DWORD font_colour(std::uint32_t rgb) {
  // The alpha is fixed at 255, so the text is opaque. 0x102030 becomes 0x102030FF: blue 0x30 moves
  // to bits 8 to 15, green 0x20 to bits 16 to 23 and red 0x10 to the top.
  return 0xFFu | ((rgb & 0xFFu) << 8) | (((rgb >> 8) & 0xFFu) << 16) | (((rgb >> 16) & 0xFFu) << 24);
}

}  // namespace

// Returns the pixel as 0xRRGGBB. The position is not checked and must lie inside the picture; with
// a width of 10, x 2 and y 1 give pixel 12, which starts at byte 36.
std::uint32_t TextPicture::pixel(LONG x, LONG y) const {
  const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                           static_cast<std::size_t>(x)) * 3;
  return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

// Returns no value when the font cannot be made. The margin is added on all four sides, and the
// text starts at (margin, margin).
std::optional<TextPicture> draw_glyph_text(std::string_view text, const GlyphTextStyle& style, LONG margin) {
  BYTE set[ZXR_CHARACTER_CODES];
  default_set(set);
  std::unique_ptr<ZxrFont, FontDeleter> font(new ZxrFont{});
  const HRESULT made = with_system_glyphs(style.face.c_str(), style.height, style.weight,
                                          [&](GlyphSource& glyphs, LONG ascent16) {
                                            return build_glyph_font(glyphs, style.height, ascent16,
                                                                    font_colour(style.colour),
                                                                    std::span<const BYTE, ZXR_CHARACTER_CODES>(set),
                                                                    *font);
                                          });
  if (made != 0) return std::nullopt;

  TextPicture picture;
  picture.width = measure_text(*font, text) + 2 * margin;
  // The font's bottom is held at 0 or more, so the height never drops below the two margins. A
  // bottom of 12 with a margin of 4 gives 20 rows.
  picture.height = std::max<LONG>(font->bottom, 0) + 2 * margin;
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3);
  // The background must be in place before the glyphs, because blending reads the destination. The
  // casts keep the low byte, so 0x102030 is stored as 0x30, 0x20, 0x10.
  for (std::size_t i = 0; i < picture.pixels.size(); i += 3) {
    picture.pixels[i] = static_cast<std::uint8_t>(style.background);
    picture.pixels[i + 1] = static_cast<std::uint8_t>(style.background >> 8);
    picture.pixels[i + 2] = static_cast<std::uint8_t>(style.background >> 16);
  }
  // This table belongs to the call and is freed on return, so the users of the shared blend table
  // are not affected.
  const std::unique_ptr<BlendTable> table = BlendTable::create();
  const LONG stride = picture.width * 3;
  lay_out_line(*font, text, margin, margin, DrawBounds{picture.width, picture.height}, [&](const GlyphPiece& piece) {
    for (LONG row = 0; row < piece.height; ++row) {
      // The row offset is counted in bytes and added before the cast, while sourceX is added after
      // it and so counts whole pixels. The cast holds for four-byte glyph pixels.
      const auto* source = reinterpret_cast<const Px32*>(piece.glyph->pixels +
                                                         static_cast<std::ptrdiff_t>(piece.sourceY + row) *
                                                             piece.stride) + piece.sourceX;
      // Same order as for the source: the row in bytes first, then piece.x in pixels of three
      // bytes.
      auto* destination = reinterpret_cast<Px24*>(picture.pixels.data() +
                                                  static_cast<std::ptrdiff_t>(piece.y + row) * stride) + piece.x;
      alpha_blit_row(*table, std::span<const Px32>(source, static_cast<std::size_t>(piece.width)),
                     std::span<Px24>(destination, static_cast<std::size_t>(piece.width)));
    }
  });
  return picture;
}

// Tries the positions from top to bottom and from left to right and returns the first match. A
// part larger than the whole in either direction leaves no position to try and gives no value.
std::optional<PictureSpot> find_picture(const TextPicture& whole, const TextPicture& part, int tolerance) {
  const auto matches_at = [&](LONG x, LONG y) {
    for (LONG row = 0; row < part.height; ++row) {
      const std::uint8_t* a = whole.pixels.data() + (static_cast<std::size_t>(y + row) * whole.width + x) * 3;
      const std::uint8_t* b = part.pixels.data() + static_cast<std::size_t>(row) * part.width * 3;
      for (LONG i = 0; i < part.width * 3; ++i) {
        // The difference is taken per colour byte, in int so that it can be negative. The
        // tolerance is inclusive: 0 asks for identical bytes, and 3 accepts 100 against 103 but
        // not 104.
        if (std::abs(int{a[i]} - int{b[i]}) > tolerance) return false;
      }
    }
    return true;
  };
  // The bound includes the position where the part touches the edge: a part 4 rows high in a
  // picture of 10 is tried at rows 0 to 6.
  for (LONG y = 0; y + part.height <= whole.height; ++y) {
    for (LONG x = 0; x + part.width <= whole.width; ++x) {
      if (matches_at(x, y)) return PictureSpot{x, y};
    }
  }
  return std::nullopt;
}

}  // namespace zxr::testing
