// The camera's sample stream during an acquisition: a fixed 6,144-byte buffer refilled from the
// transport in 3,072-byte halves (no allocation per line), the correction between the two halves
// of the camera's converter applied to every refill, and the search for each line's sync.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "win/types.h"

namespace fotrixp {

class FotrixTransport;
class SnapDump;

// The colour burst of one line: its level, and its phase vector with the gain that brings its
// amplitude to the nominal one (none: (1, 0) with gain 0).
struct BurstMeasure {
  int level = 0;
  double cos_phase = 1.0;
  double sin_phase = 0.0;
  double gain = 0.0;
  bool present = false;
};

// The colour burst of a line whose burst window (24 samples) starts at `samples`.
BurstMeasure MeasureBurst(const BYTE* samples);

class SampleStream {
 public:
  static constexpr int kBufferBytes = 6144;
  static constexpr int kHalfBytes = 3072;
  static constexpr int kNominalLine = 1135;
  static constexpr int kMostDeviation = 92;
  // Samples a line start keeps before the end of the stream (a stored raw line is 1292 long).
  static constexpr int kLineReach = 1295;

  // Starts on a field whose readout the transport has ready: fills the buffer, with the line
  // start at 0. The sync calibration starts again for every field. What is read also goes to
  // `dump` when there is one, as it came from the port.
  void begin(FotrixTransport& transport, SnapDump* dump = nullptr);
  // Forgets the sync level and variant found so far (a new attempt, or the second sampling).
  void reset_sync();
  // Reads the rest of the field into the dump (nothing without one).
  void drain_to_dump();

  // Finds the next line's start past the current one; false when the stream ends first. The
  // timing deviation is the nominal start minus the found one, reset to 0 beyond ±92.
  bool next_line();

  // Measures the difference between the converter's halves over 450 sample pairs 197 samples
  // into the current line (the first sample of each pair at an odd stream position) and takes
  // it as the correction when it is larger than the one in use (at most ±10).
  void measure_offset();

  // The colour burst of the current line (24 samples from 117).
  BurstMeasure measure_burst() const;

  // The current line's samples (up to kLineReach of them are there).
  const BYTE* line() const { return buffer_.data() + start_; }
  int line_start() const { return start_; }
  std::int16_t deviation() const { return deviation_; }
  std::int16_t offset_correction() const { return correction_; }
  int sync_offset() const { return sync_offset_; }
  int sync_variant() const { return variant_; }
  int line_length() const { return length_; }

 private:
  // Reads `count` bytes at `at`, corrected.
  void fill(int at, int count);
  // Keeps the stream ahead of the line start by a half buffer while the field has bytes left.
  void refill_if_short();
  bool dark(const BYTE* p) const;
  void calibrate_sync(const BYTE* p);

  FotrixTransport* transport_ = nullptr;
  SnapDump* dump_ = nullptr;
  std::array<BYTE, kBufferBytes> buffer_{};
  int end_ = 0;
  int start_ = 0;
  int length_ = kNominalLine;
  std::int16_t deviation_ = 0;
  std::int16_t correction_ = 0;
  int sync_offset_ = 0;
  int sync_estimate_ = 0;
  int variant_ = 1;
  int lines_found_ = 0;
};

}  // namespace fotrixp
