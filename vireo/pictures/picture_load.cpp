// The whole load of one picture onto a frame surface: read it (through the picture library, else
// the built-in JPEG decoder), place it, crop away what lies outside the frame, scale what is left
// and plot it with its border. The library's row load and the built-in decoder make the halving
// passes of a large reduction while they decode, so that the whole picture is never held.
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/diagnostics.h"
#include "display/surfaces.h"
#include "pictures/border_plot.h"
#include "pictures/halving_sink.h"
#include "pictures/jpeg_decoder.h"
#include "pictures/picture_library.h"
#include "pictures/placement.h"
#include "pictures/scaler.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

constexpr const char* kModule = "Images";

// Where a width x height picture goes in the frame.
struct FramePlan {
  bool visible = false;  // false: the picture lies entirely outside the frame
  IntRect destination, source;
  double scaleX = 1, scaleY = 1;
  // The size the source rectangle is scaled to; none when it is used as it is or that size is
  // out of range (which the scaling reports).
  std::optional<PictureSize> scaled;
};

FramePlan PlanFrame(int width, int height, const PicturePlacementRequest& request) {
  FramePlan plan;
  const double factor = ResolveScaleFactor(request.scaleFactor, width, height);
  const PlacementRect destination =
      PlacePicture(width, height, factor, request.offScreen, request.horizontal, request.vertical);
  const PlacementRect source{0, double(width), 0, double(height)};
  const PlacementRect screen{0, kFrameWidth, 0, kFrameHeight};
  PicturePlacement placement;
  PlacementRect clippedDestination, clippedSource;
  plan.visible = placement.MapAndClipRects(clippedDestination, clippedSource, destination, source, nullptr, &screen) &&
                 placement.RoundRects(plan.destination, plan.source, clippedDestination, clippedSource);
  if (!plan.visible) return plan;
  plan.scaleX = double(plan.destination.width()) / plan.source.width();
  plan.scaleY = double(plan.destination.height()) / plan.source.height();
  const bool unscaled = plan.scaleX > 0.9999 && plan.scaleX < 1.0001 && plan.scaleY > 0.9999 && plan.scaleY < 1.0001;
  const double newWidth = std::nearbyint(plan.source.width() * plan.scaleX);
  const double newHeight = std::nearbyint(plan.source.height() * plan.scaleY);
  if (!unscaled && newWidth >= 1 && newWidth <= kMaxPictureSide && newHeight >= 1 && newHeight <= kMaxPictureSide)
    plan.scaled = PictureSize{int(newWidth), int(newHeight)};
  return plan;
}

// Rows of a picture going onto the frame: the picture whole, or, when its scaling starts with a
// halving pass, the shown part after its halving passes and, where it can, its final pass.
HalvingSink::Planner FramePlanner(const PicturePlacementRequest& request) {
  return [&request](int w, int h) -> std::optional<HalvingSink::Halving> {
    const FramePlan plan = PlanFrame(w, h, request);
    if (!plan.visible || !plan.scaled) return std::nullopt;
    std::vector<PictureSize> passes =
        HalvingPasses(plan.source.width(), plan.source.height(), plan.scaled->width, plan.scaled->height);
    if (passes.empty()) return std::nullopt;
    return HalvingSink::Halving{plan.source, std::move(passes), plan.scaled};
  };
}

// The final pass's rows plotted straight onto the frame's surface, where the display's depth
// allows: the scaled picture is then never made at 24 bits.
class FramePlot final : public HalvingSink::FinalRows {
 public:
  FramePlot(IDirectDraw* directDraw, const PicturePlacementRequest& request)
      : directDraw_(directDraw), request_(request) {}

  bool Accept(int fileWidth, int fileHeight, int width, int height) override {
    const FramePlan plan = PlanFrame(fileWidth, fileHeight, request_);
    return plan.visible && plan.destination.width() == width && plan.destination.height() == height &&
           plot_.Begin(directDraw_, plan.destination.left, plan.destination.top, width, height,
                       request_.backgroundColour, request_.displayBitsPerPixel);
  }
  void Row(int row, const std::uint8_t* pixels) override { plot_.Row(row, pixels); }
  IDirectDrawSurface* Finish() { return plot_.Finish(); }

