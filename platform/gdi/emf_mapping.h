// Where the coordinates of an enhanced metafile's records land on the device it is played
// into: the record's world transform, then its page mapping (mapping mode, window and viewport)
// onto the reference device the picture was made on, then the picture frame onto the
// rectangle the caller asked for. The player keeps the whole chain itself, so that the target
// DC draws in plain device pixels whatever modes the records choose.
#pragma once

#include "win/gdi.h"

namespace gdi::emf {

// x' = a x + c y + e, y' = b x + d y + f (the layout of XFORM).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  static Affine of(const XFORM& x) { return {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}; }
  // This transform applied after `first`.
  Affine after(const Affine& first) const;
  void apply(double x, double y, double& out_x, double& out_y) const {
    out_x = a * x + c * y + e;
    out_y = b * x + d * y + f;
  }
  // Lengths along x and y after the transform, for pen widths and font sizes.
  double x_scale() const;
  double y_scale() const;
  // No rotation or shear: rectangles stay rectangles.
  bool axis_aligned() const { return b == 0 && c == 0; }
  bool invertible() const;
};

struct PageState {
  int map_mode = MM_TEXT;
  POINT window_org{0, 0};
  SIZE window_ext{1, 1};
  POINT viewport_org{0, 0};
  SIZE viewport_ext{1, 1};
  Affine world;
};

class Mapping {
 public:
  // `reference_pixels_per_mm` gives the fixed mapping modes their scale; `frame` maps
  // reference pixels onto the target's device pixels.
  Mapping(double pixels_per_mm_x, double pixels_per_mm_y, const Affine& frame);

  PageState state;
  void set_map_mode(int mode);
  void set_window_ext(int x, int y);
  void set_viewport_ext(int x, int y);
  void set_world(const Affine& world) { state.world = world; }

  // Record coordinates to device pixels of the target.
  const Affine& to_device() const { return total_; }
  POINT device(double x, double y) const;
  // Reference-device pixels (as regions in records are given) to the target's pixels.
  POINT from_reference(double x, double y) const;
  // Recomputes the chain after the state changed.
  void update();

 private:
  void set_extent(SIZE& extent, int x, int y);
  void fix_isotropic();
  double ppmm_x_, ppmm_y_;
  Affine frame_;
  Affine total_;
};

}  // namespace gdi::emf
