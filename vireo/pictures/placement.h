#pragma once
// Where a picture lands in the 640x480 frame: the scale factor of fit and fill, the position,
// and the mapping of destination and source rectangles clipped to the frame and rounded to
// whole pixels.

#include <cstdint>

namespace vireo {

inline constexpr int kFrameWidth = 640;
inline constexpr int kFrameHeight = 480;

// Edges in the order left, right, top, bottom.
struct PlacementRect {
  double x0 = 0;
  double x1 = 0;
  double y0 = 0;
  double y1 = 0;
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
};

struct IntRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
};

// A factor within 0.01 of 0 fits the whole picture into the frame, within 0.01 of -1 fills the
// frame with it; any other factor is used as it is.
double ResolveScaleFactor(double factor, int width, int height);

// The destination rectangle of a picture scaled by `factor`. Centred positioning puts the picture
// at fractions of the room left over (0 left/top, 1 right/bottom); off-screen positioning runs
// from just outside the left/top edge (0) to just outside the right/bottom edge (1).
PlacementRect PlacePicture(int width, int height, double factor, bool offScreen, double horizontal,
                           double vertical);

class PicturePlacement {
 public:
  virtual ~PicturePlacement() = default;

  // Clips the pair to the clips given (either may be null), moving the other rectangle's edge by
  // the same amount in its own scale. 1 when something is left to draw, else 0.
  virtual int MapAndClipRects(PlacementRect& outDestination, PlacementRect& outSource,
                              const PlacementRect& destination, const PlacementRect& source,
                              const PlacementRect* sourceClip, const PlacementRect* destinationClip) const;

  // Whole pixels inside the double rectangles; an unscaled pair is cut to one size so that the
  // copy is one to one. 1 when both are non-empty, else 0.
  virtual int RoundRects(IntRect& outDestination, IntRect& outSource, const PlacementRect& destination,
                         const PlacementRect& source) const;
};

}  // namespace vireo
