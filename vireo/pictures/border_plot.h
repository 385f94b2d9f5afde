#pragma once
// A placed picture written into a new 640x480 system surface with the uncovered border in the
// background colour, and the whole load of a picture file or container stream onto such a surface.

#include <cstdint>
#include <optional>

#include "base/colour_kernels.h"
#include "display/surface_calls.h"

#include "pictures/picture_memory.h"
#include "win/ddraw.h"

namespace vireo {

class RjvContainer;

// Converts the 24-bit picture in place into the display's format (the picture's bits change)
// and plots it at x, y. The picture stays the caller's to free.
bool BorderPlotSurface(IDirectDraw* directDraw, Picture24& picture, int x, int y, std::uint32_t backgroundColour,
                       int displayBitsPerPixel, IDirectDrawSurface** out);

// A picture plotted onto a new frame surface of 15 or 16 bits row by row as a scaling pass makes
// its rows, so that it is never held at 24 bits: the border is filled first, then each row is
// dithered straight into its place with the dither the whole picture would give it.
class StreamedBorderPlot {
 public:
  StreamedBorderPlot() = default;
  // A plot never finished gives its surface up.
  ~StreamedBorderPlot();
  StreamedBorderPlot(const StreamedBorderPlot&) = delete;
  StreamedBorderPlot& operator=(const StreamedBorderPlot&) = delete;

  // The surface made and locked with its border, for a width x height picture at x, y; false
  // (nothing made, nothing said) at another depth, where the picture would not lie inside the
  // frame, or when the surface cannot be made or locked.
  bool Begin(IDirectDraw* directDraw, int x, int y, int width, int height, std::uint32_t backgroundColour,
             int displayBitsPerPixel);
  // Row `row` of the picture counted from its bottom, width x 3 bytes; every row comes once.
  void Row(int row, const std::uint8_t* pixels);
  // The surface with every row in place, unlocked; the caller owns it.
  IDirectDrawSurface* Finish();

 private:
  IDirectDrawSurface* surface_ = nullptr;
  SurfaceMemory memory_;
  std::uint8_t* bottomRow_ = nullptr;  // where the picture's first row in memory goes
  std::optional<DitheredRows> dither_;
};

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
