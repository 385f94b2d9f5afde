// The composite line decoder: after a snap of one or two fields the store holds each line's raw
// composite samples, which this turns into luma (plane A) and the two interleaved
// colour-difference components (plane B) in place. An adaptive comb over the lines two field
// lines above and below parts chroma from luma, the chroma is demodulated against the burst
// tracked per field, and the luma is resampled by the line's sub-sample timing. A two-field snap
// that stopped after its first field gets the missing lines interpolated.
#pragma once

#include <array>
#include <functional>

#include "acquire/burst_tracker.h"
#include "acquire/line_filters.h"
#include "acquire/negative_colour.h"
#include "frame/raw_frame.h"

namespace fotrixp {

struct CompositeFrame {
  int line_length = 1135;   // the transport's, in samples
  int sync_level = 0;       // from the sync calibration
  int sync_variant = 1;
  int passes = 2;           // completed: 2, or 1 when a two-field snap kept only its first field
  bool colour = true;       // the colour-source flag
  int colour_killer = 0;
  LevelStatistics* levels = nullptr;
  NegativeColour* negative = nullptr;  // gathers chroma per level for colour negatives
  std::function<void()> progress;      // after each decoded line
  std::function<bool()> aborted;
};

class CompositeDecoder {
 public:
  // Decodes every stored raw line of the store in place; false when it was aborted.
  bool Decode(FotrixRawFrame& store, const CompositeFrame& frame);

 private:
  void DecodeLine(FotrixRawFrame& store, const CompositeFrame& frame, int c, int d);

  std::array<BurstTracker, 2> trackers_{};
  std::array<double, 2> averages_{};
  bool clipping_ = false;
  NoiseFilter noise_filter_;
  std::array<BYTE, 914> chroma_{};
};

}  // namespace fotrixp
