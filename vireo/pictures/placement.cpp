/*
 * Works out where a picture lands in the frame and which part of it shows. The steps run in order:
 * the factor is resolved, the picture is placed in doubles, the destination and source rectangles
 * are clipped together, and only then are both rounded to whole pixels. Rounding last keeps the
 * clipping exact. Both rectangle steps return 0 when nothing is left, and then leave their outputs
 * unwritten.
 */
#include "pictures/placement.h"

#include <algorithm>
#include <cmath>

namespace vireo {

double ResolveScaleFactor(double factor, int width, int height) {
  // Compared as whole products so that an exactly 4:3 picture fits and fills alike.
  const bool wider = std::uint64_t(std::uint32_t(width)) * kFrameHeight >
                     std::uint64_t(std::uint32_t(height)) * kFrameWidth;
  // An 800x480 picture is wider than 4:3: fitting takes 640 / 800 = 0.8, filling takes 480 / 480 =
  // 1 and lets the sides overhang.
  if (std::fabs(factor) < 0.01) return wider ? double(kFrameWidth) / width : double(kFrameHeight) / height;
  if (std::fabs(factor + 1) < 0.01) return wider ? double(kFrameHeight) / height : double(kFrameWidth) / width;
  return factor;
}

PlacementRect PlacePicture(int width, int height, double factor, bool offScreen, double horizontal,
                           double vertical) {
  const double w = factor * width;
  const double h = factor * height;
  double x = 0;
  double y = 0;
  if (offScreen) {
    x = horizontal * (w + kFrameWidth) - w;
    y = vertical * (h + kFrameHeight) - h;
  } else {
    // The room left over is negative for a picture larger than the frame: 1000 wide at 0.5 starts
    // at -180 and overhangs both sides alike.
    x = horizontal * (kFrameWidth - w);
    y = vertical * (kFrameHeight - h);
  }
  return PlacementRect{x, x + w, y, y + h};
}

int PicturePlacement::MapAndClipRects(PlacementRect& outDestination, PlacementRect& outSource,
                                      const PlacementRect& destination, const PlacementRect& source,
                                      const PlacementRect* sourceClip,
                                      const PlacementRect* destinationClip) const {
  if (source.width() == 0 || source.height() == 0) return 0;
  const double scaleX = destination.width() / source.width();
  const double scaleY = destination.height() / source.height();
  // The clipping below divides by these scales, so a zero or non-finite one ends here.
  if (scaleX == 0 || scaleY == 0 || !std::isfinite(scaleX) || !std::isfinite(scaleY)) return 0;
  PlacementRect d = destination;
  PlacementRect s = source;
  if (sourceClip) {
    if (s.x0 < sourceClip->x0) { d.x0 += (sourceClip->x0 - s.x0) * scaleX; s.x0 = sourceClip->x0; }
    if (s.y0 < sourceClip->y0) { d.y0 += (sourceClip->y0 - s.y0) * scaleY; s.y0 = sourceClip->y0; }
    if (s.x1 > sourceClip->x1) { d.x1 -= (s.x1 - sourceClip->x1) * scaleX; s.x1 = sourceClip->x1; }
    if (s.y1 > sourceClip->y1) { d.y1 -= (s.y1 - sourceClip->y1) * scaleY; s.y1 = sourceClip->y1; }
    if (s.x1 <= s.x0 || s.y1 <= s.y0) return 0;
  }
  if (destinationClip) {
    // The source edge moves first, while the old destination edge is still there to measure from.
    // At scale 2, a destination of -180 to 820 over a source of 0 to 500 becomes 0 to 640 over 90
    // to 410.
    if (d.x0 < destinationClip->x0) { s.x0 += (destinationClip->x0 - d.x0) / scaleX; d.x0 = destinationClip->x0; }
    if (d.y0 < destinationClip->y0) { s.y0 += (destinationClip->y0 - d.y0) / scaleY; d.y0 = destinationClip->y0; }
    if (d.x1 > destinationClip->x1) { s.x1 -= (d.x1 - destinationClip->x1) / scaleX; d.x1 = destinationClip->x1; }
    if (d.y1 > destinationClip->y1) { s.y1 -= (d.y1 - destinationClip->y1) / scaleY; d.y1 = destinationClip->y1; }
  }
  // A picture wholly outside has its edges crossed by the clipping: 700 to 900 becomes 700 to 640.
  // One that only touches the frame's edge counts as outside too.
  if (d.x1 <= d.x0 || d.y1 <= d.y0) return 0;
  outDestination = d;
  outSource = s;
  return 1;
}

namespace {

// Whole pixels wholly inside: left and top rounded up, right and bottom down. Values far outside
// the 32-bit range are held at its ends so the conversion stays defined.
std::int32_t ToInt(double v) { return std::int32_t(std::clamp(v, -2.0e9, 2.0e9)); }

IntRect Inner(const PlacementRect& r) {
  return IntRect{ToInt(std::ceil(r.x0)), ToInt(std::ceil(r.y0)), ToInt(std::floor(r.x1)), ToInt(std::floor(r.y1))};
}

}  // namespace

int PicturePlacement::RoundRects(IntRect& outDestination, IntRect& outSource, const PlacementRect& destination,
                                 const PlacementRect& source) const {
  IntRect d = Inner(destination);
  IntRect s = Inner(source);
  // A sliver that covers no whole pixel rounds to an empty or negative size and is not drawn.
  if (d.width() <= 0 || d.height() <= 0 || s.width() <= 0 || s.height() <= 0) return 0;
  // At equal sizes a fractional position can still round the two differently: 270.5 to 370.5 gives
  // 99 pixels, its source 0 to 100 gives 100. Cutting both to 99 keeps the ratio at exactly 1, so
  // the caller does not resample.
  if (std::fabs(destination.width() - source.width()) < 0.001 &&
      std::fabs(destination.height() - source.height()) < 0.001) {
    const std::int32_t w = std::min(d.width(), s.width());
    const std::int32_t h = std::min(d.height(), s.height());
    d.right = d.left + w;
    s.right = s.left + w;
    d.bottom = d.top + h;
    s.bottom = s.top + h;
  }
  outDestination = d;
  outSource = s;
  return 1;
}

}  // namespace vireo
