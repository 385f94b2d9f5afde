// Channel planes to pixels and back: the stored planes of a merged picture or of one layer are
// unpacked row by row into a picture's pixel memory (CMYK through an interleaved buffer and a
// conversion), and a picture's pixels are split into planes, verbatim or packed, for saving.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "pixvert/formats/psd/psd_layout.h"
#include "pixvert/image.h"

namespace pixvert {

// Pixel memory: `height` rows `pitch` apart; the top row last when `bottomUp`.
struct PsdPixels {
  std::uint8_t* bits = nullptr;
  std::size_t pitch = 0;
  std::size_t width = 0;
  std::size_t height = 0;
  bool bottomUp = true;

  std::uint8_t* row(std::size_t fromTop) const {
    return bits + (bottomUp ? height - 1 - fromTop : fromTop) * pitch;
  }
};

// Places the decoded rows of each plane. Slot 0 .. colours - 1 are the colour planes, slot
// `colours` the transparency plane.
class PsdPlanePlacer {
 public:
  PsdPlanePlacer(const PsdPlanes& planes, const PsdPixels& picture);
  // False when the CMYK buffer cannot be had.
  bool prepare();
  // One row of one plane: `samples` holds width × bytes-per-sample bytes.
  void place(std::size_t slot, std::size_t fromTop, std::span<const std::uint8_t> samples);
  // CMYK: every pixel converted from the gathered planes into the picture.
  void finish();

 private:
  PsdPlanes planes_;
  PsdPixels picture_;
  std::vector<std::uint8_t> cmyk_;  // interleaved, planes.used() bytes a pixel, top row first
};

// Called after each decoded row of the last plane with the rows done; a failure stops decoding
// with its result.
using PsdRowProgress = std::function<HRESULT(std::size_t rowsDone)>;

// The merged picture's data: a compression word (0 or 1) and the planes of all `fileChannels`
// channels, of which the first planes.used() are decoded. E_FAIL for anything damaged.
HRESULT psd_decode_merged(PsdReader& in, const PsdPlanes& planes, std::size_t fileChannels,
                          PsdPlanePlacer& placer, std::size_t width, std::size_t height,
                          const PsdRowProgress& progress);

// One plane of a layer: its own compression word, packed-length table and rows, all inside
// `data`. E_FAIL for anything damaged or a plane that does not fill its bytes' rows exactly.
HRESULT psd_decode_layer_plane(std::span<const std::uint8_t> data, std::size_t slot, std::size_t bytesPerSample,
                               PsdPlanePlacer& placer, std::size_t width, std::size_t height);

// A picture to save: 1 (palette index), 3 or 4 bytes a pixel.
struct PsdSource {
  PsdPixels pixels;
  std::size_t channels = 3;
};

// Appends the planes of `source`: with `perPlaneHeaders` (layers) each plane has its own
// compression word and table of `height` packed lengths; otherwise (the merged picture) one word
// and one table for all. Each plane's length, its header included, goes to `lengths`; a failure
// of `progress` (called after each row of the last plane) stops with its result.
HRESULT psd_encode_planes(const PsdSource& source, std::uint16_t compression, bool perPlaneHeaders,
                          std::vector<std::uint8_t>& out, std::vector<std::uint32_t>& lengths,
                          const PsdRowProgress& progress = {});

}  // namespace pixvert
