// Follows the colour burst from line to line: the PAL switch alternates the burst's phase, the
// line timing moves the sampling phase by quarter cycles, and noise disturbs single measurements.
// The tracker keeps an averaged burst vector and gain in the frame of the first measurement,
// matching each new one to it by the four quarter-cycle rotations.
#pragma once

namespace fotrixp {

struct BurstVector {
  double x = 0.0;
  double y = 0.0;
};

// A vector turned by a quarter-cycle phase (0..3) into the tracker's frame, and back out of it.
BurstVector RotateIn(BurstVector v, int phase);
BurstVector RotateOut(BurstVector v, int phase);

class BurstTracker {
 public:
  // Two measurements closer than this (1-norm) are the same burst.
  static constexpr double kSameBurst = 0.75;

  void reset() { *this = BurstTracker(); }
  // Takes a measured burst vector with its gain; `line_step` and `sample_step` are the sampling
  // phase moves since the last line (line length less timing deviation) and within the line (the
  // burst's sample position less 2), in samples.
  void update(BurstVector measured, double gain, int line_step, int sample_step);

  BurstVector average() const { return {x_, y_}; }
  double gain() const { return gain_; }
  bool has_measurement() const { return has_measurement_; }
  // The PAL switch's state for the current line.
  bool alternation() const { return alternation_; }
  bool restarted() const { return restart_; }
  int count() const { return count_; }
  // The averaged vector in the current line's sampling phase, a quarter less while the PAL
  // switch is set, to demodulate it with; none before the first measurement.
  BurstVector demodulation_vector() const {
    return has_measurement_ ? RotateOut({x_, y_}, phase_ - (alternation_ ? 1 : 0)) : BurstVector{};
  }

 private:
  double x_ = 0.0;
  double y_ = 0.0;
  double gain_ = 0.0;
  bool has_measurement_ = false;
  int count_ = 0;
  int phase2_ = 0;
  int phase_ = 0;
  bool alternation_ = false;
  bool restart_ = false;
};

}  // namespace fotrixp
