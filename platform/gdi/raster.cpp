/*
 * Turns brushes into device pixel values and writes spans of them through a DC's clip. A Painter
 * takes the DC's surface and clip once, at construction, and later spans use those copies. A shape
 * hands it rows in device coordinates; clipped() cuts them to the clip, charges the drawing budget
 * and passes on buffer coordinates, where the raster operation is mixed into the pixels.
 * BrushPaint holds its values already converted to the surface's format, so it must be built for
 * the format of the Painter that draws with it.
 */
#include "gdi/raster.h"

namespace norv::gdi {
namespace {

// Rows of the six hatch patterns, top to bottom; bit 7 is the leftmost pixel.
constexpr std::uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal (top-left down)
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

}  // namespace

std::uint32_t colour_bits(const PixelFormat& format) {
  switch (format.bits_per_pixel) {
    case 32: return format.red_mask | format.green_mask | format.blue_mask;
    case 24: return 0x00FFFFFF;
    case 16: return 0xFFFF;
    // Shallower formats use all their bits: 8 bits per pixel give 0xFF, 1 bit gives 1.
    default: return (1u << format.bits_per_pixel) - 1;
  }
}

// A missing or BS_NULL brush leaves the object null, and it then draws nothing. Colours are
// resolved here, so later changes to the DC's colours or brush origin do not reach an existing
// BrushPaint.
BrushPaint::BrushPaint(const DeviceContext& dc, const Brush* brush, const PixelFormat& format) {
  if (!brush || brush->style == BS_NULL) return;
  null_ = false;
  origin_ = dc.state.brush_org;
  if (brush->style == BS_SOLID) {
    value_ = rgb_to_pixel(format, dc.resolve(brush->colour));
    return;
  }
  solid_ = false;
  if (brush->style == BS_HATCHED) {
    width_ = height_ = 8;
    std::uint32_t fore = rgb_to_pixel(format, dc.resolve(brush->colour));
    std::uint32_t back = rgb_to_pixel(format, dc.resolve(dc.state.bk_colour));
    bool opaque_back = dc.state.bk_mode == OPAQUE;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Column x is bit 7 - x: row 1 of the forward diagonal is 0x40, and shifting it by 6 at x
        // = 1 gives 1, so that pixel takes the hatch colour.
        bool on = (kHatches[brush->hatch][y] >> (7 - x)) & 1;
        values_.push_back(on ? fore : back);
        opaque_.push_back(on || opaque_back);
        opaque_masks_.push_back(on || opaque_back ? ~std::uint32_t{0} : 0);
      }
    }
    return;
  }
  // Pattern: a monochrome pattern takes the DC's text and background colours.
  const Bitmap& pattern = *brush->pattern;
  PixelBuffer src = pattern.pixels();
  width_ = pattern.width;
  height_ = pattern.height;
  // An empty pattern becomes a null brush, since wrap() would otherwise divide by a zero width or
  // height.
  if (width_ <= 0 || height_ <= 0) {
    null_ = true;
    return;
  }
  // A one-bit DIB section is not treated as monochrome: it goes through its own format's colours
  // like deeper patterns. Otherwise set bits take the background colour and clear bits the text
  // colour.
  bool mono = pattern.format.bits_per_pixel == 1 && !pattern.dib_section;
  std::uint32_t fore = rgb_to_pixel(format, dc.resolve(dc.state.text_colour));
  std::uint32_t back = rgb_to_pixel(format, dc.resolve(dc.state.bk_colour));
  ColourMatcher match(format);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      std::uint32_t v = src.get(x, y);
      values_.push_back(mono ? (v ? back : fore) : match(pixel_to_rgb(pattern.format, v)));
      opaque_.push_back(1);
    }
  }
  opaque_masks_.assign(opaque_.size(), ~std::uint32_t{0});
}

