#pragma once
// A placed picture written into a new 640x480 system surface with the uncovered border in the
// background colour, and the whole load of a picture file or container stream onto such a surface.

#include <cstdint>

#include "pictures/picture_memory.h"
#include "win/ddraw.h"

namespace vireo {

class RjvContainer;

// Converts the 24-bit picture in place into the display's format (the picture's bits change)
// and plots it at x, y. The picture stays the caller's to free.
bool BorderPlotSurface(IDirectDraw* directDraw, Picture24& picture, int x, int y, std::uint32_t backgroundColour,
                       int displayBitsPerPixel, IDirectDrawSurface** out);

struct PicturePlacementRequest {
  bool offScreen = false;  // positions run from just outside one edge to just outside the other
  double horizontal = 0.5;
  double vertical = 0.5;
  double scaleFactor = 1;  // 0 fit, -1 fill
  std::uint32_t backgroundColour = 0;  // red in the low byte
  int displayBitsPerPixel = 16;
};

// Loads, places and plots one picture (a stream of `container` when given, else a file).
bool SimpleLoadPicFileSurface(IDirectDraw* directDraw, RjvContainer* container, const char* name,
                              const PicturePlacementRequest& request, IDirectDrawSurface** out);

}  // namespace vireo
