// The rasteriser's common ground: raster operations on device pixel values, brushes realised
// for a surface, and the Painter that clips spans to a DC's region and writes them.
#pragma once

#include <cstdint>
#include <vector>

#include "gdi/dc.h"

namespace norv::gdi {

// The bits of a pixel value that carry colour (32-bit pixels keep their top byte).
std::uint32_t colour_bits(const PixelFormat& format);

// Ternary raster operation (the ROP's index byte) on pattern, source and destination values.
inline std::uint32_t apply_rop3(std::uint8_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  std::uint32_t out = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(rop & (1u << i))) continue;
    out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return out;
}

// A binary raster operation (R2_*) as bit masks: bit (2 * pen + destination) of the mode's table
// is the result for those two bits, so the operation takes no decision per pixel.
class Rop2 {
 public:
  explicit Rop2(int mode) {
    const unsigned table = static_cast<unsigned>(mode - 1);
    auto all = [](unsigned bit) { return bit != 0 ? ~std::uint32_t{0} : std::uint32_t{0}; };
    t0_ = all(table & 1);
    t1_ = all(table & 2);
    t2_ = all(table & 4);
    t3_ = all(table & 8);
  }
  std::uint32_t operator()(std::uint32_t pen, std::uint32_t d) const {
    const std::uint32_t where_set = (pen & t3_) | (~pen & t1_);
    const std::uint32_t where_clear = (pen & t2_) | (~pen & t0_);
    return (d & where_set) | (~d & where_clear);
  }

 private:
  std::uint32_t t0_, t1_, t2_, t3_;
};

inline std::uint32_t apply_rop2(int mode, std::uint32_t pen, std::uint32_t d) { return Rop2(mode)(pen, d); }

// A brush turned into device pixel values for one surface.
class BrushPaint {
 public:
  BrushPaint() = default;
  BrushPaint(const DeviceContext& dc, const Brush* brush, const PixelFormat& format);
  bool is_null() const { return null_; }
  // Whether the brush is one value everywhere, and that value.
  bool solid(std::uint32_t& value) const {
    value = value_;
    return !null_ && solid_;
  }
  // The brush's value at device point (x, y); false where a hatch leaves the background
  // transparent.
  bool at(int x, int y, std::uint32_t& value) const;
  // A pattern's row y: its values, which of them are opaque (all bits set) or not (none), its
  // width, and where device column x falls in it. Patterns only, not solid brushes.
  struct PatternRow {
    const std::uint32_t* values;
    const std::uint32_t* opaque;
    int width;
    int column;
  };
  PatternRow pattern_row(int y, int x) const {
    const std::size_t row = static_cast<std::size_t>(wrap(y - origin_.y, height_)) * static_cast<std::size_t>(width_);
    return {values_.data() + row, opaque_masks_.data() + row, width_, wrap(x - origin_.x, width_)};
  }

 private:
  static int wrap(int v, int n) {
    const int m = v % n;
    return m < 0 ? m + n : m;
  }

  bool null_ = true;
  bool solid_ = true;
  std::uint32_t value_ = 0;
  int width_ = 0;
  int height_ = 0;
  POINT origin_{0, 0};
  std::vector<std::uint32_t> values_;
  std::vector<std::uint8_t> opaque_;
  std::vector<std::uint32_t> opaque_masks_;  // opaque_ as masks
};

// The pixels a polygon fills (pixel centres, ALTERNATE or WINDING), within `bounds`.
Region polygon_region(const std::vector<POINT>& points, int mode, const RECT& bounds);

class Painter {
 public:
  explicit Painter(DeviceContext& dc);
  bool ready() const { return surface_.pixels.valid() && !clip_.empty(); }
  const PixelBuffer& pixels() const { return surface_.pixels; }
  const PixelFormat& format() const { return *surface_.pixels.format; }
  const Region& clip() const { return clip_; }
  // Device rows and columns that drawing can reach at all: shapes loop over no more than these.
  RECT reach() const { return clip_.bounds(); }
  POINT origin() const { return surface_.origin; }
  // Says that the drawing writes only within `device_rect` (see Surface::written).
  void wrote_within(const RECT& device_rect) const { surface_.wrote_within(device_rect); }
  DeviceContext& dc() { return dc_; }

  // Device pixel value of a colour reference for this surface.
  std::uint32_t pixel_of(COLORREF colour) const;

  // The DC's drawing budget: every span costs one unit and a unit per pixel it writes, and work
  // a shape does besides (scanning its edges) is charged by the shape. Once it is spent, spans
  // write nothing and shapes stop walking their rows.
  bool spent() const { return dc_.budget.spent(); }
  void charge(long long units) const { dc_.budget.charge(units); }

  // Calls f(y, x0, x1) for each part of device span [x0, x1) of row y inside the clip,
  // with coordinates already in buffer space.
  template <class F>
  void clipped(int y, int x0, int x1, F&& f) const {
    if (spent()) return;
    charge(1);
    clip_.for_each_span(y, [&](LONG l, LONG r) {
      int a = std::max<int>(x0, l), b = std::min<int>(x1, r);
      if (a >= b) return;
      charge(b - a);
      f(y + surface_.origin.y, a + surface_.origin.x, b + surface_.origin.x);
    });
  }

  void solid_span(int y, int x0, int x1, std::uint32_t value, int rop2);
  void brush_span(int y, int x0, int x1, const BrushPaint& brush, int rop2);
  void pixel(int x, int y, std::uint32_t value, int rop2);

 private:
  DeviceContext& dc_;
  Surface surface_;
  Region clip_;
  std::uint32_t keep_mask_ = 0;
};

}  // namespace norv::gdi