bool BrushPaint::at(int x, int y, std::uint32_t& value) const {
  if (null_) return false;
  if (solid_) {
    value = value_;
    return true;
  }
  // The pattern repeats from the brush origin in both directions: with origin x 3 and width 8,
  // device x 1 is -2 from the origin and wraps to column 6.
  std::size_t i = static_cast<std::size_t>(wrap(y - origin_.y, height_) * width_ + wrap(x - origin_.x, width_));
  value = values_[i];
  return opaque_[i] != 0;
}

Painter::Painter(DeviceContext& dc) : dc_(dc), surface_(dc.surface()) {
  if (surface_.pixels.valid()) {
    clip_ = dc.effective_clip(surface_);
    // With colour masks covering 0x00FFFFFF, a 32-bit surface gets 0xFF000000 here. Formats below
    // 32 bits have no spare bits to preserve, so their mask is zero.
    keep_mask_ = ~colour_bits(*surface_.pixels.format);
    if (surface_.pixels.format->bits_per_pixel < 32) keep_mask_ = 0;
  }
}

std::uint32_t Painter::pixel_of(COLORREF colour) const {
  return rgb_to_pixel(format(), dc_.resolve(colour));
}

void Painter::solid_span(int y, int x0, int x1, std::uint32_t value, int rop2) {
  // Leaving before clipped() means an operation that changes nothing costs no budget either.
  if (rop2 == R2_NOP) return;
  const Rop2 mix(rop2);
  const std::uint32_t keep = keep_mask_;
  clipped(y, x0, x1, [&](int by, int a, int b) {
    if (rop2 == R2_COPYPEN) {
      surface_.pixels.fill_span(by, a, b, value);
      return;
    }
    surface_.pixels.transform_span(by, a, b, [&](int, std::uint32_t d) { return (mix(value, d) & ~keep) | (d & keep); });
  });
}

void Painter::brush_span(int y, int x0, int x1, const BrushPaint& brush, int rop2) {
  if (brush.is_null() || rop2 == R2_NOP) return;
  std::uint32_t solid = 0;
  if (brush.solid(solid)) {
    // A solid brush copied onto a surface that keeps no bits of its own fills whole spans.
    if (rop2 == R2_COPYPEN && keep_mask_ == 0) return solid_span(y, x0, x1, solid, rop2);
    const std::uint32_t keep = keep_mask_;
    const Rop2 mix(rop2);
    return clipped(y, x0, x1, [&](int by, int a, int b) {
      surface_.pixels.transform_span(by, a, b, [&](int, std::uint32_t d) { return (mix(solid, d) & ~keep) | (d & keep); });
    });
  }
  // A pattern, one period of its row at a time; its transparent pixels keep the destination.
  const Rop2 mix(rop2);
  const std::uint32_t keep = keep_mask_;
  clipped(y, x0, x1, [&](int by, int a, int b) {
    // The row y is still the device row, but a is a buffer column, so the surface origin is taken
    // off again before the pattern is looked up.
    BrushPaint::PatternRow pattern = brush.pattern_row(y, a - surface_.origin.x);
    for (int x = a; x < b;) {
      // Each run stops at the pattern's right edge. With width 8, column 5 and x = 10, the first
      // run is 10 to 13 with shift -5, reading columns 5 to 7; the next starts at 13 from column
      // 0.
      const int end = std::min(b, x + pattern.width - pattern.column);
      const int shift = pattern.column - x;  // from buffer column to pattern column
      surface_.pixels.transform_span(by, x, end, [&](int at, std::uint32_t d) {
        const std::uint32_t drawn = (mix(pattern.values[at + shift], d) & ~keep) | (d & keep);
        const std::uint32_t opaque = pattern.opaque[at + shift];
        return (drawn & opaque) | (d & ~opaque);
      });
      x = end;
      pattern.column = 0;
    }
  });
}

void Painter::pixel(int x, int y, std::uint32_t value, int rop2) { solid_span(y, x, x + 1, value, rop2); }

}  // namespace norv::gdi