 private:
  IDirectDraw* directDraw_;
  const PicturePlacementRequest& request_;
  StreamedBorderPlot plot_;
};

// What a read made of the picture: the file's picture whole, the shown part after its halving
// passes, that part already scaled to its size on the frame, or that scaled part plotted.
enum class ReadStage { kWhole, kHalved, kScaled, kPlotted };

// What the sink made of a decoded picture; `width` and `height` are the file's.
void TakeFromSink(HalvingSink& sink, Picture24& picture, ReadStage& stage, int& width, int& height) {
  picture = sink.Take();
  stage = sink.handedOn() ? ReadStage::kPlotted
          : sink.scaled() ? ReadStage::kScaled
          : sink.halved() ? ReadStage::kHalved
                          : ReadStage::kWhole;
  width = sink.width();
  height = sink.height();
}

// The built-in decoder's load, whole, halved, scaled or plotted (`stage`) as FramePlanner decides.
bool DecodeForFrame(RjvContainer* container, const char* name, const PicturePlacementRequest& request,
                    FramePlot& plot, Picture24& picture, ReadStage& stage, int& width, int& height) {
  const std::unique_ptr<JpegInput> input = container ? OpenJpegStream(*container, name) : OpenJpegFile(name);
  HalvingSink sink(FramePlanner(request), &plot);
  if (!input || !DecodeJpegRows(*input, sink)) return false;
  TakeFromSink(sink, picture, stage, width, height);
  return true;
}

bool ReadPicture(RjvContainer* container, const char* name, const PicturePlacementRequest& request,
                 FramePlot& plot, Picture24& picture, ReadStage& stage, int& width, int& height) {
  stage = ReadStage::kWhole;
  // A file the library gives by rows is halved as it comes, like the built-in decoder's.
  HalvingSink sink(FramePlanner(request), &plot);
  bool byRows = false;
  const HRESULT hr =
      container ? LoadRJV_JPEG(container, name, picture) : LoadPicFileByRows(name, sink, byRows, picture);
  if (hr == VIREO_E_NO_PICTURE_LIBRARY) {
    if (DecodeForFrame(container, name, request, plot, picture, stage, width, height)) return true;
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
  if (byRows) {
    TakeFromSink(sink, picture, stage, width, height);
    return true;
  }
  width = picture.width;
  height = picture.height;
  return true;
}

}  // namespace

bool SimpleLoadPicFileSurface(IDirectDraw* directDraw, RjvContainer* container, const char* name,
                              const PicturePlacementRequest& request, IDirectDrawSurface** out) {
  *out = nullptr;
  Picture24 picture;
  ReadStage stage = ReadStage::kWhole;
  int width = 0, height = 0;
  FramePlot plot(directDraw, request);
  if (!name || !ReadPicture(container, name, request, plot, picture, stage, width, height)) return false;
  if (stage == ReadStage::kPlotted) {
    *out = plot.Finish();
    return true;
  }

  const FramePlan plan = PlanFrame(width, height, request);
  if (!plan.visible) {
    FreePicture(picture);
    if (CreateColourSurfaceBgr(directDraw, request.backgroundColour, request.displayBitsPerPixel, out) < 0) {
      ReportText("SimpleLoadPicFileSurface failed.  Unable CreateDisplaySizedColoredSysSurfaceCOLORREF.", kModule,
                 __LINE__);
      return false;
    }
    return true;
  }
  // A halved picture is the source rectangle after its halving passes: the final pass makes the
  // same bytes from it as from the whole picture, whether it ran as the rows came or runs now.
  const bool scaled = stage == ReadStage::kScaled   ? true
                      : stage == ReadStage::kHalved ? ScalePicture24(picture, plan.scaled->width, plan.scaled->height)
                                                    : CropAndScale24(picture, &plan.source, plan.scaleX, plan.scaleY);
  if (!scaled) {
    ReportText("SimpleLoadPicFileSurface failed.  Unable to crop or scale image.", kModule, __LINE__);
    return false;
  }
  const bool plotted = BorderPlotSurface(directDraw, picture, plan.destination.left, plan.destination.top,
                                         request.backgroundColour, request.displayBitsPerPixel, out);
  FreePicture(picture);
  return plotted;
}

}  // namespace vireo
