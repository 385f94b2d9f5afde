/*
 * Builds the single affine transform that takes record coordinates to target pixels and keeps it
 * in step with the page state. The setters change the mode or an extent, adjust the viewport when
 * the mode is isotropic, and then call update(), which multiplies world, page and frame into
 * total_ for device() to use. Code that writes `state` or calls set_world() directly must call
 * update() itself, or points keep landing by the old chain.
 */
#include "gdi/emf_mapping.h"

#include <algorithm>
#include <cmath>

namespace gdi::emf {
namespace {

// Coordinates beyond this are clamped before they become integers.
constexpr double kFar = 1 << 28;

LONG to_long(double v) {
  // Clamping passes a NaN through and lround has no defined result for one, so it has to be caught
  // first.
  if (!(v == v)) return 0;  // NaN from a degenerate transform
  return static_cast<LONG>(std::lround(std::clamp(v, -kFar, kFar)));
}

// Logical units per millimetre of the fixed mapping modes.
double units_per_mm(int mode) {
  switch (mode) {
    case MM_LOMETRIC: return 10.0;
    case MM_HIMETRIC: return 100.0;
    case MM_LOENGLISH: return 100.0 / 25.4;
    case MM_HIENGLISH: return 1000.0 / 25.4;
    case MM_TWIPS: return 1440.0 / 25.4;
    default: return 0;
  }
}

}  // namespace

// Multiplies out this(first(p)), so order matters: a scale by 2 after a shift of 5 has e = 2 * 5 =
// 10, while the shift after the scale has e = 5.
Affine Affine::after(const Affine& first) const {
  return {a * first.a + c * first.b,       b * first.a + d * first.b,
          a * first.c + c * first.d,       b * first.c + d * first.d,
          a * first.e + c * first.f + e,   b * first.e + d * first.f + f};
}

double Affine::x_scale() const { return std::hypot(a, b); }
double Affine::y_scale() const { return std::hypot(c, d); }

bool Affine::invertible() const {
  double det = a * d - b * c;
  return std::isfinite(det) && det != 0 && std::isfinite(e) && std::isfinite(f);
}

Mapping::Mapping(double pixels_per_mm_x, double pixels_per_mm_y, const Affine& frame)
    : ppmm_x_(pixels_per_mm_x), ppmm_y_(pixels_per_mm_y), frame_(frame) {
  update();
}

void Mapping::set_map_mode(int mode) {
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return;
  state.map_mode = mode;
  if (mode == MM_TEXT) {
    state.window_ext = {1, 1};
    state.viewport_ext = {1, 1};
  } else if (mode != MM_ANISOTROPIC) {
    // Fixed modes and the isotropic one start from the reference device's scale, y growing
    // upwards; the anisotropic mode keeps the extents it finds.
    double upmm = mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC ? 10.0 : units_per_mm(mode);
    // The factor 1000 keeps fractions through the rounding: MM_LOMETRIC at 3.78 pixels per
    // millimetre becomes 10000 units over 3780 pixels, or 0.378 pixels a unit.
    state.window_ext = {to_long(upmm * 1000), to_long(upmm * 1000)};
    state.viewport_ext = {to_long(ppmm_x_ * 1000), -to_long(ppmm_y_ * 1000)};
    if (state.viewport_ext.cx == 0) state.viewport_ext.cx = 1;
    if (state.viewport_ext.cy == 0) state.viewport_ext.cy = -1;
  }
  update();
}

void Mapping::set_window_ext(int x, int y) { set_extent(state.window_ext, x, y); }
void Mapping::set_viewport_ext(int x, int y) { set_extent(state.viewport_ext, x, y); }

void Mapping::set_extent(SIZE& extent, int x, int y) {
  // Extents only count in the scalable modes, and never as zero.
  bool scalable = state.map_mode == MM_ISOTROPIC || state.map_mode == MM_ANISOTROPIC;
  if (!scalable || x == 0 || y == 0) return;
  extent = {x, y};
  fix_isotropic();
  update();
}

void Mapping::fix_isotropic() {
  PageState& st = state;
  if (st.map_mode != MM_ISOTROPIC) return;
  double xs = std::abs(static_cast<double>(st.viewport_ext.cx) / st.window_ext.cx);
  double ys = std::abs(static_cast<double>(st.viewport_ext.cy) / st.window_ext.cy);
  auto sign = [](LONG v) { return v < 0 ? -1 : 1; };
  // The axis with the larger scale gives way and keeps its sign: window 100 by 100 with viewport
  // 200 by 400 has scales 2 and 4, so cy becomes 2 * 100 = 200.
  if (xs < ys) {
    st.viewport_ext.cy = sign(st.viewport_ext.cy) * std::max<LONG>(1, to_long(xs * std::abs(st.window_ext.cy)));
  } else if (ys < xs) {
    st.viewport_ext.cx = sign(st.viewport_ext.cx) * std::max<LONG>(1, to_long(ys * std::abs(st.window_ext.cx)));
  }
}

void Mapping::update() {
  const PageState& st = state;
  double sx = static_cast<double>(st.viewport_ext.cx) / st.window_ext.cx;
  double sy = static_cast<double>(st.viewport_ext.cy) / st.window_ext.cy;
  // This is (x - window_org) * sx + viewport_org with the constants folded: origins 100 and 10 at
  // scale 2 give 10 - 200 = -190, so x = 100 lands on 10.
  Affine page{sx, 0, 0, sy, st.viewport_org.x - st.window_org.x * sx, st.viewport_org.y - st.window_org.y * sy};
  total_ = frame_.after(page.after(st.world));
}

POINT Mapping::device(double x, double y) const {
  double dx, dy;
  total_.apply(x, y, dx, dy);
  return {to_long(dx), to_long(dy)};
}

POINT Mapping::from_reference(double x, double y) const {
  double dx, dy;
  frame_.apply(x, y, dx, dy);
  return {to_long(dx), to_long(dy)};
}

}  // namespace gdi::emf
