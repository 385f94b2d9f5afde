// The whole load of one picture onto a frame surface: read it (through the picture library, else
// the built-in JPEG decoder), place it, crop away what lies outside the frame, scale what is left
// and plot it with its border.
#include <cmath>

#include "base/diagnostics.h"
#include "display/surfaces.h"
#include "pictures/border_plot.h"
#include "pictures/jpeg_decoder.h"
#include "pictures/picture_library.h"
#include "pictures/placement.h"
#include "pictures/scaler.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

constexpr const char* kModule = "Images";

bool ReadPicture(RjvContainer* container, const char* name, Picture24& picture) {
  const HRESULT hr = container ? LoadRJV_JPEG(container, name, picture) : LoadPicFile(name, picture);
  if (hr == VIREO_E_NO_PICTURE_LIBRARY) {
    if (LoadJPEG(container, name, picture)) return true;
    ReportText("LoadJPEG failed to load Picture file", kModule, __LINE__);
    return false;
  }
  if (hr < 0) {
    Report(hr, kModule, __LINE__);
    ReportText(container ? "SimpleLoadPicFileSurface failed to LoadRJV_JPEG"
                         : "SimpleLoadPicFileSurface failed to load Picture file",
               kModule, __LINE__);
    return false;
  }
  return true;
}

}  // namespace

bool SimpleLoadPicFileSurface(IDirectDraw* directDraw, RjvContainer* container, const char* name,
                              const PicturePlacementRequest& request, IDirectDrawSurface** out) {
  *out = nullptr;
  Picture24 picture;
  if (!name || !ReadPicture(container, name, picture)) return false;

  const double factor = ResolveScaleFactor(request.scaleFactor, picture.width, picture.height);
  const PlacementRect destination = PlacePicture(picture.width, picture.height, factor, request.offScreen,
                                                 request.horizontal, request.vertical);
  const PlacementRect source{0, double(picture.width), 0, double(picture.height)};
  const PlacementRect screen{0, kFrameWidth, 0, kFrameHeight};
  PicturePlacement placement;
  PlacementRect clippedDestination, clippedSource;
  IntRect destinationPixels, sourcePixels;
  if (!placement.MapAndClipRects(clippedDestination, clippedSource, destination, source, nullptr, &screen) ||
      !placement.RoundRects(destinationPixels, sourcePixels, clippedDestination, clippedSource)) {
    FreePicture(picture);
    if (CreateColourSurfaceBgr(directDraw, request.backgroundColour, request.displayBitsPerPixel, out) < 0) {
      ReportText("SimpleLoadPicFileSurface failed.  Unable CreateDisplaySizedColoredSysSurfaceCOLORREF.", kModule,
                 __LINE__);
      return false;
    }
    return true;
  }
  const double scaleX = double(destinationPixels.width()) / sourcePixels.width();
  const double scaleY = double(destinationPixels.height()) / sourcePixels.height();
  if (!CropAndScale24(picture, &sourcePixels, scaleX, scaleY)) {
    ReportText("SimpleLoadPicFileSurface failed.  Unable to crop or scale image.", kModule, __LINE__);
    return false;
  }
  const bool plotted = BorderPlotSurface(directDraw, picture, destinationPixels.left, destinationPixels.top,
                                         request.backgroundColour, request.displayBitsPerPixel, out);
  FreePicture(picture);
  return plotted;
}

}  // namespace vireo
